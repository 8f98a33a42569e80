// The Kronecker symbol (a | b) by the binary algorithm.
#include "crypto/bn/bn_local.h"

namespace {

// (2 | n) for odd n, by n mod 8.
constexpr int two_symbol[8] = {0, 1, 0, -1, 0, -1, 0, 1};

int low_bits(const BIGNUM* a) { return a->top > 0 ? static_cast<int>(a->d[0]) : 0; }

// a must not be zero, or the loop finds no set bit and never ends.
int trailing_zeros(const BIGNUM* a) {
  int i = 0;
  while (!BN_is_bit_set(a, i)) ++i;
  return i;
}

}  // namespace

extern "C" int BN_kronecker(const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx) {
  // -2 marks an error, as the symbol itself is -1, 0 or 1.
  int ret = -2;
  BN_CTX_start(ctx);
  BIGNUM* A = BN_CTX_get(ctx);
  BIGNUM* B = BN_CTX_get(ctx);
  if (B == nullptr || BN_copy(A, a) == nullptr || BN_copy(B, b) == nullptr) goto end;
  if (BN_is_zero(B)) {
    ret = BN_abs_is_word(A, 1);
    goto end;
  }
  if (!BN_is_odd(A) && !BN_is_odd(B)) {
    ret = 0;
    goto end;
  }
  {
    int v = trailing_zeros(B);
    if (!BN_rshift(B, B, v)) goto end;
    // If v is not zero, A is odd here, since two even values returned above.
    int result = (v & 1) ? two_symbol[low_bits(A) & 7] : 1;
    if (B->neg) {
      B->neg = 0;
      if (A->neg) result = -result;
    }
    while (!BN_is_zero(A)) {
      v = trailing_zeros(A);
      if (!BN_rshift(A, A, v)) goto end;
      if (v & 1) result *= two_symbol[low_bits(B) & 7];
      // Quadratic reciprocity: both 3 mod 4 flips the sign.
      int a_low = A->neg ? ~low_bits(A) : low_bits(A);
      // For odd x, -x and ~x agree in bit 1, so the complement suffices for a negative A. For (3 |
      // 7) the sign flips once and the result is -1.
      if (a_low & low_bits(B) & 2) result = -result;
      if (!BN_nnmod(B, B, A, ctx)) goto end;
      A->neg = 0;
      BIGNUM* tmp = A;
      A = B;
      B = tmp;
    }
    // B has become the greatest common divisor; unless it is 1, the symbol is 0.
    ret = BN_is_one(B) ? result : 0;
  }
end:
  BN_CTX_end(ctx);
  return ret;
}
