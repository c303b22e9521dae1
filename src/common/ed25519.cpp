/*
 * Two separate checks on Ed25519 input. One verifies a signature through OpenSSL's EVP interface;
 * the other works out with big numbers whether 32 bytes decode to a curve point. Neither calls the
 * other, so a caller that wants both must ask for both. The small deleters let unique_ptr release
 * the OpenSSL objects on each early return.
 */
#include "common/ed25519.h"

#include <memory>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>

namespace zelvora {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct BnCtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct BnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

}  // namespace

bool ed25519_verify(ByteSpan public_key, ByteSpan signature, ByteSpan message) {
    // An empty span may hold a null pointer, so an empty message is passed as this byte's address
    // with length 0.
    static const std::uint8_t empty = 0;
    std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The chain stops at the first failure, so a key OpenSSL refuses (one of the wrong length,
    // say) never reaches the verify calls. The digest argument is null because Ed25519 does its
    // own hashing.
    const bool ok = pkey && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
                    EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                                     message.empty() ? &empty : message.data(), message.size()) == 1;
    // Failed calls leave entries in the thread's OpenSSL error queue, where later code could take
    // them for its own.
    ERR_clear_error();
    return ok;
}

bool ed25519_is_point(ByteSpan public_key) {
    if (public_key.size() != 32) return false;
    unsigned char le[32];
    for (std::size_t i = 0; i < 32; ++i) le[i] = public_key[i];
    // The bytes are little-endian: the top bit of byte 31 is the sign of x, the other 255 bits are
    // y.
    const bool sign = (le[31] & 0x80) != 0;
    le[31] &= 0x7F;

    std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
    Bn p(BN_new()), y(BN_lebin2bn(le, 32, nullptr)), d(BN_new()), t(BN_new()), u(BN_new()), v(BN_new()),
        x2(BN_new()), e(BN_new()), one(BN_new());
    if (!ctx || !p || !y || !d || !t || !u || !v || !x2 || !e || !one) return false;
    BN_one(one.get());
    // p = 2^255 - 19.
    BN_set_word(p.get(), 1);
    BN_lshift(p.get(), p.get(), 255);
    BN_sub_word(p.get(), 19);
    if (BN_cmp(y.get(), p.get()) >= 0) return false;

    // d = -121665 / 121666 mod p
    BN_set_word(t.get(), 121666);
    BN_mod_inverse(t.get(), t.get(), p.get(), ctx.get());
    BN_set_word(d.get(), 121665);
    BN_mod_mul(d.get(), d.get(), t.get(), p.get(), ctx.get());
    BN_mod_sub(d.get(), p.get(), d.get(), p.get(), ctx.get());

    BN_mod_sqr(t.get(), y.get(), p.get(), ctx.get());                  // y^2
    BN_mod_sub(u.get(), t.get(), one.get(), p.get(), ctx.get());       // y^2 - 1
    BN_mod_mul(v.get(), d.get(), t.get(), p.get(), ctx.get());         // d y^2
    BN_mod_add(v.get(), v.get(), one.get(), p.get(), ctx.get());       // d y^2 + 1
    if (!BN_mod_inverse(v.get(), v.get(), p.get(), ctx.get())) return false;
    BN_mod_mul(x2.get(), u.get(), v.get(), p.get(), ctx.get());
    // Zero has no negative, so x = 0 with the sign bit set is no valid encoding. With y = 1, u is
    // 0 and only the form with a clear sign bit passes.
    if (BN_is_zero(x2.get())) return !sign;
    // Euler's criterion: a nonzero x2 has a square root mod p exactly when x2^((p-1)/2) is 1.
    BN_sub(e.get(), p.get(), one.get());
    BN_rshift1(e.get(), e.get());
    BN_mod_exp(t.get(), x2.get(), e.get(), p.get(), ctx.get());
    return BN_is_one(t.get());
}

}  // namespace zelvora
