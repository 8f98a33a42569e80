// Parameter checks, the public-value check, the named groups and the
// built-in parameter generator.
#include <gtest/gtest.h>

#include <initializer_list>

#include "crypto/dh/dh_local.h"
#include "dh_support.h"

namespace {

using namespace dh_test;

// Feeds small hand-checked numbers and the built-in groups to the DH checks and compares the exact
// flag sets, then does the same for the error queue of the raising forms. The toy primes 23 and 47
// are safe primes, so orders can be worked out by hand. Later tests cover group identifiers and
// the generator, whose output goes back through DH_check.
class DhParamsTest : public qz_test::OpenerTest {};

using group_maker = DH* (*)();

void expect_groups_pass(std::initializer_list<group_maker> makers) {
  for (auto make : makers) {
    dh_ptr dh(make());
    ASSERT_NE(dh, nullptr);
    // DH_check returns 1 when the check ran, even for bad parameters; the verdict is in flags.
    // Starting at -1 shows up a call that leaves them unwritten.
    int flags = -1;
    ASSERT_EQ(DH_check(dh.get(), &flags), 1);
    EXPECT_EQ(flags, 0) << DH_bits(dh.get());
    EXPECT_EQ(DH_check_ex(dh.get()), 1);
  }
}

#ifdef __SANITIZE_ADDRESS__
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// 64 primality rounds on p and (p - 1) / 2 grow with the cube of the
// size: the emulated target and the sanitizer build check the smallest
// groups only, the rest run on demand.
TEST_F(DhParamsTest, NamedGroupsPassTheCheck) {
  expect_groups_pass({DH_get_1024_160, [] { return DH_new_by_nid(1126); }});
  // A four-byte pointer stands for the emulated target here.
  if (sizeof(void*) == 4 || sanitized) return;
  expect_groups_pass({DH_get_2048_224, DH_get_2048_256});
}

// Minutes even on the host: run with --gtest_also_run_disabled_tests.
TEST_F(DhParamsTest, DISABLED_LargerNamedGroupsPassTheCheck) {
  expect_groups_pass({[] { return DH_new_by_nid(1127); }, [] { return DH_new_by_nid(1128); },
                      [] { return DH_new_by_nid(1129); }, [] { return DH_new_by_nid(1130); }});
}

// One row of small parameters with the exact flags expected. CheckParamsFlags shares the type and
// leaves q at 0.
struct check_case {
  BN_ULONG p, g, q;  // q 0: none
  int flags;
};

TEST_F(DhParamsTest, CheckFlags) {
  // With q, the generator must satisfy g^q = 1 mod p. For p = 23 and q = 11, 2^11 = 2048 = 89 * 23
  // + 1 passes, but 5^11 leaves 22. With q = 9 three things fail at once: 9 is composite, it
  // doesn't divide 22, and 2^9 = 512 leaves 6.
  constexpr check_case cases[] = {
      {23, 5, 0, 0},                                                  // safe prime
      {29, 2, 0, DH_CHECK_P_NOT_SAFE_PRIME},                          // 14 composite
      {25, 2, 0, DH_CHECK_P_NOT_PRIME},                               // stops at p
      {23, 22, 0, DH_NOT_SUITABLE_GENERATOR},                         // g = p - 1
      {23, 1, 0, DH_NOT_SUITABLE_GENERATOR},
      {23, 2, 11, 0},                                                 // 2 has order 11
      {23, 5, 11, DH_NOT_SUITABLE_GENERATOR},                         // 5 has order 22
      {23, 2, 9, DH_CHECK_Q_NOT_PRIME | DH_NOT_SUITABLE_GENERATOR | DH_CHECK_INVALID_Q_VALUE},
      {47, 2, 23, 0},
  };
  for (const check_case& c : cases) {
    dh_ptr dh(params(word(c.p), word(c.g), c.q != 0 ? word(c.q) : nullptr));
    int flags = -1;
    ASSERT_EQ(DH_check(dh.get(), &flags), 1);
    EXPECT_EQ(flags, c.flags) << c.p << " " << c.g << " " << c.q;
  }
}

TEST_F(DhParamsTest, CheckParamsFlags) {
  // The generator has to lie strictly between 0 and p - 1 here: for p = 23, both 0 and 22 are
  // refused and 2 passes.
  constexpr check_case cases[] = {
      {23, 22, 0, DH_NOT_SUITABLE_GENERATOR},
      {24, 2, 0, DH_CHECK_P_NOT_PRIME},
      {23, 0, 0, DH_NOT_SUITABLE_GENERATOR},
      {23, 2, 0, 0},
  };
  for (const check_case& c : cases) {
    dh_ptr dh(params(word(c.p), word(c.g)));
    int flags = -1;
    ASSERT_EQ(DH_check_params(dh.get(), &flags), 1);
    EXPECT_EQ(flags, c.flags) << c.p << " " << c.g;
  }
}

TEST_F(DhParamsTest, JMustBeTheQuotient) {
  // j arrives with X9.42 parameters; set here on the record itself.
  dh_ptr dh(params(word(47), word(2), word(23)));
  // The cofactor is (p - 1) / q = 46 / 23 = 2, so 2 passes and the 3 set below is flagged.
  dh->j = word(2);
  int flags = -1;
  ASSERT_EQ(DH_check(dh.get(), &flags), 1);
  EXPECT_EQ(flags, 0);
  BN_set_word(dh->j, 3);
  ASSERT_EQ(DH_check(dh.get(), &flags), 1);
  EXPECT_EQ(flags, DH_CHECK_INVALID_J_VALUE);
}

TEST_F(DhParamsTest, RaisingFormsKeepTheirOrder) {
  // Both faults are present at once: 25 is composite and 24 is p - 1. ERR_get_error hands out the
  // oldest entry first, so the expectations fix the order of raising: generator, then prime. The
  // closing 0 shows that nothing else was queued.
  dh_ptr dh(params(word(25), word(24)));
  ERR_clear_error();
  EXPECT_EQ(DH_check_ex(dh.get()), 0);
  EXPECT_EQ(ERR_get_error(),
            ERR_PACK(ERR_LIB_DH, DH_F_DH_CHECK_EX, DH_R_NOT_SUITABLE_GENERATOR));
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_DH, DH_F_DH_CHECK_EX, DH_R_CHECK_P_NOT_PRIME));
  EXPECT_EQ(ERR_get_error(), 0u);

  // Again two faults, 24 being even and 23 being p - 1, but this function raises them the other
  // way round: prime first, then generator.
  dh_ptr even(params(word(24), word(23)));
  EXPECT_EQ(DH_check_params_ex(even.get()), 0);
  EXPECT_EQ(ERR_get_error(),
            ERR_PACK(ERR_LIB_DH, DH_F_DH_CHECK_PARAMS_EX, DH_R_CHECK_P_NOT_PRIME));
  EXPECT_EQ(ERR_get_error(),
            ERR_PACK(ERR_LIB_DH, DH_F_DH_CHECK_PARAMS_EX, DH_R_NOT_SUITABLE_GENERATOR));
  EXPECT_EQ(ERR_get_error(), 0u);
}

// The group is p = 23, g = 2, with q = 11 added when with_q is set; y is the peer value to judge.
struct pub_case {
  bool with_q;
  BN_ULONG y;  // 0 .. ; p - 1 written as 22
  int flags;
};

TEST_F(DhParamsTest, PublicValueFlags) {
  // Without q the range alone counts, so 5 passes. With q, y^11 must be 1 mod 23: 4 = 2^2 is in
  // the subgroup, 5 has order 22 and isn't, and 22 = -1 gives -1, so it is both too large and
  // invalid.
  constexpr pub_case cases[] = {
      {false, 1, DH_CHECK_PUBKEY_TOO_SMALL},
      {false, 22, DH_CHECK_PUBKEY_TOO_LARGE},
      {false, 0, DH_CHECK_PUBKEY_TOO_SMALL},
      {false, 5, 0},
      {true, 22, DH_CHECK_PUBKEY_TOO_LARGE | DH_CHECK_PUBKEY_INVALID},
      {true, 4, 0},
      {true, 5, DH_CHECK_PUBKEY_INVALID},
  };
  for (const pub_case& c : cases) {
    dh_ptr dh(params(word(23), word(2), c.with_q ? word(11) : nullptr));
    bn_ptr y(word(c.y));
    int flags = -1;
    ASSERT_EQ(DH_check_pub_key(dh.get(), y.get(), &flags), 1);
    EXPECT_EQ(flags, c.flags) << c.with_q << " " << c.y;
    EXPECT_EQ(DH_check_pub_key_ex(dh.get(), y.get()), c.flags == 0 ? 1 : 0);
  }
  // The raising calls in the loop left their entries in the queue; they must go before the order
  // of two entries can be read.
  ERR_clear_error();
  dh_ptr dh(params(word(23), word(2), word(11)));
  bn_ptr y(word(22));
  DH_check_pub_key_ex(dh.get(), y.get());
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), DH_R_CHECK_PUBKEY_TOO_LARGE);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), DH_R_CHECK_PUBKEY_INVALID);
}

TEST_F(DhParamsTest, ChecksWithoutParametersFail) {
  // A new DH has neither p nor g. That makes the check itself fail with 0, unlike bad parameters,
  // which return 1 with flags set.
  dh_ptr dh(DH_new());
  int flags = -1;
  ERR_clear_error();
  EXPECT_EQ(DH_check(dh.get(), &flags), 0);
  EXPECT_EQ(last_reason(), DH_R_NO_PARAMETERS_SET);
  bn_ptr y(word(5));
  EXPECT_EQ(DH_check_pub_key(dh.get(), y.get(), &flags), 0);
}

TEST_F(DhParamsTest, NamedGroupIdentifiers) {
  // 1125 and 1131 sit just outside the accepted range 1126 to 1130.
  for (int nid : {1125, 1131, 0}) {
    ERR_clear_error();
    EXPECT_EQ(DH_new_by_nid(nid), nullptr);
    EXPECT_EQ(ERR_peek_last_error(),
              ERR_PACK(ERR_LIB_DH, DH_F_DH_NEW_BY_NID, DH_R_INVALID_PARAMETER_NID));
  }
  // Indexed by nid - 1126, so 1128 is expected to have a private length of 325.
  constexpr int lengths[] = {225, 275, 325, 375, 400};
  for (int nid = 1126; nid <= 1130; ++nid) {
    dh_ptr dh(DH_new_by_nid(nid));
    ASSERT_NE(dh, nullptr);
    EXPECT_EQ(DH_get_nid(dh.get()), nid);
    EXPECT_EQ(DH_get_length(dh.get()), lengths[nid - 1126]);
    EXPECT_EQ(DH_get0_q(dh.get()), nullptr);
  }

  dh_ptr dh(DH_new_by_nid(1128));
  BIGNUM* half = BN_dup(DH_get0_p(dh.get()));
  // p is odd, so shifting right by one gives (p - 1) / 2, the q of a safe prime. Setting that q
  // keeps the group's identifier; any other, such as 11, makes it a different group and the
  // identifier drops to 0. The null p and g leave the present ones in place.
  ASSERT_TRUE(BN_rshift1(half, half));
  ASSERT_TRUE(DH_set0_pqg(dh.get(), nullptr, half, nullptr));
  EXPECT_EQ(DH_get_nid(dh.get()), 1128);
  ASSERT_TRUE(DH_set0_pqg(dh.get(), nullptr, word(11), nullptr));
  EXPECT_EQ(DH_get_nid(dh.get()), 0);

  dh_ptr rfc5114(DH_get_2048_256());
  EXPECT_EQ(DH_get_nid(rfc5114.get()), 0);
}

struct generator_case {
  int generator;
  BN_ULONG add, rem;
};

TEST_F(DhParamsTest, GeneratedSafePrimesSuitTheGenerator) {
  // The prime must leave rem modulo add. For generator 2, p = 24k + 11 gives (p - 1) / 2 = 12k +
  // 5, which neither 2 nor 3 divides; for 5, p = 60k + 23 gives 30k + 11, free of 2, 3 and 5.
  constexpr generator_case cases[] = {{2, 24, 11}, {5, 60, 23}, {3, 12, 11}};
  for (const generator_case& c : cases) {
    dh_ptr dh(DH_new());
    ASSERT_EQ(DH_generate_parameters_ex(dh.get(), 64, c.generator, nullptr), 1);
    EXPECT_EQ(DH_bits(dh.get()), 64);
    EXPECT_EQ(BN_mod_word(DH_get0_p(dh.get()), c.add), c.rem);
    EXPECT_TRUE(BN_is_word(DH_get0_g(dh.get()), static_cast<BN_ULONG>(c.generator)));
    EXPECT_EQ(DH_get0_q(dh.get()), nullptr);
    int flags = -1;
    ASSERT_EQ(DH_check(dh.get(), &flags), 1);
    EXPECT_EQ(flags, 0);
  }
}

int final_event = -1;
// Each call overwrites the last, so what remains after generation is the final event. The test
// resets it first, since the variable outlives a test.
void record_event(int event, int, void*) { final_event = event; }

TEST_F(DhParamsTest, OldStyleGenerationAndBadGenerators) {
  final_event = -1;
  dh_ptr dh(DH_generate_parameters(64, 2, record_event, nullptr));
  ASSERT_NE(dh, nullptr);
  EXPECT_EQ(final_event, 3);

  // Generators of 1 or less are refused with two entries, the specific reason first and the
  // general one after it.
  for (int generator : {1, 0, -3}) {
    dh_ptr bad(DH_new());
    ERR_clear_error();
    EXPECT_EQ(DH_generate_parameters_ex(bad.get(), 64, generator, nullptr), 0);
    EXPECT_EQ(ERR_get_error(),
              ERR_PACK(ERR_LIB_DH, DH_F_DH_BUILTIN_GENPARAMS, DH_R_BAD_GENERATOR));
    EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_DH, DH_F_DH_BUILTIN_GENPARAMS, ERR_R_BN_LIB));
  }
  EXPECT_EQ(DH_generate_parameters(64, 1, nullptr, nullptr), nullptr);
}

}  // namespace
