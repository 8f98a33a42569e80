// The DH key record: references, accessors, sizes, flags, method records
// and the error texts.
#include <gtest/gtest.h>

#include "dh_support.h"

namespace {

using namespace dh_test;

// Builds DH keys and method records through the public calls, then reads them back with the
// getters. Numbers accepted by a set0 call belong to the key from then on, so the tests keep their
// raw pointers only for comparison. The default method outlives each key, so a test that changes
// it installs the built-in one again before it ends.
class DhRecordTest : public qz_test::OpenerTest {};

// Zeroed after DH_new and just before the frees, so it counts finish calls of the measured key
// alone.
int finish_calls = 0;
int count_finish(DH*) {
  ++finish_calls;
  return 1;
}

TEST_F(DhRecordTest, FinishRunsWhenTheLastReferenceGoes) {
  DH_METHOD* meth = DH_meth_dup(DH_builtin_method());
  ASSERT_NE(meth, nullptr);
  DH_meth_set_finish(meth, count_finish);
  DH_set_default_method(meth);
  DH* dh = DH_new();
  // The key keeps the method it was created with. Restoring the default before the assertion keeps
  // a failed DH_new from leaving the counting method to later tests.
  DH_set_default_method(DH_builtin_method());
  ASSERT_NE(dh, nullptr);
  finish_calls = 0;
  EXPECT_EQ(DH_up_ref(dh), 1);
  DH_free(dh);
  EXPECT_EQ(finish_calls, 0);
  // DH_up_ref made two references: the first free only drops one, and this one reaches zero and
  // runs the hook.
  DH_free(dh);
  EXPECT_EQ(finish_calls, 1);
  // The method must outlive the key, whose last free calls through it.
  DH_meth_free(meth);
}

TEST_F(DhRecordTest, SetPqgTakesWhatIsGivenAndRefusesMissingPOrG) {
  dh_ptr dh(DH_new());
  BIGNUM* q = word(11);
  BIGNUM* g = word(4);
  // A refused call takes nothing: q and g still belong to the test and are handed over again
  // below.
  EXPECT_EQ(DH_set0_pqg(dh.get(), nullptr, q, g), 0);
  EXPECT_EQ(DH_get0_p(dh.get()), nullptr);
  EXPECT_EQ(DH_get0_q(dh.get()), nullptr);

  BIGNUM* p = word(23);
  ASSERT_EQ(DH_set0_pqg(dh.get(), p, nullptr, g), 1);
  EXPECT_EQ(DH_get0_q(dh.get()), nullptr);
  EXPECT_EQ(DH_get_length(dh.get()), 0);
  // With p and g already set, null leaves the old number in place, so this call adds q alone.
  ASSERT_EQ(DH_set0_pqg(dh.get(), nullptr, q, nullptr), 1);
  const BIGNUM *gp, *gq, *gg;
  DH_get0_pqg(dh.get(), &gp, &gq, &gg);
  EXPECT_EQ(gp, p);
  EXPECT_EQ(gq, q);
  EXPECT_EQ(gg, g);
  // Setting q also sets the private length to its bit count: 11 is 1011 in binary, hence 4.
  EXPECT_EQ(DH_get_length(dh.get()), 4);
}

TEST_F(DhRecordTest, SetKeyWithNothingKeepsTheKey) {
  dh_ptr dh(DH_new());
  BIGNUM* pub = word(5);
  BIGNUM* priv = word(7);
  ASSERT_EQ(DH_set0_key(dh.get(), pub, priv), 1);
  EXPECT_EQ(DH_set0_key(dh.get(), nullptr, nullptr), 1);
  const BIGNUM *gpub, *gpriv;
  DH_get0_key(dh.get(), &gpub, &gpriv);
  EXPECT_EQ(gpub, pub);
  EXPECT_EQ(gpriv, priv);
  BIGNUM* priv2 = word(9);
  // A null public value keeps the old one while the private value is replaced.
  EXPECT_EQ(DH_set0_key(dh.get(), nullptr, priv2), 1);
  EXPECT_EQ(DH_get0_pub_key(dh.get()), pub);
  EXPECT_EQ(DH_get0_priv_key(dh.get()), priv2);
}

struct security_case {
  int p_bits;
  int q_bits;  // 0: no q
  // Private value length in bits; 0 leaves the length as DH_set0_pqg left it.
  int length;
  int expected;
};

// The result is the smaller of the strength of p and half the subgroup or private length: 3072
// bits with length 200 gives 100, and 2048 with a q of 160 gives 80. A length of 150 is too short
// and yields 0, as does a p of 1023 bits.
TEST_F(DhRecordTest, SecurityBitsFollowPAndTheSubgroup) {
  constexpr security_case cases[] = {
      {2048, 224, 0, 112}, {2048, 0, 0, 112}, {1023, 0, 0, 0},   {3072, 256, 0, 128},
      {3072, 0, 200, 100}, {2048, 0, 150, 0}, {2048, 160, 0, 80},
  };
  for (const security_case& c : cases) {
    dh_ptr dh(DH_new());
    BIGNUM* p = BN_new();
    // Setting bit n-1 of a zero number makes it exactly n bits long; the tested result depends on
    // sizes, so p need not be prime.
    ASSERT_TRUE(BN_set_bit(p, c.p_bits - 1));
    BIGNUM* q = nullptr;
    if (c.q_bits != 0) {
      q = BN_new();
      ASSERT_TRUE(BN_set_bit(q, c.q_bits - 1));
    }
    ASSERT_TRUE(DH_set0_pqg(dh.get(), p, q, word(2)));
    if (c.length != 0) DH_set_length(dh.get(), c.length);
    EXPECT_EQ(DH_security_bits(dh.get()), c.expected) << c.p_bits << "/" << c.q_bits;
  }
}

TEST_F(DhRecordTest, SizesWithAndWithoutAPrime) {
  dh_ptr dh(DH_new());
  EXPECT_EQ(DH_bits(dh.get()), 0);
  EXPECT_EQ(DH_size(dh.get()), 0);
  BIGNUM* p = BN_new();
  ASSERT_TRUE(BN_set_bit(p, 2046));
  ASSERT_TRUE(DH_set0_pqg(dh.get(), p, nullptr, word(2)));
  EXPECT_EQ(DH_bits(dh.get()), 2047);
  // Bytes are rounded up: (2047 + 7) / 8 is 256.
  EXPECT_EQ(DH_size(dh.get()), 256);
}

TEST_F(DhRecordTest, FlagsOfTheBuiltInMethod) {
  dh_ptr dh(DH_new());
  EXPECT_EQ(DH_test_flags(dh.get(), 0x401), 0x401);
  DH_clear_flags(dh.get(), DH_FLAG_CACHE_MONT_P);
  // The mask returns the bits still set: 0x401 without the cache flag leaves 0x400.
  EXPECT_EQ(DH_test_flags(dh.get(), 0x401), 0x400);
  DH_set_flags(dh.get(), 0x10);
  EXPECT_EQ(DH_test_flags(dh.get(), 0x10), 0x10);
}

TEST_F(DhRecordTest, MethodCopiesOwnTheirNames) {
  const DH_METHOD* builtin = DH_builtin_method();
  DH_METHOD* copy = DH_meth_dup(builtin);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(DH_meth_get0_name(copy), "Tolvane DH Method");
  // Different pointers show that the copy has its own string, so renaming and freeing it cannot
  // touch the built-in name.
  EXPECT_NE(DH_meth_get0_name(copy), DH_meth_get0_name(builtin));
  EXPECT_EQ(DH_meth_get_flags(copy), 0x400);
  EXPECT_EQ(DH_meth_get_generate_params(copy), nullptr);
  ASSERT_EQ(DH_meth_set1_name(copy, "renamed"), 1);
  EXPECT_STREQ(DH_meth_get0_name(copy), "renamed");
  DH_meth_free(copy);
  EXPECT_STREQ(DH_meth_get0_name(builtin), "Tolvane DH Method");

  DH_METHOD* fresh = DH_meth_new("fresh", 7);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(DH_meth_get_flags(fresh), 7);
  EXPECT_EQ(DH_meth_get_generate_key(fresh), nullptr);
  DH_meth_free(fresh);
}

int refuse_init(DH*) { return 0; }

TEST_F(DhRecordTest, RefusingInitFailsCreation) {
  DH_METHOD* meth = DH_meth_new("refusing", 0);
  DH_meth_set_init(meth, refuse_init);
  DH_set_default_method(meth);
  ERR_clear_error();
  EXPECT_EQ(DH_new(), nullptr);
  // The whole packed code is compared, so library, function and reason must all match.
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_DH, DH_F_DH_NEW_METHOD, ERR_R_INIT_FAIL));
  DH_set_default_method(DH_builtin_method());
  DH_meth_free(meth);
}

TEST_F(DhRecordTest, NoDefaultMethodMeansTheBuiltInOne) {
  DH_set_default_method(nullptr);
  dh_ptr dh(DH_new());
  DH_set_default_method(DH_builtin_method());
  ASSERT_NE(dh, nullptr);
  EXPECT_EQ(DH_test_flags(dh.get(), 0x401), 0x401);
  DH_METHOD* copy = DH_meth_dup(DH_builtin_method());
  DH_set_method(dh.get(), copy);
  EXPECT_EQ(DH_get0_engine(dh.get()), nullptr);
  // The key goes first because it still refers to the copied method.
  dh.reset();
  DH_meth_free(copy);
}

TEST_F(DhRecordTest, ErrorTexts) {
  EXPECT_EQ(ERR_load_DH_strings(), 1);
  EXPECT_EQ(ERR_load_DH_strings(), 1);
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_DH, 0, DH_R_INVALID_PUBKEY)),
               "invalid public key");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_DH, DH_F_DH_CHECK_PUB_KEY_EX, 0)),
               "DH_check_pub_key_ex");
}

}  // namespace
