// Parameter and key generation: the FIPS 186-2 and 186-4 constructions
// reproduce the CAVP parameters from their seeds, and the edge cases of
// sizes, seeds and digests.
#include <cstring>

#include "crypto/dsa/dsa_local.h"
#include "dsa_support.h"

namespace {

using namespace dsa_test;

using DsaGenTest = DsaOpenerTest;

#ifdef __SANITIZE_ADDRESS__
// Feeds large_sizes, which leaves the slow prime searches out of builds with the address
// sanitizer.
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
// Prime searches of 2048 bits and more take minutes under the emulator.
constexpr bool large_sizes = sizeof(void*) == 8 && !sanitized;

TEST_F(DsaGenTest, Fips186_2SeedsReproduceCavpParameters) {
  int checked = 0;
  for (const auto& r : qz_test::nist_records("cavp/asymmetric/DSA/FIPS_186-2/PQGVer.rsp")) {
    // Only records marked as passing hold parameters that their seed really produces.
    if (r.count("Result") == 0 || r.at("Result")[0] != 'P') continue;
    const qz_test::bytes seed = qz_test::unhex(r.at("Seed"));
    dsa_ptr dsa(DSA_new());
    // No real counter is negative, so a value left unset cannot match the record.
    int counter = -1;
    unsigned long h = 0;
    unsigned char seed_out[20] = {};
    ASSERT_EQ(dsa_builtin_paramgen(dsa.get(), std::stoul(r.at("mod")), 160, nullptr, seed.data(),
                                   seed.size(), seed_out, &counter, &h, nullptr),
              1);
    EXPECT_TRUE(equal(DSA_get0_p(dsa.get()), r.at("P"))) << r.at("Seed");
    EXPECT_TRUE(equal(DSA_get0_q(dsa.get()), r.at("Q")));
    EXPECT_EQ(counter, std::stoi(r.at("c")));
    EXPECT_EQ(std::memcmp(seed_out, seed.data(), 20), 0);
    bn_ptr expected_h(hex(r.at("H")));
    // g depends on the base h, and the generator picks its own. The recorded G is comparable only
    // when the record used the same h; p, q and the counter follow from the seed alone.
    if (BN_is_word(expected_h.get(), h)) EXPECT_TRUE(equal(DSA_get0_g(dsa.get()), r.at("G")));
    ++checked;
    if (!large_sizes) break;
  }
  // Guards against a pass in which no record was compared.
  EXPECT_GT(checked, 0);
}

// One passing record of each section up to 2048 bits (the first only under
// the emulator): each repeats its whole search for p.
TEST_F(DsaGenTest, Fips186_4SeedsReproduceCavpPrimes) {
  int checked = 0;
  std::string last_section;
  for (const auto& r : qz_test::nist_records("cavp/asymmetric/DSA/FIPS_186-3/PQGVer.rsp")) {
    // Keeps passing records of the "mod" sections that have a seed and no G, as this test compares
    // only the primes and the counter.
    if (r.at("SECTION").rfind("mod", 0) != 0 || r.count("Result") == 0 ||
        r.at("Result")[0] != 'P' || r.count("G") != 0 || r.count("Seed") == 0)
      continue;
    const cavp_sizes sizes = sizes_of(r.at("mod"));
    // Comparing with the previous section is enough to take one record from each as long as
    // records of a section stand together.
    if (r.at("mod") == last_section || sizes.L > 2048 || (checked > 0 && !large_sizes)) continue;
    last_section = r.at("mod");
    const qz_test::bytes seed = qz_test::unhex(r.at("Seed"));
    dsa_ptr dsa(DSA_new());
    int counter = -1;
    // Index -1 asks for the unverifiable generator, so g cannot be predicted and is not compared.
    ASSERT_EQ(dsa_builtin_paramgen2(dsa.get(), sizes.L, sizes.N, digest_named(sizes.digest),
                                    seed.data(), seed.size(), -1, nullptr, &counter, nullptr,
                                    nullptr),
              1)
        << r.at("mod");
    EXPECT_TRUE(equal(DSA_get0_p(dsa.get()), r.at("P"))) << r.at("mod");
    EXPECT_TRUE(equal(DSA_get0_q(dsa.get()), r.at("Q")));
    EXPECT_EQ(counter, std::stoi(r.at("c")));
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST_F(DsaGenTest, CanonicalGeneratorsMatchCavp) {
  int checked = 0;
  for (const auto& r : qz_test::nist_records("cavp/asymmetric/DSA/FIPS_186-3/PQGGen.txt")) {
    if (r.count("index") == 0 || r.count("domain_parameter_seed") == 0) continue;
    const cavp_sizes sizes = sizes_of(r.at("mod"));
    if (sizes.L > 1024 && !large_sizes) continue;
    const qz_test::bytes seed = qz_test::unhex(r.at("domain_parameter_seed"));
    for (bool with_seed_out : {false, true}) {
      dsa_ptr dsa(DSA_new());
      // With p and q already present the call skips the prime search and only derives g. The 1 is
      // a placeholder that the derived value replaces.
      ASSERT_EQ(DSA_set0_pqg(dsa.get(), hex(r.at("P")), hex(r.at("Q")), word(1)), 1);
      qz_test::bytes seed_out(seed.size());
      unsigned long h = 0;
      // The index is written in hexadecimal, hence base 16. It goes into the hash together with
      // the seed, so a wrong index gives another g.
      ASSERT_EQ(dsa_builtin_paramgen2(dsa.get(), sizes.L, sizes.N, digest_named(sizes.digest),
                                      seed.data(), seed.size(), std::stoi(r.at("index"), nullptr, 16),
                                      with_seed_out ? seed_out.data() : nullptr, nullptr, &h,
                                      nullptr),
                1);
      EXPECT_TRUE(equal(DSA_get0_g(dsa.get()), r.at("G"))) << r.at("mod");
      // For a canonical generator h reports the count of the attempt that succeeded, which starts
      // at 1.
      EXPECT_GE(h, 1u);
      if (with_seed_out) EXPECT_EQ(seed_out, seed);
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// Recomputes g = h^((p-1)/q) mod p from the reported base h and expects the generator stored in
// the key.
TEST_F(DsaGenTest, UnverifiableGeneratorReportsItsBase) {
  dsa_ptr dsa(DSA_new());
  unsigned long h = 0;
  ASSERT_EQ(dsa_builtin_paramgen2(dsa.get(), 1024, 160, nullptr, nullptr, 0, -1, nullptr, nullptr,
                                  &h, nullptr),
            1);
  EXPECT_EQ(BN_num_bits(DSA_get0_q(dsa.get())), 160);
  EXPECT_EQ(BN_num_bits(DSA_get0_p(dsa.get())), 1024);
  bn_ptr e(BN_new()), g(BN_new()), base(word(h));
  bn_ptr pm1(BN_dup(DSA_get0_p(dsa.get())));
  BN_CTX* ctx = BN_CTX_new();
  ASSERT_TRUE(BN_sub_word(pm1.get(), 1));
  // The remainder is not requested: q divides p - 1 by construction, so the quotient is exact.
  ASSERT_TRUE(BN_div(e.get(), nullptr, pm1.get(), DSA_get0_q(dsa.get()), ctx));
  ASSERT_TRUE(BN_mod_exp(g.get(), base.get(), e.get(), DSA_get0_p(dsa.get()), ctx));
  EXPECT_EQ(BN_cmp(g.get(), DSA_get0_g(dsa.get())), 0);
  BN_CTX_free(ctx);
}

TEST_F(DsaGenTest, Fips186_4Refusals) {
  dsa_ptr dsa(DSA_new());
  // A q as long as p is refused; bad sizes return -1, while the composite q below returns 0.
  EXPECT_EQ(dsa_builtin_paramgen2(dsa.get(), 1024, 1024, nullptr, nullptr, 0, -1, nullptr,
                                  nullptr, nullptr, nullptr),
            -1);
  EXPECT_EQ(last_reason(), DSA_R_INVALID_PARAMETERS);
  // q is made in the digest buffer: more than 64 bytes of it cannot be.
  EXPECT_EQ(dsa_builtin_paramgen2(dsa.get(), 4096, 1024, nullptr, nullptr, 0, -1, nullptr,
                                  nullptr, nullptr, nullptr),
            -1);
  EXPECT_EQ(last_reason(), DSA_R_INVALID_PARAMETERS);
  // A given seed whose q is composite ends at once.
  const unsigned char seed[20] = {};
  ERR_clear_error();
  EXPECT_EQ(dsa_builtin_paramgen2(dsa.get(), 1024, 160, nullptr, seed, sizeof(seed), -1, nullptr,
                                  nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(last_reason(), DSA_R_Q_NOT_PRIME);
  // The refused calls so far must have left the key without a p.
  EXPECT_EQ(DSA_get0_p(dsa.get()), nullptr);
  // The canonical g of given p and q is a function of their seed.
  ASSERT_EQ(DSA_set0_pqg(dsa.get(), word(23), word(11), word(4)), 1);
  // Index 1 asks for a canonical g but no seed is given, so the call fails and the old g of 4 must
  // survive.
  EXPECT_EQ(dsa_builtin_paramgen2(dsa.get(), 1024, 160, nullptr, nullptr, 0, 1, nullptr, nullptr,
                                  nullptr, nullptr),
            -1);
  EXPECT_TRUE(BN_is_word(DSA_get0_g(dsa.get()), 4));
}

TEST_F(DsaGenTest, Fips186_2SizesAndSeeds) {
  dsa_ptr dsa(DSA_new());
  ERR_clear_error();
  EXPECT_EQ(dsa_builtin_paramgen(dsa.get(), 1024, 200, nullptr, nullptr, 0, nullptr, nullptr,
                                 nullptr, nullptr),
            0);
  // A q size outside the supported ones fails without queueing an error, so callers have only the
  // return value to go by.
  EXPECT_EQ(ERR_peek_error(), 0u);
  // One byte short: a q of 160 bits needs a seed of 20.
  const unsigned char short_seed[19] = {};
  EXPECT_EQ(dsa_builtin_paramgen(dsa.get(), 1024, 160, nullptr, short_seed, sizeof(short_seed),
                                 nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(last_reason(), DSA_R_SEED_LEN_SMALL);
  // The buffers hold 32 bytes: a longer digest is refused.
  EXPECT_EQ(dsa_builtin_paramgen(dsa.get(), 1024, 160, EVP_sha512(), nullptr, 0, nullptr,
                                 nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(last_reason(), DSA_R_INVALID_DIGEST_TYPE);
  EXPECT_EQ(DSA_get0_p(dsa.get()), nullptr);
  ASSERT_EQ(dsa_builtin_paramgen(dsa.get(), 500, 160, nullptr, nullptr, 0, nullptr, nullptr,
                                 nullptr, nullptr),
            1);
  // The request for 500 bits is raised to 512.
  EXPECT_EQ(DSA_bits(dsa.get()), 512);
  EXPECT_EQ(BN_num_bits(DSA_get0_q(dsa.get())), 160);
}

TEST_F(DsaGenTest, LongerSeedUsesItsFirstBytes) {
  const auto records = qz_test::nist_records("cavp/asymmetric/DSA/FIPS_186-2/PQGVer.rsp");
  for (const auto& r : records) {
    if (r.count("Result") == 0 || r.at("Result")[0] != 'P') continue;
    qz_test::bytes seed = qz_test::unhex(r.at("Seed"));
    dsa_ptr exact(DSA_new()), longer(DSA_new());
    int c1 = 0, c2 = 0;
    unsigned long h1 = 0, h2 = 0;
    ASSERT_EQ(dsa_builtin_paramgen(exact.get(), 1024, 160, nullptr, seed.data(), seed.size(),
                                   nullptr, &c1, &h1, nullptr),
              1);
    // The five extra bytes must have no effect: p, g, the counter and h all have to match the run
    // with the exact seed.
    seed.insert(seed.end(), {1, 2, 3, 4, 5});
    ASSERT_EQ(dsa_builtin_paramgen(longer.get(), 1024, 160, nullptr, seed.data(), seed.size(),
                                   nullptr, &c2, &h2, nullptr),
              1);
    EXPECT_EQ(BN_cmp(DSA_get0_p(exact.get()), DSA_get0_p(longer.get())), 0);
    EXPECT_EQ(BN_cmp(DSA_get0_g(exact.get()), DSA_get0_g(longer.get())), 0);
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(h1, h2);
    // One passing record is enough, as each costs two full prime searches. Leaving the loop
    // without returning means none was found, which is a failure.
    return;
  }
  FAIL() << "no passing record";
}

TEST_F(DsaGenTest, FrontPicksDigestBySize) {
  dsa_ptr dsa(DSA_new());
  int counter = -1;
  unsigned long h = 0;
  // No digest or q size is passed here; the front chooses them from the length of p, giving a q of
  // 160 bits for 1024 and 256 for 2048.
  ASSERT_EQ(DSA_generate_parameters_ex(dsa.get(), 1024, nullptr, 0, &counter, &h, nullptr), 1);
  EXPECT_EQ(BN_num_bits(DSA_get0_q(dsa.get())), 160);
  EXPECT_EQ(DSA_bits(dsa.get()), 1024);
  EXPECT_GE(counter, 0);
  // The search for g starts at base 2, since 1 raised to any power stays 1.
  EXPECT_GE(h, 2u);
  if (!large_sizes) return;
  dsa_ptr large(DSA_generate_parameters(2048, nullptr, 0, nullptr, nullptr, nullptr, nullptr));
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(BN_num_bits(DSA_get0_q(large.get())), 256);
}

int progress_events = 0;
// Counts each progress call and answers 0 at event 2, which makes the generator give up; other
// events let it go on.
int stop_at_q(int event, int, BN_GENCB*) {
  ++progress_events;
  return event != 2 ? 1 : 0;
}

TEST_F(DsaGenTest, RefusingCallbackStopsGeneration) {
  BN_GENCB* cb = BN_GENCB_new();
  BN_GENCB_set(cb, stop_at_q, nullptr);
  dsa_ptr dsa(DSA_new());
  progress_events = 0;
  EXPECT_EQ(DSA_generate_parameters_ex(dsa.get(), 1024, nullptr, 0, nullptr, nullptr, cb), 0);
  EXPECT_GT(progress_events, 0);
  // Stopping early must leave the key without a p, not half filled.
  EXPECT_EQ(DSA_get0_p(dsa.get()), nullptr);
  BN_GENCB_free(cb);
}

TEST_F(DsaGenTest, KeyGenerationReplacesPrivateValue) {
  dsa_ptr dsa(DSA_new());
  ASSERT_EQ(dsa_builtin_paramgen(dsa.get(), 512, 160, nullptr, nullptr, 0, nullptr, nullptr,
                                 nullptr, nullptr),
            1);
  ASSERT_EQ(DSA_generate_key(dsa.get()), 1);
  // A copy is needed because the next generation replaces the number inside the key.
  bn_ptr first(BN_dup(DSA_get0_priv_key(dsa.get())));
  ASSERT_EQ(DSA_generate_key(dsa.get()), 1);
  const BIGNUM* x = DSA_get0_priv_key(dsa.get());
  // With a q of 160 bits, two equal random values are too unlikely to matter.
  EXPECT_NE(BN_cmp(x, first.get()), 0);
  EXPECT_FALSE(BN_is_zero(x));
  // Together with the zero check this pins the range 0 < x < q.
  EXPECT_LT(BN_cmp(x, DSA_get0_q(dsa.get())), 0);
  bn_ptr y(BN_new());
  BN_CTX* ctx = BN_CTX_new();
  // The public value must belong to the new x, so y = g^x mod p is recomputed and compared.
  ASSERT_TRUE(BN_mod_exp(y.get(), DSA_get0_g(dsa.get()), x, DSA_get0_p(dsa.get()), ctx));
  EXPECT_EQ(BN_cmp(y.get(), DSA_get0_pub_key(dsa.get())), 0);
  BN_CTX_free(ctx);
  dsa_ptr empty(DSA_new());
  // Without parameters there is no q to draw from, so generation fails.
  EXPECT_EQ(DSA_generate_key(empty.get()), 0);
}

}  // namespace
