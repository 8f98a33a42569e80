// Blinding records and the built-in group primes.
#include <thread>

#include "bn_support.h"

namespace {

using namespace bn_test;
using BnBlindTest = bn_test::BnOpenerTest;

// Lets a unique_ptr release the record, so a failed ASSERT that leaves a test early does not leak
// it.
struct blinding_deleter {
  void operator()(BN_BLINDING* b) const { BN_BLINDING_free(b); }
};
using blinding_ptr = std::unique_ptr<BN_BLINDING, blinding_deleter>;

// Blinded as a private-key operation uses it: (x A)^d Ai = x^d, here modulo
// a prime with d = e^-1 mod (n - 1).
TEST_F(BnBlindTest, BlindedPowerEqualsThePlainOne) {
  // A fixed seed makes the drawn blinding factors repeat from run to run.
  reseed_random(71);
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr n(BN_get_rfc3526_prime_1536(nullptr));
  bn_ptr e = word(65537), n1(BN_dup(n.get()));
  BN_sub_word(n1.get(), 1);
  // The inverse exists only if e has no common factor with n - 1; otherwise the result is null,
  // which the next line catches.
  bn_ptr d(BN_mod_inverse(nullptr, e.get(), n1.get(), ctx.get()));
  ASSERT_NE(d, nullptr);
  BN_MONT_CTX* mont = BN_MONT_CTX_new();
  ASSERT_TRUE(BN_MONT_CTX_set(mont, n.get(), ctx.get()));
  // The same checks run without and with a Montgomery context. The cast gives both list entries
  // one type, which the loop's braced list needs.
  for (BN_MONT_CTX* m : {static_cast<BN_MONT_CTX*>(nullptr), mont}) {
    blinding_ptr b(BN_BLINDING_create_param(nullptr, e.get(), n.get(), ctx.get(),
                                            m != nullptr ? BN_mod_exp_mont : nullptr, m));
    ASSERT_NE(b, nullptr);
    operands gen(73);
    // The factors are remade on the 33rd use, as the next test shows, so 70 uses go through
    // squared factors and past that point.
    for (int use = 0; use < 70; ++use) {
      bn_ptr x = gen.make(40, false), expect(BN_new()), r(BN_new());
      BN_nnmod(x.get(), x.get(), n.get(), ctx.get());
      // The plain power has to be taken first, because the conversion blinds x in place.
      ASSERT_TRUE(BN_mod_exp(expect.get(), x.get(), d.get(), n.get(), ctx.get()));
      // On odd uses the unblinding factor is handed out in r and given back to the inversion; on
      // even uses the record's own copy serves. Both routes must give x^d: with A = R^e, (x A)^d
      // is x^d R, and Ai removes the R.
      ASSERT_TRUE(BN_BLINDING_convert_ex(x.get(), use % 2 ? r.get() : nullptr, b.get(), ctx.get()));
      ASSERT_TRUE(BN_mod_exp(x.get(), x.get(), d.get(), n.get(), ctx.get()));
      ASSERT_TRUE(BN_BLINDING_invert_ex(x.get(), use % 2 ? r.get() : nullptr, b.get(), ctx.get()));
      EXPECT_EQ(BN_cmp(x.get(), expect.get()), 0) << use << (m ? " montgomery" : "");
    }
  }
  BN_MONT_CTX_free(mont);
}

TEST_F(BnBlindTest, FactorsAreSquaredAndRemade) {
  reseed_random(79);
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr n = hex("C7970CEEDCC3B0754490201A7AA613CD73911081C790F5F1A8726F463550BB5B7FF0DB8E1EA1189EC72F93D1650011BD721AEEACC2ACDE32A04107F0648C2813A31F5B0B7765FF8B44B4B6FFC93384B646EB09C7CF5E8592D40EA33C80039F35B4F14A04B51F7BFD781BE4D1673164BA8EB991C2C4D730BBBE35F592BDEF524AF7E8DAEFD26C66FC02C479AF89D64D373F442709439DE66CEB955F3EA37D5159F6135809F85334B5CB1813ADDC80CD05609F10AC6A95AD65872C909525BDAD32BC729592642920F24C61DC5B3C3B7923E56B16A4D9D373D8721F24A3FC0F1B3131F55615172866BCCC30F95054C824E733A5EB6817F7BC16399D48C6361CC7E5");
  blinding_ptr b(BN_BLINDING_create_param(nullptr, word(3).get(), n.get(), ctx.get(), nullptr, nullptr));
  ASSERT_NE(b, nullptr);
  // The second argument of each conversion receives the unblinding factor of that use, which is
  // how the test watches the factors change. The value of x itself is not checked.
  bn_ptr x = word(5), a0(BN_new()), a1(BN_new()), expect(BN_new());
  // Fresh: the first use takes the factors as made.
  ASSERT_TRUE(BN_BLINDING_convert_ex(x.get(), a0.get(), b.get(), ctx.get()));
  // From the second use on the factors are squared before they serve, so this one must be the
  // square of the first modulo n.
  ASSERT_TRUE(BN_BLINDING_convert_ex(x.get(), a1.get(), b.get(), ctx.get()));
  ASSERT_TRUE(BN_mod_sqr(expect.get(), a0.get(), n.get(), ctx.get()));
  EXPECT_EQ(BN_cmp(a1.get(), expect.get()), 0);
  for (int use = 3; use <= 33; ++use) {
    // Keeps the factor of the use before, so that after the loop a0 belongs to use 32 and a1 to
    // use 33.
    BN_copy(a0.get(), a1.get());
    ASSERT_TRUE(BN_BLINDING_convert_ex(x.get(), a1.get(), b.get(), ctx.get()));
  }
  // The 33rd use made them afresh: no longer the square.
  ASSERT_TRUE(BN_mod_sqr(expect.get(), a0.get(), n.get(), ctx.get()));
  EXPECT_NE(BN_cmp(a1.get(), expect.get()), 0);

  // With both flags set the factors stay fixed, and two uses in a row must hand out the same one.
  BN_BLINDING_set_flags(b.get(), BN_BLINDING_NO_UPDATE | BN_BLINDING_NO_RECREATE);
  EXPECT_EQ(BN_BLINDING_get_flags(b.get()), 3U);
  ASSERT_TRUE(BN_BLINDING_convert_ex(x.get(), a0.get(), b.get(), ctx.get()));
  ASSERT_TRUE(BN_BLINDING_convert_ex(x.get(), a1.get(), b.get(), ctx.get()));
  EXPECT_EQ(BN_cmp(a0.get(), a1.get()), 0);
}

TEST_F(BnBlindTest, RefusalsAndThreads) {
  reseed_random(83);
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr n = word(101);
  // A record with a modulus but neither factor: converting, inverting and updating must all fail
  // on it. Building factors into it without an exponent must give null too.
  blinding_ptr bare(BN_BLINDING_new(nullptr, nullptr, n.get()));
  ASSERT_NE(bare, nullptr);
  bn_ptr x = word(5);
  for (auto op : {BN_BLINDING_convert, BN_BLINDING_invert}) {
    ERR_clear_error();
    EXPECT_FALSE(op(x.get(), bare.get(), ctx.get()));
    EXPECT_EQ(last_bn_reason(), BN_R_NOT_INITIALIZED);
  }
  EXPECT_FALSE(BN_BLINDING_update(bare.get(), ctx.get()));
  EXPECT_EQ(BN_BLINDING_create_param(bare.get(), nullptr, nullptr, ctx.get(), nullptr, nullptr), nullptr);

  // Draws without an inverse: the 33rd refusal ends the search.
  ERR_clear_error();
  // Zero has no inverse under any modulus, so each of these draws is refused, and the 33rd refusal
  // must end the search with an error.
  zero_next_draws(33);
  EXPECT_EQ(BN_BLINDING_create_param(nullptr, word(3).get(), word(4096).get(), ctx.get(), nullptr, nullptr), nullptr);
  EXPECT_EQ(last_bn_reason(), BN_R_TOO_MANY_ITERATIONS);
  // One zero fewer leaves a 33rd draw that can succeed. The modulus 4099 is prime, so every draw
  // that is not a multiple of it has an inverse.
  zero_next_draws(32);
  blinding_ptr last_chance(BN_BLINDING_create_param(nullptr, word(3).get(), word(4099).get(), ctx.get(), nullptr, nullptr));
  EXPECT_NE(last_chance, nullptr);
  // Ends the forced zeros so that later draws are not affected.
  zero_next_draws(0);

  EXPECT_TRUE(BN_BLINDING_is_current_thread(bare.get()));
  // Starts at a value the call is not expected to return, so a task that never ran is told apart
  // from a plain "no".
  int other = -1;
  opener().run_in_task([&] { other = BN_BLINDING_is_current_thread(bare.get()); });
  EXPECT_EQ(other, 0);
  EXPECT_EQ(BN_BLINDING_lock(bare.get()), 1);
  EXPECT_EQ(BN_BLINDING_unlock(bare.get()), 1);
}

TEST_F(BnBlindTest, GroupPrimes) {
  using getter = BIGNUM* (*)(BIGNUM*);
  const std::pair<getter, int> primes[] = {
      {BN_get_rfc2409_prime_768, 768},   {BN_get_rfc2409_prime_1024, 1024},
      {BN_get_rfc3526_prime_1536, 1536}, {BN_get_rfc3526_prime_2048, 2048},
      {BN_get_rfc3526_prime_3072, 3072}, {BN_get_rfc3526_prime_4096, 4096},
      {BN_get_rfc3526_prime_6144, 6144}, {BN_get_rfc3526_prime_8192, 8192}};
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr low(BN_new()), high(BN_new()), q(BN_new());
  for (auto [get, bits] : primes) {
    // With a null argument the getter allocates the number, and the caller owns it.
    bn_ptr p(get(nullptr));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(BN_num_bits(p.get()), bits);
    BN_copy(low.get(), p.get());
    // The two ends are cut out separately: the mask keeps the lowest 64 bits, the shift the
    // highest 64. In these primes both are all ones.
    BN_mask_bits(low.get(), 64);
    BN_rshift(high.get(), p.get(), bits - 64);
    EXPECT_EQ(to_hex(low.get()), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(to_hex(high.get()), "FFFFFFFFFFFFFFFF");
    if (bits <= 2048) {
      // Safe primes: (p - 1) / 2 is prime too.
      EXPECT_EQ(BN_is_prime_fasttest_ex(p.get(), 3, ctx.get(), 1, nullptr), 1) << bits;
      // The prime is odd, so dropping its last bit is the same as (p - 1) / 2.
      BN_rshift1(q.get(), p.get());
      EXPECT_EQ(BN_is_prime_fasttest_ex(q.get(), 3, ctx.get(), 1, nullptr), 1) << bits;
    }
  }
  bn_ptr given = word(5);
  // Given a record, the getter overwrites it and returns that same pointer, so there is no second
  // number to free.
  EXPECT_EQ(BN_get_rfc3526_prime_2048(given.get()), given.get());
  EXPECT_EQ(BN_num_bits(given.get()), 2048);
  // Skips the 16 hex digits of leading ones and compares the next 64 bits, the first that are
  // particular to the prime.
  EXPECT_EQ(to_hex(given.get()).substr(16, 16), "C90FDAA22168C234");
}

}  // namespace
