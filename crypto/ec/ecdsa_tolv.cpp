// The built-in ECDSA: the nonce step, signing with fixed-length secret
// arithmetic, verification with its range checks, and the DER forms.
#include "crypto/bn/bn_local.h"
#include "crypto/ec/ec_local.h"

namespace {

// Signs and verifies digests with the group's order arithmetic. Signing takes a nonce pair from
// ecdsa_sign_setup or from the caller, computes s and starts over if s is zero; verifying
// recomputes the point and compares its x-coordinate with r. The DER functions wrap these and go
// through the public ECDSA_do_ calls, so a key method's own signature slots are respected.
// Functions that allocate end in a shared exit that releases the temporaries.
constexpr const char* source_path = "crypto/ec/ecdsa_tolv";

void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  ec_raise(func, reason, source_path, line);
}

// m: the leftmost min(8·dlen, bits(n)) bits of the digest.
bool truncated_digest(BIGNUM* m, const unsigned char* dgst, int dlen, const BIGNUM* order) {
  const int bits = BN_num_bits(order);
  // The cut is made in whole bytes first and in bits afterwards. For a 163-bit order and a 32-byte
  // digest, dlen becomes 21, or 168 bits, and the shift by 8 - 3 = 5 leaves 163. For a 256-bit
  // order and 64 bytes, dlen becomes 32 and no shift is needed.
  if (8 * dlen > bits) dlen = (bits + 7) / 8;
  if (BN_bin2bn(dgst, dlen, m) == nullptr) return false;
  return 8 * dlen <= bits || BN_rshift(m, m, 8 - (bits & 7));
}

// kinv = k^-1 and r = x(k·G) mod n; the nonce is bound to the digest when
// one is given.
int ecdsa_sign_setup(EC_KEY* eckey, BN_CTX* ctx_in, BIGNUM** kinvp, BIGNUM** rp,
                     const unsigned char* dgst, int dlen) {
  constexpr int func = EC_F_ECDSA_SIGN_SETUP;
  if (eckey == nullptr || eckey->group == nullptr) {
    raise(func, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  const EC_GROUP* group = eckey->group;
  const BIGNUM* priv = eckey->private_key;
  if (priv == nullptr) {
    raise(func, EC_R_MISSING_PRIVATE_KEY);
    return 0;
  }
  if (!EC_KEY_can_sign(eckey)) {
    raise(func, EC_R_CURVE_DOES_NOT_SUPPORT_SIGNING);
    return 0;
  }
  ec_scratch scratch(ctx_in);
  if (!scratch) {
    raise(func, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  BN_CTX* ctx = scratch.get();
  const BIGNUM* order = group->order;
  int ok = 0;
  BIGNUM* k = BN_new();
  BIGNUM* r = BN_new();
  BIGNUM* X = BN_new();
  EC_POINT* tmp = nullptr;
  int order_bits = BN_num_bits(order);
  int rounds = 0;
  if (k == nullptr || r == nullptr || X == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    goto done;
  }
  if ((tmp = EC_POINT_new(group)) == nullptr) {
    raise(func, ERR_R_EC_LIB);
    goto done;
  }
  // One bit more than the order, so that the secret values keep one length.
  if (!BN_set_bit(k, order_bits) || !BN_set_bit(r, order_bits) || !BN_set_bit(X, order_bits)) {
    goto done;
  }
  do {
    int draws = 0;
    do {
      // The limit turns a random source that keeps giving zero into an error instead of an endless
      // loop.
      if (++draws > EC_MAX_DRAWS) {
        raise(func, EC_R_RANDOM_NUMBER_GENERATION_FAILED);
        goto done;
      }
      // With a digest, the private key and the digest are mixed into the nonce, so a repeating
      // random source does not by itself give two messages the same k.
      const int drawn = dgst != nullptr
                            ? BN_generate_dsa_nonce(k, order, priv, dgst, dlen, ctx)
                            : BN_priv_rand_range(k, order);
      if (!drawn) {
        raise(func, EC_R_RANDOM_NUMBER_GENERATION_FAILED);
        goto done;
      }
    } while (BN_is_zero(k));
    if (!EC_POINT_mul(group, tmp, k, nullptr, nullptr, ctx)) {
      raise(func, ERR_R_EC_LIB);
      goto done;
    }
    if (!EC_POINT_get_affine_coordinates(group, tmp, X, nullptr, ctx)) {
      raise(func, ERR_R_EC_LIB);
      goto done;
    }
    // x is a field element and can exceed the order, hence the reduction.
    if (!BN_nnmod(r, X, order, ctx)) {
      raise(func, ERR_R_BN_LIB);
      goto done;
    }
    // r = 0 would cancel the private key out of s, and verification refuses it, so a new nonce is
    // drawn.
    if (BN_is_zero(r) && ++rounds >= EC_MAX_DRAWS) {
      raise(func, EC_R_RANDOM_NUMBER_GENERATION_FAILED);
      goto done;
    }
  } while (BN_is_zero(r));
  // The inverse replaces k in place, so the nonce itself does not outlive this step.
  if (!ec_group_inverse_mod_order(group, k, k, ctx)) {
    raise(func, ERR_R_BN_LIB);
    goto done;
  }
  BN_clear_free(*rp);
  BN_clear_free(*kinvp);
  *rp = r;
  *kinvp = k;
  ok = 1;
done:
  // On success k and r belong to the caller; only a failure may release them here.
  if (!ok) {
    BN_clear_free(k);
    BN_clear_free(r);
  }
  EC_POINT_free(tmp);
  BN_clear_free(X);
  return ok;
}

}  // namespace

// No digest is known at this stage, so the nonce is purely random.
int tolv_ecdsa_sign_setup(EC_KEY* eckey, BN_CTX* ctx, BIGNUM** kinvp, BIGNUM** rp) {
  return ecdsa_sign_setup(eckey, ctx, kinvp, rp, nullptr, 0);
}

// Returns a signature owned by the caller, or null. The precomputed pair counts only when both
// parts are present; with one missing, both are ignored.
ECDSA_SIG* tolv_ecdsa_sign_sig(const unsigned char* dgst, int dgst_len, const BIGNUM* in_kinv,
                               const BIGNUM* in_r, EC_KEY* eckey) {
  constexpr int func = EC_F_TOLV_ECDSA_SIGN_SIG;
  const EC_GROUP* group = eckey->group;
  const BIGNUM* priv = eckey->private_key;
  if (group == nullptr) {
    raise(func, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  if (priv == nullptr) {
    raise(func, EC_R_MISSING_PRIVATE_KEY);
    return nullptr;
  }
  if (!EC_KEY_can_sign(eckey)) {
    raise(func, EC_R_CURVE_DOES_NOT_SUPPORT_SIGNING);
    return nullptr;
  }
  ECDSA_SIG* sig = ECDSA_SIG_new();
  BN_CTX* ctx = nullptr;
  BIGNUM* m = nullptr;
  BIGNUM* kinv = nullptr;
  bool ok = false;
  const BIGNUM* order = group->order;
  int rounds = 0;
  if (sig == nullptr) return nullptr;
  sig->r = BN_new();
  sig->s = BN_new();
  ctx = BN_CTX_new();
  m = BN_new();
  if (sig->r == nullptr || sig->s == nullptr || ctx == nullptr || m == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    goto done;
  }
  if (!truncated_digest(m, dgst, dgst_len, order)) {
    raise(func, ERR_R_BN_LIB);
    goto done;
  }
  for (;;) {
    const BIGNUM* ckinv;
    if (in_kinv == nullptr || in_r == nullptr) {
      const int bits = BN_num_bits(order);
      // The nonce step gets the same whole-byte cut of the digest that truncated_digest makes,
      // without the final bit shift.
      const int dlen = 8 * dgst_len > bits ? (bits + 7) / 8 : dgst_len;
      // The setup frees the empty sig->r and puts the new r in its place; on a later round it
      // replaces the previous pair in the same way.
      if (!ecdsa_sign_setup(eckey, ctx, &kinv, &sig->r, dgst, dlen)) {
        raise(func, ERR_R_ECDSA_LIB);
        goto done;
      }
      ckinv = kinv;
    } else {
      if (BN_copy(sig->r, in_r) == nullptr) {
        raise(func, ERR_R_MALLOC_FAILURE);
        goto done;
      }
      ckinv = in_kinv;
    }
    // s = k^-1 (m + r·d) mod n, the secret products at the order's width.
    BIGNUM* s = sig->s;
    // A Montgomery product of one converted and one plain factor is a plain result. So r is
    // converted and multiplied by d, m is added, and the sum is converted and multiplied by k^-1,
    // with no step back out. The fixed_top steps keep leading zero words, so the size of secret
    // intermediates does not show; the last call trims them from the public s.
    if (!bn_to_mont_fixed_top(s, sig->r, group->order_mont, ctx) ||
        !bn_mul_mont_fixed_top(s, s, priv, group->order_mont, ctx) ||
        !bn_mod_add_fixed_top(s, s, m, order) ||
        !bn_to_mont_fixed_top(s, s, group->order_mont, ctx) ||
        !BN_mod_mul_montgomery(s, s, ckinv, group->order_mont, ctx)) {
      raise(func, ERR_R_BN_LIB);
      goto done;
    }
    if (!BN_is_zero(s)) break;
    // A supplied pair would give the same zero again, so the caller has to provide another one.
    // Without it, the loop draws a new nonce.
    if (in_kinv != nullptr && in_r != nullptr) {
      raise(func, EC_R_NEED_NEW_SETUP_VALUES);
      goto done;
    }
    if (++rounds >= EC_MAX_DRAWS) {
      raise(func, EC_R_RANDOM_NUMBER_GENERATION_FAILED);
      goto done;
    }
  }
  ok = true;
done:
  if (!ok) {
    ECDSA_SIG_free(sig);
    sig = nullptr;
  }
  BN_CTX_free(ctx);
  BN_clear_free(m);
  BN_clear_free(kinv);
  return sig;
}

// The digest type is ignored. i2d_ECDSA_SIG advances the local copy of sig only, so the caller's
// pointer does not move.
int tolv_ecdsa_sign(int, const unsigned char* dgst, int dlen, unsigned char* sig,
                    unsigned int* siglen, const BIGNUM* kinv, const BIGNUM* r, EC_KEY* eckey) {
  ECDSA_SIG* s = ECDSA_do_sign_ex(dgst, dlen, kinv, r, eckey);
  if (s == nullptr) {
    *siglen = 0;
    return 0;
  }
  *siglen = static_cast<unsigned int>(i2d_ECDSA_SIG(s, &sig));
  ECDSA_SIG_free(s);
  return 1;
}

// Returns 1 for a match, 0 for a mismatch or values out of range, and -1 when the check could not
// be carried out.
int tolv_ecdsa_verify_sig(const unsigned char* dgst, int dgst_len, const ECDSA_SIG* sig,
                          EC_KEY* eckey) {
  constexpr int func = EC_F_TOLV_ECDSA_VERIFY_SIG;
  const EC_GROUP* group = eckey == nullptr ? nullptr : eckey->group;
  if (group == nullptr || eckey->public_key == nullptr || sig == nullptr) {
    raise(func, EC_R_MISSING_PARAMETERS);
    return -1;
  }
  if (!EC_KEY_can_sign(eckey)) {
    raise(func, EC_R_CURVE_DOES_NOT_SUPPORT_SIGNING);
    return -1;
  }
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  int ret = -1;
  EC_POINT* point = nullptr;
  BN_CTX_start(ctx);
  BIGNUM* u1 = BN_CTX_get(ctx);
  BIGNUM* u2 = BN_CTX_get(ctx);
  BIGNUM* m = BN_CTX_get(ctx);
  BIGNUM* X = BN_CTX_get(ctx);
  const BIGNUM* order = EC_GROUP_get0_order(group);
  // Testing the last number is enough: once BN_CTX_get fails, the later calls on that context fail
  // too.
  if (X == nullptr) {
    raise(func, ERR_R_BN_LIB);
    goto done;
  }
  if (order == nullptr) {
    raise(func, ERR_R_EC_LIB);
    goto done;
  }
  // r and s must lie between 1 and n - 1. BN_ucmp compares magnitudes only, which is why negative
  // values are tested separately.
  if (sig->r == nullptr || sig->s == nullptr || BN_is_zero(sig->r) || BN_is_negative(sig->r) ||
      BN_ucmp(sig->r, order) >= 0 || BN_is_zero(sig->s) || BN_is_negative(sig->s) ||
      BN_ucmp(sig->s, order) >= 0) {
    raise(func, EC_R_BAD_SIGNATURE);
    ret = 0;
    goto done;
  }
  // u2 holds s^-1 for the moment.
  if (!ec_group_inverse_mod_order(group, u2, sig->s, ctx)) {
    raise(func, ERR_R_BN_LIB);
    goto done;
  }
  if (!truncated_digest(m, dgst, dgst_len, order)) {
    raise(func, ERR_R_BN_LIB);
    goto done;
  }
  // The order matters: u1 = m·s^-1 has to be formed before the second product overwrites u2 with
  // r·s^-1.
  if (!BN_mod_mul(u1, m, u2, order, ctx) || !BN_mod_mul(u2, sig->r, u2, order, ctx)) {
    raise(func, ERR_R_BN_LIB);
    goto done;
  }
  if ((point = EC_POINT_new(group)) == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    goto done;
  }
  // Computes u1·G + u2·Q in a single call. If the sum is the point at infinity, the coordinate
  // step below fails and the result is -1.
  if (!EC_POINT_mul(group, point, u1, eckey->public_key, u2, ctx)) {
    raise(func, ERR_R_EC_LIB);
    goto done;
  }
  if (!EC_POINT_get_affine_coordinates(group, point, X, nullptr, ctx)) {
    raise(func, ERR_R_EC_LIB);
    goto done;
  }
  if (!BN_nnmod(u1, X, order, ctx)) {
    raise(func, ERR_R_BN_LIB);
    goto done;
  }
  // u1 has been reused for x mod n, the value that must equal r.
  ret = BN_ucmp(u1, sig->r) == 0;
done:
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  EC_POINT_free(point);
  return ret;
}

// Decodes the signature, encodes it again and compares the bytes before verifying. Malformed or
// non-canonical input therefore gives -1, not 0.
int tolv_ecdsa_verify(int, const unsigned char* dgst, int dgst_len, const unsigned char* sigbuf,
                      int sig_len, EC_KEY* eckey) {
  ECDSA_SIG* s = ECDSA_SIG_new();
  if (s == nullptr) return -1;
  int ret = -1;
  unsigned char* der = nullptr;
  const unsigned char* p = sigbuf;
  if (d2i_ECDSA_SIG(&s, &p, sig_len) != nullptr) {
    // Only the one DER encoding of the values counts: no trailing bytes,
    // no longer forms.
    const int derlen = i2d_ECDSA_SIG(s, &der);
    // Comparing the lengths first keeps the byte comparison inside both buffers.
    if (derlen == sig_len && CRYPTO_memcmp(sigbuf, der, static_cast<size_t>(derlen)) == 0) {
      ret = ECDSA_do_verify(dgst, dgst_len, s, eckey);
    }
  }
  CRYPTO_free(der, source_path, __LINE__);
  ECDSA_SIG_free(s);
  return ret;
}
