// Random bignums and the signature nonce (over the test program's
// deterministic random source).
#include "bn_support.h"

namespace {

using namespace bn_test;
using BnRandTest = bn_test::BnOpenerTest;

TEST_F(BnRandTest, LengthsAndForcedBits) {
  reseed_random(1);
  bn_ptr r(BN_new());
  // Zero bits is a valid request with the single result 0, but it leaves no bit to force, so the
  // next call is refused.
  ASSERT_TRUE(BN_rand(r.get(), 0, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY));
  EXPECT_TRUE(BN_is_zero(r.get()));
  ERR_clear_error();
  EXPECT_FALSE(BN_rand(r.get(), 0, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY));
  EXPECT_EQ(last_bn_reason(), BN_R_BITS_TOO_SMALL);
  // Two forced top bits do not fit in one bit.
  EXPECT_FALSE(BN_rand(r.get(), 1, BN_RAND_TOP_TWO, BN_RAND_BOTTOM_ANY));
  EXPECT_FALSE(BN_rand(r.get(), -1, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY));
  // The top bit and the odd bit are the same bit here, so the result can only be 1.
  ASSERT_TRUE(BN_rand(r.get(), 1, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD));
  EXPECT_TRUE(BN_is_one(r.get()));
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(BN_rand(r.get(), 9, BN_RAND_TOP_TWO, BN_RAND_BOTTOM_ANY));
    // Nine bits with the two top ones set run from 0x100 + 0x80 = 0x180 to 0x1FF.
    EXPECT_GE(BN_get_word(r.get()), 0x180U);
    EXPECT_LE(BN_get_word(r.get()), 0x1FFU);
    ASSERT_TRUE(BN_priv_rand(r.get(), 16, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD));
    EXPECT_TRUE(BN_is_odd(r.get()));
    EXPECT_EQ(BN_num_bits(r.get()), 16);
    ASSERT_TRUE(BN_bntest_rand(r.get(), 200, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY));
    EXPECT_EQ(BN_num_bits(r.get()), 200);
    ASSERT_TRUE(BN_pseudo_rand(r.get(), 33, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY));
    // The top bit is not forced, so 33 is just an upper bound.
    EXPECT_LE(BN_num_bits(r.get()), 33);
  }
  // A failure of the random source must reach the caller as a failed call.
  fail_next_draws(1);
  EXPECT_FALSE(BN_rand(r.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY));
}

TEST_F(BnRandTest, Ranges) {
  reseed_random(2);
  bn_ptr r(BN_new());
  // The range excludes its limit, so a limit of one leaves only 0.
  ASSERT_TRUE(BN_rand_range(r.get(), BN_value_one()));
  EXPECT_TRUE(BN_is_zero(r.get()));
  for (const char* bad : {"0", "-05"}) {
    ERR_clear_error();
    EXPECT_FALSE(BN_rand_range(r.get(), hex(bad).get()));
    EXPECT_EQ(last_bn_reason(), BN_R_INVALID_RANGE);
  }
  // The limits differ in how many values of their own bit length are too big: about half of the
  // 9-bit values for 0x100, a quarter for 0xC0, and just the limit itself for FFFFFFFFFFFF. 2^64
  // needs one bit more than two words.
  for (const char* range : {"0100", "C0", "03", "010000000000000000", "FFFFFFFFFFFF"}) {
    bn_ptr limit = hex(range);
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(BN_priv_rand_range(r.get(), limit.get()));
      EXPECT_LT(BN_cmp(r.get(), limit.get()), 0);
      EXPECT_FALSE(BN_is_negative(r.get()));
      ASSERT_TRUE(BN_pseudo_rand_range(r.get(), limit.get()));
      EXPECT_LT(BN_cmp(r.get(), limit.get()), 0);
    }
  }
}

TEST_F(BnRandTest, DsaNonce) {
  reseed_random(3);
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr range = hex("FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551");
  bn_ptr priv = hex("C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721");
  const unsigned char message[] = "sample";
  bn_ptr k(BN_new()), k2(BN_new());
  ASSERT_TRUE(BN_generate_dsa_nonce(k.get(), range.get(), priv.get(), message, 6, ctx.get()));
  EXPECT_LT(BN_cmp(k.get(), range.get()), 0);
  // Equal key and message must still give a new nonce, because fresh random bytes go into it. Two
  // different messages signed with one nonce would reveal the private key.
  ASSERT_TRUE(BN_generate_dsa_nonce(k2.get(), range.get(), priv.get(), message, 6, ctx.get()));
  EXPECT_NE(BN_cmp(k.get(), k2.get()), 0);

  bn_ptr huge(BN_new());
  // Sets bit 775, which makes the key 97 bytes long, a size the function refuses instead of
  // cutting it down.
  BN_set_bit(huge.get(), 97 * 8 - 1);
  ERR_clear_error();
  EXPECT_FALSE(BN_generate_dsa_nonce(k.get(), range.get(), huge.get(), message, 6, ctx.get()));
  EXPECT_EQ(last_bn_reason(), BN_R_PRIVATE_KEY_TOO_LARGE);
  // The nonce must not fall back on key and message alone when no random bytes can be drawn.
  fail_next_draws(1);
  EXPECT_FALSE(BN_generate_dsa_nonce(k.get(), range.get(), priv.get(), message, 6, ctx.get()));
}

}  // namespace
