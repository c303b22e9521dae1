#pragma once
// UTF-8 checks and conversions: texts that cross the page boundary must be UTF-8,
// while file contents, file names and signed messages arrive as bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora {

// One step through UTF-8 bytes. A well-formed character gives its length; anything else
// gives the length of its longest well-formed start (at least one byte), so that a
// decoder replacing it resumes where the Encoding Standard's decoder would.
struct Utf8Step {
    std::size_t length = 1;
    bool valid = false;
};
// Inline: it runs once per non-ASCII character of every text a select writes.
inline Utf8Step utf8_step(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned lead = byte(at);
    if (lead < 0x80) return {1, true};
    std::size_t continuations = 0;
    unsigned lower = 0x80, upper = 0xBF;  // the range of the next byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        if (lead == 0xE0) lower = 0xA0;  // overlong
        if (lead == 0xED) upper = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        if (lead == 0xF0) lower = 0x90;  // overlong
        if (lead == 0xF4) upper = 0x8F;  // past U+10FFFF
    } else {
        return {1, false};
    }
    std::size_t length = 1;
    for (; length <= continuations; ++length) {
        if (at + length >= bytes.size()) return {length, false};
        const unsigned b = byte(at + length);
        if (b < lower || b > upper) return {length, false};
        lower = 0x80;
        upper = 0xBF;
    }
    return {length, true};
}

// True when the bytes form well-formed UTF-8 (no overlongs, no surrogates, nothing past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Decodes UTF-8, replacing every malformed sequence with one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace zelvora
