// What the elliptic-curve code uses: wNAF recoding, raw word access,
// square roots and the Kronecker symbol.
#include <vector>

#include "bn_support.h"

namespace {

using namespace bn_test;
using BnEcSupportTest = bn_test::BnOpenerTest;

// The digits' weighted sum, with the form's rules checked on the way.
bn_ptr check_wnaf(const signed char* digits, size_t len, int w) {
  // The digits are summed from the top, doubling before each one. For the digits -1, 0, 0, 1,
  // lowest first, the sum runs 1, 2, 4, 7.
  bn_ptr sum(BN_new());
  // The start value lies far above any index, so the topmost nonzero digit has no neighbour to be
  // too close to.
  int last_nonzero = 1 << 20;
  for (size_t i = len; i-- > 0;) {
    BN_lshift1(sum.get(), sum.get());
    int d = digits[i];
    if (d != 0) {
      // Nonzero digits must be odd and smaller than 2^w in magnitude; for w = 4 that is -15 to 15.
      EXPECT_TRUE(d & 1);
      EXPECT_LT(d < 0 ? -d : d, 1 << w);
      // The modified form relaxes the spacing at the top end.
      if (i + static_cast<size_t>(w) + 1 < len)
        EXPECT_GT(last_nonzero - static_cast<int>(i), w) << "digits too close at " << i << " of " << len;
      last_nonzero = static_cast<int>(i);
      // The word functions take unsigned amounts, so a negative digit is subtracted by its
      // magnitude. The sum may go below zero, as it must for negative scalars.
      d > 0 ? BN_add_word(sum.get(), static_cast<BN_ULONG>(d)) : BN_sub_word(sum.get(), static_cast<BN_ULONG>(-d));
    }
  }
  return sum;
}

TEST_F(BnEcSupportTest, WnafRecoding) {
  size_t len = 0;
  bn_ptr zero(BN_new());
  // Zero still yields one digit, a 0, so callers never get an empty array. The array belongs to
  // the caller and is released with CRYPTO_free.
  signed char* d = bn_compute_wNAF(zero.get(), 4, &len);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(len, 1U);
  EXPECT_EQ(d[0], 0);
  CRYPTO_free(d, __FILE__, __LINE__);
  d = bn_compute_wNAF(BN_value_one(), 4, &len);
  ASSERT_EQ(len, 1U);
  EXPECT_EQ(d[0], 1);
  CRYPTO_free(d, __FILE__, __LINE__);

  operands gen(53);
  for (int w = 1; w <= 7; ++w) {
    for (const char* text : {"07", "-07", "FFFFFFFF", "0100000001", "-0123456789ABCDEF0123456789"}) {
      bn_ptr s = hex(text);
      d = bn_compute_wNAF(s.get(), w, &len);
      ASSERT_NE(d, nullptr);
      // Recoding may add one digit at the top: 7 has three bits, but as 8 - 1 it takes four
      // digits.
      EXPECT_LE(len, static_cast<size_t>(BN_num_bits(s.get()) + 1));
      EXPECT_EQ(BN_cmp(check_wnaf(d, len, w).get(), s.get()), 0) << text << " w " << w;
      CRYPTO_free(d, __FILE__, __LINE__);
    }
    bn_ptr s = gen.make(9);
    d = bn_compute_wNAF(s.get(), w, &len);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(BN_cmp(check_wnaf(d, len, w).get(), s.get()), 0);
    CRYPTO_free(d, __FILE__, __LINE__);
  }
  // Widths 1 to 7 are accepted. Digits are signed chars, and w = 7 already reaches 127; w = 8
  // would need up to 255.
  for (int w : {0, 8}) {
    ERR_clear_error();
    EXPECT_EQ(bn_compute_wNAF(word(7).get(), w, &len), nullptr);
    EXPECT_EQ(last_bn_reason(), ERR_R_INTERNAL_ERROR);
  }
}

TEST_F(BnEcSupportTest, RawWords) {
  bn_ptr a = hex("0102030405060708");
  BN_ULONG out[3] = {9, 9, 9};
  // The value fills two 32-bit words, so room for one is refused and the 9 in the output stays.
  // With room for three, the unused word is set to zero.
  EXPECT_EQ(bn_copy_words(out, a.get(), 1), 0);
  EXPECT_EQ(out[0], 9U);
  ASSERT_EQ(bn_copy_words(out, a.get(), 3), 1);
  EXPECT_EQ(out[0], 0x05060708U);
  EXPECT_EQ(out[2], 0U);
  const BN_ULONG words[4] = {5, 0, 0, 0};
  BIGNUM view;
  bn_init(&view);
  // The view points at the array itself, as the pointer comparison below shows, so the array must
  // outlive it. The top is trimmed past the zero words to 1, while the capacity stays 4.
  bn_set_static_words(&view, words, 4);
  EXPECT_EQ(bn_get_top(&view), 1);
  EXPECT_EQ(bn_get_dmax(&view), 4);
  EXPECT_EQ(bn_get_words(&view), words);
  EXPECT_TRUE(BN_is_word(&view, 5));
}

TEST_F(BnEcSupportTest, KroneckerSymbol) {
  ctx_ptr ctx(BN_CTX_new());
  // With b = 0 the symbol is 1 just for a = 1 or -1, and two even arguments give 0. When both are
  // negative the sign flips once more: (-1 | 7) is -1, but (-1 | -7) is 1.
  struct row {
    const char *a, *b;
    int k;
  } rows[] = {{"01", "0", 1},  {"-01", "0", 1}, {"02", "0", 0},   {"02", "03", -1}, {"-01", "07", -1},
              {"-01", "-07", 1}, {"03", "-07", -1}, {"06", "09", 0}, {"04", "06", 0}, {"05", "0F", 0}};
  for (const row& r : rows)
    EXPECT_EQ(BN_kronecker(hex(r.a).get(), hex(r.b).get(), ctx.get()), r.k) << r.a << " | " << r.b;
#ifdef QZ_HAVE_PEER_GMP
  operands gen(59);
  for (int i = 0; i < 200; ++i) {
    bn_ptr a = gen.make(1 + static_cast<int>(gen.next() % 4)), b = gen.make(1 + static_cast<int>(gen.next() % 4));
    mpz x(a.get()), y(b.get());
    EXPECT_EQ(BN_kronecker(a.get(), b.get(), ctx.get()), mpz_kronecker(x.v, y.v)) << to_hex(a.get()) << " | " << to_hex(b.get());
  }
#endif
}

// Here e is the number of times 2 divides p - 1. For 13, p - 1 is 12 = 2^2 * 3, so e is 2.
TEST_F(BnEcSupportTest, ModularSquareRoots) {
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr r(BN_new()), sq(BN_new());
  // p = 7 (e = 1), 13 (e = 2), 17 = 2^4 + 1, 97 (e = 5), and a 521-bit
  // prime 2^521 - 1 (e = 1), 2^224 - 2^96 + 1 (e = 96).
  std::vector<std::string> primes = {"07", "0D", "11", "61", "0101", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000001"};
  for (const std::string& ptext : primes) {
    bn_ptr p = hex(ptext);
    operands gen(61);
    for (int i = 0; i < 20; ++i) {
      // Squaring a random x first guarantees that a root exists. x has as many words as p and may
      // be larger than it; BN_mod_sqr reduces the result.
      bn_ptr x = gen.make(p->top, false);
      ASSERT_TRUE(BN_mod_sqr(sq.get(), x.get(), p.get(), ctx.get()));
      ASSERT_EQ(BN_mod_sqrt(r.get(), sq.get(), p.get(), ctx.get()), r.get()) << ptext;
      // The root is squared again instead of being compared with x, because p minus a root is a
      // root as well.
      bn_ptr back(BN_new());
      ASSERT_TRUE(BN_mod_sqr(back.get(), r.get(), p.get(), ctx.get()));
      EXPECT_EQ(BN_cmp(back.get(), sq.get()), 0) << ptext;
    }
  }
  ERR_clear_error();
  // The nonzero squares modulo 7 are 1, 2 and 4, so 3 has no root.
  EXPECT_EQ(BN_mod_sqrt(r.get(), word(3).get(), word(7).get(), ctx.get()), nullptr);
  EXPECT_EQ(last_bn_reason(), BN_R_NOT_A_SQUARE);
  for (BN_ULONG p : {4U, 1U}) {
    EXPECT_EQ(BN_mod_sqrt(r.get(), word(3).get(), word(p).get(), ctx.get()), nullptr);
    EXPECT_EQ(last_bn_reason(), BN_R_P_IS_NOT_PRIME);
  }
  // 2 is the one even modulus accepted: 5 is 1 modulo 2, and its root is 1.
  ASSERT_NE(BN_mod_sqrt(r.get(), word(5).get(), word(2).get(), ctx.get()), nullptr);
  EXPECT_TRUE(BN_is_one(r.get()));
  ASSERT_NE(BN_mod_sqrt(r.get(), word(1).get(), word(15).get(), ctx.get()), nullptr);
  EXPECT_TRUE(BN_is_one(r.get()));
  // A composite p ends with an error or a checked root, whatever e it
  // starts from and however far the search for the order narrows it (217:
  // e = 3, which drops to 1 with b still of order 2).
  for (BN_ULONG n : {217U, 697U, 9U, 15U, 21U, 25U, 45U, 65U, 105U, 561U, 1105U}) {
    // Keeping a below n lets the squared root be compared with a directly, with no reduction
    // first.
    for (BN_ULONG a = 2; a < 200 && a < n; ++a) {
      // Given no destination, the function returns a new bignum, which the loop has to free. A
      // null result is acceptable here.
      BIGNUM* got = BN_mod_sqrt(nullptr, word(a).get(), word(n).get(), ctx.get());
      if (got != nullptr) {
        ASSERT_TRUE(BN_mod_sqr(sq.get(), got, word(n).get(), ctx.get()));
        EXPECT_TRUE(BN_is_word(sq.get(), a)) << a << " mod " << n;
        BN_free(got);
      }
    }
  }
  ERR_clear_error();
}

}  // namespace
