// The built-in DH method: key-pair generation and the shared secret, and
// the fronts that dispatch through a key's method.
#include "crypto/dh/dh_local.h"
#include <cstring>

#include "frame/callback.h"

namespace {

// Implements the default DH arithmetic and the public calls around it. DH_generate_key,
// DH_compute_key and DH_compute_key_padded go through the key's method, which for
// dh_tolvane_method leads to generate_key and compute_key here. Both of these exponentiate through
// the method's bn_mod_exp slot and share the Montgomery context cached in the key, which dh_finish
// releases. The two compute fronts differ only in how they treat leading zero bytes.
constexpr const char source_path[] = "crypto/dh/dh_key";

// A private value drawn below q is redrawn while it is 0 or 1; a q that
// leaves no other value (q of 2 or less) would loop for ever, so the draws
// are bounded.
constexpr int private_value_draws = 100;

bool modulus_too_large(const DH* dh) { return BN_num_bits(dh->p) > TOLVANE_DH_MAX_MODULUS_BITS; }

// Built once under the key's lock and then reused. It belongs to the key, so callers must not free
// it.
BN_MONT_CTX* cached_mont_p(DH* dh, BN_CTX* ctx) {
  return BN_MONT_CTX_set_locked(&dh->mont_p, dh->lock, dh->p, ctx);
}

// With q, the value lies from 2 to q - 1. Without q, its size is dh->length bits or one bit less
// than p, so 2047 bits for a 2048-bit p. Bit 2 of p tells the cases for g = 2 apart: 11 (1011) has
// it clear and the exponent is made even, while 23 (10111) has it set and 2 is already a square.
bool draw_private_value(const DH* dh, BIGNUM* priv) {
  if (dh->q != nullptr) {
    for (int i = 0; i < private_value_draws; ++i) {
      if (!BN_priv_rand_range(priv, dh->q)) return false;
      if (!BN_is_zero(priv) && !BN_is_one(priv)) return true;
    }
    return false;
  }
  int bits = dh->length != 0 ? dh->length : BN_num_bits(dh->p) - 1;
  if (!BN_priv_rand(priv, bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY)) return false;
  // With g = 2 and p = 3 mod 8, 2 is a quadratic non-residue: an even
  // exponent keeps the public value in the subgroup of squares.
  if (BN_is_word(dh->g, DH_GENERATOR_2) && !BN_is_bit_set(dh->p, 2))
    return BN_clear_bit(priv, 0) != 0;
  return true;
}

// A private value already in the key is kept and only the public value is computed again, in place
// if one exists.
int generate_key(DH* dh) {
  if (dh->p == nullptr || dh->g == nullptr) {
    dh_raise(DH_F_GENERATE_KEY, DH_R_NO_PARAMETERS_SET, source_path);
    return 0;
  }
  if (modulus_too_large(dh)) {
    dh_raise(DH_F_GENERATE_KEY, DH_R_MODULUS_TOO_LARGE, source_path);
    return 0;
  }
  bool ok = false;
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* priv = dh->priv_key;
  BIGNUM* pub = dh->pub_key;
  const bool new_private = priv == nullptr;
  if (ctx == nullptr) goto done;
  if (priv == nullptr && (priv = BN_secure_new()) == nullptr) goto done;
  if (pub == nullptr && (pub = BN_new()) == nullptr) goto done;
  {
    BN_MONT_CTX* mont = nullptr;
    if (dh->flags & DH_FLAG_CACHE_MONT_P) {
      mont = cached_mont_p(dh, ctx);
      if (mont == nullptr) goto done;
    }
    if (new_private && !draw_private_value(dh, priv)) goto done;
    BIGNUM exponent;
    // A second view of priv's words that carries the constant-time flag, leaving priv's own flags
    // alone. It owns nothing and must not be freed.
    BN_with_flags(&exponent, priv, BN_FLG_CONSTTIME);
    if (!frame::invoke_callback(dh->meth->bn_mod_exp, static_cast<const DH*>(dh), pub,
                                static_cast<const BIGNUM*>(dh->g),
                                static_cast<const BIGNUM*>(&exponent),
                                static_cast<const BIGNUM*>(dh->p), ctx, mont))
      goto done;
  }
  // New values enter the key only after the exponentiation succeeded. The pointer comparisons
  // below therefore free exactly what was allocated here and never adopted.
  dh->pub_key = pub;
  dh->priv_key = priv;
  ok = true;
done:
  if (!ok) dh_raise(DH_F_GENERATE_KEY, ERR_R_BN_LIB, source_path);
  if (pub != dh->pub_key) BN_free(pub);
  if (priv != dh->priv_key) BN_clear_free(priv);
  BN_CTX_free(ctx);
  return ok ? 1 : 0;
}

// Returns -1 on failure, otherwise the number of bytes written. The buffer must hold DH_size(dh)
// bytes.
int compute_key(unsigned char* key, const BIGNUM* pub_key, DH* dh) {
  if (dh->p == nullptr || dh->g == nullptr) {
    dh_raise(DH_F_COMPUTE_KEY, DH_R_NO_PARAMETERS_SET, source_path);
    return -1;
  }
  if (modulus_too_large(dh)) {
    dh_raise(DH_F_COMPUTE_KEY, DH_R_MODULUS_TOO_LARGE, source_path);
    return -1;
  }
  int ret = -1;
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return -1;
  BN_CTX_start(ctx);
  BIGNUM* shared = BN_CTX_get(ctx);
  BN_MONT_CTX* mont = nullptr;
  int check = 0;
  if (shared == nullptr) goto done;
  if (dh->priv_key == nullptr) {
    dh_raise(DH_F_COMPUTE_KEY, DH_R_NO_PRIVATE_VALUE, source_path);
    goto done;
  }
  if (dh->flags & DH_FLAG_CACHE_MONT_P) {
    mont = cached_mont_p(dh, ctx);
    BN_set_flags(dh->priv_key, BN_FLG_CONSTTIME);
    if (mont == nullptr) goto done;
  }
  // The peer's value is checked before the private key is applied to it.
  if (!DH_check_pub_key(dh, pub_key, &check) || check != 0) {
    dh_raise(DH_F_COMPUTE_KEY, DH_R_INVALID_PUBKEY, source_path);
    goto done;
  }
  if (!frame::invoke_callback(dh->meth->bn_mod_exp, static_cast<const DH*>(dh), shared, pub_key,
                              static_cast<const BIGNUM*>(dh->priv_key),
                              static_cast<const BIGNUM*>(dh->p), ctx, mont)) {
    dh_raise(DH_F_COMPUTE_KEY, ERR_R_BN_LIB, source_path);
    goto done;
  }
  // Padded on the left to the size of p, so the length does not reveal leading zeros: 256 bytes
  // for a 2048-bit p.
  ret = BN_bn2binpad(shared, key, DH_size(dh));
done:
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  return ret;
}

int dh_bn_mod_exp(const DH*, BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m,
                  BN_CTX* ctx, BN_MONT_CTX* m_ctx) {
  // A null m_ctx, as passed when caching is off, makes BN_mod_exp_mont build a temporary context.
  return BN_mod_exp_mont(r, a, p, m, ctx, m_ctx);
}

int dh_init(DH* dh) {
  dh->flags |= DH_FLAG_CACHE_MONT_P;
  return 1;
}

// The key may be bound to a method again after this: no cached context
// may be left behind.
int dh_finish(DH* dh) {
  BN_MONT_CTX_free(dh->mont_p);
  dh->mont_p = nullptr;
  return 1;
}

}  // namespace

// The values follow the field order of DH_METHOD. Its generate_params slot is null, which sends
// parameter generation to the built-in search.
constexpr DH_METHOD dh_tolvane_method = {
    const_cast<char*>("Tolvane DH Method"),
    generate_key,
    compute_key,
    dh_bn_mod_exp,
    dh_init,
    dh_finish,
    0x400,
    nullptr,
    nullptr,
};

extern "C" int DH_generate_key(DH* dh) { return frame::invoke_callback(dh->meth->generate_key, dh); }

extern "C" int DH_compute_key(unsigned char* key, const BIGNUM* pub_key, DH* dh) {
  int ret = frame::invoke_callback(dh->meth->compute_key, key, pub_key, dh);
  if (ret <= 0) return ret;
  // Count the leading zero bytes without branching on the secret.
  unsigned int zeros = 0;
  // Stays 1 until the first non-zero byte: for 0 the subtraction wraps and the top bit is 1, for 5
  // it gives 4 and the top bit is 0. The bytes 00 00 5A 00 count two zeros, so the buffer becomes
  // 5A 00 00 00 and 2 is returned.
  unsigned int all_zero = 1;
  for (int i = 0; i < ret; ++i) {
    all_zero &= (static_cast<unsigned int>(key[i]) - 1u) >> 31;
    zeros += all_zero;
  }
  const int kept = ret - static_cast<int>(zeros);
  std::memmove(key, key + zeros, static_cast<size_t>(kept));
  std::memset(key + kept, 0, zeros);
  return kept;
}

extern "C" int DH_compute_key_padded(unsigned char* key, const BIGNUM* pub_key, DH* dh) {
  int ret = frame::invoke_callback(dh->meth->compute_key, key, pub_key, dh);
  if (ret <= 0) return ret;
  // Matters for methods that return a shortened secret: 254 bytes for a 256-byte modulus move up
  // by 2 and 256 is returned. The built-in method already fills the whole size.
  const int pad = DH_size(dh) - ret;
  if (pad > 0) {
    std::memmove(key + pad, key, static_cast<size_t>(ret));
    std::memset(key, 0, static_cast<size_t>(pad));
  }
  return ret + pad;
}
