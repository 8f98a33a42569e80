// Reduction modulo the five NIST primes by their published word formulas
// (FIPS 186-4, D.2): sums of rearranged high words instead of a division.
#include "crypto/bn/bn_ct.h"
#include "crypto/bn/bn_local.h"

namespace {

// (k + 1) p truncated to 6 words, row by row; row 0 is p.
constexpr BN_ULONG p192_multiples[3][6] = {
    {
    0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFEU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU,
    },
    {
    0xFFFFFFFEU, 0xFFFFFFFFU, 0xFFFFFFFDU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU,
    },
    {
    0xFFFFFFFDU, 0xFFFFFFFFU, 0xFFFFFFFCU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU,
    },
};
constexpr BN_ULONG p192_square[12] = {
    0x00000001U, 0x00000000U, 0x00000002U, 0x00000000U, 0x00000001U, 0x00000000U,
    0xFFFFFFFEU, 0xFFFFFFFFU, 0xFFFFFFFDU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU,
};

// (k + 1) p truncated to 7 words, row by row; row 0 is p.
constexpr BN_ULONG p224_multiples[2][7] = {
    {
    0x00000001U, 0x00000000U, 0x00000000U, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU,
    0xFFFFFFFFU,
    },
    {
    0x00000002U, 0x00000000U, 0x00000000U, 0xFFFFFFFEU, 0xFFFFFFFFU, 0xFFFFFFFFU,
    0xFFFFFFFFU,
    },
};
constexpr BN_ULONG p224_square[14] = {
    0x00000001U, 0x00000000U, 0x00000000U, 0xFFFFFFFEU, 0xFFFFFFFFU, 0xFFFFFFFFU,
    0x00000000U, 0x00000002U, 0x00000000U, 0x00000000U, 0xFFFFFFFEU, 0xFFFFFFFFU,
    0xFFFFFFFFU, 0xFFFFFFFFU,
};

// (k + 1) p truncated to 8 words, row by row; row 0 is p.
constexpr BN_ULONG p256_multiples[5][8] = {
    {
    0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0x00000000U, 0x00000000U, 0x00000000U,
    0x00000001U, 0xFFFFFFFFU,
    },
    {
    0xFFFFFFFEU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0x00000001U, 0x00000000U, 0x00000000U,
    0x00000002U, 0xFFFFFFFEU,
    },
    {
    0xFFFFFFFDU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0x00000002U, 0x00000000U, 0x00000000U,
    0x00000003U, 0xFFFFFFFDU,
    },
    {
    0xFFFFFFFCU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0x00000003U, 0x00000000U, 0x00000000U,
    0x00000004U, 0xFFFFFFFCU,
    },
    {
    0xFFFFFFFBU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0x00000004U, 0x00000000U, 0x00000000U,
    0x00000005U, 0xFFFFFFFBU,
    },
};
constexpr BN_ULONG p256_square[16] = {
    0x00000001U, 0x00000000U, 0x00000000U, 0xFFFFFFFEU, 0xFFFFFFFFU, 0xFFFFFFFFU,
    0xFFFFFFFEU, 0x00000001U, 0xFFFFFFFEU, 0x00000001U, 0xFFFFFFFEU, 0x00000001U,
    0x00000001U, 0xFFFFFFFEU, 0x00000002U, 0xFFFFFFFEU,
};

// (k + 1) p truncated to 12 words, row by row; row 0 is p.
constexpr BN_ULONG p384_multiples[5][12] = {
    {
    0xFFFFFFFFU, 0x00000000U, 0x00000000U, 0xFFFFFFFFU, 0xFFFFFFFEU, 0xFFFFFFFFU,
    0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU,
    },
    {
    0xFFFFFFFEU, 0x00000001U, 0x00000000U, 0xFFFFFFFEU, 0xFFFFFFFDU, 0xFFFFFFFFU,
    0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU,
    },
    {
    0xFFFFFFFDU, 0x00000002U, 0x00000000U, 0xFFFFFFFDU, 0xFFFFFFFCU, 0xFFFFFFFFU,
    0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU,
    },
    {
    0xFFFFFFFCU, 0x00000003U, 0x00000000U, 0xFFFFFFFCU, 0xFFFFFFFBU, 0xFFFFFFFFU,
    0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU,
    },
    {
    0xFFFFFFFBU, 0x00000004U, 0x00000000U, 0xFFFFFFFBU, 0xFFFFFFFAU, 0xFFFFFFFFU,
    0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU,
    },
};
constexpr BN_ULONG p384_square[24] = {
    0x00000001U, 0xFFFFFFFEU, 0x00000000U, 0x00000002U, 0x00000000U, 0xFFFFFFFEU,
    0x00000000U, 0x00000002U, 0x00000001U, 0x00000000U, 0x00000000U, 0x00000000U,
    0xFFFFFFFEU, 0x00000001U, 0x00000000U, 0xFFFFFFFEU, 0xFFFFFFFDU, 0xFFFFFFFFU,
    0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU,
};

// (k + 1) p truncated to 17 words, row by row; row 0 is p.
constexpr BN_ULONG p521_multiples[1][17] = {
    {
    0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU,
    0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU,
    0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0x000001FFU,
    },
};
constexpr BN_ULONG p521_square[33] = {
    0x00000001U, 0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U,
    0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U,
    0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U, 0xFFFFFC00U, 0xFFFFFFFFU,
    0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU,
    0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU,
    0xFFFFFFFFU, 0xFFFFFFFFU, 0x0003FFFFU,
};


constexpr BIGNUM constant(const BN_ULONG* words, int n) {
  return BIGNUM{const_cast<BN_ULONG*>(words), n, n, 0, BN_FLG_STATIC_DATA};
}

constexpr BIGNUM p192 = constant(p192_multiples[0], 6);
constexpr BIGNUM p224 = constant(p224_multiples[0], 7);
constexpr BIGNUM p256 = constant(p256_multiples[0], 8);
constexpr BIGNUM p384 = constant(p384_multiples[0], 12);
constexpr BIGNUM p521 = constant(p521_multiples[0], 17);
constexpr BIGNUM p192_sqr = constant(p192_square, 12);
constexpr BIGNUM p224_sqr = constant(p224_square, 14);
constexpr BIGNUM p256_sqr = constant(p256_square, 16);
constexpr BIGNUM p384_sqr = constant(p384_square, 24);
constexpr BIGNUM p521_sqr = constant(p521_square, 33);

// One term of a formula: a sign (or a factor 2) and, for each result word,
// the index of the input word that goes there (-1 for none).
struct term {
  int coef;
  signed char idx[12];
};

constexpr term p192_terms[] = {
    {1, {0, 1, 2, 3, 4, 5}},
    {1, {6, 7, 6, 7, -1, -1}},
    {1, {-1, -1, 8, 9, 8, 9}},
    {1, {10, 11, 10, 11, 10, 11}},
};

constexpr term p224_terms[] = {
    {1, {0, 1, 2, 3, 4, 5, 6}},
    {1, {-1, -1, -1, 7, 8, 9, 10}},
    {1, {-1, -1, -1, 11, 12, 13, -1}},
    {-1, {7, 8, 9, 10, 11, 12, 13}},
    {-1, {11, 12, 13, -1, -1, -1, -1}},
};

constexpr term p256_terms[] = {
    {1, {0, 1, 2, 3, 4, 5, 6, 7}},
    {2, {-1, -1, -1, 11, 12, 13, 14, 15}},
    {2, {-1, -1, -1, 12, 13, 14, 15, -1}},
    {1, {8, 9, 10, -1, -1, -1, 14, 15}},
    {1, {9, 10, 11, 13, 14, 15, 13, 8}},
    {-1, {11, 12, 13, -1, -1, -1, 8, 10}},
    {-1, {12, 13, 14, 15, -1, -1, 9, 11}},
    {-1, {13, 14, 15, 8, 9, 10, -1, 12}},
    {-1, {14, 15, -1, 9, 10, 11, -1, 13}},
};

constexpr term p384_terms[] = {
    {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {2, {-1, -1, -1, -1, 21, 22, 23, -1, -1, -1, -1, -1}},
    {1, {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
    {1, {21, 22, 23, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
    {1, {-1, 23, -1, 20, 12, 13, 14, 15, 16, 17, 18, 19}},
    {1, {-1, -1, -1, -1, 20, 21, 22, 23, -1, -1, -1, -1}},
    {1, {20, -1, -1, 21, 22, 23, -1, -1, -1, -1, -1, -1}},
    {-1, {23, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
    {-1, {-1, 20, 21, 22, 23, -1, -1, -1, -1, -1, -1, -1}},
    {-1, {-1, -1, -1, 23, 23, -1, -1, -1, -1, -1, -1, -1}},
};

// out = x + (y AND mask) over n words; the carry out.
BN_ULONG masked_add(BN_ULONG* out, const BN_ULONG* x, const BN_ULONG* y, BN_ULONG mask, int n) {
  BN_ULLONG c = 0;
  for (int i = 0; i < n; ++i) {
    c += static_cast<BN_ULLONG>(x[i]) + (y[i] & mask);
    out[i] = static_cast<BN_ULONG>(c);
    c >>= BN_BITS2;
  }
  return static_cast<BN_ULONG>(c);
}

// Whether a is already below p, zero or p itself (r set, returns true), or
// must go the general way (out of range for the formulas).
enum class shortcut { none, done, general };

shortcut check_range(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* square) {
  if (BN_is_negative(a) || BN_ucmp(a, square) >= 0) return shortcut::general;
  int cmp = BN_ucmp(p, a);
  if (cmp == 0) {
    BN_zero_ex(r);
    return shortcut::done;
  }
  if (cmp > 0) return (r == a || BN_copy(r, a) != nullptr) ? shortcut::done : shortcut::general;
  return shortcut::none;
}

// r = a mod p for a in (p, p^2), by the prime's formula and a signed carry
// corrected with the table of multiples and masked steps of one p.
template <size_t Terms>
int reduce(BIGNUM* r, const BIGNUM* a, const BIGNUM* field, BN_CTX* ctx, const BIGNUM* p,
           const BIGNUM* square, const term (&terms)[Terms], const BN_ULONG* multiples, int rows) {
  switch (check_range(r, a, p, square)) {
    case shortcut::done: return 1;
    case shortcut::general: return BN_nnmod(r, a, field, ctx);
    case shortcut::none: break;
  }
  int n = p->top;
  BN_ULONG in[2 * 12] = {};
  for (int i = 0; i < a->top; ++i) in[i] = a->d[i];
  if (bn_wexpand(r, n) == nullptr) return 0;
  BN_ULONG* rp = r->d;
  std::int64_t carry = 0;
  for (int i = 0; i < n; ++i) {
    std::int64_t s = carry;
    for (const term& t : terms) {
      if (t.idx[i] >= 0) s += t.coef * static_cast<std::int64_t>(in[t.idx[i]]);
    }
    rp[i] = static_cast<BN_ULONG>(s);
    carry = s >> BN_BITS2;
  }
  // Bring the carry to -1 .. 1 with one multiple k p; its row holds k p
  // without the top part k - 1 (p lies just below 2^(32 n)).
  BN_ULONG buf[12];
  if (carry > 0 && carry <= rows) {
    std::int64_t k = carry;
    carry -= (k - 1) + static_cast<std::int64_t>(bn_sub_words(rp, rp, multiples + (k - 1) * n, n));
  } else if (carry < 0 && -carry <= rows) {
    std::int64_t k = -carry;
    carry += (k - 1) + static_cast<std::int64_t>(bn_add_words(rp, rp, multiples + (k - 1) * n, n));
  }
  // Then into [0, p): add p while negative, subtract it while not below,
  // each step chosen by mask.
  for (int pass = 0; pass < 2; ++pass) {
    BN_ULONG neg = 0 - static_cast<BN_ULONG>(carry < 0);
    BN_ULONG co = masked_add(rp, rp, p->d, neg, n);
    carry += static_cast<std::int64_t>(co & neg & 1);
  }
  for (int pass = 0; pass < 2; ++pass) {
    BN_ULONG borrow = bn_sub_words(buf, rp, p->d, n);
    std::int64_t after = carry - static_cast<std::int64_t>(borrow);
    BN_ULONG take = 0 - static_cast<BN_ULONG>(after >= 0);
    for (int i = 0; i < n; ++i) rp[i] = bn_ct_select(take, buf[i], rp[i]);
    carry = static_cast<std::int64_t>(bn_ct_select(take, static_cast<BN_ULONG>(after), static_cast<BN_ULONG>(carry)));
  }
  r->top = n;
  r->neg = 0;
  bn_correct_top(r);
  return 1;
}

}  // namespace

extern "C" {

const BIGNUM* BN_get0_nist_prime_192(void) { return &p192; }
const BIGNUM* BN_get0_nist_prime_224(void) { return &p224; }
const BIGNUM* BN_get0_nist_prime_256(void) { return &p256; }
const BIGNUM* BN_get0_nist_prime_384(void) { return &p384; }
const BIGNUM* BN_get0_nist_prime_521(void) { return &p521; }

int BN_nist_mod_192(BIGNUM* r, const BIGNUM* a, const BIGNUM* field, BN_CTX* ctx) {
  return reduce(r, a, field, ctx, &p192, &p192_sqr, p192_terms, p192_multiples[0], 3);
}

int BN_nist_mod_224(BIGNUM* r, const BIGNUM* a, const BIGNUM* field, BN_CTX* ctx) {
  return reduce(r, a, field, ctx, &p224, &p224_sqr, p224_terms, p224_multiples[0], 2);
}

int BN_nist_mod_256(BIGNUM* r, const BIGNUM* a, const BIGNUM* field, BN_CTX* ctx) {
  return reduce(r, a, field, ctx, &p256, &p256_sqr, p256_terms, p256_multiples[0], 5);
}

int BN_nist_mod_384(BIGNUM* r, const BIGNUM* a, const BIGNUM* field, BN_CTX* ctx) {
  return reduce(r, a, field, ctx, &p384, &p384_sqr, p384_terms, p384_multiples[0], 5);
}

int BN_nist_mod_521(BIGNUM* r, const BIGNUM* a, const BIGNUM* field, BN_CTX* ctx) {
  switch (check_range(r, a, &p521, &p521_sqr)) {
    case shortcut::done: return 1;
    case shortcut::general: return BN_nnmod(r, a, field, ctx);
    case shortcut::none: break;
  }
  constexpr int n = 17;
  // 2^521 = 1 mod p: r = (a mod 2^521) + (a >> 521).
  BN_ULONG high[n] = {};
  BN_ULONG in[2 * n] = {};
  for (int i = 0; i < a->top; ++i) in[i] = a->d[i];
  for (int i = 0; i < n; ++i) high[i] = (in[n - 1 + i] >> 9) | (in[n + i] << (BN_BITS2 - 9));
  if (bn_wexpand(r, n) == nullptr) return 0;
  BN_ULONG* rp = r->d;
  for (int i = 0; i < n; ++i) rp[i] = in[i];
  rp[n - 1] &= 0x1FF;
  bn_add_words(rp, rp, high, n);
  BN_ULONG buf[n];
  BN_ULONG borrow = bn_sub_words(buf, rp, p521.d, n);
  BN_ULONG keep = 0 - borrow;
  for (int i = 0; i < n; ++i) rp[i] = bn_ct_select(keep, rp[i], buf[i]);
  r->top = n;
  r->neg = 0;
  bn_correct_top(r);
  return 1;
}

BN_nist_mod_fn BN_nist_mod_func(const BIGNUM* p) {
  if (BN_ucmp(&p192, p) == 0) return BN_nist_mod_192;
  if (BN_ucmp(&p224, p) == 0) return BN_nist_mod_224;
  if (BN_ucmp(&p256, p) == 0) return BN_nist_mod_256;
  if (BN_ucmp(&p384, p) == 0) return BN_nist_mod_384;
  if (BN_ucmp(&p521, p) == 0) return BN_nist_mod_521;
  return nullptr;
}

}  // extern "C"
