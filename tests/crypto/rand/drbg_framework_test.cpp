// The DRBG framework over a mechanism of the test's own, which records what
// it is given and can be made to fail, and the test's own entropy callback.
#include <cstring>

#include "rand_support.h"

namespace {

using rand_test::expect_error;
using rand_test::expect_no_error;

// Counters and lengths are written by the mechanism's functions, and the two fail flags are set by
// a test to make the next call fail.
struct test_mechanism {
  int instantiates = 0, reseeds = 0, generates = 0, uninstantiates = 0;
  bool fail_reseed = false, fail_generate = false;
  std::size_t last_reseed_entropy = 0, last_adin = 0;
};
// One global serves all DRBGs of a test, because the functions get no other context. Where a
// parent and a child both use it, their calls add up in the same counters.
test_mechanism mech;

int mech_instantiate(RAND_DRBG*, const unsigned char*, std::size_t, const unsigned char*,
                     std::size_t, const unsigned char*, std::size_t) {
  ++mech.instantiates;
  return 1;
}
// Counts the call even when it is told to fail. A null entropy pointer is recorded as length 0,
// whatever length came with it.
int mech_reseed(RAND_DRBG*, const unsigned char* ent, std::size_t entlen, const unsigned char*,
                std::size_t adinlen) {
  ++mech.reseeds;
  mech.last_reseed_entropy = ent == nullptr ? 0 : entlen;
  mech.last_adin = adinlen;
  return mech.fail_reseed ? 0 : 1;
}
// Writes last_adin as the reseed function does, so after a generate that reseeded first, the field
// holds what generate was given. The fixed fill byte lets a test see that the output was written
// to its end.
int mech_generate(RAND_DRBG*, unsigned char* out, std::size_t outlen, const unsigned char*,
                  std::size_t adinlen) {
  ++mech.generates;
  mech.last_adin = adinlen;
  std::memset(out, 0x5A, outlen);
  return mech.fail_generate ? 0 : 1;
}
int mech_uninstantiate(RAND_DRBG*) {
  ++mech.uninstantiates;
  return 1;
}
const RAND_DRBG_METHOD test_meth = {mech_instantiate, mech_reseed, mech_generate,
                                    mech_uninstantiate};

int entropy_calls = 0;
bool entropy_fails = false;
unsigned char entropy_bytes[32];
// Hands out exactly the minimum asked for, and 0 means failure. The buffer holds 32 bytes, so a
// DRBG using this callback must not ask for more; new_drbg sets its minimum to that size.
std::size_t test_entropy(RAND_DRBG*, unsigned char** out, int, std::size_t min_len, std::size_t,
                         int) {
  ++entropy_calls;
  if (entropy_fails) return 0;
  *out = entropy_bytes;
  return min_len;
}
void test_cleanup_entropy(RAND_DRBG*, unsigned char*, std::size_t) {}

class DrbgFrameworkTest : public rand_test::RandTest {
 protected:
  void SetUp() override {
    RandTest::SetUp();
    // The mechanism's record and the entropy switches are globals that outlive a test, so each
    // test has to start from cleared values.
    mech = {};
    entropy_calls = 0;
    entropy_fails = false;
  }

  // A DRBG without a built-in mechanism, given the test's: strength 128
  // and the limits of a 16-byte key without derivation function.
  RAND_DRBG* new_drbg(RAND_DRBG* parent = nullptr) {
    // Flags of 1 matter here: type 0 with flags 0 would select the default mechanism, while type 0
    // with flags 1 leaves meth null.
    RAND_DRBG* drbg = RAND_DRBG_new(0, 1, parent);
    EXPECT_NE(drbg, nullptr);
    drbg->meth = &test_meth;
    drbg->strength = 128;
    // Equal minimum and maximum mean that the entropy input must be exactly 32 bytes.
    drbg->seedlen = drbg->min_entropylen = drbg->max_entropylen = 32;
    drbg->max_perslen = drbg->max_adinlen = 32;
    drbg->max_request = DRBG_MAX_REQUEST;
    EXPECT_TRUE(RAND_DRBG_set_callbacks(drbg, test_entropy, test_cleanup_entropy, nullptr, nullptr));
    return drbg;
  }

  // Instantiation already counts once in mech.instantiates and draws entropy once, which tests
  // that read those counters must allow for.
  RAND_DRBG* ready_drbg(RAND_DRBG* parent = nullptr) {
    RAND_DRBG* drbg = new_drbg(parent);
    EXPECT_TRUE(RAND_DRBG_instantiate(drbg, nullptr, 0));
    return drbg;
  }
};

TEST_F(DrbgFrameworkTest, SelectingMechanisms) {
  RAND_DRBG* drbg = RAND_DRBG_new(0, 1, nullptr);
  ASSERT_NE(drbg, nullptr);
  EXPECT_EQ(drbg->type, 0);
  EXPECT_EQ(drbg->meth, nullptr);
  EXPECT_EQ(RAND_DRBG_set(drbg, 907, 0), 0);
  expect_error(RAND_F_RAND_DRBG_SET, RAND_R_UNSUPPORTED_DRBG_TYPE);
  // A refused type does not keep the earlier choice: the DRBG was created with flags 1, and both
  // type and flags are now 0.
  EXPECT_EQ(drbg->type, 0);
  EXPECT_EQ(drbg->flags, 0);
  EXPECT_EQ(RAND_DRBG_set(drbg, -1, 0), 0);
  expect_error(RAND_F_RAND_DRBG_SET, RAND_R_UNSUPPORTED_DRBG_TYPE);
  RAND_DRBG_free(drbg);
  // Creation selects the mechanism through RAND_DRBG_set, so the error carries that function's
  // code and the caller gets null.
  EXPECT_EQ(RAND_DRBG_new(903, 0, nullptr), nullptr);
  expect_error(RAND_F_RAND_DRBG_SET, RAND_R_UNSUPPORTED_DRBG_TYPE);
}

// The types 903 and 907 lie just outside the three that are offered, 904 to 906. The first case
// has a good type, so its refusal can come only from the flags.
TEST_F(DrbgFrameworkTest, DefaultsRefuseWhatNoMechanismOffers) {
  struct {
    int type;
    unsigned flags;
    int reason;
  } cases[] = {
      {906, 2, RAND_R_UNSUPPORTED_DRBG_FLAGS},
      {903, 0, RAND_R_UNSUPPORTED_DRBG_TYPE},
      {907, 1, RAND_R_UNSUPPORTED_DRBG_TYPE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RAND_DRBG_set_defaults(c.type, c.flags), 0);
    expect_error(RAND_F_RAND_DRBG_SET_DEFAULTS, c.reason);
  }
  EXPECT_EQ(RAND_DRBG_set_defaults(904, 1), 1);
}

TEST_F(DrbgFrameworkTest, ReseedIntervalBounds) {
  RAND_DRBG* drbg = new_drbg();
  // The limits are inclusive: 2^24 requests and 2^20 seconds are accepted, and one more of either
  // is refused with the old value kept.
  EXPECT_EQ(RAND_DRBG_set_reseed_interval(drbg, 16777216), 1);
  EXPECT_EQ(RAND_DRBG_set_reseed_interval(drbg, 16777217), 0);
  EXPECT_EQ(drbg->reseed_interval, 16777216u);
  EXPECT_EQ(RAND_DRBG_set_reseed_time_interval(drbg, 1048576), 1);
  EXPECT_EQ(RAND_DRBG_set_reseed_time_interval(drbg, 1048577), 0);
  EXPECT_EQ(RAND_DRBG_set_reseed_time_interval(drbg, -1), 0) << "compared unsigned";
  EXPECT_EQ(RAND_DRBG_set_reseed_time_interval(drbg, 0), 1);
  RAND_DRBG_free(drbg);

  // Only the last of the four values is out of range, yet none of them may be stored: the DRBG
  // created next still has the built-in defaults.
  EXPECT_EQ(RAND_DRBG_set_reseed_defaults(10, 20, 30, 1048577), 0);
  RAND_DRBG* unchanged = RAND_DRBG_new(0, 1, nullptr);
  EXPECT_EQ(unchanged->reseed_interval, MASTER_RESEED_INTERVAL);
  EXPECT_EQ(unchanged->reseed_time_interval, MASTER_RESEED_TIME_INTERVAL);
  EXPECT_EQ(RAND_DRBG_set_reseed_defaults(10, 20, 30, 40), 1);
  RAND_DRBG* master = RAND_DRBG_new(0, 1, nullptr);
  RAND_DRBG* child = RAND_DRBG_new(0, 1, master);
  // The first and third defaults go to a DRBG without a parent, the second and fourth to one with
  // a parent.
  EXPECT_EQ(master->reseed_interval, 10u);
  EXPECT_EQ(master->reseed_time_interval, 30);
  EXPECT_EQ(child->reseed_interval, 20u);
  EXPECT_EQ(child->reseed_time_interval, 40);
  EXPECT_EQ(child->get_nonce, nullptr) << "children take no nonce";
  RAND_DRBG_free(child);
  RAND_DRBG_free(master);
  RAND_DRBG_free(unchanged);
}

TEST_F(DrbgFrameworkTest, InstantiateChecksLeaveTheStateAlone) {
  RAND_DRBG* drbg = new_drbg();
  const unsigned char pers[33] = {};
  // 33 bytes are one more than max_perslen. The check comes before any change of state, so the
  // same DRBG can still be instantiated below with 32 bytes.
  EXPECT_FALSE(RAND_DRBG_instantiate(drbg, pers, sizeof pers));
  expect_error(RAND_F_RAND_DRBG_INSTANTIATE, RAND_R_PERSONALISATION_STRING_TOO_LONG);
  EXPECT_EQ(drbg->state, DRBG_UNINITIALISED);
  ASSERT_TRUE(RAND_DRBG_instantiate(drbg, pers, 32));
  EXPECT_EQ(drbg->generate_counter, 1u);
  EXPECT_FALSE(RAND_DRBG_instantiate(drbg, nullptr, 0));
  expect_error(RAND_F_RAND_DRBG_INSTANTIATE, RAND_R_ALREADY_INSTANTIATED);
  drbg->state = DRBG_ERROR;
  EXPECT_FALSE(RAND_DRBG_instantiate(drbg, nullptr, 0));
  expect_error(RAND_F_RAND_DRBG_INSTANTIATE, RAND_R_IN_ERROR_STATE);
  // The call is refused here in the error state, and the callback set earlier stays in place.
  EXPECT_EQ(RAND_DRBG_set_callbacks(drbg, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(drbg->get_entropy, test_entropy);
  RAND_DRBG_free(drbg);

  RAND_DRBG* bare = RAND_DRBG_new(0, 1, nullptr);
  EXPECT_FALSE(RAND_DRBG_instantiate(bare, nullptr, 0));
  expect_error(RAND_F_RAND_DRBG_INSTANTIATE, RAND_R_NO_DRBG_IMPLEMENTATION_SELECTED);
  EXPECT_EQ(bare->state, DRBG_UNINITIALISED);
  EXPECT_FALSE(RAND_DRBG_uninstantiate(bare));
  expect_error(RAND_F_RAND_DRBG_UNINSTANTIATE, RAND_R_NO_DRBG_IMPLEMENTATION_SELECTED);
  // Unlike a refused instantiate, which leaves the DRBG uninitialised, uninstantiating without a
  // mechanism ends in the error state.
  EXPECT_EQ(bare->state, DRBG_ERROR);
  RAND_DRBG_free(bare);
}

TEST_F(DrbgFrameworkTest, EntropyFailuresLeaveTheErrorState) {
  RAND_DRBG* drbg = new_drbg();
  entropy_fails = true;
  EXPECT_FALSE(RAND_DRBG_instantiate(drbg, nullptr, 0));
  expect_error(RAND_F_RAND_DRBG_INSTANTIATE, RAND_R_ERROR_RETRIEVING_ENTROPY);
  EXPECT_EQ(drbg->state, DRBG_ERROR);
  // The entropy is fetched before the mechanism is called, so after a failure the mechanism has
  // seen nothing.
  EXPECT_EQ(mech.instantiates, 0);
  RAND_DRBG_free(drbg);

  // Entropy has to work again while ready_drbg instantiates, and fails only for the reseed that
  // follows.
  entropy_fails = false;
  drbg = ready_drbg();
  entropy_fails = true;
  EXPECT_FALSE(RAND_DRBG_reseed(drbg, nullptr, 0, 0));
  expect_error(RAND_F_RAND_DRBG_RESEED, RAND_R_ERROR_RETRIEVING_ENTROPY);
  EXPECT_EQ(drbg->state, DRBG_ERROR);
  // Entropy is not asked for a second time: a reseed refuses a DRBG in the error state, whereas
  // generate tries to restart it.
  EXPECT_FALSE(RAND_DRBG_reseed(drbg, nullptr, 0, 0));
  expect_error(RAND_F_RAND_DRBG_RESEED, RAND_R_IN_ERROR_STATE);
  RAND_DRBG_free(drbg);
}

TEST_F(DrbgFrameworkTest, ReseedInputChecks) {
  RAND_DRBG* drbg = new_drbg();
  EXPECT_FALSE(RAND_DRBG_reseed(drbg, nullptr, 0, 0));
  expect_error(RAND_F_RAND_DRBG_RESEED, RAND_R_NOT_INSTANTIATED);
  ASSERT_TRUE(RAND_DRBG_instantiate(drbg, nullptr, 0));
  const unsigned char adin[33] = {};
  EXPECT_FALSE(RAND_DRBG_reseed(drbg, adin, sizeof adin, 0));
  expect_error(RAND_F_RAND_DRBG_RESEED, RAND_R_ADDITIONAL_INPUT_TOO_LONG);
  // Input that is too long is refused before the mechanism runs, so the DRBG stays ready for use.
  EXPECT_EQ(drbg->state, DRBG_READY);
  // With a null pointer the length of 33 is dropped before the limit of 32 is checked, so the call
  // succeeds.
  EXPECT_TRUE(RAND_DRBG_reseed(drbg, nullptr, sizeof adin, 0));
  EXPECT_EQ(mech.last_adin, 0u) << "no input, no length";
  RAND_DRBG_free(drbg);
}

TEST_F(DrbgFrameworkTest, GenerateLimits) {
  RAND_DRBG* drbg = ready_drbg();
  drbg->type = 904;  // RAND_DRBG_bytes serves typed DRBGs only
  std::vector<unsigned char> out(200000);
  // One byte above the largest single request. RAND_DRBG_generate refuses it, while
  // RAND_DRBG_bytes below splits a larger one into chunks.
  EXPECT_FALSE(RAND_DRBG_generate(drbg, out.data(), 65537, 0, nullptr, 0));
  expect_error(RAND_F_RAND_DRBG_GENERATE, RAND_R_REQUEST_TOO_LARGE_FOR_DRBG);
  const unsigned char adin[33] = {};
  EXPECT_FALSE(RAND_DRBG_generate(drbg, out.data(), 16, 0, adin, sizeof adin));
  expect_error(RAND_F_RAND_DRBG_GENERATE, RAND_R_ADDITIONAL_INPUT_TOO_LONG);
  // Both refusals came before the mechanism was called.
  EXPECT_EQ(mech.generates, 0);
  EXPECT_TRUE(RAND_DRBG_bytes(drbg, out.data(), out.size()));
  EXPECT_EQ(mech.generates, 4);  // 65,536 x 3 + 3,392
  EXPECT_EQ(mech.last_adin, 12u) << "the additional data of every chunk";
  EXPECT_EQ(out.back(), 0x5A);
  // For zero bytes the chunk loop never runs, so the call succeeds without reaching the mechanism.
  // A direct RAND_DRBG_generate of zero bytes does reach it.
  EXPECT_TRUE(RAND_DRBG_bytes(drbg, out.data(), 0));
  EXPECT_EQ(mech.generates, 4);
  RAND_DRBG_free(drbg);
}

// The counter starts at 1 after seeding and goes up with each generate. Two requests bring it to
// the interval of 3, so the third reseeds first, which sets it back to 1, and then counts itself,
// which gives 2.
TEST_F(DrbgFrameworkTest, ReseedsAtTheIntervalCount) {
  RAND_DRBG* drbg = ready_drbg();
  RAND_DRBG_set_reseed_interval(drbg, 3);
  unsigned char out[16];
  ASSERT_TRUE(RAND_DRBG_generate(drbg, out, sizeof out, 0, nullptr, 0));
  ASSERT_TRUE(RAND_DRBG_generate(drbg, out, sizeof out, 0, nullptr, 0));
  EXPECT_EQ(mech.reseeds, 0);
  EXPECT_EQ(drbg->generate_counter, 3u);
  ASSERT_TRUE(RAND_DRBG_generate(drbg, out, sizeof out, 0, nullptr, 0));
  EXPECT_EQ(mech.reseeds, 1);
  EXPECT_EQ(drbg->generate_counter, 2u);
  RAND_DRBG_free(drbg);
}

TEST_F(DrbgFrameworkTest, ReseedsByTime) {
  RAND_DRBG* drbg = ready_drbg();
  // Switches off the limit on the number of requests, so that a reseed below can come only from
  // the time check.
  RAND_DRBG_set_reseed_interval(drbg, 0);
  RAND_DRBG_set_reseed_time_interval(drbg, 100);
  unsigned char out[16];
  const time_t now = std::time(nullptr);
  struct {
    // An age of 98 seconds leaves two seconds for the clock to move on before the check, and an
    // age of exactly 100 already counts as over. A seeding time in the future, as after the clock
    // was set back, also forces a reseed.
    const char* when;
    time_t reseed_time;
    int reseeds;
  } cases[] = {
      {"just seeded", now, 0},
      {"interval not yet over", now - 98, 0},
      {"interval over", now - 100, 1},
      {"seeded in the future", now + 1000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    mech.reseeds = 0;
    // Set anew for each case, since a reseed in the previous one has stored the current time here.
    drbg->reseed_time = c.reseed_time;
    ASSERT_TRUE(RAND_DRBG_generate(drbg, out, sizeof out, 0, nullptr, 0));
    EXPECT_EQ(mech.reseeds, c.reseeds);
  }
  RAND_DRBG_set_reseed_time_interval(drbg, 0);
  drbg->reseed_time = now - 1000000;
  mech.reseeds = 0;
  ASSERT_TRUE(RAND_DRBG_generate(drbg, out, sizeof out, 0, nullptr, 0));
  EXPECT_EQ(mech.reseeds, 0) << "0: no time limit";
  RAND_DRBG_free(drbg);
}

TEST_F(DrbgFrameworkTest, ReseedConsumesTheAdditionalInput) {
  RAND_DRBG* drbg = ready_drbg();
  unsigned char out[16];
  const unsigned char adin[7] = {};
  // The mechanism's reseed got the 7 bytes and generate then got none. Both write last_adin, so
  // the 0 below is from the later call, and the input was not mixed in twice.
  ASSERT_TRUE(RAND_DRBG_generate(drbg, out, sizeof out, 1, adin, sizeof adin));
  EXPECT_EQ(mech.reseeds, 1) << "prediction resistance reseeds every time";
  EXPECT_EQ(mech.last_adin, 0u) << "the reseed took the input";
  ASSERT_TRUE(RAND_DRBG_generate(drbg, out, sizeof out, 0, adin, sizeof adin));
  EXPECT_EQ(mech.last_adin, sizeof adin);
  RAND_DRBG_free(drbg);
}

TEST_F(DrbgFrameworkTest, ChildrenFollowTheirParentsReseeds) {
  RAND_DRBG* parent = ready_drbg();
  RAND_DRBG* child = new_drbg(parent);
  parent->reseed_propagation = child->reseed_propagation = 1;
  ASSERT_TRUE(RAND_DRBG_instantiate(child, nullptr, 0));
  // Instantiating the child takes over the parent's count. Later, a difference between the two
  // counts is what tells the child to reseed.
  EXPECT_EQ(child->reseed_count, parent->reseed_count);
  unsigned char out[16];
  ASSERT_TRUE(RAND_DRBG_generate(child, out, sizeof out, 0, nullptr, 0));
  EXPECT_EQ(mech.reseeds, 0);
  ASSERT_TRUE(RAND_DRBG_reseed(parent, nullptr, 0, 0));
  EXPECT_EQ(parent->reseed_count, 1u) << "a parent counts its seedings";
  ASSERT_TRUE(RAND_DRBG_generate(child, out, sizeof out, 0, nullptr, 0));
  // One reseed is the parent's own, and the other is the child's, made on its first generate after
  // the parent's count had moved. Both count in the shared mechanism.
  EXPECT_EQ(mech.reseeds, 2);
  EXPECT_EQ(child->reseed_count, parent->reseed_count);
  RAND_DRBG_free(child);
  RAND_DRBG_free(parent);
}

TEST_F(DrbgFrameworkTest, DefaultEntropyRefusesAWeakerParent) {
  RAND_DRBG* parent = ready_drbg();
  RAND_DRBG* child = new_drbg(parent);
  // Replaces the test's entropy source with the library's own, which draws from the parent when
  // there is one.
  ASSERT_TRUE(RAND_DRBG_set_callbacks(child, rand_drbg_get_entropy, rand_drbg_cleanup_entropy,
                                      nullptr, nullptr));
  // The child needs strength 128, so a parent of 64 must be refused.
  parent->strength = 64;
  EXPECT_FALSE(RAND_DRBG_instantiate(child, nullptr, 0));
  expect_error(RAND_F_RAND_DRBG_GET_ENTROPY, RAND_R_PARENT_STRENGTH_TOO_WEAK);
  parent->strength = 128;
  // The failed attempt left the child in the error state, where instantiate is refused, so it is
  // uninstantiated first. That selects the mechanism again by type, and type 0 has none, so meth
  // is put back by hand.
  RAND_DRBG_uninstantiate(child);
  child->meth = &test_meth;
  ASSERT_TRUE(RAND_DRBG_instantiate(child, nullptr, 0)) << "seeded by the parent's output";
  // The single generate is the parent's, made to produce the child's seed.
  EXPECT_EQ(mech.generates, 1);
  RAND_DRBG_free(child);
  RAND_DRBG_free(parent);
}

TEST_F(DrbgFrameworkTest, FailedGenerateHealsThroughRestart) {
  RAND_DRBG* drbg = ready_drbg();
  unsigned char out[16];
  mech.fail_generate = true;
  EXPECT_FALSE(RAND_DRBG_generate(drbg, out, sizeof out, 0, nullptr, 0));
  expect_error(RAND_F_RAND_DRBG_GENERATE, RAND_R_GENERATE_ERROR);
  EXPECT_EQ(drbg->state, DRBG_ERROR);
  mech.fail_generate = false;
  // The test's mechanism is not a built-in one: re-selecting the type
  // leaves none, so the restart ends uninitialised.
  EXPECT_FALSE(RAND_DRBG_generate(drbg, out, sizeof out, 0, nullptr, 0));
  expect_error(RAND_F_RAND_DRBG_INSTANTIATE, RAND_R_NO_DRBG_IMPLEMENTATION_SELECTED);
  // The restart uninstantiated the DRBG once before its attempt to instantiate it failed.
  EXPECT_EQ(mech.uninstantiates, 1);
  RAND_DRBG_free(drbg);
}

// Outside input that the mechanism fails to mix in must not leave the
// DRBG ready: its state is no longer known.
TEST_F(DrbgFrameworkTest, FailedMixOfAdditionalInputIsAnError) {
  RAND_DRBG* drbg = ready_drbg();
  const unsigned char input[16] = {1};
  // An entropy of 0 marks the buffer as additional input. It still reaches the mechanism's reseed
  // function in the place of the entropy, hence the length checked next.
  EXPECT_TRUE(rand_drbg_restart(drbg, input, sizeof input, 0));
  EXPECT_EQ(mech.last_reseed_entropy, sizeof input);
  // The one call was made when ready_drbg instantiated the DRBG.
  EXPECT_EQ(entropy_calls, 1) << "no entropy drawn for additional input";
  EXPECT_EQ(drbg->generate_counter, 1u);
  mech.fail_reseed = true;
  EXPECT_FALSE(rand_drbg_restart(drbg, input, sizeof input, 0));
  EXPECT_EQ(drbg->state, DRBG_ERROR);
  RAND_DRBG_free(drbg);
}

TEST_F(DrbgFrameworkTest, RestartChecksItsInput) {
  RAND_DRBG* drbg = ready_drbg();
  unsigned char input[40] = {};
  // A non-zero entropy makes the buffer entropy input, limited to 32 bytes and to 8 bits a byte:
  // 16 bytes can hold 128 bits, so 129 is out of range. With entropy 0 the same buffer is measured
  // against the limit for additional input.
  struct {
    const char* what;
    std::size_t len, entropy;
    int reason;
  } cases[] = {
      {"entropy input too long", 33, 8, RAND_R_ENTROPY_INPUT_TOO_LONG},
      {"more entropy than bits", 16, 129, RAND_R_ENTROPY_OUT_OF_RANGE},
      {"additional input too long", 33, 0, RAND_R_ADDITIONAL_INPUT_TOO_LONG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case ends in the error state, so the DRBG is made ready again for the next one to start
    // from the same point.
    drbg->state = DRBG_READY;
    EXPECT_FALSE(rand_drbg_restart(drbg, input, c.len, c.entropy));
    expect_error(RAND_F_RAND_DRBG_RESTART, c.reason);
    EXPECT_EQ(drbg->state, DRBG_ERROR);
  }
  RAND_DRBG_free(drbg);
}

TEST_F(DrbgFrameworkTest, RestartSeedsFromTheCallersBuffer) {
  RAND_DRBG* drbg = new_drbg();
  ASSERT_TRUE(RAND_DRBG_set_callbacks(drbg, rand_drbg_get_entropy, rand_drbg_cleanup_entropy,
                                      nullptr, nullptr));
  drbg->meth = &test_meth;
  unsigned char seed[32];
  std::memset(seed, 0x77, sizeof seed);
  const auto reads_before = standin_timer_counts().entropy_reads;
  // The claimed entropy is in bits: 32 bytes times 8 is 256. The DRBG is not yet instantiated, so
  // this restart instantiates it.
  EXPECT_TRUE(rand_drbg_restart(drbg, seed, sizeof seed, 256));
  EXPECT_EQ(standin_timer_counts().entropy_reads, reads_before) << "the buffer was the entropy";
  EXPECT_EQ(seed[31], 0x77) << "the caller's buffer is left alone";
  // The pool around the caller's buffer lasts only for the restart; a pointer left behind would
  // refer to memory the DRBG does not own.
  EXPECT_EQ(drbg->seed_pool, nullptr);
  mech.reseeds = 0;
  EXPECT_TRUE(rand_drbg_restart(drbg, seed, sizeof seed, 256));
  EXPECT_EQ(mech.reseeds, 1) << "a ready DRBG reseeds from the buffer";
  EXPECT_EQ(mech.last_reseed_entropy, sizeof seed);
  EXPECT_EQ(standin_timer_counts().entropy_reads, reads_before);
  RAND_DRBG_free(drbg);
}

TEST_F(DrbgFrameworkTest, SeedLength) {
  RAND_DRBG* drbg = new_drbg();
  // The result is the larger of the bytes needed for the strength and the minimum length: 128 bits
  // are 16 bytes, so the minimum of 32 decides.
  EXPECT_EQ(rand_drbg_seedlen(drbg), 32u);
  drbg->min_entropylen = 16;
  drbg->min_noncelen = 8;
  drbg->strength = 256;
  // Without a nonce callback the entropy must also cover the nonce, which adds half the strength.
  EXPECT_EQ(rand_drbg_seedlen(drbg), 48u);  // 256 + 128 bits
  drbg->get_nonce = rand_drbg_get_nonce;
  // With a nonce callback the extra half is no longer needed, which leaves 256 bits.
  EXPECT_EQ(rand_drbg_seedlen(drbg), 32u);
  RAND_DRBG_free(drbg);
}

TEST_F(DrbgFrameworkTest, LockingNeedsAFreshDrbgAndALockedParent) {
  RAND_DRBG* parent = new_drbg();
  RAND_DRBG* child = new_drbg(parent);
  // A child draws its seed from its parent, so it may use locking only once the parent has it.
  EXPECT_EQ(rand_drbg_enable_locking(child), 0);
  expect_error(RAND_F_RAND_DRBG_ENABLE_LOCKING, RAND_R_PARENT_LOCKING_NOT_ENABLED);
  EXPECT_EQ(rand_drbg_enable_locking(parent), 1);
  // Enabling locking a second time succeeds, so callers need not check first.
  EXPECT_EQ(rand_drbg_enable_locking(parent), 1);
  EXPECT_EQ(rand_drbg_enable_locking(child), 1);
  ASSERT_TRUE(RAND_DRBG_instantiate(parent, nullptr, 0));
  RAND_DRBG* late = new_drbg();
  ASSERT_TRUE(RAND_DRBG_instantiate(late, nullptr, 0));
  // Locking must be enabled before instantiation; afterwards it is refused, even for a DRBG
  // without a parent.
  EXPECT_EQ(rand_drbg_enable_locking(late), 0);
  expect_error(RAND_F_RAND_DRBG_ENABLE_LOCKING, RAND_R_DRBG_ALREADY_INITIALIZED);
  RAND_DRBG_free(late);
  RAND_DRBG_free(child);
  RAND_DRBG_free(parent);
}

TEST_F(DrbgFrameworkTest, ExtraData) {
  RAND_DRBG* drbg = new_drbg();
  int value = 0;
  EXPECT_TRUE(RAND_DRBG_set_ex_data(drbg, 0, &value));
  // The pointer itself comes back and not a copy of the value, so the object must live as long as
  // it is looked up.
  EXPECT_EQ(RAND_DRBG_get_ex_data(drbg, 0), &value);
  RAND_DRBG_free(drbg);
  // Freeing null is allowed and does nothing, so callers can free without a check.
  RAND_DRBG_free(nullptr);
}

}  // namespace
