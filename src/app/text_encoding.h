#pragma once
// Byte-to-text decoding for files the user hands us: contact files saved by
// other programs may be UTF-8, UTF-16 or the Arabic Windows code page.
// Whole UTF-8 texts are checked by common/utf8.h.

#include <string>
#include <string_view>

namespace zelvora::app {

// Decodes a file's bytes piece by piece, as they are read: a character split
// between two pieces is decoded whole, and the text equals what decoding all
// the bytes at once gives.
class StreamDecoder {
public:
    enum class Encoding { Utf8, Utf16Le, Utf16Be, Windows1256 };

    explicit StreamDecoder(Encoding encoding) : encoding_(encoding) {}
    // Appends the text of the next bytes to `out`.
    void decode(std::string_view bytes, std::string& out);
    // Appends U+FFFD for a character the bytes left unfinished.
    void finish(std::string& out);
    // UTF-8 only: false once a malformed sequence was met (and replaced).
    bool well_formed() const { return well_formed_; }

private:
    void decode_utf8(std::string_view bytes, std::string& out);
    void decode_utf16(std::string_view bytes, std::string& out);
    void utf16_unit(char16_t unit, std::string& out);

    Encoding encoding_;
    bool well_formed_ = true;
    std::string carry_;        // UTF-8: the start of a character the next bytes finish
    int odd_byte_ = -1;        // UTF-16: the first byte of a unit, when one is pending
    char16_t pending_lead_ = 0;  // UTF-16: a lead surrogate waiting for its trail
};

// Decodes UTF-16 of the given byte order to UTF-8; lone surrogates and an odd
// trailing byte become U+FFFD.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian);

// Recognises UTF-16 saved without a byte-order mark: contact text always holds
// blanks, digits or line ends, whose UTF-16 form has a zero byte, while UTF-8
// and windows-1256 text holds none. Only the first 64 KB are looked at.
bool looks_like_unmarked_utf16(std::string_view bytes);

}  // namespace zelvora::app
