// The consistency check of a key, for two-prime and multi-prime keys.
#include "crypto/bn/bn_local.h"
#include "crypto/rsa/rsa_local.h"

namespace {

// Tests that the numbers of an RSA key fit together: the primes are prime, their product is n, d
// undoes e, and the optional CRT values follow from d and the primes. RSA_check_key_ex turns
// incomplete keys away first, then allocates scratch numbers and lends them to key_check::run,
// which goes through the tests in turn. A mismatch raises its reason and testing goes on, so one
// call can report several. The result is 1 for a consistent key, 0 for a refused one and -1 when
// the check itself could not finish.
constexpr const char* source_path = "crypto/rsa/rsa_chk";
constexpr int func = RSA_F_RSA_CHECK_KEY_EX;

// The checks proper; every failed test raises its reason and clears ok, a
// failing bignum operation answers -1.
class key_check {
 public:
  // Key, callback and context are borrowed and must outlive the object.
  key_check(const RSA* key, BN_GENCB* cb, BN_CTX* ctx) : key_(key), cb_(cb), ctx_(ctx) {}

  int run(BIGNUM* i, BIGNUM* j, BIGNUM* k, BIGNUM* l, BIGNUM* m) {
    if (BN_is_one(key_->e) || !BN_is_odd(key_->e)) fail(RSA_R_BAD_E_VALUE);
    // prime_test returns false when the test itself broke off, not for a composite, so a bad p
    // does not keep q from being tested.
    if (!prime_test(key_->p, RSA_R_P_NOT_PRIME) || !prime_test(key_->q, RSA_R_Q_NOT_PRIME))
      return -1;
    for (int x = 0; x < extra(); ++x)
      if (!prime_test(info(x)->r, RSA_R_MP_R_NOT_PRIME)) return -1;
    if (!modulus_is_product(i)) return -1;
    if (!exponents_agree(i, j, k, l, m)) return -1;
    // The CRT values are optional: with one of the three absent, none of them is compared.
    if (key_->dmp1 != nullptr && key_->dmq1 != nullptr && key_->iqmp != nullptr &&
        !crt_values_agree(i, j))
      return -1;
    for (int x = 0; x < extra(); ++x)
      if (!prime_info_agrees(info(x), i, j)) return -1;
    return ok_;
  }

 private:
  int extra() const { return rsa_extra_primes_in_use(key_); }
  RSA_PRIME_INFO* info(int x) const { return rsa_prime_info(key_, x); }
  void fail(int reason) {
    rsa_raise(func, reason, source_path);
    ok_ = 0;
  }

  bool prime_test(const BIGNUM* prime, int reason) {
    // Zero rounds leaves the number of rounds to the library. A negative result is an error or a
    // callback that asked to stop, 0 a composite.
    int r = BN_is_prime_ex(prime, 0, nullptr, cb_);
    if (r < 0) return false;
    if (r != 1) fail(reason);
    return true;
  }

  bool modulus_is_product(BIGNUM* i) {
    if (!BN_mul(i, key_->p, key_->q, ctx_)) return false;
    for (int x = 0; x < extra(); ++x)
      if (!BN_mul(i, i, info(x)->r, ctx_)) return false;
    if (BN_cmp(i, key_->n) != 0)
      fail(extra() > 0 ? RSA_R_N_DOES_NOT_EQUAL_PRODUCT_OF_PRIMES : RSA_R_N_DOES_NOT_EQUAL_P_Q);
    return true;
  }

  // d * e = 1 modulo the least common multiple of every (prime - 1): taken
  // pairwise, lcm(a, b) = a * b / gcd(a, b), which for three or more primes
  // differs from the product divided by one common gcd.
  bool exponents_agree(BIGNUM* i, BIGNUM* j, BIGNUM* k, BIGNUM* l, BIGNUM* m) {
    // With p = 5, q = 11 and e = 3, l starts at 4; i = 10 and m = 2 give j = 40 and l = 20. Both d
    // = 7 (21 mod 20) and d = 27 (81 mod 20) pass, so a d taken modulo the full product (p - 1)(q
    // - 1) is accepted too.
    if (!BN_sub(l, key_->p, BN_value_one())) return false;
    for (int x = -1; x < extra(); ++x) {
      const BIGNUM* prime = x < 0 ? key_->q : info(x)->r;
      if (!BN_sub(i, prime, BN_value_one()) || !BN_gcd(m, l, i, ctx_) || !BN_mul(j, l, i, ctx_) ||
          !BN_div(l, nullptr, j, m, ctx_))
        return false;
    }
    if (!BN_mod_mul(k, key_->d, key_->e, l, ctx_)) return false;
    if (!BN_is_one(k)) fail(RSA_R_D_E_NOT_CONGRUENT_TO_1);
    return true;
  }

  bool crt_values_agree(BIGNUM* i, BIGNUM* j) {
    // The remainder of d goes to j: d = 27 with p = 5 must have dmp1 = 3.
    if (!BN_sub(i, key_->p, BN_value_one()) || !BN_div(nullptr, j, key_->d, i, ctx_)) return false;
    if (BN_cmp(j, key_->dmp1) != 0) fail(RSA_R_DMP1_NOT_CONGRUENT_TO_D);
    if (!BN_sub(i, key_->q, BN_value_one()) || !BN_div(nullptr, j, key_->d, i, ctx_)) return false;
    if (BN_cmp(j, key_->dmq1) != 0) fail(RSA_R_DMQ1_NOT_CONGRUENT_TO_D);
    return inverse_matches(i, key_->q, key_->p, key_->iqmp, RSA_R_IQMP_NOT_INVERSE_OF_Q);
  }

  // a^-1 mod m must be expected; no inverse at all is a wrong key, not a
  // failed check.
  bool inverse_matches(BIGNUM* i, const BIGNUM* a, const BIGNUM* m, const BIGNUM* expected,
                       int reason) {
    int noinv = 0;
    if (bn_mod_inverse_flagged(i, a, m, ctx_, &noinv) == nullptr) {
      // A null result with noinv clear is a failed operation, such as an allocation, and says
      // nothing about the key.
      if (!noinv) return false;
      fail(reason);
      return true;
    }
    if (BN_cmp(i, expected) != 0) fail(reason);
    return true;
  }

  bool prime_info_agrees(const RSA_PRIME_INFO* pinfo, BIGNUM* i, BIGNUM* j) {
    if (!BN_sub(i, pinfo->r, BN_value_one()) || !BN_div(nullptr, j, key_->d, i, ctx_)) return false;
    if (BN_cmp(j, pinfo->d) != 0) fail(RSA_R_MP_EXPONENT_NOT_CONGRUENT_TO_D);
    return inverse_matches(i, pinfo->pp, pinfo->r, pinfo->t, RSA_R_MP_COEFFICIENT_NOT_INVERSE_OF_R);
  }

  const RSA* key_;
  BN_GENCB* cb_;
  BN_CTX* ctx_;
  int ok_ = 1;
};

}  // namespace

extern "C" {

int RSA_check_key_ex(const RSA* key, BN_GENCB* cb) {
  if (key->p == nullptr || key->q == nullptr || key->n == nullptr || key->e == nullptr ||
      key->d == nullptr) {
    rsa_raise(func, RSA_R_VALUE_MISSING, source_path);
    return 0;
  }
  if (key->version == RSA_ASN1_VERSION_MULTI &&
      (!rsa_is_valid_multi_prime(key) ||
       rsa_extra_prime_count(key) + 2 > rsa_multip_cap(BN_num_bits(key->n)))) {
    rsa_raise(func, RSA_R_INVALID_MULTI_PRIME_KEY, source_path);
    return 0;
  }
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* i = BN_secure_new();
  BIGNUM* j = BN_secure_new();
  BIGNUM* k = BN_secure_new();
  BIGNUM* l = BN_secure_new();
  BIGNUM* m = BN_secure_new();
  int ret = -1;
  // The numbers are tested together because the release calls below accept null, so a partial
  // allocation needs no path of its own.
  if (ctx == nullptr || i == nullptr || j == nullptr || k == nullptr || l == nullptr || m == nullptr)
    rsa_raise(func, ERR_R_MALLOC_FAILURE, source_path);
  else
    ret = key_check(key, cb, ctx).run(i, j, k, l, m);
  // The scratch numbers held values derived from the secret primes and d, hence the wiping
  // release.
  BN_clear_free(i);
  BN_clear_free(j);
  BN_clear_free(k);
  BN_clear_free(l);
  BN_clear_free(m);
  BN_CTX_free(ctx);
  return ret;
}

int RSA_check_key(const RSA* key) { return RSA_check_key_ex(key, nullptr); }

}  // extern "C"
