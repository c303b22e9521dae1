#pragma once
// minisign signatures (Ed25519) of update packages, checked with OpenSSL.
// A package counts as signed only when both its signature and the signature
// over the trusted comment verify under the configured key.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace zelvora::app::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 digest of the data
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // text after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};  // over signature || trusted comment
};

// `setting` is the base64 of a minisign public-key file (comment line, key line).
Result<MinisignPublicKey> parse_public_key_setting(std::string_view setting);

// The text of a minisign signature file (four lines).
Result<MinisignSignature> parse_signature_file(std::string_view text);

// Hexadecimal form of a key identifier as minisign prints it.
std::string key_id_text(const KeyId& id);

Result<void> verify_signature(std::span<const std::uint8_t> data, const MinisignSignature& signature,
                              const MinisignPublicKey& key);

// `signature_base64` is the base64 of the signature file's text, as release
// manifests carry it; `public_key_setting` as for parse_public_key_setting.
Result<void> verify_package(std::span<const std::uint8_t> data, std::string_view signature_base64,
                            std::string_view public_key_setting);

// The same, answering the verified signature (its trusted comment may be trusted).
Result<MinisignSignature> verified_signature(std::span<const std::uint8_t> data, std::string_view signature_base64,
                                             std::string_view public_key_setting);

// A release's trusted comment is tab-separated "key:value" fields, for example
// "timestamp:1767225600<TAB>file:zelvora-1.4.0<TAB>version:1.4.0". Checked only
// after the comment's signature verified: "version" must be exactly the
// offered version and "file" the package's file name, so a properly signed
// older package cannot be offered as a newer one.
Result<void> check_trusted_comment(std::string_view comment, std::string_view version, std::string_view file_name);

// The file name a download URL ends in: its last path segment, without query
// or fragment, with %XX escapes decoded.
std::string url_file_name(std::string_view url);

}  // namespace zelvora::app::updater
