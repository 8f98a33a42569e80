// Scalar multiplication: the ladder and the wNAF engine agree, the edge
// scalars, and the shared table of generator multiples.
#include "ec_support.h"

namespace {

using namespace ec_test;
using EcMultTest = ec_test::EcOpenerTest;

// k·G by repeated doubling and adding, the slow way.
point_ptr naive_mul(const EC_GROUP* g, const EC_POINT* p, const BIGNUM* k, BN_CTX* ctx) {
  point_ptr r(EC_POINT_new(g));
  EC_POINT_set_to_infinity(g, r.get());
  for (int i = BN_num_bits(k) - 1; i >= 0; --i) {
    EC_POINT_dbl(g, r.get(), r.get(), ctx);
    if (BN_is_bit_set(k, i)) EC_POINT_add(g, r.get(), r.get(), p, ctx);
  }
  return r;
}

TEST_F(EcMultTest, LadderAndWnafAgree) {
  ctx_ptr ctx(BN_CTX_new());
  reseed_random(11);
  for (int nid : {415, 716, 714, 704}) {
    for (const method_case& m : prime_methods) {
      group_ptr group = group_on(m.method(), nid);
      if (group == nullptr) continue;  // the NIST method takes only its primes
      const EC_GROUP* g = group.get();
      const EC_POINT* gen = EC_GROUP_get0_generator(g);
      bn_ptr k(BN_new()), l(BN_new());
      BN_priv_rand_range(k.get(), EC_GROUP_get0_order(g));
      BN_priv_rand_range(l.get(), EC_GROUP_get0_order(g));
      point_ptr expected = naive_mul(g, gen, k.get(), ctx.get());
      point_ptr ladder(EC_POINT_new(g));
      ASSERT_TRUE(EC_POINT_mul(g, ladder.get(), k.get(), nullptr, nullptr, ctx.get()));
      EXPECT_EQ(EC_POINT_cmp(g, ladder.get(), expected.get(), ctx.get()), 0) << nid << m.name;
      // k·G + l·P through the wNAF engine against the two products summed.
      point_ptr p = naive_mul(g, gen, word(12345).get(), ctx.get());
      point_ptr lp(EC_POINT_new(g)), both(EC_POINT_new(g));
      ASSERT_TRUE(EC_POINT_mul(g, lp.get(), nullptr, p.get(), l.get(), ctx.get()));
      EXPECT_EQ(EC_POINT_cmp(g, lp.get(), naive_mul(g, p.get(), l.get(), ctx.get()).get(), ctx.get()), 0);
      ASSERT_TRUE(EC_POINT_mul(g, both.get(), k.get(), p.get(), l.get(), ctx.get()));
      EC_POINT_add(g, expected.get(), expected.get(), lp.get(), ctx.get());
      EXPECT_EQ(EC_POINT_cmp(g, both.get(), expected.get(), ctx.get()), 0) << nid << m.name;
    }
  }
}

TEST_F(EcMultTest, EdgeScalars) {
  ctx_ptr ctx(BN_CTX_new());
  group_ptr group(EC_GROUP_new_by_curve_name(415));
  const EC_GROUP* g = group.get();
  const BIGNUM* n = EC_GROUP_get0_order(g);
  point_ptr r(EC_POINT_new(g));
  // No scalar at all.
  EC_POINT_copy(r.get(), EC_GROUP_get0_generator(g));
  ASSERT_TRUE(EC_POINTs_mul(g, r.get(), nullptr, 0, nullptr, nullptr, ctx.get()));
  EXPECT_TRUE(EC_POINT_is_at_infinity(g, r.get()));
  // n through the wNAF path (the group's own object) and through the ladder.
  bn_ptr n_copy(BN_dup(n));
  bn_ptr zero = word(0);
  for (const BIGNUM* k : {n, static_cast<const BIGNUM*>(n_copy.get()), static_cast<const BIGNUM*>(zero.get())}) {
    ASSERT_TRUE(EC_POINT_mul(g, r.get(), k, nullptr, nullptr, ctx.get()));
    EXPECT_TRUE(EC_POINT_is_at_infinity(g, r.get())) << to_hex(k);
  }
  // Negative scalars and ones past the cardinality are reduced first.
  bn_ptr minus_one = word(1);
  BN_set_negative(minus_one.get(), 1);
  bn_ptr n_minus_one(BN_dup(n));
  BN_sub_word(n_minus_one.get(), 1);
  bn_ptr big(BN_new());
  BN_lshift(big.get(), n, 70);
  BN_add(big.get(), big.get(), n_minus_one.get());
  point_ptr expected(EC_POINT_dup(EC_GROUP_get0_generator(g), g));
  EC_POINT_invert(g, expected.get(), ctx.get());
  for (const BIGNUM* k : {minus_one.get(), n_minus_one.get(), big.get()}) {
    ASSERT_TRUE(EC_POINT_mul(g, r.get(), k, nullptr, nullptr, ctx.get()));
    EXPECT_EQ(EC_POINT_cmp(g, r.get(), expected.get(), ctx.get()), 0) << to_hex(k);
  }
  // A ladder on the point at infinity.
  point_ptr inf(EC_POINT_new(g));
  EC_POINT_set_to_infinity(g, inf.get());
  ASSERT_TRUE(EC_POINT_mul(g, r.get(), nullptr, inf.get(), word(5).get(), ctx.get()));
  EXPECT_TRUE(EC_POINT_is_at_infinity(g, r.get()));
  // No generator.
  group_ptr bare(EC_GROUP_new(EC_GFp_mont_method()));
  bn_ptr p(BN_new()), a(BN_new()), b(BN_new());
  EC_GROUP_get_curve(g, p.get(), a.get(), b.get(), ctx.get());
  EC_GROUP_set_curve(bare.get(), p.get(), a.get(), b.get(), ctx.get());
  point_ptr rb(EC_POINT_new(bare.get()));
  ERR_clear_error();
  EXPECT_FALSE(EC_POINT_mul(bare.get(), rb.get(), word(3).get(), nullptr, nullptr, ctx.get()));
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_WNAF_MUL, EC_R_UNDEFINED_GENERATOR}));
}

TEST_F(EcMultTest, GeneratorTable) {
  ctx_ptr ctx(BN_CTX_new());
  const struct {
    int nid;
    size_t blocks;
  } sizes[] = {{415, 32}, {716, 66}};
  for (const auto& s : sizes) {
    group_ptr group(EC_GROUP_new_by_curve_name(s.nid));
    EXPECT_EQ(EC_GROUP_have_precompute_mult(group.get()), 0);
    ASSERT_TRUE(EC_GROUP_precompute_mult(group.get(), ctx.get()));
    EXPECT_EQ(EC_GROUP_have_precompute_mult(group.get()), 1);
    EXPECT_EQ(group->precomp->block_count, s.blocks);
    EXPECT_EQ(group->precomp->window, 4U);
    EXPECT_EQ(group->precomp->point_count, s.blocks * 8);
  }
  group_ptr group(EC_GROUP_new_by_curve_name(415));
  const EC_GROUP* g = group.get();
  EC_GROUP_precompute_mult(group.get(), ctx.get());
  group_ptr copy(EC_GROUP_dup(g));
  EXPECT_EQ(copy->precomp, group->precomp);
  EXPECT_EQ(group->precomp->references, 2);
  // Products with the table against the naive ones, short and long scalars.
  point_ptr q = naive_mul(g, EC_GROUP_get0_generator(g), word(99).get(), ctx.get());
  reseed_random(5);
  for (int bits : {3, 40, 256}) {
    bn_ptr k(BN_new()), l(BN_new());
    BN_priv_rand(k.get(), bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
    BN_priv_rand(l.get(), 256, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    point_ptr r(EC_POINT_new(g));
    ASSERT_TRUE(EC_POINT_mul(g, r.get(), k.get(), q.get(), l.get(), ctx.get()));
    point_ptr expected = naive_mul(g, EC_GROUP_get0_generator(g), k.get(), ctx.get());
    EC_POINT_add(g, expected.get(), expected.get(), naive_mul(g, q.get(), l.get(), ctx.get()).get(), ctx.get());
    EXPECT_EQ(EC_POINT_cmp(g, r.get(), expected.get(), ctx.get()), 0) << bits;
  }
  // A new generator: the table no longer matches and is passed over.
  EC_GROUP_set_generator(group.get(), q.get(), EC_GROUP_get0_order(g), BN_value_one());
  point_ptr r(EC_POINT_new(g));
  ASSERT_TRUE(EC_POINT_mul(g, r.get(), word(7).get(), q.get(), word(1).get(), ctx.get()));
  EXPECT_EQ(EC_POINT_cmp(g, r.get(), naive_mul(g, q.get(), word(8).get(), ctx.get()).get(), ctx.get()), 0);
}

}  // namespace
