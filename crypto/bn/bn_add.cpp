// Signed and unsigned addition and subtraction.
#include "crypto/bn/bn_local.h"

namespace {
constexpr const char* source_path = "crypto/bn/bn_add";
}

extern "C" {

int BN_uadd(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) {
  if (a->top < b->top) {
    const BIGNUM* t = a;
    a = b;
    b = t;
  }
  int max = a->top;
  int min = b->top;
  // One spare word for the final carry; the swap above has made a the longer operand.
  if (bn_wexpand(r, max + 1) == nullptr) return 0;
  r->top = max;
  BN_ULONG carry = bn_add_words(r->d, a->d, b->d, min);
  for (int i = min; i < max; ++i) {
    BN_ULONG t = a->d[i] + carry;
    // The carry lives on only when adding it wrapped the word to 0: an all-ones word plus 1 gives
    // 0 and carry 1, while other words end it.
    carry &= (t == 0);
    r->d[i] = t;
  }
  r->d[max] = carry;
  r->top += static_cast<int>(carry);
  r->neg = 0;
  return 1;
}

// Needs |a| >= |b|. The check covers only the word counts, so BN_add and BN_sub compare magnitudes
// first.
int BN_usub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) {
  int max = a->top;
  int min = b->top;
  if (max < min) {
    bn_raise(BN_F_BN_USUB, BN_R_ARG2_LT_ARG3, source_path);
    return 0;
  }
  if (bn_wexpand(r, max) == nullptr) return 0;
  BN_ULONG borrow = bn_sub_words(r->d, a->d, b->d, min);
  for (int i = min; i < max; ++i) {
    BN_ULONG t = a->d[i];
    r->d[i] = t - borrow;
    borrow &= (t == 0);
  }
  r->top = max;
  r->neg = 0;
  bn_correct_top(r);
  return 1;
}

int BN_add(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) {
  int ret;
  // r may be a or b, and the unsigned calls set r->neg to 0, so the sign waits here until the end.
  int r_neg;
  if (a->neg == b->neg) {
    r_neg = a->neg;
    ret = BN_uadd(r, a, b);
  } else {
    int cmp = BN_ucmp(a, b);
    if (cmp > 0) {
      r_neg = a->neg;
      ret = BN_usub(r, a, b);
    } else if (cmp < 0) {
      r_neg = b->neg;
      ret = BN_usub(r, b, a);
    } else {
      r_neg = 0;
      BN_zero_ex(r);
      ret = 1;
    }
  }
  r->neg = r_neg;
  return ret;
}

int BN_sub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) {
  int ret;
  int r_neg;
  if (a->neg != b->neg) {
    r_neg = a->neg;
    ret = BN_uadd(r, a, b);
  } else {
    int cmp = BN_ucmp(a, b);
    if (cmp > 0) {
      r_neg = a->neg;
      ret = BN_usub(r, a, b);
    } else if (cmp < 0) {
      // The larger magnitude is b, so its sign flips: 3 - 5 computes 5 - 3 = 2 with r_neg 1,
      // giving -2.
      r_neg = !b->neg;
      ret = BN_usub(r, b, a);
    } else {
      r_neg = 0;
      BN_zero_ex(r);
      ret = 1;
    }
  }
  r->neg = r_neg;
  return ret;
}

}  // extern "C"
