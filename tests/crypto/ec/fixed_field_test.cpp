// The fixed-width field kernels of P-256 and P-384 against the general
// word routines, on the edge values (0, 1, p-1, p, p+1, all-ones words, a
// single high word) and random ones, and the kernel choice of each prime.
#include <array>
#include <utility>
#include <vector>

#include "crypto/bn/bn_local.h"
#include "crypto/ec/ecp_fixed.h"
#include "ec_support.h"

namespace {

using namespace ec_test;
using EcFixedFieldTest = ec_test::EcOpenerTest;

using words = std::vector<BN_ULONG>;

struct prime_case {
  int prime;
  const BIGNUM* (*modulus)();
};

constexpr prime_case primes[] = {{EC_FIXED_P256, BN_get0_nist_prime_256},
                                 {EC_FIXED_P384, BN_get0_nist_prime_384}};

words words_of(const BIGNUM* v, int n) {
  words w(static_cast<size_t>(n), 0);
  for (int i = 0; i < bn_get_top(v) && i < n; ++i) w[static_cast<size_t>(i)] = bn_get_words(v)[i];
  return w;
}

words plus(const BIGNUM* p, int n, long delta) {
  bn_ptr v(BN_dup(p));
  if (delta >= 0)
    BN_add_word(v.get(), static_cast<BN_ULONG>(delta));
  else
    BN_sub_word(v.get(), static_cast<BN_ULONG>(-delta));
  return words_of(v.get(), n);
}

// Edge operands below 2^(32 n); those from p on only for the product,
// which takes any value of the width.
std::vector<words> operands(const BIGNUM* p, int n, bool above_p) {
  std::vector<words> v = {words(static_cast<size_t>(n), 0), plus(BN_value_one(), n, 0),
                          plus(p, n, -1), plus(p, n, -2)};
  words top(static_cast<size_t>(n), 0);
  top.back() = 0x80000000;
  if (above_p) {
    v.push_back(plus(p, n, 0));
    v.push_back(plus(p, n, 1));
    v.push_back(words(static_cast<size_t>(n), 0xFFFFFFFF));
    v.push_back(top);
  }
  bn_ptr r(BN_new());
  for (int i = 0; i < 6; ++i) {
    BN_rand_range(r.get(), p);
    v.push_back(words_of(r.get(), n));
  }
  return v;
}

TEST_F(EcFixedFieldTest, ProductsAndSquaresMatchTheGeneralMontgomeryProduct) {
  reseed_random(47);
  for (const prime_case& c : primes) {
    const int n = ec_fixed_words(c.prime);
    const words p = words_of(c.modulus(), n);
    BN_ULONG n0[2] = {1, 0};  // -p^-1 mod 2^32 of both primes
    ec_fixed_work work;
    std::vector<words> values = operands(c.modulus(), n, true);
    // Random values of the whole width too: the product takes any below R.
    bn_ptr r(BN_new());
    for (int i = 0; i < 10; ++i) {
      BN_rand(r.get(), 32 * n, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
      values.push_back(words_of(r.get(), n));
    }
    for (const words& a : values) {
      for (const words& b : values) {
        words expected(a.size()), got(a.size()), in_place = a;
        ASSERT_TRUE(bn_mul_mont_words(expected.data(), a.data(), b.data(), p.data(), n0, n));
        ec_fixed_mul(c.prime, got.data(), a.data(), b.data(), work);
        EXPECT_EQ(got, expected) << n;
        ec_fixed_mul(c.prime, in_place.data(), in_place.data(), b.data(), work);
        EXPECT_EQ(in_place, expected) << n;
      }
      words expected(a.size()), got(a.size()), in_place = a;
      ASSERT_TRUE(bn_mul_mont_words(expected.data(), a.data(), a.data(), p.data(), n0, n));
      ec_fixed_sqr(c.prime, got.data(), a.data(), work);
      EXPECT_EQ(got, expected) << n;
      ec_fixed_sqr(c.prime, in_place.data(), in_place.data(), work);
      EXPECT_EQ(in_place, expected) << n;
    }
  }
}

TEST_F(EcFixedFieldTest, SumsAndDifferencesMatchTheGeneralForms) {
  reseed_random(48);
  for (const prime_case& c : primes) {
    const int n = ec_fixed_words(c.prime);
    ec_fixed_work work;
    bn_ptr x(BN_new()), y(BN_new()), r(BN_new());
    const std::vector<words> values = operands(c.modulus(), n, false);
    for (const words& a : values) {
      for (const words& b : values) {
        bn_set_words(x.get(), a.data(), n);
        bn_set_words(y.get(), b.data(), n);
        words got(a.size());
        ASSERT_TRUE(bn_mod_add_fixed_top(r.get(), x.get(), y.get(), c.modulus()));
        ec_fixed_add(c.prime, got.data(), a.data(), b.data(), work);
        EXPECT_EQ(got, words_of(r.get(), n));
        ASSERT_TRUE(bn_mod_sub_fixed_top(r.get(), x.get(), y.get(), c.modulus()));
        ec_fixed_sub(c.prime, got.data(), a.data(), b.data());
        EXPECT_EQ(got, words_of(r.get(), n));
      }
    }
  }
}

// The method's product on normalised bignums, short ones included, is the
// general one's.
TEST_F(EcFixedFieldTest, BignumProductMatchesMontgomeryMultiplication) {
  reseed_random(49);
  ctx_ptr ctx(BN_CTX_new());
  for (const prime_case& c : primes) {
    BN_MONT_CTX* mont = BN_MONT_CTX_new();
    ASSERT_TRUE(BN_MONT_CTX_set(mont, c.modulus(), ctx.get()));
    bn_ptr a(BN_new()), b(BN_new()), expected(BN_new()), got(BN_new());
    for (BN_ULONG small : {BN_ULONG{0}, BN_ULONG{1}, BN_ULONG{0xFFFFFFFF}}) {
      BN_set_word(a.get(), small);
      BN_rand_range(b.get(), c.modulus());
      ASSERT_TRUE(BN_mod_mul_montgomery(expected.get(), a.get(), b.get(), mont, ctx.get()));
      ASSERT_TRUE(ec_fixed_bn_mul(c.prime, got.get(), a.get(), b.get()));
      EXPECT_EQ(BN_cmp(got.get(), expected.get()), 0) << to_hex(got.get());
      EXPECT_EQ(bn_get_top(got.get()), bn_get_top(expected.get()));
      ASSERT_TRUE(ec_fixed_bn_mul(c.prime, b.get(), b.get(), b.get()));
      ASSERT_TRUE(BN_mod_mul_montgomery(expected.get(), got.get(), got.get(), mont, ctx.get()));
      ASSERT_TRUE(ec_fixed_bn_mul(c.prime, got.get(), got.get(), got.get()));
      EXPECT_EQ(BN_cmp(got.get(), expected.get()), 0);
    }
    BN_MONT_CTX_free(mont);
  }
}

// The inversion by the power p-2 against the general modular power, on
// the edge values; those from p on are taken modulo p, as there.
TEST_F(EcFixedFieldTest, InverseMatchesTheGeneralPower) {
  reseed_random(50);
  ctx_ptr ctx(BN_CTX_new());
  for (const prime_case& c : primes) {
    const int n = ec_fixed_words(c.prime);
    BN_MONT_CTX* mont = BN_MONT_CTX_new();
    ASSERT_TRUE(BN_MONT_CTX_set(mont, c.modulus(), ctx.get()));
    bn_ptr e(BN_dup(c.modulus())), a(BN_new()), expected(BN_new()), got(BN_new());
    BN_sub_word(e.get(), 2);
    for (const words& v : operands(c.modulus(), n, true)) {
      bn_set_words(a.get(), v.data(), n);
      ASSERT_TRUE(BN_mod_exp_mont(expected.get(), a.get(), e.get(), c.modulus(), ctx.get(), mont));
      ASSERT_TRUE(ec_fixed_bn_inv(c.prime, got.get(), a.get(), &mont->RR));
      EXPECT_EQ(BN_cmp(got.get(), expected.get()), 0) << to_hex(a.get());
    }
    BN_MONT_CTX_free(mont);
  }
}

// The ladder's slots on curves over both primes, with a = -3 (its products
// taken as sums) and another a: the start, steps and swaps as the ladder
// runs them give 9P, as the general additions do.
TEST_F(EcFixedFieldTest, LadderStepsAgreeWithTheGeneralAdditions) {
  reseed_random(51);
  ctx_ptr ctx(BN_CTX_new());
  for (const prime_case& c : primes) {
    for (BN_ULONG a_less : {BN_ULONG{3}, BN_ULONG{0xFFFFFFFF}}) {
      const BIGNUM* p = c.modulus();
      bn_ptr a(BN_dup(p)), b(BN_new()), x(BN_new()), y(BN_new()), t(BN_new());
      BN_sub_word(a.get(), a_less);
      BN_rand_range(x.get(), p);
      BN_rand_range(y.get(), p);
      // b = y^2 - x^3 - a·x
      BN_mod_sqr(b.get(), y.get(), p, ctx.get());
      BN_mod_sqr(t.get(), x.get(), p, ctx.get());
      BN_mod_add(t.get(), t.get(), a.get(), p, ctx.get());
      BN_mod_mul(t.get(), t.get(), x.get(), p, ctx.get());
      BN_mod_sub(b.get(), b.get(), t.get(), p, ctx.get());
      group_ptr group(EC_GROUP_new(EC_GFp_mont_method()));
      ASSERT_TRUE(EC_GROUP_set_curve(group.get(), p, a.get(), b.get(), ctx.get()));
      ASSERT_EQ(group->fixed_prime, c.prime);
      point_ptr base(EC_POINT_new(group.get())), expected(EC_POINT_new(group.get()));
      ASSERT_TRUE(
          EC_POINT_set_affine_coordinates(group.get(), base.get(), x.get(), y.get(), ctx.get()));
      ASSERT_TRUE(EC_POINT_copy(expected.get(), base.get()));
      for (int i = 1; i < 9; ++i)
        ASSERT_TRUE(
            EC_POINT_add(group.get(), expected.get(), expected.get(), base.get(), ctx.get()));

      const EC_METHOD* m = group->method;
      point_ptr r(EC_POINT_new(group.get())), s(EC_POINT_new(group.get()));
      const auto step = [&] {
        return m->ladder_step(group.get(), r.get(), s.get(), base.get(), ctx.get());
      };
      ASSERT_TRUE(m->ladder_pre(group.get(), r.get(), s.get(), base.get(), ctx.get()));  // 2P, P
      std::swap(r, s);
      ASSERT_TRUE(step());  // 2P, 3P
      ASSERT_TRUE(step());  // 4P, 5P
      std::swap(r, s);
      ASSERT_TRUE(step());  // 10P, 9P
      std::swap(r, s);
      ASSERT_TRUE(m->ladder_post(group.get(), r.get(), s.get(), base.get(), ctx.get()));
      EXPECT_EQ(EC_POINT_cmp(group.get(), r.get(), expected.get(), ctx.get()), 0) << a_less;
    }
  }
}

// Inversion modulo the curves' orders, through the method's slot, against
// the general modular power on the edge values (those from n on taken
// modulo n); in place too, as the signature inverts its nonce.
TEST_F(EcFixedFieldTest, OrderInverseMatchesTheGeneralPower) {
  reseed_random(52);
  ctx_ptr ctx(BN_CTX_new());
  for (int nid : {415, 715}) {
    group_ptr group(EC_GROUP_new_by_curve_name(nid));
    ASSERT_NE(group, nullptr);
    const BIGNUM* order = EC_GROUP_get0_order(group.get());
    const int n = bn_get_top(order);
    ASSERT_TRUE(ec_fixed_order_takes(group->fixed_prime, order, group->order_mont));
    bn_ptr e(BN_dup(order)), a(BN_new()), expected(BN_new()), got(BN_new());
    BN_sub_word(e.get(), 2);
    for (const words& v : operands(order, n, true)) {
      bn_set_words(a.get(), v.data(), n);
      ASSERT_TRUE(BN_mod_exp(expected.get(), a.get(), e.get(), order, ctx.get()));
      ASSERT_TRUE(ec_group_inverse_mod_order(group.get(), got.get(), a.get(), ctx.get()));
      EXPECT_EQ(BN_cmp(got.get(), expected.get()), 0) << nid << " " << to_hex(a.get());
      ASSERT_TRUE(ec_group_inverse_mod_order(group.get(), a.get(), a.get(), ctx.get()));
      EXPECT_EQ(BN_cmp(a.get(), expected.get()), 0) << nid;
    }
    // Wider or negative values take the general path, with its result.
    BN_lshift(a.get(), order, 1);
    BN_add_word(a.get(), 5);
    EXPECT_FALSE(ec_fixed_order_takes(group->fixed_prime, a.get(), group->order_mont));
    ASSERT_TRUE(BN_mod_exp(expected.get(), a.get(), e.get(), order, ctx.get()));
    ASSERT_TRUE(ec_group_inverse_mod_order(group.get(), got.get(), a.get(), ctx.get()));
    EXPECT_EQ(BN_cmp(got.get(), expected.get()), 0);
  }
}

TEST_F(EcFixedFieldTest, OnlyTheTwoPrimesTakeAKernel) {
  EXPECT_EQ(ec_fixed_prime_of(BN_get0_nist_prime_256()), EC_FIXED_P256);
  EXPECT_EQ(ec_fixed_prime_of(BN_get0_nist_prime_384()), EC_FIXED_P384);
  EXPECT_EQ(ec_fixed_prime_of(BN_get0_nist_prime_224()), EC_FIXED_NONE);
  EXPECT_EQ(ec_fixed_prime_of(BN_get0_nist_prime_521()), EC_FIXED_NONE);
  bn_ptr other(BN_dup(BN_get0_nist_prime_256()));
  BN_add_word(other.get(), 2);
  EXPECT_EQ(ec_fixed_prime_of(other.get()), EC_FIXED_NONE);
  BN_set_negative(other.get(), 1);
  BN_sub_word(other.get(), 2);
  EXPECT_EQ(ec_fixed_prime_of(other.get()), EC_FIXED_NONE);
  EXPECT_FALSE(ec_fixed_bn_takes(EC_FIXED_P256, other.get()));
  // A group on the P-256 prime takes the kernel; one on another prime not.
  group_ptr p256 = group_on(EC_GFp_mont_method(), 415);
  group_ptr k256 = group_on(EC_GFp_mont_method(), 714);
  ASSERT_NE(p256, nullptr);
  ASSERT_NE(k256, nullptr);
  EXPECT_EQ(p256->fixed_prime, EC_FIXED_P256);
  EXPECT_EQ(k256->fixed_prime, EC_FIXED_NONE);
  group_ptr copy(EC_GROUP_dup(p256.get()));
  EXPECT_EQ(copy->fixed_prime, EC_FIXED_P256);
}

}  // namespace
