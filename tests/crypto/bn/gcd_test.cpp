// Greatest common divisor and modular inverse.
#include "bn_support.h"

namespace {

using namespace bn_test;
using BnGcdTest = bn_test::BnOpenerTest;

// Zero acts as the neutral operand and the sign is dropped: gcd(0, -12) = 12 and gcd(0, 0) = 0.
// The row with -0C and 12 is gcd(-12, 18) = 6 in decimal.
TEST_F(BnGcdTest, GcdEdges) {
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr r(BN_new()), zero(BN_new());
  struct row {
    const char *a, *b, *g;
  } rows[] = {{"0", "-0C", "0C"},         {"-0C", "0", "0C"},   {"0", "0", "0"},
              {"-0C", "12", "06"},        {"0400", "0100000000", "0400"},
              {"01", "FFFFFFFFFFFFFFFF", "01"}, {"0F", "0F", "0F"}};
  for (const row& x : rows) {
    // The temporaries made by hex() live until the end of the full expression, so the raw pointers
    // stay valid during the call.
    ASSERT_TRUE(BN_gcd(r.get(), hex(x.a).get(), hex(x.b).get(), ctx.get()));
    EXPECT_EQ(to_hex(r.get()), x.g) << x.a << ", " << x.b;
  }
}

TEST_F(BnGcdTest, InverseEdges) {
  ctx_ptr ctx(BN_CTX_new());
  // Modulo 1, -1 and 0 there is no usable inverse, even for 3, which is prime to all of them.
  for (const char* n : {"01", "-01", "0"}) {
    ERR_clear_error();
    EXPECT_EQ(BN_mod_inverse(nullptr, word(3).get(), hex(n).get(), ctx.get()), nullptr);
    EXPECT_EQ(last_bn_reason(), BN_R_NO_INVERSE);
    // Starts at 0 so that the 1 expected below must have been written by the call.
    int noinv = 0;
    EXPECT_EQ(bn_mod_inverse_flagged(nullptr, word(3).get(), hex(n).get(), ctx.get(), &noinv), nullptr);
    EXPECT_EQ(noinv, 1);
  }
  EXPECT_EQ(BN_mod_inverse(nullptr, word(0).get(), word(7).get(), ctx.get()), nullptr);
  // 6 and 9 share the factor 3. The null context must not change the outcome.
  EXPECT_EQ(BN_mod_inverse(nullptr, word(6).get(), word(9).get(), nullptr), nullptr);
  EXPECT_EQ(last_bn_reason(), BN_R_NO_INVERSE);
  // -3 is 4 mod 7, and 4 * 2 = 8 = 1.
  bn_ptr r(BN_mod_inverse(nullptr, hex("-03").get(), word(7).get(), ctx.get()));
  EXPECT_EQ(to_hex(r.get()), "02");
  // Here 10 is 3 mod 7 and 3 * 5 = 15 = 1. With a result object passed in, that same pointer comes
  // back, so r stays its only owner.
  ASSERT_EQ(BN_mod_inverse(r.get(), word(10).get(), hex("-07").get(), ctx.get()), r.get());
  EXPECT_EQ(to_hex(r.get()), "05");
}

// Inverses and gcds of random operands, by every inverse method (binary for
// odd moduli to 2048 bits, general for even and longer ones, branch-reduced
// for flagged inputs), checked by multiplication and against GMP.
TEST_F(BnGcdTest, RandomInversesAndGcds) {
  ctx_ptr ctx(BN_CTX_new());
  operands gen(37);
  bn_ptr g(BN_new()), t(BN_new());
  for (int words : {1, 2, 5, 16, 63, 64, 65}) {
    for (int round = 0; round < 6; ++round) {
      bn_ptr n = gen.make(words, false);
      // Even rounds use an even modulus and odd rounds an odd one.
      if (round % 2) n->d[0] |= 1; else n->d[0] &= ~1U;
      // Modulo 1 the gcd is 1 yet the inverse is refused, which would break the rule below that a
      // gcd of one means an inverse exists.
      if (BN_is_zero(n.get()) || BN_is_one(n.get())) continue;
      bn_ptr a = gen.make(words + 1);
      if (round == 5) a = gen.make(1, false);
      ASSERT_TRUE(BN_gcd(g.get(), a.get(), n.get(), ctx.get()));
#ifdef QZ_HAVE_PEER_GMP
      mpz x(a.get()), y(n.get()), z;
      mpz_gcd(z.v, x.v, y.v);
      EXPECT_EQ(to_hex(g.get()), z.hex()) << words;
#endif
      for (bool flagged : {false, true}) {
        bn_ptr af(BN_dup(a.get()));
        // The flag goes on a duplicate, so a itself stays unflagged for the other pass and for the
        // product check.
        if (flagged) BN_set_flags(af.get(), BN_FLG_CONSTTIME);
        ERR_clear_error();
        bn_ptr inv(BN_mod_inverse(nullptr, af.get(), n.get(), ctx.get()));
        if (!BN_is_one(g.get())) {
          EXPECT_EQ(inv, nullptr);
          EXPECT_EQ(last_bn_reason(), BN_R_NO_INVERSE);
          continue;
        }
        ASSERT_NE(inv, nullptr) << words;
        // With the next check this pins the inverse to 0 <= inv < n. The product check alone would
        // accept inv + n as well.
        EXPECT_FALSE(BN_is_negative(inv.get()));
        EXPECT_LT(BN_cmp(inv.get(), n.get()), 0);
        ASSERT_TRUE(BN_mod_mul(t.get(), inv.get(), a.get(), n.get(), ctx.get()));
        EXPECT_TRUE(BN_is_one(t.get())) << words << (flagged ? " flagged" : "");
      }
    }
  }
}

}  // namespace
