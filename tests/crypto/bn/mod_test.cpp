// Modular arithmetic, Montgomery and reciprocal contexts, and the
// Montgomery word routine's decline rules.
#include <vector>

#include "bn_support.h"

namespace {

using namespace bn_test;
using BnModTest = bn_test::BnOpenerTest;

TEST_F(BnModTest, ResiduesOfTheGeneralForms) {
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr r(BN_new());
  // The truncated remainder of -7 by 5 is -2, and adding the modulus size gives 3. The sign of the
  // modulus makes no difference, as the next call shows.
  ASSERT_TRUE(BN_nnmod(r.get(), hex("-07").get(), word(5).get(), ctx.get()));
  EXPECT_EQ(to_hex(r.get()), "03");
  ASSERT_TRUE(BN_nnmod(r.get(), hex("-07").get(), hex("-05").get(), ctx.get()));
  EXPECT_EQ(to_hex(r.get()), "03");
  ASSERT_TRUE(BN_nnmod(r.get(), word(10).get(), word(5).get(), ctx.get()));
  EXPECT_TRUE(BN_is_zero(r.get()));
  // 2 - 7 = -5 must come out as 0 and not as 5, since results lie in 0 to m - 1. The call after it
  // has 3 - 7 = -4, which becomes 1.
  ASSERT_TRUE(BN_mod_sub(r.get(), word(2).get(), word(7).get(), word(5).get(), ctx.get()));
  EXPECT_TRUE(BN_is_zero(r.get()));
  ASSERT_TRUE(BN_mod_sub(r.get(), word(3).get(), word(7).get(), word(5).get(), ctx.get()));
  EXPECT_EQ(to_hex(r.get()), "01");
  // -3 * 4 = -12, and -12 + 14 = 2.
  ASSERT_TRUE(BN_mod_mul(r.get(), hex("-03").get(), word(4).get(), word(7).get(), ctx.get()));
  EXPECT_EQ(to_hex(r.get()), "02");
  // The shift runs past two 32-bit words. As 2^10 = 1 mod 11, 2^70 is 1 too and 3 comes back,
  // nonnegative although the modulus is negative.
  ASSERT_TRUE(BN_mod_lshift(r.get(), word(3).get(), 70, hex("-0B").get(), ctx.get()));
  EXPECT_EQ(to_hex(r.get()), "03");  // 3 * 2^70 = 3 * 4 mod 11 (2^10 = 1)
  ERR_clear_error();
  // The quick form expects an operand already below the modulus: 20 is refused for 7, while 6 is
  // accepted and gives 12 - 7 = 5.
  EXPECT_FALSE(BN_mod_lshift_quick(r.get(), word(20).get(), 1, word(7).get()));
  EXPECT_EQ(last_bn_reason(), BN_R_INPUT_NOT_REDUCED);
  ASSERT_TRUE(BN_mod_lshift_quick(r.get(), word(6).get(), 1, word(7).get()));
  EXPECT_EQ(to_hex(r.get()), "05");
}

TEST_F(BnModTest, FixedWidthAdditionAndSubtraction) {
  // m is 2^96 + 31, so its top word holds just 1.
  bn_ptr m = hex("0100000000000000000000001F");  // 4 words
  bn_ptr m1(BN_dup(m.get()));
  BN_sub_word(m1.get(), 1);
  bn_ptr r(BN_new());
  // The largest reduced operands: (m - 1) + (m - 1) = 2m - 2, and one subtraction of m leaves m -
  // 2.
  ASSERT_TRUE(bn_mod_add_fixed_top(r.get(), m1.get(), m1.get(), m.get()));
  EXPECT_EQ(r->top, m->top);
  bn_ptr expect(BN_dup(m.get()));
  BN_sub_word(expect.get(), 2);
  // A fixed-width result may carry leading zero words, so top must be corrected before BN_cmp,
  // which expects normalized numbers.
  bn_correct_top(r.get());
  EXPECT_EQ(BN_cmp(r.get(), expect.get()), 0);

  bn_ptr zero(BN_new());
  bn_ptr m3 = hex("010000000000000001");
  // The width comes from the modulus and not from the value: 0 + 0 still has three words, all of
  // which must be written as zero.
  ASSERT_TRUE(bn_mod_add_fixed_top(r.get(), zero.get(), zero.get(), m3.get()));
  EXPECT_EQ(r->top, 3);
  EXPECT_EQ(r->d[0] | r->d[1] | r->d[2], 0U);

  // b = 2^bits(m) - 1 needs both add-backs.
  bn_ptr b(BN_new());
  // b = 2^97 - 1 has as many bits as m but is larger than it. 0 - b + m = 32 - 2^96 is still
  // negative, and adding m again gives 63.
  BN_set_bit(b.get(), BN_num_bits(m.get()));
  BN_sub_word(b.get(), 1);
  ASSERT_TRUE(bn_mod_sub_fixed_top(r.get(), zero.get(), b.get(), m.get()));
  bn_correct_top(r.get());
  ctx_ptr ctx(BN_CTX_new());
  ASSERT_TRUE(BN_mod_sub(expect.get(), zero.get(), b.get(), m.get(), ctx.get()));
  EXPECT_EQ(BN_cmp(r.get(), expect.get()), 0);

  // A modulus longer than 32 words takes a heap temporary.
  operands gen(21);
  bn_ptr big = gen.make(33, false);
  bn_ptr x = gen.make(33, false), y = gen.make(20, false);
  // The quick addition needs operands below the modulus, so x is reduced first.
  ASSERT_TRUE(BN_nnmod(x.get(), x.get(), big.get(), ctx.get()));
  ASSERT_TRUE(BN_mod_add_quick(r.get(), x.get(), y.get(), big.get()));
  ASSERT_TRUE(BN_mod_add(expect.get(), x.get(), y.get(), big.get(), ctx.get()));
  EXPECT_EQ(BN_cmp(r.get(), expect.get()), 0);
}

TEST_F(BnModTest, MontgomeryContext) {
  ctx_ptr ctx(BN_CTX_new());
  // This one context goes through two refused and two accepted settings before it is freed, so a
  // refusal has to leave it reusable.
  BN_MONT_CTX* mont = BN_MONT_CTX_new();
  EXPECT_FALSE(BN_MONT_CTX_set(mont, hex("0").get(), ctx.get()));
  ERR_clear_error();
  // Montgomery reduction needs N to be invertible modulo a power of two, which no even N is.
  EXPECT_FALSE(BN_MONT_CTX_set(mont, word(10).get(), ctx.get()));
  EXPECT_EQ(last_bn_reason(), BN_R_NO_INVERSE);
  // N = 1 mod 2^64 gives n0 = all ones.
  ASSERT_TRUE(BN_MONT_CTX_set(mont, hex("050000000000000001").get(), ctx.get()));
  // n0 is -1/N mod 2^64, split over two 32-bit words. With 1/N = 1 it is -1, which fills both.
  EXPECT_EQ(mont->n0[0], BN_MASK2);
  EXPECT_EQ(mont->n0[1], BN_MASK2);
  // RR keeps N's word count even with leading zero words.
  bn_ptr n = hex("FFFFFFFF00000000000000000000000000000001");
  ASSERT_TRUE(BN_MONT_CTX_set(mont, n.get(), ctx.get()));
  EXPECT_EQ(mont->RR.top, n->top);
  BN_MONT_CTX_free(mont);

  operands gen(9);
  // By the rule in the next test bn_mul_mont declines 1, 2, 3 and 33 words and takes the other
  // sizes, so the list covers both sides.
  for (int words : {1, 2, 3, 4, 5, 8, 12, 31, 32, 33, 36, 64}) {
    bn_ptr m = gen.make(words, false);
    // The modulus must be odd or setting the context fails.
    m->d[0] |= 1;
    mont = BN_MONT_CTX_new();
    ASSERT_TRUE(BN_MONT_CTX_set(mont, m.get(), ctx.get()));
    // a is converted with the original and b with the copy, so a field lost in copying would spoil
    // the product.
    BN_MONT_CTX* copy = BN_MONT_CTX_new();
    ASSERT_EQ(BN_MONT_CTX_copy(copy, mont), copy);
    bn_ptr a = gen.make(words, false), b = gen.make(words, false);
    BN_nnmod(a.get(), a.get(), m.get(), ctx.get());
    BN_nnmod(b.get(), b.get(), m.get(), ctx.get());
    bn_ptr am(BN_new()), bm(BN_new()), rm(BN_new()), r(BN_new()), e(BN_new());
    ASSERT_TRUE(BN_to_montgomery(am.get(), a.get(), mont, ctx.get()));
    ASSERT_TRUE(BN_to_montgomery(bm.get(), b.get(), copy, ctx.get()));
    // The operands are aR and bR. The Montgomery product divides by R once, giving abR, and the
    // conversion back removes the last R to leave ab.
    ASSERT_TRUE(BN_mod_mul_montgomery(rm.get(), am.get(), bm.get(), mont, ctx.get()));
    ASSERT_TRUE(BN_from_montgomery(r.get(), rm.get(), mont, ctx.get()));
    ASSERT_TRUE(BN_mod_mul(e.get(), a.get(), b.get(), m.get(), ctx.get()));
    EXPECT_EQ(BN_cmp(r.get(), e.get()), 0) << words;
    ASSERT_TRUE(BN_from_montgomery(r.get(), am.get(), mont, ctx.get()));
    EXPECT_EQ(BN_cmp(r.get(), a.get()), 0) << words;
    BN_MONT_CTX_free(copy);
    BN_MONT_CTX_free(mont);
  }
}

TEST_F(BnModTest, MontgomeryWordRoutineDeclinesAndReduces) {
  ctx_ptr ctx(BN_CTX_new());
  operands gen(13);
  for (int num : {3, 4, 5, 8, 31, 32, 33, 36, 40}) {
    bn_ptr m = gen.make(num, false);
    m->d[0] |= 1;
    BN_MONT_CTX* mont = BN_MONT_CTX_new();
    ASSERT_TRUE(BN_MONT_CTX_set(mont, m.get(), ctx.get()));
    bn_ptr a = gen.make(num, false);
    BN_nnmod(a.get(), a.get(), m.get(), ctx.get());
    ASSERT_NE(bn_wexpand(a.get(), num), nullptr);
    // The word routine reads num words whatever top says. After the reduction a may be shorter, so
    // the words above top have to exist and be zero.
    for (int i = a->top; i < num; ++i) a->d[i] = 0;
    std::vector<BN_ULONG> r(static_cast<size_t>(num));
    int done = bn_mul_mont(r.data(), a->d, a->d, m->d, mont->n0, num);
    // Sizes from 4 to 31 are all taken, and from 32 on only multiples of four. In this list that
    // declines 3 and 33.
    bool expected = num >= 4 && (num % 4 == 0 || num < 32);
    EXPECT_EQ(done != 0, expected) << num;
    if (done) {
      bn_ptr got(BN_new()), want(BN_new());
      bn_set_words(got.get(), r.data(), num);
      a->top = num;
      bn_correct_top(a.get());
      bn_ptr t(BN_new());
      // The routine returns a * a / R mod m. The reference gets the same value from the plain
      // product followed by one conversion out of Montgomery form.
      ASSERT_TRUE(BN_mod_mul(t.get(), a.get(), a.get(), m.get(), ctx.get()));
      ASSERT_TRUE(BN_from_montgomery(want.get(), t.get(), mont, ctx.get()));
      EXPECT_EQ(BN_cmp(got.get(), want.get()), 0) << num;
    }
    BN_MONT_CTX_free(mont);
  }
}

TEST_F(BnModTest, ReciprocalDivision) {
  ctx_ptr ctx(BN_CTX_new());
  BN_RECP_CTX* recp = BN_RECP_CTX_new();
  ASSERT_TRUE(BN_RECP_CTX_set(recp, word(5).get(), ctx.get()));
  bn_ptr d(BN_new()), r(BN_new());
  // Division truncates toward zero and the remainder keeps the dividend's sign: -7 = -1 * 5 - 2.
  // This differs from BN_nnmod, which would give 3.
  ASSERT_TRUE(BN_div_recp(d.get(), r.get(), hex("-07").get(), recp, ctx.get()));
  EXPECT_EQ(to_hex(d.get()), "-01");
  EXPECT_EQ(to_hex(r.get()), "-02");
  // A dividend smaller than the divisor comes back whole as the remainder, with a quotient of
  // zero.
  ASSERT_TRUE(BN_div_recp(d.get(), r.get(), hex("-03").get(), recp, ctx.get()));
  EXPECT_TRUE(BN_is_zero(d.get()));
  EXPECT_EQ(to_hex(r.get()), "-03");
  operands gen(17);
  bn_ptr n = gen.make(9, false);
  ASSERT_TRUE(BN_RECP_CTX_set(recp, n.get(), ctx.get()));
  // Against a nine-word divisor, 18 words is the size of a full product and 30 is well beyond it.
  for (int words : {9, 12, 18, 30}) {
    bn_ptr m = gen.make(words);
    bn_ptr q(BN_new()), rem(BN_new());
    ASSERT_TRUE(BN_div_recp(d.get(), r.get(), m.get(), recp, ctx.get()));
    ASSERT_TRUE(BN_div(q.get(), rem.get(), m.get(), n.get(), ctx.get()));
    EXPECT_EQ(BN_cmp(d.get(), q.get()), 0) << words;
    EXPECT_EQ(BN_cmp(r.get(), rem.get()), 0) << words;
  }
  bn_ptr x = gen.make(9, false), y = gen.make(9, false), e(BN_new());
  // x and y need not be below n, as only their product is reduced.
  ASSERT_TRUE(BN_mod_mul_reciprocal(r.get(), x.get(), y.get(), recp, ctx.get()));
  ASSERT_TRUE(BN_mod_mul(e.get(), x.get(), y.get(), n.get(), ctx.get()));
  EXPECT_EQ(BN_cmp(r.get(), e.get()), 0);
  BN_RECP_CTX_free(recp);
}

}  // namespace
