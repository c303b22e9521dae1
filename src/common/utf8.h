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
Utf8Step utf8_step(std::string_view bytes, std::size_t at);

// True when the bytes form well-formed UTF-8 (no overlongs, no surrogates, nothing past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Decodes UTF-8, replacing every malformed sequence with one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace zelvora
