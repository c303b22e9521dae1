#include "db/json_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/utf8.h"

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
constexpr char REPLACEMENT_CHARACTER[] = "\xEF\xBF\xBD";

// High bits marking the bytes in `v` that need attention inside a string: a
// quote, a backslash, a control character or part of a multi-byte character.
// A borrow can only mark a byte above one truly marked, so the lowest mark is exact.
inline std::uint64_t special_bytes(std::uint64_t v) {
    constexpr std::uint64_t ONES = 0x0101010101010101ULL, HIGHS = 0x8080808080808080ULL;
    const auto has_zero_byte = [](std::uint64_t x) { return (x - ONES) & ~x & HIGHS; };
    const std::uint64_t below_space = (v - ONES * 0x20) & ~v & HIGHS;
    return (v & HIGHS) | below_space | has_zero_byte(v ^ (ONES * '"')) | has_zero_byte(v ^ (ONES * '\\'));
}

// The first byte from `p` on that is not plain inside a string, or `end`.
inline const unsigned char* skip_plain(const unsigned char* p, const unsigned char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            if (const std::uint64_t marks = special_bytes(v)) return p + (std::countr_zero(marks) >> 3);
            p += 8;
        }
    }
    while (p < end && STRING_BYTES[*p] == PLAIN) ++p;
    return p;
}

// Longest number text the writer produces ("-1.7976931348623157e+308" and the like).
constexpr std::size_t NUMBER_ROOM = 32;

// Length of the well-formed UTF-8 sequence at `p` (first byte 0x80 or above), 0 when it is not one.
inline std::size_t utf8_length(const unsigned char* p, const unsigned char* end) {
    const Utf8Step step = utf8_step(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)), 0);
    return step.valid ? step.length : 0;
}

// How many bytes of the ill-formed sequence at `p` one U+FFFD replaces.
inline std::size_t utf8_invalid_length(const unsigned char* p, const unsigned char* end) {
    return utf8_step(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)), 0).length;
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

// Writes the UTF-8 form of a code point (below 0x110000) at `dst`; answers its length.
inline std::size_t encode_utf8(char* dst, std::uint32_t code) {
    if (code < 0x80) {
        dst[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        dst[0] = static_cast<char>(0xC0 | (code >> 6));
        dst[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        dst[0] = static_cast<char>(0xE0 | (code >> 12));
        dst[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        dst[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    dst[0] = static_cast<char>(0xF0 | (code >> 18));
    dst[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    dst[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    dst[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

// The code point of the \u escape whose hex digits start at `p` (a checked
// pair of surrogates included); `p` moves past it.
inline std::uint32_t unicode_escape(const unsigned char*& p) {
    auto code = static_cast<std::uint32_t>(hex4(p));
    p += 4;
    if (code >= 0xD800 && code <= 0xDBFF) {
        const auto low = static_cast<std::uint32_t>(hex4(p + 2));
        p += 6;
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    return code;
}

// Appends the characters of an already checked string body, its escapes read.
void append_decoded(std::string& keys, const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        if (*p != '\\') {
            keys += static_cast<char>(*p++);
            continue;
        }
        const unsigned char kind = p[1];
        p += 2;
        switch (kind) {
        case 'b': keys += '\b'; break;
        case 'f': keys += '\f'; break;
        case 'n': keys += '\n'; break;
        case 'r': keys += '\r'; break;
        case 't': keys += '\t'; break;
        case 'u': {
            char bytes[4];
            keys.append(bytes, encode_utf8(bytes, unicode_escape(p)));
            break;
        }
        default: keys += static_cast<char>(kind); break;  // '"', '\\' or '/'
        }
    }
}

// Byte order of two names; names are short and mostly differ early, where a
// call into the library's compare costs more than the comparison.
inline bool name_less(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return a.size() < b.size();
}

// One object member: where it lies in the output and its decoded name.
struct Member {
    std::size_t begin;  // output position of the name's opening quote
    std::size_t end;    // output position just past the value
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

// Reads the text once and writes its normal form into `out`. Input that is
// already in normal form is not copied as it is read but left pending and
// copied in one piece when something different must be written (a dropped
// blank, a rewritten escape or number, members put in order), so a compact
// text costs a few large copies. Output positions count the pending bytes.
//
// The output buffer is sized so that everything but numbers fits in the room
// the unread input leaves: nothing else is written longer than it was read.
class Normaliser {
public:
    Normaliser(std::string& out, std::string_view text, int max_depth, Scratch& scratch)
        : out_(out),
          text_(reinterpret_cast<const unsigned char*>(text.data())),
          p_(text_),
          pending_(text_),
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
        flush_to(end_);
        out_.resize(written());
        return true;
    }

private:
    std::size_t written() const { return static_cast<std::size_t>(w_ - out_.data()); }
    std::size_t position() const { return written() + static_cast<std::size_t>(p_ - pending_); }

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

    // Writes the pending input up to `upto` (not past p_).
    void flush_to(const unsigned char* upto) {
        put(pending_, static_cast<std::size_t>(upto - pending_));
        pending_ = upto;
    }

    static bool is_blank(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    void skip_blanks() {
        if (p_ >= end_ || !is_blank(*p_)) return;
        flush_to(p_);
        while (p_ < end_ && is_blank(*p_)) ++p_;
        pending_ = p_;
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
        p_ += size;
        return true;
    }

    bool array(int depth) {
        if (depth > max_depth_) return false;
        ++p_;
        skip_blanks();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            if (!value(depth)) return false;
            skip_blanks();
            if (p_ >= end_) return false;
            if (*p_ == ']') break;
            if (*p_ != ',') return false;
            ++p_;
            skip_blanks();
        }
        ++p_;
        return true;
    }

    std::string_view name_of(const Member& m) const {
        const char* base = m.name_in_keys ? s_.keys.data() : reinterpret_cast<const char*>(text_);
        return {base + m.name_offset, m.name_size};
    }

    bool object(int depth) {
        if (depth > max_depth_) return false;
        const unsigned char* object_input = p_;
        const std::size_t object_begin = position();
        ++p_;
        skip_blanks();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        const std::size_t first = s_.members.size();
        const std::size_t keys_mark = s_.keys.size();
        bool in_order = true;
        for (;;) {
            if (p_ >= end_ || *p_ != '"') return false;
            Member m{};
            m.begin = position();
            const unsigned char* name = p_ + 1;
            bool escaped = false;
            if (!string(&escaped)) return false;
            if (escaped) {
                m.name_in_keys = true;
                m.name_offset = s_.keys.size();
                append_decoded(s_.keys, name, p_ - 1);
                m.name_size = s_.keys.size() - m.name_offset;
            } else {
                m.name_offset = static_cast<std::size_t>(name - text_);
                m.name_size = static_cast<std::size_t>(p_ - 1 - name);
            }
            skip_blanks();
            if (p_ >= end_ || *p_ != ':') return false;
            ++p_;
            skip_blanks();
            if (!value(depth)) return false;
            m.end = position();
            if (in_order && s_.members.size() > first && !name_less(name_of(s_.members.back()), name_of(m))) in_order = false;
            s_.members.push_back(m);
            skip_blanks();
            if (p_ >= end_) return false;
            if (*p_ == '}') break;
            if (*p_ != ',') return false;
            ++p_;
            skip_blanks();
        }
        if (!in_order) put_in_order(object_input, object_begin, first);
        ++p_;
        s_.members.resize(first);
        s_.keys.resize(keys_mark);
        return true;
    }

    // Writes the members from `first` on (the object starts at `object_input`
    // in the input, at output position `object_begin`) in byte order of their
    // names, a repeated name keeping only its last member. When nothing of the
    // object has been written yet, the members are copied from the input, where
    // they stand as they are to be written; otherwise they are rearranged in the output.
    void put_in_order(const unsigned char* object_input, std::size_t object_begin, std::size_t first) {
        auto& order = s_.order;
        order.clear();
        for (std::size_t i = first; i < s_.members.size(); ++i) order.push_back(static_cast<std::uint32_t>(i));
        std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
            const std::string_view name_a = name_of(s_.members[a]), name_b = name_of(s_.members[b]);
            if (name_less(name_a, name_b)) return true;
            if (name_less(name_b, name_a)) return false;
            return a < b;
        });
        const char* source;  // where output position `source_position` lies
        std::size_t source_position;
        if (pending_ <= object_input) {
            flush_to(object_input + 1);
            source = reinterpret_cast<const char*>(object_input);
            source_position = object_begin;
        } else {
            flush_to(p_);
            source_position = object_begin + 1;
            s_.bytes.assign(out_.data() + source_position, written() - source_position);
            w_ = out_.data() + source_position;
            source = s_.bytes.data();
        }
        bool first_written = true;
        for (std::size_t k = 0; k < order.size(); ++k) {
            const Member& m = s_.members[order[k]];
            if (k + 1 < order.size() && name_of(s_.members[order[k + 1]]) == name_of(m)) continue;
            if (!first_written) put(',');
            first_written = false;
            put(source + (m.begin - source_position), m.end - m.begin);
        }
        pending_ = p_;  // the closing brace
    }

    // The string at `p_` (its opening quote). `escaped`, when given, learns
    // whether it held any escape.
    bool string(bool* escaped) {
        ++p_;
        for (;;) {
            p_ = skip_plain(p_, end_);
            if (p_ >= end_) return false;
            switch (STRING_BYTES[*p_]) {
            case QUOTE: ++p_; return true;
            case MULTIBYTE:
                // Whole words of a non-Latin script, without going back to the plain scan.
                do {
                    const std::size_t length = utf8_length(p_, end_);
                    if (length == 0) return false;
                    p_ += length;
                } while (p_ < end_ && *p_ >= 0x80);
                break;
            case BACKSLASH:
                if (escaped) *escaped = true;
                if (end_ - p_ >= 2 && is_kept_escape(p_[1])) {
                    p_ += 2;
                    break;
                }
                flush_to(p_);
                if (!rewrite_escape()) return false;
                pending_ = p_;
                break;
            default: return false;  // a raw control character
            }
        }
    }

    // Escapes the document writer writes the same way.
    static bool is_kept_escape(unsigned char kind) {
        return kind == '"' || kind == '\\' || kind == 'b' || kind == 'f' || kind == 'n' || kind == 'r' || kind == 't';
    }

    // Any other escape at `p_` (its backslash), written as the document writer writes the character.
    bool rewrite_escape() {
        if (end_ - p_ < 2) return false;
        if (p_[1] == '/') {
            put('/');
            p_ += 2;
            return true;
        }
        if (p_[1] != 'u') return false;
        const unsigned char* digits = p_ + 2;
        if (end_ - digits < 4) return false;
        const int code = hex4(digits);
        if (code < 0) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            const unsigned char* low = digits + 4;
            if (end_ - low < 6 || low[0] != '\\' || low[1] != 'u') return false;
            const int low_code = hex4(low + 2);
            if (low_code < 0xDC00 || low_code > 0xDFFF) return false;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
        }
        put_code_point(unicode_escape(digits));
        p_ = digits;
        return true;
    }

    void put_code_point(std::uint32_t code) {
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
            w_ += encode_utf8(w_, code);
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
        const unsigned char* digits = start + (negative ? 1 : 0);
        const auto digit_count = static_cast<std::size_t>(digits_end - digits);
        if (integer && integer_fits(digits, digit_count, negative)) {
            if (negative && digit_count == 1 && *digits == '0') {
                flush_to(start);
                put('0');
                pending_ = p_;
            }
            return true;
        }
        const char* first = reinterpret_cast<const char*>(start);
        const char* last = reinterpret_cast<const char*>(p_);
        double value = 0;
        if (std::from_chars(first, last, value).ec != std::errc{}) value = c_strtod(first, last);
        if (!std::isfinite(value)) return false;
        flush_to(start);
        ensure_room(static_cast<std::size_t>(end_ - p_) + NUMBER_ROOM);
        // The document writer's own formatting, so every double reads exactly as it did.
        w_ = nlohmann::detail::to_chars(w_, limit_, value);
        pending_ = p_;
        return true;
    }

    std::string& out_;
    const unsigned char* text_;
    const unsigned char* p_;
    const unsigned char* pending_;  // start of the input read but not yet written
    const unsigned char* end_;
    int max_depth_;
    Scratch& s_;
    char* w_ = nullptr;
    char* limit_ = nullptr;
};

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    const auto* run = p;  // start of the bytes not yet copied
    const auto flush = [&] { out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run)); };
    for (;;) {
        p = skip_plain(p, end);
        if (p == end) break;
        const unsigned char c = *p;
        if (c >= 0x80) {
            if (const std::size_t length = utf8_length(p, end)) {
                p += length;
                while (p < end && *p >= 0x80) {
                    const std::size_t next = utf8_length(p, end);
                    if (next == 0) break;
                    p += next;
                }
                continue;
            }
            flush();
            out += REPLACEMENT_CHARACTER;
            p += utf8_invalid_length(p, end);
            run = p;
            continue;
        }
        flush();
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += HEX_DIGITS[c >> 4];
            out += HEX_DIGITS[c & 0xF];
        }
        run = ++p;
    }
    flush();
    out += '"';
}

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
