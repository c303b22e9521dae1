/*
 * Checks that an update package was signed with the configured key and that the signed comment
 * names the offered release. verified_signature runs the first part: it decodes the key setting
 * and the signature from base64, parses both, and hands them to verify_signature, which compares
 * key ids and checks two Ed25519 signatures. check_trusted_comment is a separate step for the
 * comment of a signature that has passed, and url_file_name can supply the file name it expects.
 * The first step that fails ends the check with its error.
 */
#include "app/updater_minisign.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <openssl/err.h>
#include <openssl/evp.h>

#include "common/base64.h"
#include "common/ed25519.h"
#include "common/text.h"

namespace zelvora::app::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Lines without their line ends; a final line end yields no extra line.
std::vector<std::string_view> split_lines(std::string_view text) {
    // The views point into the caller's text, which must outlive them. "a\r\n\r\nb\n" gives "a",
    // "" and "b": empty lines in between are kept.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// An empty span may hold a null pointer, so the address of a spare byte is passed with length 0.
// The OpenSSL error queue is cleared so that a failure here does not show up in a later, unrelated
// call. A failed hash gives nullopt, so the zeroed array cannot pass for a digest.
std::optional<std::array<std::uint8_t, 64>> blake2b512(std::span<const std::uint8_t> data) {
    static const std::uint8_t empty = 0;
    std::array<std::uint8_t, 64> digest{};
    unsigned int length = 0;
    bool ok = EVP_Digest(data.empty() ? &empty : data.data(), data.size(), digest.data(), &length,
                         EVP_blake2b512(), nullptr) == 1 &&
              length == digest.size();
    ERR_clear_error();
    if (!ok) return std::nullopt;
    return digest;
}

}  // namespace

std::string key_id_text(const KeyId& id) {
    // minisign prints the identifier as a little-endian number.
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    // Walking from the last byte to the first puts the most significant byte in front: bytes 01 02
    // 03 04 05 06 07 08 print as "0807060504030201".
    for (auto it = id.rbegin(); it != id.rend(); ++it) {
        text += digits[*it >> 4];
        text += digits[*it & 0x0F];
    }
    return text;
}

// Base64 is undone twice: once for the whole setting, then for the key line inside it. The key
// line must decode to 42 bytes: 2 algorithm letters, 8 of key id and 32 of key. The size check has
// to precede the fixed offsets used below it.
Result<MinisignPublicKey> parse_public_key_setting(std::string_view setting) {
    if (trim(setting).empty()) return fail("The updater public key is not set");
    auto file = decode_base64(setting);
    if (!file) return fail("The updater public key is not valid base64");
    std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
    auto lines = split_lines(text);
    // Exactly two lines are accepted. Unlike in parse_signature_file, an extra blank line at the
    // end makes the count wrong.
    if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix))
        return fail("The updater public key is not a minisign public key file");
    auto raw = decode_base64(lines[1]);
    if (!raw || raw->size() != 42)
        return fail("The updater public key's key line is malformed");
    if ((*raw)[0] != 'E' || (*raw)[1] != 'd')
        return fail("The updater public key uses an unsupported signature algorithm");
    MinisignPublicKey key;
    std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
    std::copy_n(raw->begin() + 10, 32, key.key.begin());
    return key;
}

Result<MinisignSignature> parse_signature_file(std::string_view text) {
    auto lines = split_lines(text);
    while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
    // Blank lines at the end are already dropped, so the count covers the untrusted comment, the
    // signature, the trusted comment and the signature over that comment.
    if (lines.size() != 4)
        return fail("The update signature is malformed: expected four lines, found " +
                    std::to_string(lines.size()));
    if (!lines[0].starts_with(kUntrustedPrefix))
        return fail("The update signature is malformed: the untrusted comment is missing");
    auto raw = decode_base64(lines[1]);
    // 74 bytes are 2 algorithm letters, 8 of key id and 64 of signature.
    if (!raw || raw->size() != 74)
        return fail("The update signature is malformed: the signature line is not valid");
    MinisignSignature sig;
    // Only the case of the second letter differs: "Ed" signs the data itself, "ED" its digest.
    // verify_signature branches on this flag.
    if ((*raw)[0] == 'E' && (*raw)[1] == 'd')
        sig.prehashed = false;
    else if ((*raw)[0] == 'E' && (*raw)[1] == 'D')
        sig.prehashed = true;
    else
        return fail("The update signature uses an unsupported signature algorithm");
    std::copy_n(raw->begin() + 2, 8, sig.key_id.begin());
    std::copy_n(raw->begin() + 10, 64, sig.signature.begin());
    if (!lines[2].starts_with(kTrustedPrefix))
        return fail("The update signature is malformed: the trusted comment is missing");
    // The comment is kept byte for byte, without trimming, because the global signature is checked
    // over exactly these bytes. The prefix is not part of them.
    sig.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    auto global = decode_base64(lines[3]);
    if (!global || global->size() != 64)
        return fail("The update signature is malformed: the trusted comment's signature is not valid");
    std::copy_n(global->begin(), 64, sig.global_signature.begin());
    return sig;
}

Result<void> verify_signature(std::span<const std::uint8_t> data, const MinisignSignature& signature,
                              const MinisignPublicKey& key) {
    // Comparing ids first gives an error that names both keys instead of a bare mismatch. Matching
    // ids prove nothing by themselves; the Ed25519 checks below do that.
    if (signature.key_id != key.key_id)
        return fail("The update was signed with another key (key id " + key_id_text(signature.key_id) +
                    ", expected " + key_id_text(key.key_id) + ")");
    bool data_ok;
    if (signature.prehashed) {
        auto digest = blake2b512(data);
        if (!digest) return fail("Could not compute the update package's BLAKE2b-512 digest");
        data_ok = ed25519_verify(key.key, signature.signature, *digest);
    } else {
        data_ok = ed25519_verify(key.key, signature.signature, data);
    }
    if (!data_ok) return fail("The update package does not match its signature");

    // The signed message is the 64 signature bytes followed directly by the comment. This ties the
    // comment to this package: one copied from another signature file would not verify.
    std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
    global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                          signature.trusted_comment.end());
    if (!ed25519_verify(key.key, signature.global_signature, global_message))
        return fail("The trusted comment of the update signature does not verify");
    return {};
}

Result<MinisignSignature> verified_signature(std::span<const std::uint8_t> data, std::string_view signature_base64,
                                             std::string_view public_key_setting) {
    // The key is parsed first, so a bad setting is reported before any problem with the signature.
    // take_error carries the message into a Result of another type.
    auto key = parse_public_key_setting(public_key_setting);
    if (!key) return std::move(key).take_error();
    if (trim(signature_base64).empty()) return fail("The update carries no signature");
    auto file = decode_base64(signature_base64);
    if (!file) return fail("The update signature is not valid base64");
    auto signature = parse_signature_file(
        std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
    if (!signature) return std::move(signature).take_error();
    if (auto verified = verify_signature(data, signature.value(), key.value()); !verified) {
        return std::move(verified).take_error();
    }
    return signature;
}

Result<void> verify_package(std::span<const std::uint8_t> data, std::string_view signature_base64,
                            std::string_view public_key_setting) {
    auto verified = verified_signature(data, signature_base64, public_key_setting);
    if (!verified) return std::move(verified).take_error();
    return {};
}

Result<void> check_trusted_comment(std::string_view comment, std::string_view version, std::string_view file_name) {
    // Optionals tell a missing field from one with an empty value: "version:" counts as present
    // and then fails the comparison. Both views point into comment.
    std::optional<std::string_view> signed_version, signed_file;
    for (std::string_view rest = comment; !rest.empty();) {
        const std::size_t tab = rest.find('\t');
        const std::string_view field = rest.substr(0, tab);
        // Without another tab the rest becomes empty, which ends the loop.
        rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
        // Only the first colon splits, so "file:a:b" has the value "a:b". Fields without a colon
        // are skipped, and unknown keys are ignored.
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = field.substr(0, colon), value = field.substr(colon + 1);
        // A field given twice could be read one way here and another elsewhere.
        if ((key == "version" && signed_version) || (key == "file" && signed_file)) {
            return fail("The update signature's trusted comment names its " + std::string(key) + " twice");
        }
        if (key == "version") signed_version = value;
        if (key == "file") signed_file = value;
    }
    if (!signed_version) {
        return fail("The update signature's trusted comment names no version; expected version:" +
                    std::string(version));
    }
    // The versions are compared as text, not by number, so "1.4" does not match "1.4.0".
    if (*signed_version != version) {
        return fail("The update package is signed for version " + std::string(*signed_version) +
                    ", not the offered " + std::string(version));
    }
    if (!signed_file) {
        return fail("The update signature's trusted comment names no file; expected file:" + std::string(file_name));
    }
    if (*signed_file != file_name) {
        return fail("The update package is signed as file " + std::string(*signed_file) + ", not the offered " +
                    std::string(file_name));
    }
    return {};
}

std::string url_file_name(std::string_view url) {
    // The query and fragment are cut before the last slash is sought, since they may contain
    // slashes: "a/b?c=d/e" gives "b", not "e". A URL ending in a slash gives an empty name.
    url = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = url.rfind('/');
    const std::string_view segment = slash == std::string_view::npos ? url : url.substr(slash + 1);
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string name;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        // An escape is decoded only when two hex digits follow, so "%2B" becomes 2 * 16 + 11 = 43,
        // a plus sign, while a trailing "%4" is copied as it stands. Decoding comes after the
        // split, so "%2F" adds a slash to the name instead of ending a segment.
        if (segment[i] == '%' && i + 2 < segment.size() && hex(segment[i + 1]) >= 0 && hex(segment[i + 2]) >= 0) {
            name += static_cast<char>(hex(segment[i + 1]) * 16 + hex(segment[i + 2]));
            i += 2;
        } else {
            name += segment[i];
        }
    }
    return name;
}

}  // namespace zelvora::app::updater
