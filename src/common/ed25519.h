#pragma once
// Ed25519 signature checks through OpenSSL, for recovery codes and update packages.

#include <cstdint>
#include <span>
#include <string_view>

namespace zelvora {

using ByteSpan = std::span<const std::uint8_t>;

inline ByteSpan as_byte_span(std::string_view bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// True when `signature` is a valid signature of `message` under the raw 32-byte public key.
bool ed25519_verify(ByteSpan public_key, ByteSpan signature, ByteSpan message);

// True when the 32 bytes decode to a point of the curve (RFC 8032 point decoding):
// y below p, and x^2 = (y^2 - 1) / (d y^2 + 1) has a root.
bool ed25519_is_point(ByteSpan public_key);

}  // namespace zelvora
