// The CTR mechanism against the NIST ACVP ctrDRBG vectors, driven through
// the DRBG operations with the test's own entropy and nonce callbacks, and
// the edges of its counter and limits.
#include <cstring>
#include <string>

#include "rand_support.h"
#include "support/vector_files.h"

namespace {

using qz_test::bytes;
using qz_test::json;

// What the callbacks hand out next.
bytes next_entropy, next_nonce;
// Ignores the requested limits and returns whatever length the test has set, so the framework's
// own length check can be tested. The pointer leads into the global itself, so next_entropy must
// not change while a DRBG call is running.
std::size_t vector_entropy(RAND_DRBG*, unsigned char** out, int, std::size_t, std::size_t, int) {
  *out = next_entropy.data();
  return next_entropy.size();
}
std::size_t vector_nonce(RAND_DRBG*, unsigned char** out, int, std::size_t, std::size_t) {
  *out = next_nonce.data();
  return next_nonce.size();
}
// The buffers belong to the globals above, so there is nothing to release after use.
void keep_buffer(RAND_DRBG*, unsigned char*, std::size_t) {}

// Gives 0 for a mode without a mechanism, which the caller takes as a sign to skip the group.
int type_of(const std::string& mode) {
  if (mode == "AES-128") return 904;
  if (mode == "AES-192") return 905;
  if (mode == "AES-256") return 906;
  return 0;
}

using CtrDrbgTest = rand_test::RandTest;

TEST_F(CtrDrbgTest, AcvpVectors) {
  const std::string content = qz_test::read_file("acvp/ctrDRBG-1.0/internalProjection.json");
  const json file = qz_test::json_parser(content).parse();
  // All 180 AES tests take well under a second under qemu too.
  int run = 0;
  for (const json& group : file["testGroups"].items) {
    const int type = type_of(group["mode"].str);
    if (type == 0) continue;  // TDES: no such mechanism here
    // With prediction resistance, generate reseeds by itself. It then draws the entropy of that
    // very call, which is why next_entropy is set before each call below.
    const bool pr = group["predResistance"].flag;
    const unsigned flags = group["derFunc"].flag ? 0 : RAND_DRBG_FLAG_CTR_NO_DF;
    const std::size_t out_len = static_cast<std::size_t>(group["returnedBitsLen"].integer()) / 8;
    for (const json& test : group["tests"].items) {
      SCOPED_TRACE("group " + std::to_string(group["tgId"].integer()) + " test " +
                   std::to_string(test["tcId"].integer()));
      RAND_DRBG* drbg = RAND_DRBG_new(type, flags, nullptr);
      ASSERT_NE(drbg, nullptr);
      ASSERT_TRUE(RAND_DRBG_set_callbacks(drbg, vector_entropy, keep_buffer, vector_nonce, keep_buffer));
      // An interval of 0 switches off the automatic reseeds. One that the vector does not contain
      // would change the output.
      RAND_DRBG_set_reseed_interval(drbg, 0);
      RAND_DRBG_set_reseed_time_interval(drbg, 0);
      next_entropy = test["entropyInput"].hex_bytes();
      next_nonce = test["nonce"].hex_bytes();
      const bytes pers = test["persoString"].hex_bytes();
      ASSERT_TRUE(RAND_DRBG_instantiate(drbg, pers.data(), pers.size()));
      bytes out(out_len);
      // The calls must run in file order, as each one changes the key and V that the next starts
      // from.
      for (const json& call : test["otherInput"].items) {
        next_entropy = call["entropyInput"].hex_bytes();
        const bytes adin = call["additionalInput"].hex_bytes();
        if (call["intendedUse"].str == "reSeed") {
          ASSERT_TRUE(RAND_DRBG_reseed(drbg, adin.data(), adin.size(), 0));
        } else {
          // Each generate overwrites out, so only the output of the last one is compared with the
          // expected bits.
          ASSERT_TRUE(RAND_DRBG_generate(drbg, out.data(), out.size(), pr, adin.data(), adin.size()));
        }
      }
      EXPECT_EQ(qz_test::hex(out), qz_test::hex(test["returnedBits"].hex_bytes()));
      RAND_DRBG_free(drbg);
      ++run;
    }
  }
  // Catches a file that was read only in part, or whose groups were all skipped; the loops would
  // otherwise pass without testing anything.
  EXPECT_EQ(run, 180);
}

// Instantiates an AES-128 DRBG with derivation function from fixed inputs.
RAND_DRBG* fixed_drbg(unsigned flags = 0) {
  RAND_DRBG* drbg = RAND_DRBG_new(904, flags, nullptr);
  EXPECT_NE(drbg, nullptr);
  RAND_DRBG_set_callbacks(drbg, vector_entropy, keep_buffer, vector_nonce, keep_buffer);
  RAND_DRBG_set_reseed_interval(drbg, 0);
  RAND_DRBG_set_reseed_time_interval(drbg, 0);
  // 32 bytes suit both settings of the flags: without the derivation function AES-128 takes
  // exactly 32, and with it at least 16. Since the inputs never vary, two DRBGs made here start
  // with equal keys and V, which the comparisons in the tests below rely on.
  next_entropy = bytes(32, 0x11);
  next_nonce = bytes(16, 0x22);
  EXPECT_TRUE(RAND_DRBG_instantiate(drbg, nullptr, 0));
  return drbg;
}

// Two equal DRBGs are needed: generate replaces the key of a when it finishes, while b never
// generates and so keeps the key that made the stream.
TEST_F(CtrDrbgTest, CounterWrapGivesTheStreamOfA128BitCounter) {
  RAND_DRBG* a = fixed_drbg();
  RAND_DRBG* b = fixed_drbg();
  // The output loop starts at V + 1: FF FF FF FF in the low word there.
  std::memset(a->ctr.V + 12, 0xFF, 4);
  // V now ends in FF FF FF FE. The first block uses FF FF FF FF, and the second wraps the low word
  // to zero and must carry into byte 11. A counter of only 32 bits would lose that carry and give
  // a wrong second block.
  a->ctr.V[15] = 0xFE;
  std::memcpy(b->ctr.V, a->ctr.V, 16);
  unsigned char split[32], whole[32];
  ASSERT_TRUE(RAND_DRBG_generate(a, split, sizeof split, 0, nullptr, 0));
  // The same stream block by block from the key, with a 128-bit counter.
  unsigned char counter[16];
  std::memcpy(counter, b->ctr.V, 16);
  for (int block = 0; block < 2; ++block) {
    // Adds one to a big-endian number: the loop moves to the next higher byte only while the
    // current one wraps to zero. FE becomes FF and stops at once; on the next round bytes 15 to 12
    // turn to 00 and byte 11 goes up by one.
    for (int i = 15; i >= 0 && ++counter[i] == 0; --i) {
    }
    int outl = 16;
    // The ECB context encrypts one block under the DRBG's key, so each call gives one block of the
    // expected stream.
    ASSERT_TRUE(EVP_CipherUpdate(b->ctr.ctx_ecb, whole + 16 * block, &outl, counter, 16));
  }
  EXPECT_EQ(qz_test::hex(split, 32), qz_test::hex(whole, 32));
  RAND_DRBG_free(a);
  RAND_DRBG_free(b);
}

// A request that ends inside a block gives the first bytes of that block
// and leaves the state a whole-block request leaves.
TEST_F(CtrDrbgTest, PartialBlockIsThePrefixOfTheWholeBlock) {
  RAND_DRBG* whole = fixed_drbg();
  unsigned char full[48];
  ASSERT_TRUE(RAND_DRBG_generate(whole, full, sizeof full, 0, nullptr, 0));
  for (std::size_t len : {1, 15, 17, 33, 47}) {
    RAND_DRBG* part = fixed_drbg();
    unsigned char out[48];
    ASSERT_TRUE(RAND_DRBG_generate(part, out, len, 0, nullptr, 0));
    EXPECT_EQ(qz_test::hex(out, len), qz_test::hex(full, len)) << len;
    // The lengths 33 and 47 round up to three blocks, like the 48-byte request, so the states must
    // match. Shorter requests use fewer blocks, step V fewer times and end in another state.
    if (len > 32) {
      EXPECT_EQ(qz_test::hex(part->ctr.K, 16) + qz_test::hex(part->ctr.V, 16),
                qz_test::hex(whole->ctr.K, 16) + qz_test::hex(whole->ctr.V, 16))
          << len;
    }
    RAND_DRBG_free(part);
  }
  RAND_DRBG_free(whole);
}

// A request for no bytes steps V twice and updates: the state it leaves
// is that of a one-block request, not that of two blocks.
TEST_F(CtrDrbgTest, EmptyRequestStillUpdates) {
  RAND_DRBG* fresh = fixed_drbg();
  RAND_DRBG* none = fixed_drbg();
  RAND_DRBG* one = fixed_drbg();
  RAND_DRBG* two = fixed_drbg();
  unsigned char out[32];
  ASSERT_TRUE(RAND_DRBG_generate(none, out, 0, 0, nullptr, 0));
  ASSERT_TRUE(RAND_DRBG_generate(one, out, 16, 0, nullptr, 0));
  ASSERT_TRUE(RAND_DRBG_generate(two, out, 32, 0, nullptr, 0));
  // For AES-128 the key is 16 bytes, so K and V together are the whole 32-byte seed state.
  auto state = [](const RAND_DRBG* d) { return qz_test::hex(d->ctr.K, 16) + qz_test::hex(d->ctr.V, 16); };
  EXPECT_NE(state(none), state(fresh));
  EXPECT_EQ(state(none), state(one));
  EXPECT_NE(state(none), state(two));
  for (RAND_DRBG* d : {fresh, none, one, two}) RAND_DRBG_free(d);
}

TEST_F(CtrDrbgTest, MechanismLimits) {
  // The seed length is the key plus one 16-byte block, such as 24 + 16 = 40 for AES-192. With the
  // derivation function the least entropy is the strength in bytes and the least nonce half of
  // that: 192 bits give 24 and 12. Without it the entropy must be exactly one seed, no nonce is
  // needed, and additional input may not be longer than the seed.
  struct {
    int type;
    unsigned flags;
    int strength;
    std::size_t seedlen, min_entropy, max_entropy, min_nonce, max_adin;
  } cases[] = {
      {904, 0, 128, 32, 16, DRBG_MAX_LENGTH, 8, DRBG_MAX_LENGTH},
      {905, 0, 192, 40, 24, DRBG_MAX_LENGTH, 12, DRBG_MAX_LENGTH},
      {906, 0, 256, 48, 32, DRBG_MAX_LENGTH, 16, DRBG_MAX_LENGTH},
      {904, 1, 128, 32, 32, 32, 0, 32},
      {905, 1, 192, 40, 40, 40, 0, 40},
      {906, 1, 256, 48, 48, 48, 0, 48},
  };
  for (const auto& c : cases) {
    RAND_DRBG* drbg = RAND_DRBG_new(c.type, c.flags, nullptr);
    ASSERT_NE(drbg, nullptr);
    EXPECT_EQ(drbg->strength, c.strength);
    EXPECT_EQ(drbg->seedlen, c.seedlen);
    EXPECT_EQ(drbg->min_entropylen, c.min_entropy);
    EXPECT_EQ(drbg->max_entropylen, c.max_entropy);
    EXPECT_EQ(drbg->min_noncelen, c.min_nonce);
    EXPECT_EQ(drbg->max_adinlen, c.max_adin);
    EXPECT_EQ(drbg->max_request, 65536u);
    RAND_DRBG_free(drbg);
  }
}

TEST_F(CtrDrbgTest, DefaultsAndParents) {
  RAND_DRBG* drbg = RAND_DRBG_new(0, 0, nullptr);
  ASSERT_NE(drbg, nullptr);
  EXPECT_EQ(drbg->type, 906);
  ASSERT_TRUE(RAND_DRBG_set_defaults(905, 1));
  // Type 0 with flags 0 stands for the current defaults, so this call picks up both the type and
  // the flags set one line earlier.
  ASSERT_TRUE(RAND_DRBG_set(drbg, 0, 0));
  EXPECT_EQ(drbg->type, 905);
  EXPECT_EQ(drbg->flags, 1);
  RAND_DRBG* weak = RAND_DRBG_new(904, 0, nullptr);
  // A child of strength 256 cannot be seeded from a parent of strength 128, so creation fails and
  // returns null.
  EXPECT_EQ(RAND_DRBG_new(906, 0, weak), nullptr);
  rand_test::expect_error(RAND_F_RAND_DRBG_NEW, RAND_R_PARENT_STRENGTH_TOO_WEAK);
  RAND_DRBG_free(weak);
  RAND_DRBG_free(drbg);
}

TEST_F(CtrDrbgTest, NoDfEntropyMustBeASeed) {
  RAND_DRBG* drbg = RAND_DRBG_new(904, RAND_DRBG_FLAG_CTR_NO_DF, nullptr);
  RAND_DRBG_set_callbacks(drbg, vector_entropy, keep_buffer, vector_nonce, keep_buffer);
  // One byte short of the 32 that AES-128 needs here. The wrong length is reported as a failure to
  // get entropy.
  next_entropy = bytes(31, 1);
  EXPECT_FALSE(RAND_DRBG_instantiate(drbg, nullptr, 0));
  rand_test::expect_error(RAND_F_RAND_DRBG_INSTANTIATE, RAND_R_ERROR_RETRIEVING_ENTROPY);
  RAND_DRBG_free(drbg);
}

TEST_F(CtrDrbgTest, ErrorStateHealsAtTheNextGenerate) {
  RAND_DRBG* drbg = fixed_drbg();
  drbg->state = DRBG_ERROR;
  unsigned char out[16];
  // Recovery seeds the DRBG anew, so the callback needs entropy to hand out; the nonce set by
  // fixed_drbg is still in place.
  next_entropy = bytes(32, 0x33);
  EXPECT_TRUE(RAND_DRBG_generate(drbg, out, sizeof out, 0, nullptr, 0));
  EXPECT_EQ(drbg->state, DRBG_READY);
  RAND_DRBG_free(drbg);
}

}  // namespace
