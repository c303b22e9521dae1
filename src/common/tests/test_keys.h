/*
 * Lets a test sign a message with a fresh key and put the result in the text form a decoder
 * expects. The constructor generates the pair, sign and public_key read it, and the two encoders
 * turn raw bytes into base64. Failure to generate or sign throws, so a test does not go on with a
 * missing signature.
 */
#pragma once
// Ed25519 key pairs made at run time for the signature tests (recovery codes,
// update packages), and the base64 forms that carry signed data.

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <openssl/evp.h>

namespace zelvora::testing_support {

// Standard alphabet, padded.
inline std::string to_base64(std::string_view bytes) {
    // Four characters for each started group of 3 bytes, plus one for the NUL that EVP_EncodeBlock
    // writes. For 7 bytes that is 4 * 3 + 1 = 13.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // The returned count leaves out the NUL: 12 for those 7 bytes, so the resize drops it.
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// URL-safe alphabet without padding.
inline std::string base64url(std::string_view bytes) {
    std::string out = to_base64(bytes);
    while (!out.empty() && out.back() == '=') out.pop_back();
    for (char& c : out) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return out;
}

// An Ed25519 key pair for one test run, never stored.
class TestEd25519Key {
public:
    TestEd25519Key() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY* key = nullptr;
        const bool made = ctx && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &key) == 1;
        // Freed ahead of the throw so that both outcomes release it; the generated pair is a
        // separate object.
        EVP_PKEY_CTX_free(ctx);
        if (!made) throw std::runtime_error("Ed25519 key generation failed");
        key_.reset(key);
    }

    std::array<std::uint8_t, 32> public_key() const {
        std::array<std::uint8_t, 32> raw{};
        // Goes in as the room available and comes back as the bytes written.
        std::size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &length);
        return raw;
    }

    // The 64 signature bytes.
    std::string sign(std::string_view message) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        unsigned char signature[64];
        std::size_t length = sizeof signature;
        // The digest is null because Ed25519 hashes the message itself, which also means the
        // message is signed in one call and not fed in parts.
        const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_.get()) == 1 &&
                        EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size()) == 1;
        EVP_MD_CTX_free(ctx);
        if (!ok) throw std::runtime_error("Ed25519 signing failed");
        return std::string(reinterpret_cast<const char*>(signature), length);
    }

private:
    struct PkeyFree {
        void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    };
    // Sole owner of the pair, so the class can be moved but not copied.
    std::unique_ptr<EVP_PKEY, PkeyFree> key_;
};

}  // namespace zelvora::testing_support
