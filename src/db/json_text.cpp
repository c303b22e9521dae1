#include "db/json_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelvora::db {

namespace {

// What a byte inside a string literal asks of the reader.
enum ByteClass : unsigned char { PLAIN, QUOTE, BACKSLASH, CONTROL, MULTIBYTE };

constexpr std::array<unsigned char, 256> STRING_BYTES = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 0x20; ++c) classes[c] = CONTROL;
    for (int c = 0x80; c < 0x100; ++c) classes[c] = MULTIBYTE;
    classes['"'] = QUOTE;
    classes['\\'] = BACKSLASH;
    return classes;
}();

constexpr char HEX_DIGITS[] = "0123456789abcdef";

// Longest number text the writer produces ("-1.7976931348623157e+308" and the like).
constexpr std::size_t NUMBER_ROOM = 32;

// Length of the well-formed UTF-8 sequence at `p` (first byte 0x80 or above), 0 when it is not one.
inline std::size_t utf8_length(const unsigned char* p, const unsigned char* end) {
    const unsigned char b0 = p[0];
    const auto available = static_cast<std::size_t>(end - p);
    if (b0 >= 0xC2 && b0 <= 0xDF) return available >= 2 && (p[1] & 0xC0) == 0x80 ? 2 : 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    std::size_t need;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (available < need || p[1] < lo || p[1] > hi) return 0;
    for (std::size_t i = 2; i < need; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return need;
}

inline int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hex digits at `p`, or -1.
inline int hex4(const unsigned char* p) {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_value(p[i]);
        if (digit < 0) return -1;
        value = value << 4 | digit;
    }
    return value;
}

// strtod in the "C" locale: the rounding (and underflow to zero) the document parser applies.
double c_strtod(const char* begin, const char* end) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string text(begin, end);
    return strtod_l(text.c_str(), nullptr, c_locale);
}

// Integer digits that fit the 64-bit type the document parser would keep them in.
inline bool integer_fits(const unsigned char* digits, std::size_t count, bool negative) {
    static constexpr std::string_view UNSIGNED_MAX = "18446744073709551615";
    static constexpr std::string_view NEGATIVE_MIN = "9223372036854775808";
    const std::string_view limit = negative ? NEGATIVE_MIN : UNSIGNED_MAX;
    if (count != limit.size()) return count < limit.size();
    return std::memcmp(digits, limit.data(), count) <= 0;
}

// Decodes the escapes of a name already in normal form (only \" \\ \b \f \n \r \t \u00XX remain).
void append_decoded_name(std::string& keys, std::string_view normal) {
    for (std::size_t i = 0; i < normal.size(); ++i) {
        const char c = normal[i];
        if (c != '\\') {
            keys += c;
            continue;
        }
        switch (normal[++i]) {
        case 'b': keys += '\b'; break;
        case 'f': keys += '\f'; break;
        case 'n': keys += '\n'; break;
        case 'r': keys += '\r'; break;
        case 't': keys += '\t'; break;
        case 'u':
            keys += static_cast<char>(hex4(reinterpret_cast<const unsigned char*>(normal.data() + i + 1)));
            i += 4;
            break;
        default: keys += normal[i]; break;  // '"' or '\\'
        }
    }
}

// One object member as written: its bytes in the output and its decoded name.
struct Member {
    std::size_t begin;  // offset in the output of the name's opening quote
    std::size_t end;    // offset just past the value
    std::size_t name_offset;
    std::size_t name_size;
    bool name_in_keys;  // decoded into Scratch::keys, else a slice of the input
};

// Buffers kept between calls, so a cell costs no allocation once they have grown.
struct Scratch {
    std::vector<Member> members;
    std::string keys;
    std::string bytes;
    std::vector<std::uint32_t> order;
};

// Reads the text once, writing its normal form into `out` as it goes. The
// output buffer is sized so that everything but numbers fits in the room the
// unread input leaves (nothing else is written longer than it was read).
class Normaliser {
public:
    Normaliser(std::string& out, std::string_view text, int max_depth, Scratch& scratch)
        : out_(out),
          text_(reinterpret_cast<const unsigned char*>(text.data())),
          p_(text_),
          end_(text_ + text.size()),
          max_depth_(max_depth),
          s_(scratch) {
        s_.members.clear();
        s_.keys.clear();
        const std::size_t base = out_.size();
        out_.resize(base + text.size() + NUMBER_ROOM);
        w_ = out_.data() + base;
        limit_ = out_.data() + out_.size();
    }

    bool run() {
        if (!value(0)) return false;
        skip_blanks();
        if (p_ != end_) return false;
        out_.resize(static_cast<std::size_t>(w_ - out_.data()));
        return true;
    }

private:
    std::size_t written() const { return static_cast<std::size_t>(w_ - out_.data()); }

    void ensure_room(std::size_t needed) {
        if (static_cast<std::size_t>(limit_ - w_) >= needed) return;
        const std::size_t at = written();
        out_.resize(std::max(out_.size() * 2, at + needed));
        w_ = out_.data() + at;
        limit_ = out_.data() + out_.size();
    }

    void put(char c) { *w_++ = c; }
    void put(const void* bytes, std::size_t size) {
        std::memcpy(w_, bytes, size);
        w_ += size;
    }

    void skip_blanks() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool value(int depth) {
        if (p_ >= end_) return false;
        switch (*p_) {
        case '{': return object(depth + 1);
        case '[': return array(depth + 1);
        case '"': return string(nullptr);
        case 't': return literal("true", 4);
        case 'f': return literal("false", 5);
        case 'n': return literal("null", 4);
        default: return number();
        }
    }

    bool literal(const char* word, std::size_t size) {
        if (static_cast<std::size_t>(end_ - p_) < size || std::memcmp(p_, word, size) != 0) return false;
        put(word, size);
        p_ += size;
        return true;
    }

    bool array(int depth) {
        if (depth > max_depth_) return false;
        put('[');
        ++p_;
        skip_blanks();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            put(']');
            return true;
        }
        for (;;) {
            if (!value(depth)) return false;
            skip_blanks();
            if (p_ >= end_) return false;
            if (*p_ == ']') break;
            if (*p_ != ',') return false;
            put(',');
            ++p_;
            skip_blanks();
        }
        ++p_;
        put(']');
        return true;
    }

    std::string_view name_of(const Member& m) const {
        const char* base = m.name_in_keys ? s_.keys.data() : reinterpret_cast<const char*>(text_);
        return {base + m.name_offset, m.name_size};
    }

    bool object(int depth) {
        if (depth > max_depth_) return false;
        const std::size_t object_begin = written();
        put('{');
        ++p_;
        skip_blanks();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            put('}');
            return true;
        }
        const std::size_t first = s_.members.size();
        const std::size_t keys_mark = s_.keys.size();
        bool in_order = true;
        for (;;) {
            if (p_ >= end_ || *p_ != '"') return false;
            Member m{};
            m.begin = written();
            const auto* name = p_ + 1;
            bool escaped = false;
            if (!string(&escaped)) return false;
            if (escaped) {
                m.name_in_keys = true;
                m.name_offset = s_.keys.size();
                append_decoded_name(s_.keys, {out_.data() + m.begin + 1, written() - m.begin - 2});
                m.name_size = s_.keys.size() - m.name_offset;
            } else {
                m.name_offset = static_cast<std::size_t>(name - text_);
                m.name_size = static_cast<std::size_t>(p_ - 1 - name);
            }
            skip_blanks();
            if (p_ >= end_ || *p_ != ':') return false;
            put(':');
            ++p_;
            skip_blanks();
            if (!value(depth)) return false;
            m.end = written();
            if (in_order && s_.members.size() > first && !(name_of(s_.members.back()) < name_of(m))) in_order = false;
            s_.members.push_back(m);
            skip_blanks();
            if (p_ >= end_) return false;
            if (*p_ == '}') break;
            if (*p_ != ',') return false;
            put(',');
            ++p_;
            skip_blanks();
        }
        ++p_;
        if (!in_order) put_in_order(object_begin + 1, first);
        put('}');
        s_.members.resize(first);
        s_.keys.resize(keys_mark);
        return true;
    }

    // Rewrites the members from `first` on in byte order of their names, a
    // repeated name keeping only its last member. They start at `body` in the output.
    void put_in_order(std::size_t body, std::size_t first) {
        auto& order = s_.order;
        order.clear();
        for (std::size_t i = first; i < s_.members.size(); ++i) order.push_back(static_cast<std::uint32_t>(i));
        std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
            const int c = name_of(s_.members[a]).compare(name_of(s_.members[b]));
            return c != 0 ? c < 0 : a < b;
        });
        s_.bytes.assign(out_.data() + body, written() - body);
        w_ = out_.data() + body;
        bool first_written = true;
        for (std::size_t k = 0; k < order.size(); ++k) {
            const Member& m = s_.members[order[k]];
            if (k + 1 < order.size() && name_of(s_.members[order[k + 1]]) == name_of(m)) continue;
            if (!first_written) put(',');
            first_written = false;
            put(s_.bytes.data() + (m.begin - body), m.end - m.begin);
        }
    }

    // The string at `p_` (its opening quote) in normal form. `escaped`, when
    // given, learns whether the text held any escape.
    bool string(bool* escaped) {
        put('"');
        const unsigned char* run = ++p_;
        for (;;) {
            while (p_ < end_ && STRING_BYTES[*p_] == PLAIN) ++p_;
            if (p_ >= end_) return false;
            switch (STRING_BYTES[*p_]) {
            case QUOTE:
                put(run, static_cast<std::size_t>(p_ - run));
                ++p_;
                put('"');
                return true;
            case MULTIBYTE: {
                const std::size_t length = utf8_length(p_, end_);
                if (length == 0) return false;
                p_ += length;
                break;
            }
            case BACKSLASH:
                put(run, static_cast<std::size_t>(p_ - run));
                if (!escape()) return false;
                if (escaped) *escaped = true;
                run = p_;
                break;
            default: return false;  // a raw control character
            }
        }
    }

    // The escape at `p_` (its backslash), written as the document writer writes the character.
    bool escape() {
        if (end_ - p_ < 2) return false;
        const unsigned char kind = p_[1];
        p_ += 2;
        switch (kind) {
        case '"': put("\\\"", 2); return true;
        case '\\': put("\\\\", 2); return true;
        case '/': put('/'); return true;
        case 'b': put("\\b", 2); return true;
        case 'f': put("\\f", 2); return true;
        case 'n': put("\\n", 2); return true;
        case 'r': put("\\r", 2); return true;
        case 't': put("\\t", 2); return true;
        case 'u': break;
        default: return false;
        }
        if (end_ - p_ < 4) return false;
        int code = hex4(p_);
        if (code < 0) return false;
        p_ += 4;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (end_ - p_ < 6 || p_[0] != '\\' || p_[1] != 'u') return false;
            const int low = hex4(p_ + 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            p_ += 6;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
        }
        put_code_point(static_cast<std::uint32_t>(code));
        return true;
    }

    void put_code_point(std::uint32_t code) {
        if (code >= 0x80) {
            if (code < 0x800) {
                put(static_cast<char>(0xC0 | (code >> 6)));
            } else {
                if (code < 0x10000) {
                    put(static_cast<char>(0xE0 | (code >> 12)));
                } else {
                    put(static_cast<char>(0xF0 | (code >> 18)));
                    put(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
                }
                put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            }
            put(static_cast<char>(0x80 | (code & 0x3F)));
            return;
        }
        switch (code) {
        case '"': put("\\\"", 2); return;
        case '\\': put("\\\\", 2); return;
        case '\b': put("\\b", 2); return;
        case '\f': put("\\f", 2); return;
        case '\n': put("\\n", 2); return;
        case '\r': put("\\r", 2); return;
        case '\t': put("\\t", 2); return;
        default: break;
        }
        if (code < 0x20) {
            put("\\u00", 4);
            put(HEX_DIGITS[code >> 4]);
            put(HEX_DIGITS[code & 0xF]);
        } else {
            put(static_cast<char>(code));
        }
    }

    static bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

    void skip_digits() {
        while (p_ < end_ && is_digit(*p_)) ++p_;
    }

    // An integer that fits 64 bits keeps its text ("-0" becomes "0"); any
    // other number is written as the double the text rounds to.
    bool number() {
        const unsigned char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ >= end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (is_digit(*p_)) {
            skip_digits();
        } else {
            return false;
        }
        const unsigned char* digits_end = p_;
        bool integer = true;
        if (p_ < end_ && *p_ == '.') {
            integer = false;
            ++p_;
            if (p_ >= end_ || !is_digit(*p_)) return false;
            skip_digits();
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ >= end_ || !is_digit(*p_)) return false;
            skip_digits();
        }
        ensure_room(static_cast<std::size_t>(end_ - p_) + NUMBER_ROOM);
        const unsigned char* digits = start + (negative ? 1 : 0);
        const auto digit_count = static_cast<std::size_t>(digits_end - digits);
        if (integer && integer_fits(digits, digit_count, negative)) {
            if (negative && digit_count == 1 && *digits == '0') put('0');
            else put(start, static_cast<std::size_t>(p_ - start));
            return true;
        }
        const char* first = reinterpret_cast<const char*>(start);
        const char* last = reinterpret_cast<const char*>(p_);
        double value = 0;
        if (std::from_chars(first, last, value).ec != std::errc{}) value = c_strtod(first, last);
        if (!std::isfinite(value)) return false;
        w_ = nlohmann::detail::to_chars(w_, limit_, value);
        return true;
    }

    std::string& out_;
    const unsigned char* text_;
    const unsigned char* p_;
    const unsigned char* end_;
    int max_depth_;
    Scratch& s_;
    char* w_ = nullptr;
    char* limit_ = nullptr;
};

}  // namespace

bool append_json_container(std::string& out, std::string_view text, int max_depth) {
    if (text.size() < 2) return false;
    const char first = text.front(), last = text.back();
    if (!((first == '{' && last == '}') || (first == '[' && last == ']'))) return false;
    thread_local Scratch scratch;
    const std::size_t base = out.size();
    if (Normaliser(out, text, max_depth, scratch).run()) return true;
    out.resize(base);
    return false;
}

}  // namespace zelvora::db
