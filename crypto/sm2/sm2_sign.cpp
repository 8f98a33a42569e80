// SM2 signatures (GB/T 32918.2): Z = H(ENTL || ID || a || b || xG || yG ||
// xA || yA) binds the signer's identity and key; e = H(Z || M); the pair
// (r, s) travels in the ECDSA DER form.
#include <memory>

#include "crypto/ec/ec_local.h"
#include "crypto/sm2/sm2_local.h"
#include "tolvane/bn.h"
#include "tolvane/crypto.h"

namespace {

// Makes and checks SM2 signatures, either from a whole message or from a digest already computed.
// The message functions hash the identifier and key into Z, hash Z with the message into e, and
// pass e to the raw functions, which do the arithmetic modulo the group order. The DER functions
// take e as bytes and convert the pair (r, s) to and from its encoding. Because they do not add Z,
// their caller must have fed it to the hash first.
constexpr const char source_path[] = "crypto/sm2/sm2_sign";

// The draws of a nonce stop after this many rounds of r = 0, r + k = n or
// s = 0, which a working generator never reaches.
constexpr int max_nonce_draws = 100;

struct sig_release {
  void operator()(ECDSA_SIG* s) const { ECDSA_SIG_free(s); }
};

// The fixed width makes the hash input unambiguous: a coordinate with leading zeros still takes
// len bytes. buf must have room for len bytes and is overwritten by each call.
bool feed_padded(EVP_MD_CTX* hash, const BIGNUM* v, std::uint8_t* buf, std::size_t len) {
  return BN_bn2binpad(v, buf, static_cast<int>(len)) >= 0 && EVP_DigestUpdate(hash, buf, len) == 1;
}

// Reads the bytes as a big-endian number. It may exceed the group order; the modular additions
// that use e reduce it.
BIGNUM* digest_number(const std::uint8_t* dgst, int dgstlen) { return BN_bin2bn(dgst, dgstlen, nullptr); }

}  // namespace

// out must have room for a full digest, since no length is passed. The fields are hashed strictly
// in sequence, and signer and verifier get the same Z only with the same identifier, curve and
// public key.
int sm2_z_digest(std::uint8_t* out, const EVP_MD* digest, const std::uint8_t* id, std::size_t id_len,
                 const EC_KEY* key) {
  constexpr int func = SM2_F_SM2_Z_DIGEST;
  const EC_GROUP* group = EC_KEY_get0_group(key);
  sm2_md_ctx_ptr hash(EVP_MD_CTX_new());
  sm2_bn_ctx_ptr ctx = sm2_started_ctx();
  if (hash == nullptr || ctx == nullptr) {
    sm2_raise(func, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  BIGNUM* p = BN_CTX_get(ctx.get());
  BIGNUM* a = BN_CTX_get(ctx.get());
  BIGNUM* b = BN_CTX_get(ctx.get());
  BIGNUM* xG = BN_CTX_get(ctx.get());
  BIGNUM* yG = BN_CTX_get(ctx.get());
  BIGNUM* xA = BN_CTX_get(ctx.get());
  BIGNUM* yA = BN_CTX_get(ctx.get());
  // One test covers the seven values: once BN_CTX_get has failed, later calls return null too.
  if (yA == nullptr) {
    sm2_raise(func, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  if (EVP_DigestInit(hash.get(), digest) != 1) {
    sm2_raise(func, ERR_R_EVP_LIB, source_path, __LINE__);
    return 0;
  }
  // Must come before the length is encoded, as two bytes cannot carry a larger bit count and the
  // casts would cut it off silently.
  if (id_len > sm2_max_id_len) {
    sm2_raise(func, SM2_R_ID_TOO_LARGE, source_path, __LINE__);
    return 0;
  }
  // The identifier's length in bits, high byte first: id_len * 8 shifted right by 8 is id_len >>
  // 5. For 40 bytes, 320 bits = 0x0140, and the code gives 40 >> 5 = 0x01 and the low byte of 40
  // << 3 = 0x40.
  const std::uint8_t entl[2] = {static_cast<std::uint8_t>(id_len >> 5), static_cast<std::uint8_t>(id_len << 3)};
  if (EVP_DigestUpdate(hash.get(), entl, sizeof entl) != 1 ||
      (id_len != 0 && EVP_DigestUpdate(hash.get(), id, id_len) != 1)) {
    sm2_raise(func, ERR_R_EVP_LIB, source_path, __LINE__);
    return 0;
  }
  if (EC_GROUP_get_curve(group, p, a, b, ctx.get()) != 1) {
    sm2_raise(func, ERR_R_EC_LIB, source_path, __LINE__);
    return 0;
  }
  const auto p_bytes = static_cast<std::size_t>(BN_num_bits(p) + 7) / 8;
  auto* buf = static_cast<std::uint8_t*>(CRYPTO_malloc(p_bytes == 0 ? 1 : p_bytes, source_path, __LINE__));
  if (buf == nullptr) {
    sm2_raise(func, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  const EC_POINT* pub = EC_KEY_get0_public_key(key);
  // The && chain fixes the order in which the fields enter the hash, so its terms cannot be
  // rearranged. A failure in one term skips the rest, and control still reaches the single free of
  // buf.
  const bool ok = pub != nullptr && feed_padded(hash.get(), a, buf, p_bytes) &&
                  feed_padded(hash.get(), b, buf, p_bytes) &&
                  EC_POINT_get_affine_coordinates(group, EC_GROUP_get0_generator(group), xG, yG, ctx.get()) == 1 &&
                  feed_padded(hash.get(), xG, buf, p_bytes) && feed_padded(hash.get(), yG, buf, p_bytes) &&
                  EC_POINT_get_affine_coordinates(group, pub, xA, yA, ctx.get()) == 1 &&
                  feed_padded(hash.get(), xA, buf, p_bytes) && feed_padded(hash.get(), yA, buf, p_bytes) &&
                  EVP_DigestFinal(hash.get(), out, nullptr) == 1;
  CRYPTO_free(buf, source_path, __LINE__);
  if (!ok) {
    sm2_raise(func, ERR_R_INTERNAL_ERROR, source_path, __LINE__);
    return 0;
  }
  return 1;
}

BIGNUM* sm2_message_digest(const EVP_MD* digest, const EC_KEY* key, const std::uint8_t* id, std::size_t id_len,
                           const std::uint8_t* msg, std::size_t msg_len) {
  constexpr int func = SM2_F_SM2_MESSAGE_DIGEST;
  const int md_size = EVP_MD_size(digest);
  // A negative size would turn into a huge allocation once cast to an unsigned type.
  if (md_size < 0) {
    sm2_raise(func, SM2_R_INVALID_DIGEST, source_path, __LINE__);
    return nullptr;
  }
  sm2_md_ctx_ptr hash(EVP_MD_CTX_new());
  // Serves twice: it first holds Z and is then overwritten with H(Z || M).
  auto* z = static_cast<std::uint8_t*>(CRYPTO_malloc(static_cast<std::size_t>(md_size), source_path, __LINE__));
  BIGNUM* e = nullptr;
  if (hash == nullptr || z == nullptr) {
    sm2_raise(func, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
  } else if (sm2_z_digest(z, digest, id, id_len, key) == 1) {
    if (EVP_DigestInit(hash.get(), digest) != 1 || EVP_DigestUpdate(hash.get(), z, static_cast<std::size_t>(md_size)) != 1 ||
        EVP_DigestUpdate(hash.get(), msg, msg_len) != 1 || EVP_DigestFinal(hash.get(), z, nullptr) != 1) {
      sm2_raise(func, ERR_R_EVP_LIB, source_path, __LINE__);
    } else if ((e = BN_bin2bn(z, md_size, nullptr)) == nullptr) {
      sm2_raise(func, ERR_R_INTERNAL_ERROR, source_path, __LINE__);
    }
  }
  // Every branch above falls through to here, so z is released on failure as well; e is still null
  // unless the last step worked.
  CRYPTO_free(z, source_path, __LINE__);
  return e;
}

// The caller owns the returned signature. Null means failure, with an error raised.
ECDSA_SIG* sm2_sign_raw(const EC_KEY* key, const BIGNUM* e) {
  constexpr int func = SM2_F_SM2_SIGN_RAW;
  const EC_GROUP* group = EC_KEY_get0_group(key);
  const BIGNUM* order = EC_GROUP_get0_order(group);
  const BIGNUM* d = EC_KEY_get0_private_key(key);
  sm2_bn_ctx_ptr ctx = sm2_started_ctx();
  sm2_point_ptr kG(EC_POINT_new(group));
  if (ctx == nullptr || kG == nullptr) {
    sm2_raise(func, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return nullptr;
  }
  BIGNUM* k = BN_CTX_get(ctx.get());
  BIGNUM* rk = BN_CTX_get(ctx.get());
  BIGNUM* x1 = BN_CTX_get(ctx.get());
  BIGNUM* t = BN_CTX_get(ctx.get());
  // r and s are allocated outside ctx because they outlive it inside the signature. Until then,
  // fail has to free them.
  BIGNUM* r = BN_new();
  BIGNUM* s = BN_new();
  const auto fail = [&](int reason, int line) -> ECDSA_SIG* {
    sm2_raise(func, reason, source_path, line);
    BN_free(r);
    BN_free(s);
    return nullptr;
  };
  if (t == nullptr || r == nullptr || s == nullptr) return fail(ERR_R_MALLOC_FAILURE, __LINE__);
  if (d == nullptr) return fail(ERR_R_PASSED_NULL_PARAMETER, __LINE__);
  BN_set_flags(k, BN_FLG_CONSTTIME);
  for (int draw = 0;; ++draw) {
    if (draw == max_nonce_draws) return fail(ERR_R_INTERNAL_ERROR, __LINE__);
    // r = (e + x1) mod n, where x1 is the x-coordinate of kG. The y-coordinate is not needed, so
    // null is passed for it.
    if (BN_priv_rand_range(k, order) != 1 || EC_POINT_mul(group, kG.get(), k, nullptr, nullptr, ctx.get()) != 1 ||
        EC_POINT_get_affine_coordinates(group, kG.get(), x1, nullptr, ctx.get()) != 1 ||
        BN_mod_add(r, e, x1, order, ctx.get()) != 1) {
      return fail(ERR_R_INTERNAL_ERROR, __LINE__);
    }
    // sm2_verify_raw accepts only values from 1 to n - 1, so r = 0 calls for a new k. The same
    // holds for s at the end of the loop.
    if (BN_is_zero(r)) continue;
    if (BN_add(rk, r, k) != 1) return fail(ERR_R_INTERNAL_ERROR, __LINE__);
    // With k = n - r the formula below collapses to s = n - r, so r + s is 0 modulo n and
    // verification would refuse the signature. Both r and k are below n, so their sum is under 2n
    // and n itself is the one value to test for.
    if (BN_cmp(rk, order) == 0) continue;
    // s = (1 + d)^-1 (k - r d) mod n.
    if (BN_add(s, d, BN_value_one()) != 1 || ec_group_inverse_mod_order(group, s, s, ctx.get()) != 1 ||
        BN_mod_mul(t, d, r, order, ctx.get()) != 1 || BN_sub(rk, k, t) != 1 ||
        BN_mod_mul(s, s, rk, order, ctx.get()) != 1) {
      return fail(ERR_R_BN_LIB, __LINE__);
    }
    if (!BN_is_zero(s)) break;
  }
  ECDSA_SIG* sig = ECDSA_SIG_new();
  if (sig == nullptr) return fail(ERR_R_MALLOC_FAILURE, __LINE__);
  // The signature takes ownership of r and s here, so fail must not run after this line.
  ECDSA_SIG_set0(sig, r, s);
  return sig;
}

int sm2_verify_raw(const EC_KEY* key, const ECDSA_SIG* sig, const BIGNUM* e) {
  constexpr int func = SM2_F_SM2_VERIFY_RAW;
  const EC_GROUP* group = EC_KEY_get0_group(key);
  const BIGNUM* order = EC_GROUP_get0_order(group);
  sm2_bn_ctx_ptr ctx = sm2_started_ctx();
  sm2_point_ptr pt(EC_POINT_new(group));
  if (ctx == nullptr || pt == nullptr) {
    sm2_raise(func, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  BIGNUM* t = BN_CTX_get(ctx.get());
  BIGNUM* x1 = BN_CTX_get(ctx.get());
  if (x1 == nullptr) {
    sm2_raise(func, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  // These point into sig and are not freed here.
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(sig, &r, &s);
  const auto in_range = [&](const BIGNUM* v) {
    return BN_cmp(v, BN_value_one()) >= 0 && BN_cmp(v, order) < 0;
  };
  // Without this check, r + n would pass the modular addition just as r does.
  if (!in_range(r) || !in_range(s)) {
    sm2_raise(func, SM2_R_BAD_SIGNATURE, source_path, __LINE__);
    return 0;
  }
  if (BN_mod_add(t, r, s, order, ctx.get()) != 1) {
    sm2_raise(func, ERR_R_BN_LIB, source_path, __LINE__);
    return 0;
  }
  // t = 0 would drop the public key from the sum below, leaving a result that does not depend on
  // the signer.
  if (BN_is_zero(t)) {
    sm2_raise(func, SM2_R_BAD_SIGNATURE, source_path, __LINE__);
    return 0;
  }
  // Computes sG + tP, which equals (s + t * d)G and so gives back kG for a genuine signature. In
  // small numbers, with n = 11, d = 3, k = 5 and r = 2: signing gives s = 3 * (5 - 6) mod 11 = 8,
  // here t = 2 + 8 = 10, and 8 + 10 * 3 = 38 = 5 mod 11, which is k.
  if (EC_POINT_mul(group, pt.get(), s, EC_KEY_get0_public_key(key), t, ctx.get()) != 1 ||
      EC_POINT_get_affine_coordinates(group, pt.get(), x1, nullptr, ctx.get()) != 1) {
    sm2_raise(func, ERR_R_EC_LIB, source_path, __LINE__);
    return 0;
  }
  // t is used again, now for the expected r.
  if (BN_mod_add(t, e, x1, order, ctx.get()) != 1) {
    sm2_raise(func, ERR_R_BN_LIB, source_path, __LINE__);
    return 0;
  }
  // Both sides are already reduced below n, so plain equality decides. A mismatch returns 0
  // without raising an error.
  return BN_cmp(r, t) == 0 ? 1 : 0;
}

ECDSA_SIG* sm2_sign_message(const EC_KEY* key, const EVP_MD* digest, const std::uint8_t* id, std::size_t id_len,
                            const std::uint8_t* msg, std::size_t msg_len) {
  BIGNUM* e = sm2_message_digest(digest, key, id, id_len, msg, msg_len);
  ECDSA_SIG* sig = e != nullptr ? sm2_sign_raw(key, e) : nullptr;
  BN_free(e);
  return sig;
}

// A result of 0 covers a wrong signature as well as an internal failure; the error queue may tell
// them apart.
int sm2_verify_message(const EC_KEY* key, const EVP_MD* digest, const ECDSA_SIG* sig, const std::uint8_t* id,
                       std::size_t id_len, const std::uint8_t* msg, std::size_t msg_len) {
  BIGNUM* e = sm2_message_digest(digest, key, id, id_len, msg, msg_len);
  const int ok = e != nullptr ? sm2_verify_raw(key, sig, e) : 0;
  BN_free(e);
  return ok;
}

// sig must have room for the largest encoding, since no buffer size is passed and nothing here
// checks it. *siglen is written only on success.
int sm2_sign_der(const std::uint8_t* dgst, int dgstlen, std::uint8_t* sig, unsigned int* siglen, EC_KEY* key) {
  constexpr int func = SM2_F_SM2_SIGN_DER;
  BIGNUM* e = digest_number(dgst, dgstlen);
  if (e == nullptr) {
    sm2_raise(func, ERR_R_BN_LIB, source_path, __LINE__);
    return -1;
  }
  std::unique_ptr<ECDSA_SIG, sig_release> s(sm2_sign_raw(key, e));
  BN_free(e);
  std::uint8_t* out = sig;
  // A failed signing and a failed encoding share the -1 path. The encoder moves out forward,
  // leaving sig at the start of the buffer.
  const int len = s != nullptr ? i2d_ECDSA_SIG(s.get(), &out) : -1;
  if (len < 0) {
    sm2_raise(func, ERR_R_INTERNAL_ERROR, source_path, __LINE__);
    return -1;
  }
  *siglen = static_cast<unsigned int>(len);
  return 1;
}

// Returns 1 for a valid signature, 0 when sm2_verify_raw rejects or fails, and -1 if the encoding
// is not accepted or the digest cannot be converted.
int sm2_verify_der(const std::uint8_t* dgst, int dgstlen, const std::uint8_t* sig, int siglen, EC_KEY* key) {
  constexpr int func = SM2_F_SM2_VERIFY_DER;
  // A failed decode releases the record it was given, so the decoder
  // makes its own.
  const unsigned char* p = sig;
  std::unique_ptr<ECDSA_SIG, sig_release> s(d2i_ECDSA_SIG(nullptr, &p, siglen));
  if (s == nullptr) {
    sm2_raise(func, SM2_R_INVALID_ENCODING, source_path, __LINE__);
    return -1;
  }
  // Only the exact DER form: the same bytes come back from re-encoding.
  unsigned char* der = nullptr;
  // Given a null pointer, the encoder allocates the buffer itself, which is why der is freed
  // below.
  const int derlen = i2d_ECDSA_SIG(s.get(), &der);
  // The lengths are compared first, so the byte comparison stays inside both buffers. One extra
  // byte after a 70-byte encoding makes siglen 71 against a derlen of 70, and the signature is
  // refused.
  const bool exact = derlen > 0 && derlen == siglen && CRYPTO_memcmp(sig, der, static_cast<std::size_t>(derlen)) == 0;
  CRYPTO_free(der, source_path, __LINE__);
  if (!exact) {
    sm2_raise(func, SM2_R_INVALID_ENCODING, source_path, __LINE__);
    return -1;
  }
  BIGNUM* e = digest_number(dgst, dgstlen);
  if (e == nullptr) {
    sm2_raise(func, ERR_R_BN_LIB, source_path, __LINE__);
    return -1;
  }
  const int ok = sm2_verify_raw(key, s.get(), e);
  BN_free(e);
  return ok;
}
