// The fixed-width kernels behind the field slots and the bignum forms
// the Montgomery method calls.
#include "crypto/ec/ecp_fixed_field.h"
#include "tolvane/crypto.h"

using ec_fixed_field::p256;
using ec_fixed_field::p256_words;
using ec_fixed_field::p384;
using ec_fixed_field::p384_words;

namespace {

// Recognises P-256 and P-384 by their exact words and sends each operation to the matching kernel.
// The number from ec_fixed_prime_of selects the kernel in the later calls; with EC_FIXED_NONE the
// word operations leave r unwritten. The bignum forms pad operands to the full width, run a kernel
// and normalise the result. They check neither sign nor width, so ec_fixed_bn_takes must hold for
// the operands first.
bool same_words(const BIGNUM* p, const BN_ULONG* words, int n) {
  if (p->neg || p->top != n) return false;
  for (int i = 0; i < n; ++i) {
    if (p->d[i] != words[i]) return false;
  }
  return true;
}

}  // namespace

int ec_fixed_prime_of(const BIGNUM* p) {
  if (same_words(p, p256_words, 8)) return EC_FIXED_P256;
  if (same_words(p, p384_words, 12)) return EC_FIXED_P384;
  return EC_FIXED_NONE;
}

void ec_fixed_mul(int prime, BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b,
                  ec_fixed_work& work) {
  if (prime == EC_FIXED_P256) p256::mul(r, a, b, work.t);
  if (prime == EC_FIXED_P384) p384::mul(r, a, b, work.t);
}

void ec_fixed_sqr(int prime, BN_ULONG* r, const BN_ULONG* a, ec_fixed_work& work) {
  if (prime == EC_FIXED_P256) p256::sqr(r, a, work.t);
  if (prime == EC_FIXED_P384) p384::sqr(r, a, work.t);
}

void ec_fixed_add(int prime, BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b,
                  ec_fixed_work& work) {
  if (prime == EC_FIXED_P256) p256::add(r, a, b, work.t);
  if (prime == EC_FIXED_P384) p384::add(r, a, b, work.t);
}

// Needs no scratch: the borrow is corrected within r itself.
void ec_fixed_sub(int prime, BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b) {
  if (prime == EC_FIXED_P256) p256::sub(r, a, b);
  if (prime == EC_FIXED_P384) p384::sub(r, a, b);
}

int ec_fixed_bn_mul(int prime, BIGNUM* r, const BIGNUM* a, const BIGNUM* b) {
  const int n = ec_fixed_words(prime);
  if (bn_wexpand(r, n) == nullptr) return 0;
  // Operands of the full width are read in place (the kernel writes r
  // last); shorter ones are copied out at the width. The word counts are
  // public.
  struct {
    BN_ULONG a[EC_FIXED_MAX_WORDS];
    BN_ULONG b[EC_FIXED_MAX_WORDS];
    ec_fixed_work work;
  } s;
  // Read only after r has grown, since r may be a or b and growing can move its words.
  const BN_ULONG* x = a->d;
  const BN_ULONG* y = b->d;
  const bool copied = a->top != n || b->top != n;
  if (copied) {
    for (int i = 0; i < n; ++i) {
      s.a[i] = i < a->top ? a->d[i] : 0;
      s.b[i] = i < b->top ? b->d[i] : 0;
    }
    x = s.a;
    y = s.b;
  }
  if (a == b) {
    ec_fixed_sqr(prime, r->d, x, s.work);
  } else {
    ec_fixed_mul(prime, r->d, x, y, s.work);
  }
  // The words of the scratch that the product or square used.
  TOLVANE_cleanse(s.work.t, sizeof(BN_ULONG) * static_cast<size_t>(2 * n + 1));
  if (copied) TOLVANE_cleanse(&s, sizeof(s.a) + sizeof(s.b));
  r->top = n;
  r->neg = 0;
  // Drops leading zero words: a P-256 result of 5 goes from top 8 to top 1.
  bn_correct_top(r);
  return 1;
}

int ec_fixed_bn_inv(int prime, BIGNUM* r, const BIGNUM* a, const BIGNUM* rr) {
  const int n = ec_fixed_words(prime);
  if (bn_wexpand(r, n) == nullptr) return 0;
  struct {
    BN_ULONG a[EC_FIXED_MAX_WORDS];
    BN_ULONG rr[EC_FIXED_MAX_WORDS];
    BN_ULONG x[EC_FIXED_MAX_WORDS];
    BN_ULONG one[EC_FIXED_MAX_WORDS];
    BN_ULONG table[16][EC_FIXED_MAX_WORDS];
    ec_fixed_work work;
  } s;
  for (int i = 0; i < n; ++i) {
    s.a[i] = i < a->top ? a->d[i] : 0;
    s.rr[i] = i < rr->top ? rr->d[i] : 0;
  }
  // Zero has no inverse but is not refused: its power is 0, and the call returns 1.
  if (prime == EC_FIXED_P256) p256::inverse(r->d, s.a, s.rr, s.x, s.one, s.table, s.work.t);
  if (prime == EC_FIXED_P384) p384::inverse(r->d, s.a, s.rr, s.x, s.one, s.table, s.work.t);
  // The table holds powers of a, so the whole struct is wiped, not just the scratch.
  TOLVANE_cleanse(&s, sizeof(s));
  r->top = n;
  r->neg = 0;
  bn_correct_top(r);
  return 1;
}
