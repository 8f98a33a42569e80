// Addition, shifts, word operations, products and division: the edge cases
// and, over sizes across the Karatsuba thresholds, identities that hold on
// both targets and GMP's results on the host.
#include <vector>

#include "bn_support.h"

namespace {

using namespace bn_test;
using BnArithTest = bn_test::BnOpenerTest;

// Signs, carries and borrows across a word boundary: FFFFFFFF + 1 needs a second word, and
// -0100000000 + 1 gives it up again. One result record serves all rows, so digits left over from
// an earlier row would show.
TEST_F(BnArithTest, SignedAdditionAndSubtraction) {
  struct row {
    const char *a, *b, *sum, *diff;
  } rows[] = {{"05", "-05", "0", "0A"},     {"-03", "-07", "-0A", "04"},
              {"03", "07", "0A", "-04"},    {"FFFFFFFF", "01", "0100000000", "FFFFFFFE"},
              {"-0100000000", "01", "-FFFFFFFF", "-0100000001"}};
  bn_ptr r(BN_new());
  for (const row& x : rows) {
    bn_ptr a = hex(x.a), b = hex(x.b);
    ASSERT_TRUE(BN_add(r.get(), a.get(), b.get()));
    EXPECT_EQ(to_hex(r.get()), x.sum) << x.a << " + " << x.b;
    ASSERT_TRUE(BN_sub(r.get(), a.get(), b.get()));
    EXPECT_EQ(to_hex(r.get()), x.diff) << x.a << " - " << x.b;
  }
  // Opposite values must cancel to a zero with its sign flag clear, since a negative zero would be
  // a second form of the same number.
  ASSERT_TRUE(BN_add(r.get(), hex("05").get(), hex("-05").get()));
  EXPECT_FALSE(BN_is_negative(r.get()));

  ERR_clear_error();
  // The unsigned subtraction works on magnitudes and cannot express 1 - 2^32, so it must fail with
  // a reason. The queue is emptied first so that the reason read is this call's.
  EXPECT_FALSE(BN_usub(r.get(), word(1).get(), hex("0100000000").get()));
  EXPECT_EQ(last_bn_reason(), BN_R_ARG2_LT_ARG3);
}

TEST_F(BnArithTest, Shifts) {
  bn_ptr zero(BN_new());
  bn_ptr r(BN_new());
  // The fixed-top form does not trim leading zero words: 40 bits are one word and 8 bits, so a
  // zero comes back two words wide. BN_lshift below gives the trimmed zero for the same input.
  ASSERT_TRUE(bn_lshift_fixed_top(r.get(), zero.get(), 40));
  EXPECT_EQ(r->top, 2);
  EXPECT_EQ(r->d[0] | r->d[1], 0U);
  ASSERT_TRUE(BN_lshift(r.get(), zero.get(), 40));
  EXPECT_TRUE(BN_is_zero(r.get()));

  // Bits are set at both ends of the word, so one lost at either end changes the value.
  bn_ptr a = hex("-80000001");
  // The counts cover no shift, shifts inside a word, exact multiples of 32 and both sides of a
  // word boundary. The right shift also runs in place.
  for (int n : {0, 1, 31, 32, 33, 64, 95}) {
    ASSERT_TRUE(BN_lshift(r.get(), a.get(), n));
    ASSERT_TRUE(BN_rshift(r.get(), r.get(), n));
    EXPECT_EQ(BN_cmp(r.get(), a.get()), 0) << n;
  }
  ASSERT_TRUE(BN_lshift(r.get(), a.get(), 4));
  EXPECT_EQ(to_hex(r.get()), "-0800000010");
  ASSERT_TRUE(BN_rshift(r.get(), a.get(), 64));
  EXPECT_TRUE(BN_is_zero(r.get()));
  // Shifting right drops bits of the magnitude, so -1 becomes 0 rather than staying at -1, and the
  // sign has to go with the last bit.
  ASSERT_TRUE(BN_rshift1(r.get(), hex("-01").get()));
  EXPECT_TRUE(BN_is_zero(r.get()));
  EXPECT_FALSE(BN_is_negative(r.get()));
  ASSERT_TRUE(BN_lshift1(r.get(), a.get()));
  EXPECT_EQ(to_hex(r.get()), "-0100000002");
  ASSERT_TRUE(BN_rshift1(r.get(), r.get()));
  EXPECT_EQ(to_hex(r.get()), "-80000001");

  ERR_clear_error();
  // A negative count is refused with an error, not taken as a shift the other way.
  EXPECT_FALSE(BN_lshift(r.get(), a.get(), -1));
  EXPECT_EQ(last_bn_reason(), BN_R_INVALID_SHIFT);
  EXPECT_FALSE(BN_rshift(r.get(), a.get(), -1));
  EXPECT_EQ(last_bn_reason(), BN_R_INVALID_SHIFT);
}

TEST_F(BnArithTest, WordOperations) {
  bn_ptr a(BN_new());
  // The word is unsigned but the number is signed, so each call must choose between adding and
  // subtracting magnitudes: 0 - 5 gives -5, and -5 + 7 further down crosses zero to 2.
  ASSERT_TRUE(BN_sub_word(a.get(), 5));
  EXPECT_EQ(to_hex(a.get()), "-05");
  ASSERT_TRUE(BN_add_word(a.get(), 5));
  EXPECT_TRUE(BN_is_zero(a.get()));
  EXPECT_FALSE(BN_is_negative(a.get()));
  a = hex("-05");
  ASSERT_TRUE(BN_add_word(a.get(), 7));
  EXPECT_EQ(to_hex(a.get()), "02");
  a = hex("FFFFFFFFFFFFFFFF");
  // The carry runs through two full words and creates a third; the subtraction after it borrows
  // back through both and must drop that word again.
  ASSERT_TRUE(BN_add_word(a.get(), 1));
  EXPECT_EQ(to_hex(a.get()), "010000000000000000");
  ASSERT_TRUE(BN_sub_word(a.get(), 1));
  EXPECT_EQ(to_hex(a.get()), "FFFFFFFFFFFFFFFF");
  ASSERT_TRUE(BN_mul_word(a.get(), 0x10));
  EXPECT_EQ(to_hex(a.get()), "0FFFFFFFFFFFFFFFF0");
  ASSERT_TRUE(BN_mul_word(a.get(), 0));
  EXPECT_TRUE(BN_is_zero(a.get()));

  a = hex("-07");
  // A zero divisor is reported by an all-ones return, which cannot be a true remainder because a
  // remainder is smaller than its divisor. The number must be left as it was.
  EXPECT_EQ(BN_div_word(a.get(), 0), BN_MASK2);
  EXPECT_EQ(to_hex(a.get()), "-07");
  // The quotient replaces the number and is cut toward zero, so -7 becomes -3. The return value is
  // the remainder's magnitude, 1, without the sign.
  EXPECT_EQ(BN_div_word(a.get(), 2), 1U);
  EXPECT_EQ(to_hex(a.get()), "-03");
  EXPECT_EQ(BN_mod_word(a.get(), 0), BN_MASK2);

  operands gen(7);
  bn_ptr big = gen.make(32, false);  // 1000-odd bits
  for (BN_ULONG w : {BN_MASK2, 0x80000000U, 3U, 1000000000U, 0x10001U}) {
    // Division overwrites its operand with the quotient, so it works on a copy. Multiplying back
    // and adding the remainder must rebuild the original, which BN_mod_word leaves alone.
    bn_ptr copy(BN_dup(big.get()));
    BN_ULONG rem = BN_mod_word(big.get(), w);
    EXPECT_EQ(BN_div_word(copy.get(), w), rem);
    ASSERT_TRUE(BN_mul_word(copy.get(), w));
    ASSERT_TRUE(BN_add_word(copy.get(), rem));
    EXPECT_EQ(BN_cmp(copy.get(), big.get()), 0) << w;
  }
}

TEST_F(BnArithTest, WordRoutines) {
  BN_ULONG r[2] = {7, 7};
  BN_ULONG a[1] = {BN_MASK2}, b[1] = {1};
  // A length of zero must return no carry and write nothing, so the 7 stays.
  EXPECT_EQ(bn_add_words(r, a, b, 0), 0U);
  EXPECT_EQ(r[0], 7U);
  EXPECT_EQ(bn_add_words(r, a, b, 1), 1U);
  EXPECT_EQ(r[0], 0U);
  BN_ULONG z[1] = {0};
  EXPECT_EQ(bn_sub_words(r, z, b, 1), 1U);
  EXPECT_EQ(r[0], BN_MASK2);
  EXPECT_EQ(bn_div_words(0, 5, 0), BN_MASK2);
  // The dividend is the pair 1, 0, meaning 2^32, and half of that is 0x80000000.
  EXPECT_EQ(bn_div_words(1, 0, 2), 0x80000000U);
  operands gen(3);
  for (int i = 0; i < 2000; ++i) {
    BN_ULONG d = gen.next() | 1;
    // Every third divisor is shifted down to vary its length. The shift can push out all bits,
    // hence the test for zero on the next line.
    if (i % 3 == 0) d >>= gen.next() % 31;
    if (d == 0) d = 1;
    // Keeping the high word below the divisor makes the quotient fit one word: (h * 2^32 + l) / d
    // is then less than 2^32.
    BN_ULONG h = gen.next() % d, l = gen.next();
    std::uint64_t n = (static_cast<std::uint64_t>(h) << 32) | l;
    ASSERT_EQ(bn_div_words(h, l, d), static_cast<BN_ULONG>(n / d)) << h << " " << l << " " << d;
  }
}

// r = a * b over the dispatcher's size classes, checked against the
// schoolbook routine and GMP.
TEST_F(BnArithTest, ProductsAcrossTheThresholds) {
  ctx_ptr ctx(BN_CTX_new());
  operands gen(11);
  const std::pair<int, int> sizes[] = {{1, 1},   {4, 4},   {7, 9},   {8, 8},   {8, 9},   {15, 16},
                                       {16, 16}, {16, 17}, {17, 16}, {16, 18}, {24, 24}, {24, 25},
                                       {31, 32}, {32, 32}, {33, 32}, {48, 48}, {64, 65}, {100, 99}};
  for (auto [na, nb] : sizes) {
    for (int round = 0; round < 4; ++round) {
      bn_ptr a = gen.make(na), b = gen.make(nb);
      // For 17 words the half is 8: words 8 to 15 repeat words 0 to 7, and the odd last word keeps
      // its random value.
      if (round == 3 && na >= 16) {
        // Equal halves make the middle difference zero.
        for (int i = 0; i < na / 2 && na / 2 + i < na; ++i) a->d[na / 2 + i] = a->d[i];
      }
      bn_ptr r(BN_new());
      ASSERT_TRUE(BN_mul(r.get(), a.get(), b.get(), ctx.get()));
      // A product of na and nb words never needs more than na + nb words.
      std::vector<BN_ULONG> expect(static_cast<size_t>(na + nb));
      bn_mul_normal(expect.data(), a->d, na, b->d, nb);
      bn_ptr e(BN_new());
      ASSERT_TRUE(bn_set_words(e.get(), expect.data(), na + nb));
      // The schoolbook routine sees bare words, so the sign is worked out here: negative when
      // exactly one factor is.
      BN_set_negative(e.get(), a->neg ^ b->neg);
      EXPECT_EQ(BN_cmp(r.get(), e.get()), 0) << na << "x" << nb;
#ifdef QZ_HAVE_PEER_GMP
      mpz x(a.get()), y(b.get()), z;
      mpz_mul(z.v, x.v, y.v);
      EXPECT_EQ(to_hex(r.get()), z.hex()) << na << "x" << nb;
#endif
      ASSERT_TRUE(BN_sqr(r.get(), a.get(), ctx.get()));
      bn_ptr m(BN_new());
      ASSERT_TRUE(BN_mul(m.get(), a.get(), a.get(), ctx.get()));
      EXPECT_EQ(BN_cmp(r.get(), m.get()), 0) << "square of " << na;
      EXPECT_FALSE(BN_is_negative(r.get()));
    }
  }
  // All three arguments are the same record, so the square is taken first, while the operand still
  // exists.
  bn_ptr a = gen.make(20);
  bn_ptr expect(BN_new());
  ASSERT_TRUE(BN_sqr(expect.get(), a.get(), ctx.get()));
  ASSERT_TRUE(BN_mul(a.get(), a.get(), a.get(), ctx.get()));
  EXPECT_EQ(BN_cmp(a.get(), expect.get()), 0);
  bn_ptr zero(BN_new());
  // A negative factor times zero must not leave a sign, even in a record that held a large product
  // before.
  ASSERT_TRUE(BN_mul(a.get(), hex("-05").get(), zero.get(), ctx.get()));
  EXPECT_TRUE(BN_is_zero(a.get()));
  EXPECT_FALSE(BN_is_negative(a.get()));
}

// Operands of all-ones words where a Karatsuba step's middle term, its
// carries and the column sums are largest, for both signs of the middle
// term: products and squares against the schoolbook routine.
TEST_F(BnArithTest, ProductsOfExtremeWords) {
  ctx_ptr ctx(BN_CTX_new());
  enum pattern { all_ones, low_half, high_half, alternating };
  // Words outside the pattern are 1, not 0. For low_half and n = 8, words 0 to 3 are all ones and
  // words 4 to 7 are 1.
  auto words_for = [](pattern p, int n) {
    std::vector<BN_ULONG> w(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      bool ones = p == all_ones || (p == low_half && i < n / 2) || (p == high_half && i >= n / 2) ||
                  (p == alternating && i % 2 == 0);
      w[static_cast<size_t>(i)] = ones ? BN_MASK2 : 1;
    }
    // The top bit makes every operand exactly 32 * n bits long, whichever pattern it has.
    w.back() |= static_cast<BN_ULONG>(1) << (BN_BITS2 - 1);
    return w;
  };
  const pattern patterns[] = {all_ones, low_half, high_half, alternating};
  for (int n : {8, 16, 24, 32, 64, 65}) {
    for (pattern pa : patterns) {
      for (pattern pb : patterns) {
        std::vector<BN_ULONG> wa = words_for(pa, n), wb = words_for(pb, n);
        bn_ptr a(BN_new()), b(BN_new()), r(BN_new()), e(BN_new());
        ASSERT_TRUE(bn_set_words(a.get(), wa.data(), n));
        ASSERT_TRUE(bn_set_words(b.get(), wb.data(), n));
        std::vector<BN_ULONG> expect(static_cast<size_t>(2 * n));
        bn_mul_normal(expect.data(), wa.data(), n, wb.data(), n);
        ASSERT_TRUE(bn_set_words(e.get(), expect.data(), 2 * n));
        ASSERT_TRUE(BN_mul(r.get(), a.get(), b.get(), ctx.get()));
        EXPECT_EQ(BN_cmp(r.get(), e.get()), 0) << n << " words, patterns " << pa << " " << pb;
        // Equal patterns mean equal operands, so the product already computed is also the expected
        // square.
        if (pa != pb) continue;
        ASSERT_TRUE(BN_sqr(r.get(), a.get(), ctx.get()));
        EXPECT_EQ(BN_cmp(r.get(), e.get()), 0) << "square of " << n << " words, pattern " << pa;
      }
    }
  }
}

TEST_F(BnArithTest, DivisionEdges) {
  ctx_ptr ctx(BN_CTX_new());
  // Quotients are cut toward zero and the remainder takes the sign of the dividend: -7 = 2 * -3 -
  // 1, and 7 = -2 * -3 + 1. A dividend shorter than the divisor comes back whole as the remainder.
  struct row {
    const char *num, *div, *quot, *rem;
  } rows[] = {{"07", "02", "03", "01"},
              {"-07", "02", "-03", "-01"},
              {"07", "-02", "-03", "01"},
              {"-07", "-02", "03", "-01"},
              {"05", "0100000000", "0", "05"},
              {"0123456789ABCDEF", "01", "0123456789ABCDEF", "0"},
              {"FFFFFFFF00000000", "80000000", "01FFFFFFFE", "0"},
              // 2^95 / (2^63 + 2^32 - 1): the all-ones estimate and the add-back.
              {"800000000000000000000000", "80000000FFFFFFFF", "FFFFFFFE", "02FFFFFFFE"}};
  bn_ptr q(BN_new()), r(BN_new());
  for (const row& x : rows) {
    ASSERT_TRUE(BN_div(q.get(), r.get(), hex(x.num).get(), hex(x.div).get(), ctx.get()));
    EXPECT_EQ(to_hex(q.get()), x.quot) << x.num << " / " << x.div;
    EXPECT_EQ(to_hex(r.get()), x.rem) << x.num << " / " << x.div;
  }
  ERR_clear_error();
  bn_ptr zero(BN_new());
  EXPECT_FALSE(BN_div(q.get(), r.get(), word(5).get(), zero.get(), ctx.get()));
  EXPECT_EQ(last_bn_reason(), BN_R_DIV_BY_ZERO);
  bn_ptr padded = hex("0100000000");
  // The value had its only set bit in the second word. With that cleared, the leading word is zero
  // although the count still says two, and division refuses such a divisor with a reason other
  // than division by zero.
  padded->d[1] = 0;  // top counts a zero word
  EXPECT_FALSE(BN_div(q.get(), r.get(), word(5).get(), padded.get(), ctx.get()));
  EXPECT_EQ(last_bn_reason(), BN_R_NOT_INITIALIZED);

  // Quotient into the dividend, remainder into the divisor.
  bn_ptr a = hex("0123456789ABCDEF0123"), b = hex("0FEDCBA9");
  bn_ptr eq(BN_new()), er(BN_new());
  ASSERT_TRUE(BN_div(eq.get(), er.get(), a.get(), b.get(), ctx.get()));
  // Both outputs overwrite inputs here, so the reference results are taken first into records of
  // their own.
  ASSERT_TRUE(BN_div(a.get(), b.get(), a.get(), b.get(), ctx.get()));
  EXPECT_EQ(BN_cmp(a.get(), eq.get()), 0);
  EXPECT_EQ(BN_cmp(b.get(), er.get()), 0);
}

TEST_F(BnArithTest, RandomDivisionIdentity) {
  ctx_ptr ctx(BN_CTX_new());
  operands gen(5);
  bn_ptr q(BN_new()), r(BN_new()), back(BN_new());
  for (int nn : {1, 2, 3, 5, 8, 17, 33, 64}) {
    // Many pairs have a divisor longer than the dividend, where the quotient may be zero and the
    // remainder the whole dividend.
    for (int nd : {1, 2, 3, 7, 16, 40}) {
      bn_ptr n = gen.make(nn), d = gen.make(nd);
      // Around half of the longer divisors get their top bit set, the form long division otherwise
      // has to shift a divisor into.
      if (nd >= 2 && gen.next() % 2) d->d[nd - 1] |= 0x80000000U;
      ASSERT_TRUE(BN_div(q.get(), r.get(), n.get(), d.get(), ctx.get()));
      // The identity alone would also accept a quotient that is one too small with a remainder too
      // large. This bound and the sign rule below leave a single valid answer.
      EXPECT_LT(BN_ucmp(r.get(), d.get()), 0);
      EXPECT_TRUE(BN_is_zero(r.get()) || r->neg == n->neg);
      ASSERT_TRUE(BN_mul(back.get(), q.get(), d.get(), ctx.get()));
      ASSERT_TRUE(BN_add(back.get(), back.get(), r.get()));
      EXPECT_EQ(BN_cmp(back.get(), n.get()), 0) << nn << "/" << nd;
#ifdef QZ_HAVE_PEER_GMP
      mpz x(n.get()), y(d.get()), zq, zr;
      // The truncating division of GMP rounds as BN_div does. Its flooring variant would give -4
      // and 1 for -7 / 2.
      mpz_tdiv_qr(zq.v, zr.v, x.v, y.v);
      EXPECT_EQ(to_hex(q.get()), zq.hex());
      EXPECT_EQ(to_hex(r.get()), zr.hex());
#endif
    }
  }
}

}  // namespace
