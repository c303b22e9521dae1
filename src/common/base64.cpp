#include "common/base64.h"

#include "common/text.h"

namespace zelvora {
namespace {

// Value of a character of the alphabet whose last two characters are `c62` and `c63`.
int sextet(char c, char c62, char c63) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == c62) return 62;
    if (c == c63) return 63;
    return -1;
}

struct Decoded {
    std::string bytes;
    bool clean_tail = true;  // the bits past the last whole byte are zero
};

// Unpadded characters to bytes; nothing when a character is outside the alphabet.
std::optional<Decoded> decode_unpadded(std::string_view text, char c62, char c63) {
    Decoded decoded;
    decoded.bytes.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int value = sextet(c, c62, c63);
        if (value < 0) return std::nullopt;
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            decoded.bytes += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    decoded.clean_tail = (buffer & ((1u << bits) - 1)) == 0;
    return decoded;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    text = trim(text);
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    if (text.find_first_not_of('=', text.size() - padding) != std::string_view::npos) return std::nullopt;
    const auto decoded = decode_unpadded(text.substr(0, text.size() - padding), '+', '/');
    if (!decoded) return std::nullopt;
    return std::vector<std::uint8_t>(decoded->bytes.begin(), decoded->bytes.end());
}

std::optional<std::string> decode_base64url(std::string_view text) {
    if (text.size() % 4 == 1) return std::nullopt;
    auto decoded = decode_unpadded(text, '-', '_');
    if (!decoded || !decoded->clean_tail) return std::nullopt;
    return std::move(decoded->bytes);
}

}  // namespace zelvora
