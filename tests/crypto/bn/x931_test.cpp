// X9.31 prime derivation.
#include <algorithm>
#include <vector>

#include "bn_support.h"

namespace {

using namespace bn_test;
using BnX931Test = bn_test::BnOpenerTest;

// The callback is a plain function and cannot capture, so it reaches the test's vector through
// this pointer, which must be set before generation starts.
std::vector<std::pair<int, int>>* seen = nullptr;
int record(int a, int b, BN_GENCB*) {
  // A return of 1 lets the generation go on.
  seen->emplace_back(a, b);
  return 1;
}

TEST_F(BnX931Test, DerivedPrimeHasTheRequiredShape) {
  reseed_random(101);
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr Xp(BN_new()), Xq(BN_new());
  // The size must be at least 1024 and a multiple of 256: 1100 fails the second rule and 768 the
  // first.
  for (int bits : {1000, 1100, 768}) EXPECT_FALSE(BN_X931_generate_Xpq(Xp.get(), Xq.get(), bits, ctx.get()));
  for (int bits : {1024, 1280}) EXPECT_TRUE(BN_X931_generate_Xpq(Xp.get(), Xq.get(), bits, ctx.get()));
  // Each start value has half the requested bits, and the last request was 1280.
  EXPECT_EQ(BN_num_bits(Xp.get()), 640);

  bn_ptr p(BN_new()), p1(BN_new()), p2(BN_new()), Xp1(BN_new()), Xp2(BN_new()), e = word(65537);
  // An even public exponent is refused.
  EXPECT_FALSE(BN_X931_generate_prime_ex(p.get(), p1.get(), p2.get(), Xp1.get(), Xp2.get(), Xp.get(), word(2).get(), ctx.get(), nullptr));
  std::vector<std::pair<int, int>> events;
  seen = &events;
  BN_GENCB* cb = BN_GENCB_new();
  BN_GENCB_set(cb, record, nullptr);
  ASSERT_TRUE(BN_X931_generate_prime_ex(p.get(), p1.get(), p2.get(), Xp1.get(), Xp2.get(), Xp.get(), e.get(), ctx.get(), cb));
  BN_GENCB_free(cb);
  bn_ptr t(BN_new());
  // p leaves remainder 1 when divided by p1, and p + 1 is a multiple of p2.
  BN_div(nullptr, t.get(), p.get(), p1.get(), ctx.get());
  EXPECT_TRUE(BN_is_one(t.get()));
  bn_ptr p_plus(BN_dup(p.get()));
  BN_add_word(p_plus.get(), 1);
  BN_div(nullptr, t.get(), p_plus.get(), p2.get(), ctx.get());
  EXPECT_TRUE(BN_is_zero(t.get()));
  // The search climbs from Xp and does not go below it.
  EXPECT_GE(BN_cmp(p.get(), Xp.get()), 0);
  bn_ptr pm1(BN_dup(p.get()));
  BN_sub_word(pm1.get(), 1);
  // RSA needs e to share no factor with p - 1, or no private exponent exists.
  BN_gcd(t.get(), pm1.get(), e.get(), ctx.get());
  EXPECT_TRUE(BN_is_one(t.get()));
  EXPECT_EQ(BN_is_prime_fasttest_ex(p.get(), 20, ctx.get(), 1, nullptr), 1);
  EXPECT_EQ(BN_num_bits(Xp1.get()), 101);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), std::make_pair(3, 0));
  // One such event for each of the two auxiliary primes.
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](auto x) { return x.first == 2; }), 2);
  seen = nullptr;

  // An odd prime start is its own auxiliary prime.
  bn_ptr aux(BN_new());
  bn_ptr start(BN_get_rfc2409_prime_768(nullptr));
  ASSERT_TRUE(bn_x931_derive_aux_prime(aux.get(), start.get(), ctx.get(), nullptr));
  EXPECT_EQ(BN_cmp(aux.get(), start.get()), 0);
}

}  // namespace
