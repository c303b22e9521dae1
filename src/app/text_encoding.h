#pragma once
// Byte-to-text decoding for files the user hands us: contact files saved by
// other programs may be UTF-8, UTF-16 or the Arabic Windows code page.
// UTF-8 itself is checked and decoded by common/utf8.h.

#include <string>
#include <string_view>

namespace zelvora::app {

// Decodes UTF-16 of the given byte order to UTF-8; lone surrogates and an odd
// trailing byte become U+FFFD.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian);

// Decodes windows-1256: every byte value maps to one character.
std::string windows1256_to_utf8(std::string_view bytes);

// Recognises UTF-16 saved without a byte-order mark: contact text always holds
// blanks, digits or line ends, whose UTF-16 form has a zero byte, while UTF-8
// and windows-1256 text holds none. Only the first 64 KB are looked at.
bool looks_like_unmarked_utf16(std::string_view bytes);

// Decodes bytes whose encoding is unknown: a leading byte-order mark selects
// UTF-8 or UTF-16 (the mark is dropped), otherwise windows-1256.
std::string decode_with_windows1256_fallback(std::string_view bytes);

}  // namespace zelvora::app
