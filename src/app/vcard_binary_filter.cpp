#include "app/vcard_binary_filter.h"

#include <array>
#include <cstring>

namespace zelvora::app {
namespace {

// Text before a colon longer than this is too unusual to follow.
constexpr std::size_t kMaxHeadStart = 64 * 1024;

constexpr std::string_view kCardStart = "BEGIN:VCARD";

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// ASCII letters in any case; the page's patterns match no other letter.
bool starts_with_word(std::string_view text, std::string_view upper_word) {
    if (text.size() < upper_word.size()) return false;
    for (std::size_t i = 0; i < upper_word.size(); ++i) {
        if (upper(text[i]) != upper_word[i]) return false;
    }
    return true;
}

bool equals_word(std::string_view text, std::string_view upper_word) {
    return text.size() == upper_word.size() && starts_with_word(text, upper_word);
}

// Where the next "BEGIN:VCARD" in any letter case starts, or npos.
std::size_t find_card_start(std::string_view line, std::size_t from) {
    for (std::size_t colon = from + 5; colon < line.size(); ++colon) {
        const void* found = std::memchr(line.data() + colon, ':', line.size() - colon);
        if (!found) return std::string_view::npos;
        colon = static_cast<std::size_t>(static_cast<const char*>(found) - line.data());
        if (colon >= from + 5 && starts_with_word(line.substr(colon - 5), kCardStart)) return colon - 5;
    }
    return std::string_view::npos;
}

// The code point at `at` of valid UTF-8 and its length.
char32_t code_point_at(std::string_view text, std::size_t at, std::size_t& length) {
    const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
    const char32_t lead = b(at);
    if (lead < 0x80) return length = 1, lead;
    if (lead < 0xE0) return length = 2, ((lead & 0x1F) << 6) | (b(at + 1) & 0x3F);
    if (lead < 0xF0) return length = 3, ((lead & 0x0F) << 12) | ((b(at + 1) & 0x3F) << 6) | (b(at + 2) & 0x3F);
    return length = 4, ((lead & 0x07) << 18) | ((b(at + 1) & 0x3F) << 12) | ((b(at + 2) & 0x3F) << 6) | (b(at + 3) & 0x3F);
}

// White space as the page's trimming and \s see it.
bool is_page_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::string_view trim_start(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 1;
        if (!is_page_space(code_point_at(text, at, length))) break;
        at += length;
    }
    return text.substr(at);
}

std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t length = 1;
        if (!is_page_space(code_point_at(text, start, length))) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

bool blank_start(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

std::size_t name_run_end(std::string_view text, std::size_t at) {
    while (at < text.size() && is_name_char(text[at])) ++at;
    return at;
}

// The property names an indented line may open (the page's list).
constexpr std::array<std::string_view, 38> kOpeningNames = {
    "BEGIN", "END",      "VERSION", "FN",         "N",           "TEL",    "EMAIL",    "ADR",
    "ORG",   "TITLE",    "ROLE",    "NOTE",       "PHOTO",       "LOGO",   "SOUND",    "KEY",
    "BDAY",  "ANNIVERSARY", "GENDER", "NICKNAME", "URL",         "UID",    "REV",      "PRODID",
    "CATEGORIES", "LABEL", "GEO",   "TZ",         "IMPP",        "LANG",   "MEMBER",   "RELATED",
    "KIND",  "SOURCE",   "CLASS",   "MAILER",     "AGENT",       "SORT-STRING"};

// After a property name: its parameters (none holding a colon) and a colon.
bool colon_follows(std::string_view line, std::size_t at) {
    if (at >= line.size()) return false;
    if (line[at] == ':') return true;
    return line[at] == ';' && line.find(':', at + 1) != std::string_view::npos;
}

bool opening_name_at(std::string_view line, std::size_t at) {
    for (const std::string_view name : kOpeningNames) {
        if (starts_with_word(line.substr(at), name) && colon_follows(line, at + name.size())) return true;
    }
    if (starts_with_word(line.substr(at), "X-")) {
        const std::size_t end = name_run_end(line, at + 2);
        return end > at + 2 && colon_follows(line, end);
    }
    return false;
}

// An indented line that starts a property of its own rather than continuing
// the one before it: blanks, a group ("item1."), a known name, a colon.
bool opens_property(std::string_view line) {
    if (line.find(':') == std::string_view::npos) return false;  // folded base64, mostly
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at == 0) return false;
    if (opening_name_at(line, at)) return true;
    const std::size_t group_end = name_run_end(line, at);
    return group_end > at && group_end < line.size() && line[group_end] == '.' && opening_name_at(line, group_end + 1);
}

// The head (the trimmed text before the colon) marks a quoted-printable value.
bool is_quoted_printable(std::string_view head) {
    for (std::size_t semicolon = head.find(';'); semicolon != std::string_view::npos;
         semicolon = head.find(';', semicolon + 1)) {
        std::string_view rest = trim_start(head.substr(semicolon + 1));
        if (starts_with_word(rest, "ENCODING=")) rest.remove_prefix(9);
        if (!starts_with_word(rest, "QUOTED-PRINTABLE")) continue;
        rest = trim_start(rest.substr(16));
        if (rest.empty() || rest[0] == ';') return true;
    }
    return false;
}

// An opening line of PHOTO, LOGO, SOUND or KEY, grouped or not, with its colon.
bool opens_binary_property(std::string_view opened) {
    std::size_t at = 0;
    const std::size_t group_end = name_run_end(opened, 0);
    if (group_end > 0 && group_end < opened.size() && opened[group_end] == '.') at = group_end + 1;
    for (const std::string_view name : {"PHOTO", "LOGO", "SOUND", "KEY"}) {
        const std::string_view rest = opened.substr(at);
        if (starts_with_word(rest, name) && rest.size() > name.size() &&
            (rest[name.size()] == ';' || rest[name.size()] == ':')) {
            return opened.find(':') != std::string_view::npos;
        }
    }
    return false;
}

bool is_base64_head(std::string_view head) {
    std::size_t from = head.find(';');
    while (from != std::string_view::npos) {
        const std::size_t next = head.find(';', from + 1);
        const std::string_view param = trim(head.substr(from + 1, next == std::string_view::npos ? next : next - from - 1));
        if (equals_word(param, "ENCODING=BASE64") || equals_word(param, "ENCODING=B") || equals_word(param, "BASE64")) {
            return true;
        }
        from = next;
    }
    return false;
}

// A line of base64 characters only, blanks after them aside.
bool is_base64_line(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return false;
    for (const char c : text) {
        if (!(is_name_char(c) && c != '-') && c != '+' && c != '/' && c != '=') return false;
    }
    return true;
}

std::string_view without_cr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

bool VcardBinaryFilter::feed(std::string_view text) {
    if (over_) return false;
    if (!cards_) {
        emit(text);
        return !over_;
    }
    while (!text.empty() && !over_) {
        const void* found = std::memchr(text.data(), '\n', text.size());
        if (!found) {
            // A line longer than the bound cannot be kept.
            if (partial_.size() + text.size() > max_text_) {
                over_ = true;
                break;
            }
            partial_.append(text);
            break;
        }
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
        if (partial_.empty()) {
            take_line(text.substr(0, end));
        } else {
            partial_.append(text.substr(0, end));
            take_line(partial_);
            partial_.clear();
        }
        text.remove_prefix(end);
    }
    return !over_;
}

bool VcardBinaryFilter::finish() {
    if (over_) return false;
    if (!cards_) return true;
    if (!partial_.empty()) {
        take_line(partial_);
        partial_.clear();
    }
    // After a last line break the page reads one more, empty line.
    if (unit_.active) close_unit("");
    return !over_;
}

void VcardBinaryFilter::take_line(std::string_view full) {
    const std::string_view content = full.ends_with('\n') ? full.substr(0, full.size() - 1) : full;
    const std::size_t first = find_card_start(content, 0);
    if (first == std::string_view::npos) {
        piece_line(without_cr(content), full, true);
        return;
    }
    // The line stays whole: it ends one card and starts the next.
    piece_line(without_cr(content.substr(0, first)), {}, false);
    emit(full);
    std::size_t last = first;
    for (std::size_t next = first; next != std::string_view::npos;
         next = find_card_start(content, next + kCardStart.size())) {
        last = next;
    }
    start_piece();
    piece_line(without_cr(content.substr(last + kCardStart.size())), {}, false);
}

void VcardBinaryFilter::start_piece() {
    in_card_ = true;
    first_line_ = true;
    given_up_ = false;
    indent_.clear();
    kept_indent_.clear();
    head_known_ = false;
    head_start_.clear();
    quoted_ = false;
    soft_break_ = false;
}

// One line of a card as the page reads it; `whole` when it is a line of the
// text by itself (`full`, with its line end), which alone may be left out.
void VcardBinaryFilter::piece_line(std::string_view raw, std::string_view full, bool whole) {
    if (!in_card_ || given_up_) {
        if (whole) emit(full);
        return;
    }
    std::string_view line = raw;
    if (!indent_.empty() && line.starts_with(indent_)) line.remove_prefix(indent_.size());

    if (!first_line_ && (soft_break_ || (blank_start(line) && !opens_property(line)))) {
        head_text(soft_break_ && !blank_start(line) ? line : line.substr(1));
        soft_break_ = quoted_ && trim_end(line).ends_with('=');
        if (unit_.active) {
            if (whole) {
                add_to_unit(full);
                return;
            }
            keep_unit();  // the card ends inside this line
        }
        if (whole) emit(full);
        return;
    }

    first_line_ = false;
    const std::string_view opened = trim_start(raw);
    const bool ends_card = starts_with_word(opened, "END:VCARD");
    if (unit_.active) {
        // vCard 2.1 may write base64 unindented, ended by an empty line; the
        // page reads each such line as a property without a colon.
        if (whole && !ends_card && unit_.base64 && !unit_.block_ended &&
            (opened.empty() || is_base64_line(opened))) {
            if (opened.empty()) unit_.block_ended = true;
            head_known_ = false;
            head_start_.clear();
            quoted_ = false;
            soft_break_ = false;
            indent_.assign(raw.substr(0, raw.size() - opened.size()));
            add_to_unit(full);
            return;
        }
        close_unit(raw);
    }
    if (ends_card) {
        in_card_ = false;
        if (whole) emit(full);
        return;
    }

    head_known_ = false;
    head_start_.clear();
    quoted_ = false;
    indent_.assign(raw.substr(0, raw.size() - opened.size()));
    head_text(opened);
    soft_break_ = quoted_ && trim_end(opened).ends_with('=');
    if (whole && !given_up_ && opens_binary_property(opened)) {
        open_unit(full, opened.substr(0, opened.find(':')));
        return;
    }
    kept_indent_ = indent_;
    if (whole) emit(full);
}

// Text of the current property: up to its first colon it is the head, which
// says whether the value is quoted-printable.
void VcardBinaryFilter::head_text(std::string_view text) {
    if (head_known_) return;
    const std::size_t colon = text.find(':');
    if (unit_.active) {
        // Lines of a left-out value never gain a head: one that does is a
        // property the page might read.
        if (colon != std::string_view::npos) give_up();
        return;
    }
    if (colon == std::string_view::npos) {
        if (head_start_.size() + text.size() > kMaxHeadStart) {
            give_up();
            return;
        }
        head_start_.append(text);
        return;
    }
    head_start_.append(text.substr(0, colon));
    quoted_ = is_quoted_printable(trim(head_start_));
    head_known_ = true;
    head_start_.clear();
}

void VcardBinaryFilter::give_up() {
    if (unit_.active) keep_unit();
    given_up_ = true;
}

void VcardBinaryFilter::open_unit(std::string_view full, std::string_view head) {
    unit_ = Unit{};
    unit_.active = true;
    unit_.indent = kept_indent_;
    unit_.base64 = is_base64_head(head);
    add_to_unit(full);
}

void VcardBinaryFilter::add_to_unit(std::string_view full) {
    if (unit_.dropped_lines) return;
    if (out_.size() + unit_.lines.size() + full.size() > max_text_) {
        unit_.dropped_lines = true;
        std::string().swap(unit_.lines);
        return;
    }
    unit_.lines.append(full);
}

// The unit ends before `next`, the line the page reads after it. Left out when
// `next` still opens a property after the line before the unit.
void VcardBinaryFilter::close_unit(std::string_view next) {
    if (!unit_.indent.empty() && next.starts_with(unit_.indent)) next.remove_prefix(unit_.indent.size());
    if (blank_start(next) && !opens_property(next)) {
        keep_unit();
        return;
    }
    unit_ = Unit{};
}

void VcardBinaryFilter::keep_unit() {
    if (unit_.dropped_lines) {
        over_ = true;
    } else {
        emit(unit_.lines);
    }
    kept_indent_ = indent_;
    unit_ = Unit{};
}

void VcardBinaryFilter::emit(std::string_view text) {
    if (over_) return;
    if (out_.size() + text.size() > max_text_) {
        over_ = true;
        return;
    }
    out_.append(text);
}

}  // namespace zelvora::app
