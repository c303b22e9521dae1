#pragma once
// Base64 decoding in the two forms signed data reaches us in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

// Standard alphabet, padded; surrounding white space (space, tab, CR, LF) is ignored.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

// URL-safe alphabet without padding; the unused bits of the last character must be zero.
std::optional<std::string> decode_base64url(std::string_view text);

}  // namespace zelvora
