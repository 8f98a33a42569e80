// Checks of DH parameters and of a peer's public value, each in a plain
// form that reports flags and a raising form.
#include <span>

#include "crypto/dh/dh_local.h"

namespace {

constexpr const char source_path[] = "crypto/dh/dh_check";

// Rounds of the primality test for p, q and (p - 1) / 2.
constexpr int prime_checks = 64;

struct flag_reason {
  int flag;
  int reason;
};

// Raises one error per set flag, in table order. The result depends on flags alone, so a flag
// without a table entry still makes the check fail.
int raise_flags(int func, int flags, std::span<const flag_reason> order) {
  for (const flag_reason& entry : order)
    if (flags & entry.flag) dh_raise(func, entry.reason, source_path);
  return flags == 0 ? 1 : 0;
}

// A parameter set without p or g cannot be checked: that is an error of
// its own rather than a flag.
bool has_parameters(const DH* dh) {
  if (dh->p != nullptr && dh->g != nullptr) return true;
  dh_raise(0, DH_R_NO_PARAMETERS_SET, source_path);
  return false;
}

}  // namespace

// The quick test, without any primality check: p must be odd and 1 < g < p - 1. The return value
// only says whether the test ran; findings are in *ret. For p = 23, g = 5 passes and g = 22 is
// flagged.
extern "C" int DH_check_params(const DH* dh, int* ret) {
  *ret = 0;
  if (!has_parameters(dh)) return 0;
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  BN_CTX_start(ctx);
  BIGNUM* p_minus_1 = BN_CTX_get(ctx);
  int ok = 0;
  if (p_minus_1 != nullptr) {
    if (!BN_is_odd(dh->p)) *ret |= DH_CHECK_P_NOT_PRIME;
    if (BN_is_negative(dh->g) || BN_is_zero(dh->g) || BN_is_one(dh->g))
      *ret |= DH_NOT_SUITABLE_GENERATOR;
    if (BN_copy(p_minus_1, dh->p) != nullptr && BN_sub_word(p_minus_1, 1)) {
      // p - 1 is excluded because its square is 1 modulo p, so it generates just two values.
      if (BN_cmp(dh->g, p_minus_1) >= 0) *ret |= DH_NOT_SUITABLE_GENERATOR;
      ok = 1;
    }
  }
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  return ok;
}

extern "C" int DH_check_params_ex(const DH* dh) {
  static constexpr flag_reason order[] = {
      {DH_CHECK_P_NOT_PRIME, DH_R_CHECK_P_NOT_PRIME},
      {DH_NOT_SUITABLE_GENERATOR, DH_R_NOT_SUITABLE_GENERATOR},
  };
  int flags = 0;
  if (!DH_check_params(dh, &flags)) return 0;
  return raise_flags(DH_F_DH_CHECK_PARAMS_EX, flags, order);
}

// Adds the costly tests to the flags of DH_check_params. With q, it tests the subgroup; without q,
// p itself must be a safe prime. A return of 1 can still come with flags set.
extern "C" int DH_check(const DH* dh, int* codes) {
  if (!DH_check_params(dh, codes)) return 0;
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  BN_CTX_start(ctx);
  BIGNUM* quotient = BN_CTX_get(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  int ok = 0;
  int prime = 0;
  // Once BN_CTX_get has failed, later calls fail too, so testing the last number covers both.
  if (t == nullptr) goto done;
  if (dh->q != nullptr) {
    if (BN_cmp(dh->g, BN_value_one()) <= 0 || BN_cmp(dh->g, dh->p) >= 0) {
      *codes |= DH_NOT_SUITABLE_GENERATOR;
    } else {
      // g lies in the subgroup of order q if g^q is 1 modulo p. For p = 23, q = 11, g = 2: 2^11 =
      // 2048 = 89 * 23 + 1, so it passes.
      if (!BN_mod_exp(t, dh->g, dh->q, dh->p, ctx)) goto done;
      if (!BN_is_one(t)) *codes |= DH_NOT_SUITABLE_GENERATOR;
    }
    prime = BN_is_prime_ex(dh->q, prime_checks, ctx, nullptr);
    // A negative result is a failure of the test itself, not a verdict on the number.
    if (prime < 0) goto done;
    if (prime == 0) *codes |= DH_CHECK_Q_NOT_PRIME;
    // q divides p - 1 exactly when p mod q is 1, and the quotient is then the cofactor j: 23 / 11
    // gives 2, remainder 1.
    if (!BN_div(quotient, t, dh->p, dh->q, ctx)) goto done;
    if (!BN_is_one(t)) *codes |= DH_CHECK_INVALID_Q_VALUE;
    if (dh->j != nullptr && BN_cmp(dh->j, quotient) != 0) *codes |= DH_CHECK_INVALID_J_VALUE;
  }
  prime = BN_is_prime_ex(dh->p, prime_checks, ctx, nullptr);
  if (prime < 0) goto done;
  if (prime == 0) {
    *codes |= DH_CHECK_P_NOT_PRIME;
  } else if (dh->q == nullptr) {
    // For odd p the shift gives (p - 1) / 2. From 23 comes 11, a prime; from 13 comes 6, so 13 is
    // flagged.
    if (!BN_rshift1(t, dh->p)) goto done;
    prime = BN_is_prime_ex(t, prime_checks, ctx, nullptr);
    if (prime < 0) goto done;
    if (prime == 0) *codes |= DH_CHECK_P_NOT_SAFE_PRIME;
  }
  ok = 1;
done:
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  return ok;
}

extern "C" int DH_check_ex(const DH* dh) {
  static constexpr flag_reason order[] = {
      {DH_NOT_SUITABLE_GENERATOR, DH_R_NOT_SUITABLE_GENERATOR},
      {DH_CHECK_Q_NOT_PRIME, DH_R_CHECK_Q_NOT_PRIME},
      {DH_CHECK_INVALID_Q_VALUE, DH_R_CHECK_INVALID_Q_VALUE},
      {DH_CHECK_INVALID_J_VALUE, DH_R_CHECK_INVALID_J_VALUE},
      {DH_UNABLE_TO_CHECK_GENERATOR, DH_R_UNABLE_TO_CHECK_GENERATOR},
      {DH_CHECK_P_NOT_PRIME, DH_R_CHECK_P_NOT_PRIME},
      {DH_CHECK_P_NOT_SAFE_PRIME, DH_R_CHECK_P_NOT_SAFE_PRIME},
  };
  int flags = 0;
  if (!DH_check(dh, &flags)) return 0;
  return raise_flags(DH_F_DH_CHECK_EX, flags, order);
}

// Requires 1 < pub_key < p - 1 and, if q is known, membership in its subgroup. With p = 23 and q =
// 11, the value 2 passes, but 5 is flagged since 5^11 is 22 modulo 23.
extern "C" int DH_check_pub_key(const DH* dh, const BIGNUM* pub_key, int* codes) {
  *codes = 0;
  if (!has_parameters(dh)) return 0;
  if (pub_key == nullptr) {
    dh_raise(0, DH_R_MISSING_PUBKEY, source_path);
    return 0;
  }
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  BN_CTX_start(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  int ok = 0;
  if (t != nullptr && BN_set_word(t, 1)) {
    if (BN_cmp(pub_key, t) <= 0) *codes |= DH_CHECK_PUBKEY_TOO_SMALL;
    if (BN_copy(t, dh->p) != nullptr && BN_sub_word(t, 1)) {
      if (BN_cmp(pub_key, t) >= 0) *codes |= DH_CHECK_PUBKEY_TOO_LARGE;
      // Without q there is no subgroup to test against, and the range alone decides.
      if (dh->q == nullptr) {
        ok = 1;
      } else if (BN_mod_exp(t, pub_key, dh->q, dh->p, ctx)) {
        if (!BN_is_one(t)) *codes |= DH_CHECK_PUBKEY_INVALID;
        ok = 1;
      }
    }
  }
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  return ok;
}

extern "C" int DH_check_pub_key_ex(const DH* dh, const BIGNUM* pub_key) {
  static constexpr flag_reason order[] = {
      {DH_CHECK_PUBKEY_TOO_SMALL, DH_R_CHECK_PUBKEY_TOO_SMALL},
      {DH_CHECK_PUBKEY_TOO_LARGE, DH_R_CHECK_PUBKEY_TOO_LARGE},
      {DH_CHECK_PUBKEY_INVALID, DH_R_CHECK_PUBKEY_INVALID},
  };
  int flags = 0;
  // Here 0 means the check could not run; a flagged value also ends in 0, through raise_flags.
  if (!DH_check_pub_key(dh, pub_key, &flags)) return 0;
  return raise_flags(DH_F_DH_CHECK_PUB_KEY_EX, flags, order);
}
