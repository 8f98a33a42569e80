// Binary-field arithmetic against a bit-by-bit reference, over the
// trinomials and pentanomials of the binary curves.
#include <vector>

#include "bn_support.h"

namespace {

using namespace bn_test;
using BnGf2mTest = bn_test::BnOpenerTest;

// a mod p, one bit at a time.
bn_ptr ref_mod(const BIGNUM* a, const BIGNUM* p) {
  bn_ptr r(BN_dup(a)), t(BN_new());
  // The degree of p: x^2 + x + 1 is the number 7, has 3 bits and so degree 2.
  int dp = BN_num_bits(p) - 1;
  // Going from the top bit down, each set bit i is cleared by adding p shifted so that its leading
  // term lands on i. That changes only bits at or below i, so one pass is enough. For a = 8 and p
  // = 7: bit 3 gives 8 ^ 14 = 6, bit 2 gives 6 ^ 7 = 1, and the loop ends below the degree.
  for (int i = BN_num_bits(r.get()) - 1; i >= dp; --i) {
    if (!BN_is_bit_set(r.get(), i)) continue;
    BN_lshift(t.get(), p, i - dp);
    BN_GF2m_add(r.get(), r.get(), t.get());
  }
  return r;
}

// Schoolbook product without carries: a shifted copy of a is added for each set bit of b, and the
// sum is reduced once at the end. For 3 * 3 the sum is 3 ^ 6 = 5, that is (x + 1)^2 = x^2 + 1.
bn_ptr ref_mul(const BIGNUM* a, const BIGNUM* b, const BIGNUM* p) {
  bn_ptr s(BN_new()), t(BN_new());
  for (int i = 0; i < BN_num_bits(b); ++i) {
    if (!BN_is_bit_set(b, i)) continue;
    BN_lshift(t.get(), a, i);
    BN_GF2m_add(s.get(), s.get(), t.get());
  }
  return ref_mod(s.get(), p);
}

// Each list holds the exponents of the nonzero terms in falling order and ends with -1, so {2, 1,
// 0, -1} is x^2 + x + 1. The degree 64 entry puts the leading term on the first bit of a new word.
const std::vector<std::vector<int>> polynomials = {
    {163, 7, 6, 3, 0, -1}, {233, 74, 0, -1}, {283, 12, 7, 5, 0, -1}, {571, 10, 5, 2, 0, -1}, {64, 4, 3, 1, 0, -1}, {2, 1, 0, -1}};

TEST_F(BnGf2mTest, ArithmeticMatchesTheReference) {
  ctx_ptr ctx(BN_CTX_new());
  operands gen(89);
  for (const auto& arr : polynomials) {
    bn_ptr p(BN_new());
    ASSERT_TRUE(BN_GF2m_arr2poly(arr.data(), p.get()));
    int back[8];
    // The returned count includes the closing -1, which is why it equals the full list size.
    ASSERT_EQ(BN_GF2m_poly2arr(p.get(), back, 8), static_cast<int>(arr.size()));
    EXPECT_EQ(std::vector<int>(back, back + arr.size()), arr);
    for (int round = 0; round < 8; ++round) {
      // a is two words wider than p, so the first reduction has high words to fold down.
      bn_ptr a = gen.make(p->top + 2, false), b = gen.make(p->top, false);
      bn_ptr r(BN_new()), t(BN_new());
      ASSERT_TRUE(BN_GF2m_mod(r.get(), a.get(), p.get()));
      EXPECT_EQ(BN_cmp(r.get(), ref_mod(a.get(), p.get()).get()), 0) << arr[0];
      // Reducing in place tests aliasing and also prepares the rest of the round: the later
      // comparisons with a and b hold only if both are already reduced.
      ASSERT_TRUE(BN_GF2m_mod(a.get(), a.get(), p.get()));
      ASSERT_TRUE(BN_GF2m_mod(b.get(), b.get(), p.get()));
      ASSERT_TRUE(BN_GF2m_mod_mul(r.get(), a.get(), b.get(), p.get(), ctx.get()));
      EXPECT_EQ(BN_cmp(r.get(), ref_mul(a.get(), b.get(), p.get()).get()), 0) << arr[0];
      // A second object of equal value gives the multiplication two distinct operands, to compare
      // with the squaring.
      bn_ptr a_copy(BN_dup(a.get()));
      ASSERT_TRUE(BN_GF2m_mod_sqr(r.get(), a.get(), p.get(), ctx.get()));
      ASSERT_TRUE(BN_GF2m_mod_mul(t.get(), a.get(), a_copy.get(), p.get(), ctx.get()));
      EXPECT_EQ(BN_cmp(r.get(), t.get()), 0) << arr[0];
      // Zero has no inverse and cannot be a divisor. In the degree 2 field a is one of just four
      // values, so this case is easily hit.
      if (BN_is_zero(a.get())) continue;
      // Inverse and division: a * a^-1 = 1, (b / a) * a = b.
      ASSERT_TRUE(BN_GF2m_mod_inv(r.get(), a.get(), p.get(), ctx.get())) << arr[0];
      ASSERT_TRUE(BN_GF2m_mod_mul(t.get(), r.get(), a.get(), p.get(), ctx.get()));
      EXPECT_TRUE(BN_is_one(t.get())) << arr[0];
      // The division takes the exponent list, while the product that checks it takes the
      // polynomial.
      ASSERT_TRUE(BN_GF2m_mod_div_arr(r.get(), b.get(), a.get(), arr.data(), ctx.get()));
      ASSERT_TRUE(BN_GF2m_mod_mul(t.get(), r.get(), a.get(), p.get(), ctx.get()));
      EXPECT_EQ(BN_cmp(t.get(), b.get()), 0) << arr[0];
      // Square root, and z^2 + z = a where a solution exists.
      ASSERT_TRUE(BN_GF2m_mod_sqrt(r.get(), a.get(), p.get(), ctx.get()));
      ASSERT_TRUE(BN_GF2m_mod_sqr(t.get(), r.get(), p.get(), ctx.get()));
      EXPECT_EQ(BN_cmp(t.get(), a.get()), 0) << arr[0];
      ERR_clear_error();
      // Only half of the field elements have a solution, so both outcomes are valid. Modulo x^2 +
      // x + 1, z^2 + z takes only the values 0 and 1; a = x therefore has none and must be refused
      // with the reason checked below.
      if (BN_GF2m_mod_solve_quad(r.get(), a.get(), p.get(), ctx.get())) {
        ASSERT_TRUE(BN_GF2m_mod_sqr(t.get(), r.get(), p.get(), ctx.get()));
        ASSERT_TRUE(BN_GF2m_add(t.get(), t.get(), r.get()));
        EXPECT_EQ(BN_cmp(t.get(), a.get()), 0) << arr[0];
      } else {
        EXPECT_EQ(last_bn_reason(), BN_R_NO_SOLUTION) << arr[0];
      }
    }
  }
}

TEST_F(BnGf2mTest, ExponentsAndEdges) {
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr p(BN_new());
  const int sect163[] = {163, 7, 6, 3, 0, -1};
  BN_GF2m_arr2poly(sect163, p.get());
  bn_ptr a = hex("0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF"), r(BN_new()), t(BN_new());
  // a has 185 bits and p has 164, so equality with a shows that exponent one hands the base back
  // as it is.
  ASSERT_TRUE(BN_GF2m_mod_exp(r.get(), a.get(), BN_value_one(), p.get(), ctx.get()));
  EXPECT_EQ(BN_cmp(r.get(), a.get()), 0);  // not reduced
  bn_ptr zero(BN_new());
  ASSERT_TRUE(BN_GF2m_mod_exp(r.get(), a.get(), zero.get(), p.get(), ctx.get()));
  EXPECT_TRUE(BN_is_one(r.get()));
  ASSERT_TRUE(BN_GF2m_mod_exp(r.get(), a.get(), word(5).get(), p.get(), ctx.get()));
  BN_GF2m_mod(t.get(), a.get(), p.get());
  bn_ptr a_red(BN_dup(t.get()));
  // t starts as a mod p, and four more multiplications make it a^5.
  for (int i = 0; i < 4; ++i) BN_GF2m_mod_mul(t.get(), t.get(), a_red.get(), p.get(), ctx.get());
  EXPECT_EQ(BN_cmp(r.get(), t.get()), 0);

  // The polynomial 1 divides everything, so every remainder is zero.
  const int one[] = {0, -1};
  ASSERT_TRUE(BN_GF2m_mod_arr(r.get(), a.get(), one));
  EXPECT_TRUE(BN_is_zero(r.get()));
  ERR_clear_error();
  EXPECT_FALSE(BN_GF2m_mod(r.get(), a.get(), zero.get()));
  EXPECT_EQ(last_bn_reason(), BN_R_INVALID_LENGTH);
  // Six terms: too many for BN_GF2m_mod, fine for the product.
  const int six[] = {64, 9, 4, 3, 1, 0, -1};
  bn_ptr p6(BN_new());
  BN_GF2m_arr2poly(six, p6.get());
  EXPECT_FALSE(BN_GF2m_mod(r.get(), a.get(), p6.get()));
  EXPECT_EQ(last_bn_reason(), BN_R_INVALID_LENGTH);
  EXPECT_TRUE(BN_GF2m_mod_mul(r.get(), a.get(), a_red.get(), p6.get(), ctx.get()));
  int few[3];
  // With room for three entries the count is the six terms without the closing -1, and only 64, 9
  // and 4 are stored. A caller must compare the count with its array size before reading the list.
  EXPECT_EQ(BN_GF2m_poly2arr(p6.get(), few, 3), 6);
  EXPECT_EQ(few[2], 4);
  // An exponent list without its constant term, and the polynomial 1 for
  // the inverse, are refused.
  const int no_constant[] = {163, 7, 6, 3, -1};
  ERR_clear_error();
  EXPECT_FALSE(BN_GF2m_mod_arr(r.get(), a.get(), no_constant));
  EXPECT_EQ(last_bn_reason(), BN_R_INVALID_LENGTH);
  EXPECT_FALSE(BN_GF2m_mod_inv_arr(r.get(), a.get(), no_constant, ctx.get()));
  ERR_clear_error();
  // Modulo 1 every element is zero, so nothing can be inverted.
  EXPECT_FALSE(BN_GF2m_mod_inv(r.get(), a.get(), BN_value_one(), ctx.get()));
  EXPECT_EQ(last_bn_reason(), BN_R_INVALID_LENGTH);
  // Zero has no inverse under a valid polynomial either.
  EXPECT_FALSE(BN_GF2m_mod_inv(r.get(), zero.get(), p.get(), ctx.get()));
}

}  // namespace
