// The extra primes of multi-prime keys.
#include "crypto/rsa/rsa_local.h"

namespace {

// Builds, frees and installs the records that hold the third and later primes of an RSA key.
// RSA_set0_multi_prime_params wraps the caller's numbers in records, puts the new stack on the key
// and has rsa_multip_calc_product fill in the running products before it marks the key
// multi-prime. Two levels of free follow ownership: one releases the whole record, the other
// spares the three numbers the caller still owns.
constexpr const char* source_path = "crypto/rsa/rsa_mp";

void free_info_ex(void* info) { rsa_multip_info_free_ex(static_cast<RSA_PRIME_INFO*>(info)); }
void free_info(void* info) { rsa_multip_info_free(static_cast<RSA_PRIME_INFO*>(info)); }

}  // namespace

RSA_PRIME_INFO* rsa_multip_info_new(void) {
  auto* pinfo =
      static_cast<RSA_PRIME_INFO*>(CRYPTO_zalloc(sizeof(RSA_PRIME_INFO), source_path, __LINE__));
  if (pinfo == nullptr) {
    rsa_raise(RSA_F_RSA_MULTIP_INFO_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  // The record starts zeroed, so if one allocation fails the cleanup finds null in the members not
  // yet made.
  if ((pinfo->r = BN_secure_new()) == nullptr || (pinfo->d = BN_secure_new()) == nullptr ||
      (pinfo->t = BN_secure_new()) == nullptr || (pinfo->pp = BN_secure_new()) == nullptr) {
    rsa_multip_info_free(pinfo);
    return nullptr;
  }
  return pinfo;
}

// Leaves r, d and t alone, for records whose numbers still belong to the caller; pp is always made
// here and so always wiped.
void rsa_multip_info_free_ex(RSA_PRIME_INFO* pinfo) {
  if (pinfo == nullptr) return;
  BN_clear_free(pinfo->pp);
  CRYPTO_free(pinfo, source_path, __LINE__);
}

void rsa_multip_info_free(RSA_PRIME_INFO* pinfo) {
  if (pinfo == nullptr) return;
  BN_clear_free(pinfo->r);
  BN_clear_free(pinfo->d);
  BN_clear_free(pinfo->t);
  rsa_multip_info_free_ex(pinfo);
}

// Each pp is the previous product times the previous prime: with p=3, q=5 and extra primes 7 and
// 11, the products are 15 and then 105. The version field is not consulted, so this can run before
// the key is marked multi-prime. Zero extra primes counts as failure.
int rsa_multip_calc_product(RSA* rsa) {
  int extra = rsa_extra_prime_count(rsa);
  if (extra == 0) return 0;
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  const BIGNUM* left = rsa->p;
  const BIGNUM* right = rsa->q;
  int ok = 1;
  for (int i = 0; i < extra && ok; ++i) {
    RSA_PRIME_INFO* pinfo = rsa_prime_info(rsa, i);
    if (pinfo->pp == nullptr && (pinfo->pp = BN_secure_new()) == nullptr) {
      ok = 0;
    } else {
      ok = left != nullptr && right != nullptr && BN_mul(pinfo->pp, left, right, ctx);
      left = pinfo->pp;
      right = pinfo->r;
    }
  }
  BN_CTX_free(ctx);
  return ok;
}

// The result counts p and q too: 2048 bits allow 3 primes in total, so one extra.
int rsa_multip_cap(int bits) {
  if (bits < 1024) return 2;
  if (bits < 4096) return 3;
  if (bits < 8192) return 4;
  return 5;
}

// pnum counts the extra primes only. On success the key owns every number passed in; on 0 the
// caller still owns them all and the key keeps its former stack and version.
extern "C" int RSA_set0_multi_prime_params(RSA* r, BIGNUM* primes[], BIGNUM* exps[],
                                           BIGNUM* coeffs[], int pnum) {
  if (primes == nullptr || exps == nullptr || coeffs == nullptr || pnum <= 0) return 0;
  TOLVANE_STACK* prime_infos = TOLVANE_sk_new_reserve(nullptr, pnum);
  if (prime_infos == nullptr) return 0;
  bool ok = true;
  for (int i = 0; i < pnum && ok; ++i) {
    RSA_PRIME_INFO* pinfo = rsa_multip_info_new();
    if (pinfo == nullptr) {
      ok = false;
    } else if (primes[i] == nullptr || exps[i] == nullptr || coeffs[i] == nullptr) {
      rsa_multip_info_free(pinfo);
      ok = false;
    } else {
      // The fresh placeholders are dropped to make room for the caller's numbers.
      BN_clear_free(pinfo->r);
      BN_clear_free(pinfo->d);
      BN_clear_free(pinfo->t);
      pinfo->r = primes[i];
      pinfo->d = exps[i];
      pinfo->t = coeffs[i];
      BN_set_flags(pinfo->r, BN_FLG_CONSTTIME);
      BN_set_flags(pinfo->d, BN_FLG_CONSTTIME);
      BN_set_flags(pinfo->t, BN_FLG_CONSTTIME);
      if (TOLVANE_sk_push(prime_infos, pinfo) == 0) {
        rsa_multip_info_free_ex(pinfo);
        ok = false;
      }
    }
  }
  if (ok) {
    // The old stack is kept until the products succeed, so a failure can put it back.
    TOLVANE_STACK* old = r->prime_infos;
    r->prime_infos = prime_infos;
    if (rsa_multip_calc_product(r)) {
      TOLVANE_sk_pop_free(old, free_info);
      r->version = RSA_ASN1_VERSION_MULTI;
      return 1;
    }
    r->prime_infos = old;
  }
  TOLVANE_sk_pop_free(prime_infos, free_info_ex);
  return 0;
}
