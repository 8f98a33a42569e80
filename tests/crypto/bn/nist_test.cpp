// Fast reduction modulo the NIST primes against the general remainder.
#include <vector>

#include "bn_support.h"

namespace {

using namespace bn_test;
using BnNistTest = bn_test::BnOpenerTest;

// Pairs each prime with the reduction function that the lookup must return for it.
struct prime {
  const BIGNUM* (*get)();
  BN_nist_mod_fn mod;
  const char* name;
};
const prime primes[] = {{BN_get0_nist_prime_192, BN_nist_mod_192, "P-192"},
                        {BN_get0_nist_prime_224, BN_nist_mod_224, "P-224"},
                        {BN_get0_nist_prime_256, BN_nist_mod_256, "P-256"},
                        {BN_get0_nist_prime_384, BN_nist_mod_384, "P-384"},
                        {BN_get0_nist_prime_521, BN_nist_mod_521, "P-521"}};

TEST_F(BnNistTest, FastReductionMatchesTheRemainder) {
  ctx_ptr ctx(BN_CTX_new());
  operands gen(97);
  for (const prime& pr : primes) {
    const BIGNUM* p = pr.get();
    bn_ptr sq(BN_new()), r(BN_new()), e(BN_new());
    BN_sqr(sq.get(), p, ctx.get());
    std::vector<bn_ptr> inputs;
    // The values around p itself, whose remainders are p - 1, 0 and 1.
    for (int delta : {-1, 0, 1}) {
      bn_ptr v(BN_dup(p));
      delta < 0 ? BN_sub_word(v.get(), 1) : BN_add_word(v.get(), static_cast<BN_ULONG>(delta));
      inputs.push_back(std::move(v));
    }
    bn_ptr sq1(BN_dup(sq.get()));
    // p^2 - 1 is the largest input below p^2. The square itself and a negative number lie just
    // outside that range and must still match the nonnegative remainder.
    BN_sub_word(sq1.get(), 1);
    inputs.push_back(std::move(sq1));
    inputs.push_back(bn_ptr(BN_dup(sq.get())));
    inputs.push_back(hex("-0123456789"));
    for (int i = 0; i < 300; ++i) {
      // All-ones and zero runs in the high words drive the carry both ways.
      bn_ptr v = gen.make(2 * p->top, false);
      // Reducing modulo p^2 keeps the random inputs in the range of products of two reduced
      // operands.
      BN_nnmod(v.get(), v.get(), sq.get(), ctx.get());
      inputs.push_back(std::move(v));
    }
    for (const bn_ptr& v : inputs) {
      ASSERT_TRUE(pr.mod(r.get(), v.get(), p, ctx.get())) << pr.name;
      ASSERT_TRUE(BN_nnmod(e.get(), v.get(), p, ctx.get()));
      ASSERT_EQ(BN_cmp(r.get(), e.get()), 0) << pr.name << " " << to_hex(v.get());
      // Repeats the reduction with input and output in one object, where writing a result word too
      // early would destroy input.
      bn_ptr same(BN_dup(v.get()));
      ASSERT_TRUE(pr.mod(same.get(), same.get(), p, ctx.get()));
      ASSERT_EQ(BN_cmp(same.get(), e.get()), 0) << pr.name;
    }
    // The lookup must go by value and not by address, so it gets a duplicate, and it must ignore
    // the sign.
    bn_ptr copy(BN_dup(p));
    EXPECT_EQ(BN_nist_mod_func(copy.get()), pr.mod) << pr.name;
    BN_set_negative(copy.get(), 1);
    EXPECT_EQ(BN_nist_mod_func(copy.get()), pr.mod) << pr.name;
  }
  // This has the same length as the P-192 prime and is only 2 above it, so comparing lengths or
  // high words would not tell them apart.
  bn_ptr near = hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0000000000000001");  // 2^192 - 2^64 + 1
  EXPECT_EQ(BN_nist_mod_func(near.get()), nullptr);
  EXPECT_EQ(BN_num_bits(BN_get0_nist_prime_521()), 521);
}

}  // namespace
