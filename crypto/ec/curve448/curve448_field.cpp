// GF(2^448 - 2^224 - 1) in sixteen unsigned 28-bit limbs. The four spare
// bits per word let sums and differences go into a product after a single
// weak-reduction pass. Since 2^448 = 2^224 + 1, a carry out of limb 15
// goes into limbs 0 and 8. Nothing branches on or indexes by a value.
#include "crypto/ec/curve448/curve448.h"

#include "tolvane/crypto.h"

namespace {

constexpr std::uint32_t limb_mask = 0x0FFFFFFF;

void weak_reduce(fe448* a) {
  const std::uint32_t t = a->limb[15] >> 28;
  a->limb[8] += t;
  for (int i = 15; i > 0; --i) a->limb[i] = (a->limb[i] & limb_mask) + (a->limb[i - 1] >> 28);
  a->limb[0] = (a->limb[0] & limb_mask) + t;
}

// 28 bits per limb from 64-bit columns; the carry out of limb 15 is worth
// 2^224 + 1 and goes into limbs 0 and 8, with one more step from each.
void carry_columns(fe448* c, std::uint64_t acc[16]) {
  for (int k = 0; k < 15; ++k) {
    acc[k + 1] += acc[k] >> 28;
    acc[k] &= limb_mask;
  }
  const std::uint64_t top = acc[15] >> 28;
  acc[15] &= limb_mask;
  acc[0] += top;
  acc[8] += top;
  acc[1] += acc[0] >> 28;
  acc[0] &= limb_mask;
  acc[9] += acc[8] >> 28;
  acc[8] &= limb_mask;
  for (int k = 0; k < 16; ++k) c->limb[k] = static_cast<std::uint32_t>(acc[k]);
}

mask448 mask_if_zero(std::uint32_t v) {
  return static_cast<mask448>(0) - static_cast<mask448>((static_cast<std::uint64_t>(v) - 1) >> 63);
}

}  // namespace

const fe448 fe448_zero = {{0}};
const fe448 fe448_one = {{1}};

void fe448_add(fe448* c, const fe448* a, const fe448* b) {
  for (int i = 0; i < 16; ++i) c->limb[i] = a->limb[i] + b->limb[i];
  weak_reduce(c);
}

// Adds 2p so that no limb of a weakly reduced input underflows.
void fe448_sub(fe448* c, const fe448* a, const fe448* b) {
  for (int i = 0; i < 16; ++i) c->limb[i] = a->limb[i] - b->limb[i] + (i == 8 ? 0x1FFFFFFCu : 0x1FFFFFFEu);
  weak_reduce(c);
}

namespace {

// The 15 columns of the product of two 8-limb halves.
void half_product(std::uint64_t out[15], const std::uint32_t* a, const std::uint32_t* b) {
  for (int k = 0; k < 15; ++k) out[k] = 0;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) out[i + j] += static_cast<std::uint64_t>(a[i]) * b[j];
  }
}

}  // namespace

// Karatsuba over the halves a = a0 + X a1, X = 2^224: with X^2 = X + 1,
// ab = (L + H) + X (M - L) for L = a0 b0, H = a1 b1, M = (a0 + a1)(b0 + b1).
// Split each at column 8 (L = L0 + X L1): the low limbs get L0 - L1 + H0 +
// M1, the high ones H1 + M0 + M1 - L0. A multiple of p (2^32 p, column by
// column) is added first so that no column goes below zero; with weakly
// reduced inputs every column stays below 2^63.
void fe448_mul(fe448* c, const fe448* a, const fe448* b) {
  std::uint32_t a_sum[8], b_sum[8];
  for (int i = 0; i < 8; ++i) {
    a_sum[i] = a->limb[i] + a->limb[i + 8];
    b_sum[i] = b->limb[i] + b->limb[i + 8];
  }
  std::uint64_t low[15], high[15], mid[15];
  half_product(low, a->limb, b->limb);
  half_product(high, a->limb + 8, b->limb + 8);
  half_product(mid, a_sum, b_sum);
  std::uint64_t acc[16];
  for (int i = 0; i < 8; ++i) {
    const std::uint64_t l1 = i < 7 ? low[i + 8] : 0;
    const std::uint64_t h1 = i < 7 ? high[i + 8] : 0;
    const std::uint64_t m1 = i < 7 ? mid[i + 8] : 0;
    acc[i] = (static_cast<std::uint64_t>(fe448_modulus.limb[i]) << 32) + low[i] + high[i] + m1 - l1;
    acc[i + 8] = (static_cast<std::uint64_t>(fe448_modulus.limb[i + 8]) << 32) + h1 + mid[i] + m1 - low[i];
  }
  carry_columns(c, acc);
}

void fe448_sqr(fe448* c, const fe448* a) { fe448_mul(c, a, a); }

void fe448_mul_word(fe448* c, const fe448* a, std::uint32_t w) {
  std::uint64_t acc[16];
  for (int k = 0; k < 16; ++k) acc[k] = static_cast<std::uint64_t>(a->limb[k]) * w;
  carry_columns(c, acc);
}

// A weakly reduced value is below 2p, so one conditional subtraction of p
// (done as subtract, then add back under the borrow) makes it canonical.
void fe448_reduce(fe448* a) {
  weak_reduce(a);
  std::int64_t borrow = 0;
  for (int i = 0; i < 16; ++i) {
    borrow += static_cast<std::int64_t>(a->limb[i]) - fe448_modulus.limb[i];
    a->limb[i] = static_cast<std::uint32_t>(borrow) & limb_mask;
    borrow >>= 28;
  }
  const auto add_back = static_cast<std::uint32_t>(borrow);
  std::uint64_t carry = 0;
  for (int i = 0; i < 16; ++i) {
    carry += static_cast<std::uint64_t>(a->limb[i]) + (fe448_modulus.limb[i] & add_back);
    a->limb[i] = static_cast<std::uint32_t>(carry) & limb_mask;
    carry >>= 28;
  }
}

void fe448_to_bytes(std::uint8_t out[56], const fe448* a) {
  fe448 r = *a;
  fe448_reduce(&r);
  std::uint64_t buffer = 0;
  int bits = 0, k = 0;
  for (int i = 0; i < 16; ++i) {
    buffer |= static_cast<std::uint64_t>(r.limb[i]) << bits;
    bits += 28;
    while (bits >= 8) {
      out[k++] = static_cast<std::uint8_t>(buffer);
      buffer >>= 8;
      bits -= 8;
    }
  }
  TOLVANE_cleanse(&r, sizeof r);
}

mask448 fe448_from_bytes(fe448* x, const std::uint8_t in[56], int top_bit_allowed, std::uint8_t ignore_mask) {
  std::uint64_t buffer = 0;
  int bits = 0, k = 0;
  std::int64_t borrow = 0;
  for (int i = 0; i < 16; ++i) {
    while (bits < 28 && k < 56) {
      const std::uint8_t byte = k == 55 ? static_cast<std::uint8_t>(in[k] & ~ignore_mask) : in[k];
      buffer |= static_cast<std::uint64_t>(byte) << bits;
      bits += 8;
      ++k;
    }
    x->limb[i] = static_cast<std::uint32_t>(buffer) & limb_mask;
    buffer >>= 28;
    bits -= 28;
    borrow = (borrow + x->limb[i] - fe448_modulus.limb[i]) >> 28;
  }
  mask448 ok = static_cast<mask448>(borrow);
  if (top_bit_allowed == 0) ok &= ~fe448_is_high(x);
  return ok;
}

mask448 fe448_is_high(const fe448* a) {
  fe448 twice;
  fe448_add(&twice, a, a);
  fe448_reduce(&twice);
  return static_cast<mask448>(0) - (twice.limb[0] & 1);
}

mask448 fe448_is_odd(const fe448* a) {
  fe448 r = *a;
  fe448_reduce(&r);
  return static_cast<mask448>(0) - (r.limb[0] & 1);
}

mask448 fe448_equal(const fe448* a, const fe448* b) {
  fe448 d;
  fe448_sub(&d, a, b);
  fe448_reduce(&d);
  std::uint32_t any = 0;
  for (std::uint32_t l : d.limb) any |= l;
  return mask_if_zero(any);
}

namespace {

void square_times(fe448* r, const fe448* a, int n) {
  fe448_sqr(r, a);
  for (int i = 1; i < n; ++i) fe448_sqr(r, r);
}

}  // namespace

// (p - 3)/4 = (2^223 - 1)*2^223 + (2^222 - 1); x^(2^n - 1) is built from
// x^(2^a - 1)^(2^b) * x^(2^b - 1) = x^(2^(a+b) - 1).
mask448 fe448_inv_sqrt(fe448* r, const fe448* x_in) {
  fe448 x_copy = *x_in, e[9], t, check;
  const fe448* x = &x_copy;
  e[0] = x_copy;  // 2^1 - 1
  square_times(&t, &e[0], 1);
  fe448_mul(&e[1], &t, x);  // 2^2 - 1
  square_times(&t, &e[1], 1);
  fe448_mul(&e[2], &t, x);  // 2^3 - 1
  int have = 3;
  for (int i = 3; i < 9; ++i) {  // 6, 12, 24, 48, 96, 192
    square_times(&t, &e[i - 1], have);
    fe448_mul(&e[i], &t, &e[i - 1]);
    have *= 2;
  }
  square_times(&t, &e[8], 24);
  fe448_mul(&t, &t, &e[5]);  // 216
  square_times(&t, &t, 6);
  fe448_mul(&e[0], &t, &e[3]);  // 222
  square_times(&t, &e[0], 1);
  fe448_mul(&e[1], &t, x);  // 223
  square_times(&t, &e[1], 223);
  fe448_mul(r, &t, &e[0]);
  fe448_sqr(&check, r);
  fe448_mul(&check, &check, x);
  const mask448 ok = fe448_equal(&check, &fe448_one);
  TOLVANE_cleanse(e, sizeof e);
  TOLVANE_cleanse(&t, sizeof t);
  TOLVANE_cleanse(&check, sizeof check);
  TOLVANE_cleanse(&x_copy, sizeof x_copy);
  return ok;
}

void fe448_invert(fe448* r, const fe448* x) {
  fe448 t, s;
  fe448_sqr(&s, x);
  fe448_inv_sqrt(&t, &s);
  fe448_sqr(&t, &t);
  fe448_mul(r, &t, x);
  TOLVANE_cleanse(&t, sizeof t);
  TOLVANE_cleanse(&s, sizeof s);
}

void fe448_cswap(fe448* a, fe448* b, mask448 swap) {
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t d = (a->limb[i] ^ b->limb[i]) & swap;
    a->limb[i] ^= d;
    b->limb[i] ^= d;
  }
}

void fe448_select(fe448* r, const fe448* a, const fe448* b, mask448 pick_b) {
  for (int i = 0; i < 16; ++i) r->limb[i] = a->limb[i] ^ ((a->limb[i] ^ b->limb[i]) & pick_b);
}

void fe448_cond_neg(fe448* r, const fe448* a, mask448 negate) {
  fe448 minus;
  fe448_sub(&minus, &fe448_zero, a);
  fe448_select(r, a, &minus, negate);
}
