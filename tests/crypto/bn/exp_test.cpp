// Modular exponentiation: every method against the others and GMP, over
// window-size boundaries, with the edge cases of each.
#include "bn_support.h"
#include "support/counting_allocator.h"

namespace {

using namespace bn_test;
using BnExpTest = bn_test::BnOpenerTest;

using exp_fn = int (*)(BIGNUM*, const BIGNUM*, const BIGNUM*, const BIGNUM*, BN_CTX*);

// These adapters give the Montgomery functions the common signature of exp_fn. The null they pass
// stands for a ready-made Montgomery context, so each call has to set up its own.
int mont(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx) {
  return BN_mod_exp_mont(r, a, p, m, ctx, nullptr);
}
int consttime(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx) {
  return BN_mod_exp_mont_consttime(r, a, p, m, ctx, nullptr);
}
int two_powers(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx) {
  // a^p * 1^p
  return BN_mod_exp2_mont(r, a, p, BN_value_one(), p, m, ctx, nullptr);
}

// A row of the method table. odd_only marks the methods built on Montgomery reduction, which needs
// a modulus that shares no factor with the power-of-two radix.
struct method {
  const char* name;
  exp_fn fn;
  bool odd_only;
};
const method methods[] = {{"mod_exp", BN_mod_exp, false},     {"recp", BN_mod_exp_recp, false},
                          {"simple", BN_mod_exp_simple, false}, {"mont", mont, true},
                          {"consttime", consttime, true},       {"exp2", two_powers, true}};

// For each modulus size and exponent length, BN_mod_exp_simple gives the reference result. GMP
// confirms that reference where it is available, and every method that can take the modulus must
// match it.
TEST_F(BnExpTest, MethodsAgreeAcrossWindowSizes) {
  ctx_ptr ctx(BN_CTX_new());
  operands gen(23);
  // Exponent sizes across the window switches (bits and words).
  const int exp_bits[] = {1, 2, 23, 24, 64, 79, 80, 96, 239, 240, 320, 671, 672, 960};
  bn_ptr r(BN_new()), e(BN_new());
  for (int mwords : {1, 3, 4, 8, 17, 32, 33}) {
    for (int bits : exp_bits) {
      bn_ptr m = gen.make(mwords, false);
      // About half the moduli get their top bit set, so both full-length and shorter ones occur;
      // about two thirds are made odd.
      if (gen.next() % 2) m->d[mwords - 1] |= 0x80000000U;
      bool odd = gen.next() % 3 != 0;
      if (odd) m->d[0] |= 1; else m->d[0] &= ~1U;
      // Modulus 1 has its own check in EdgeCases.
      if (BN_is_zero(m.get()) || BN_is_one(m.get())) continue;
      // The base may be negative and may be one word longer than the modulus, so every method has
      // to reduce it before use.
      bn_ptr a = gen.make(mwords + static_cast<int>(gen.next() % 2));
      bn_ptr p(BN_new());
      // BN_RAND_TOP_ONE sets the highest bit, so the exponent has exactly the wanted length and
      // lands on the intended side of a window switch.
      ASSERT_TRUE(BN_rand(p.get(), bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY));
      ASSERT_TRUE(BN_mod_exp_simple(e.get(), a.get(), p.get(), m.get(), ctx.get()));
#ifdef QZ_HAVE_PEER_GMP
      mpz x(a.get()), y(p.get()), z(m.get()), w;
      mpz_powm(w.v, x.v, y.v, z.v);
      EXPECT_EQ(to_hex(e.get()), w.hex()) << mwords << " words, " << bits << " bits";
#endif
      for (const method& mt : methods) {
        if (mt.odd_only && !odd) continue;
        ASSERT_TRUE(mt.fn(r.get(), a.get(), p.get(), m.get(), ctx.get())) << mt.name;
        EXPECT_EQ(BN_cmp(r.get(), e.get()), 0) << mt.name << " " << mwords << " words, " << bits << " bits";
      }
    }
  }
}

TEST_F(BnExpTest, EdgeCases) {
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr r(BN_new());
  bn_ptr zero(BN_new());
  // 0xC34F is odd, so every method in the table accepts it.
  bn_ptr m = hex("C34F");
  for (const method& mt : methods) {
    ASSERT_TRUE(mt.fn(r.get(), word(7).get(), zero.get(), m.get(), ctx.get())) << mt.name;
    EXPECT_TRUE(BN_is_one(r.get())) << mt.name;
    // Modulo 1 every value is 0, even a zeroth power. The double power is left out of the zero
    // check: with zero exponents it returns 1, as the call after the loop expects.
    ASSERT_TRUE(mt.fn(r.get(), word(7).get(), zero.get(), BN_value_one(), ctx.get())) << mt.name;
    if (mt.fn != two_powers) EXPECT_TRUE(BN_is_zero(r.get())) << mt.name;
    ASSERT_TRUE(mt.fn(r.get(), zero.get(), word(5).get(), m.get(), ctx.get())) << mt.name;
    EXPECT_TRUE(BN_is_zero(r.get())) << mt.name;
    // A base equal to the modulus is not reduced yet and is 0 modulo it.
    ASSERT_TRUE(mt.fn(r.get(), m.get(), word(5).get(), m.get(), ctx.get())) << mt.name;
    EXPECT_TRUE(BN_is_zero(r.get())) << mt.name;
    // A negative base is reduced first: (-2)^3 = m - 8.
    ASSERT_TRUE(mt.fn(r.get(), hex("-02").get(), word(3).get(), m.get(), ctx.get())) << mt.name;
    EXPECT_EQ(to_hex(r.get()), "C347") << mt.name;
  }
  ASSERT_TRUE(BN_mod_exp2_mont(r.get(), word(3).get(), zero.get(), word(5).get(), zero.get(),
                               BN_value_one(), ctx.get(), nullptr));
  EXPECT_TRUE(BN_is_one(r.get()));

  // Results aliasing the inputs.
  bn_ptr a = word(3), p = word(200);
  // The reference is computed first, because the next call writes its result over the exponent.
  bn_ptr expect(BN_new());
  ASSERT_TRUE(BN_mod_exp(expect.get(), a.get(), p.get(), m.get(), ctx.get()));
  ASSERT_TRUE(BN_mod_exp_mont_consttime(p.get(), a.get(), p.get(), m.get(), ctx.get(), nullptr));
  EXPECT_EQ(BN_cmp(p.get(), expect.get()), 0);
  // Here the result lands on the modulus, so the function must be done reading it before it
  // writes. The copy keeps m itself intact.
  bn_ptr mm(BN_dup(m.get()));
  ASSERT_TRUE(BN_mod_exp_mont(mm.get(), a.get(), word(200).get(), mm.get(), ctx.get(), nullptr));
  EXPECT_EQ(BN_cmp(mm.get(), expect.get()), 0);
}

TEST_F(BnExpTest, Refusals) {
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr r(BN_new());
  bn_ptr even = word(100);
  ERR_clear_error();
  // The Montgomery functions refuse an even modulus, whether the base is a bignum or a single
  // word.
  EXPECT_FALSE(BN_mod_exp_mont(r.get(), word(3).get(), word(5).get(), even.get(), ctx.get(), nullptr));
  EXPECT_EQ(last_bn_reason(), BN_R_CALLED_WITH_EVEN_MODULUS);
  EXPECT_FALSE(BN_mod_exp_mont_consttime(r.get(), word(3).get(), word(5).get(), even.get(), ctx.get(), nullptr));
  EXPECT_FALSE(BN_mod_exp_mont_word(r.get(), 3, word(5).get(), even.get(), ctx.get(), nullptr));
  EXPECT_FALSE(BN_mod_exp2_mont(r.get(), word(3).get(), word(5).get(), word(3).get(), word(5).get(), even.get(), ctx.get(), nullptr));
  // BN_mod_exp still handles an even modulus by another method: 3^5 = 243, which is 43 modulo 100.
  ASSERT_TRUE(BN_mod_exp(r.get(), word(3).get(), word(5).get(), even.get(), ctx.get()));
  EXPECT_TRUE(BN_is_word(r.get(), 43));

  bn_ptr secret = word(5);
  // The flag asks for constant time. BN_mod_exp has no such method for an even modulus, so it
  // fails instead of falling back to a variable-time one.
  BN_set_flags(secret.get(), BN_FLG_CONSTTIME);
  EXPECT_FALSE(BN_mod_exp(r.get(), word(3).get(), secret.get(), even.get(), ctx.get()));
  EXPECT_EQ(last_bn_reason(), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  // These functions refuse a flagged exponent whatever the modulus; two of the calls use the odd
  // modulus 7.
  EXPECT_FALSE(BN_exp(r.get(), word(3).get(), secret.get(), ctx.get()));
  EXPECT_FALSE(BN_mod_exp_simple(r.get(), word(3).get(), secret.get(), word(7).get(), ctx.get()));
  EXPECT_FALSE(BN_mod_exp_mont_word(r.get(), 3, secret.get(), word(7).get(), ctx.get(), nullptr));
  // With an odd modulus the flagged exponent is accepted: 243 = 34 * 7 + 5.
  ASSERT_TRUE(BN_mod_exp(r.get(), word(3).get(), secret.get(), word(7).get(), ctx.get()));
  EXPECT_TRUE(BN_is_word(r.get(), 5));
}

TEST_F(BnExpTest, OneWordBase) {
  ctx_ptr ctx(BN_CTX_new());
  operands gen(29);
  bn_ptr m = gen.make(64, false);
  m->d[0] |= 1;
  bn_ptr p(BN_new());
  ASSERT_TRUE(BN_rand(p.get(), 2048, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY));
  bn_ptr r(BN_new()), e(BN_new());
  // The bases include 1, the smallest odd ones and the largest 32-bit word. The modulus has 64
  // words, so each of them is already below it.
  for (BN_ULONG base : {1U, 2U, 3U, 0xFFFFFFFFU, 65537U}) {
    ASSERT_TRUE(BN_mod_exp_mont_word(r.get(), base, p.get(), m.get(), ctx.get(), nullptr));
    ASSERT_TRUE(BN_mod_exp_simple(e.get(), word(base).get(), p.get(), m.get(), ctx.get()));
    EXPECT_EQ(BN_cmp(r.get(), e.get()), 0) << base;
  }
  // Here the base exceeds the modulus and has to be reduced: 10 is 3 modulo 7, and 3^3 = 27 leaves
  // 6.
  ASSERT_TRUE(BN_mod_exp_mont_word(r.get(), 10, word(3).get(), word(7).get(), ctx.get(), nullptr));
  EXPECT_TRUE(BN_is_word(r.get(), 6));
}

TEST_F(BnExpTest, DoublePowerAndPlainPower) {
  ctx_ptr ctx(BN_CTX_new());
  operands gen(31);
  bn_ptr m = gen.make(16, false);
  m->d[0] |= 1;
  bn_ptr a1 = gen.make(16), a2 = gen.make(15), p1(BN_new()), p2(BN_new());
  // The exponents differ widely in length, 500 bits against 30, so for most of the run just the
  // first one has bits left to process.
  BN_rand(p1.get(), 500, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
  BN_rand(p2.get(), 30, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
  bn_ptr r(BN_new()), x(BN_new()), y(BN_new());
  ASSERT_TRUE(BN_mod_exp2_mont(r.get(), a1.get(), p1.get(), a2.get(), p2.get(), m.get(), ctx.get(), nullptr));
  ASSERT_TRUE(BN_mod_exp(x.get(), a1.get(), p1.get(), m.get(), ctx.get()));
  ASSERT_TRUE(BN_mod_exp(y.get(), a2.get(), p2.get(), m.get(), ctx.get()));
  // Two separate powers and one modular product give the value that the combined function must
  // reach.
  ASSERT_TRUE(BN_mod_mul(x.get(), x.get(), y.get(), m.get(), ctx.get()));
  EXPECT_EQ(BN_cmp(r.get(), x.get()), 0);

  // An odd exponent keeps the minus sign of the base. No modulus is involved, so the result grows
  // to its full length of 65 bits.
  ASSERT_TRUE(BN_exp(r.get(), hex("-03").get(), word(41).get(), ctx.get()));
  EXPECT_EQ(to_hex(r.get()), "-01FA2A1CF67B5FB863");
  bn_ptr base = word(2);
  // The result overwrites the base. 2^100 is a one followed by 100 zero bits, hence 101 bits.
  ASSERT_TRUE(BN_exp(base.get(), base.get(), word(100).get(), ctx.get()));
  EXPECT_EQ(BN_num_bits(base.get()), 101);
}

// Every failed allocation of the constant-time exponentiation (its power
// table included, which a 2048-bit modulus puts on the heap) leaves an
// entry on the error queue.
TEST_F(BnExpTest, ConsttimeAllocationFailuresAreReported) {
  using qz_test::counting_allocator;
  ASSERT_TRUE(counting_allocator::install());
  // One entry is put and cleared while allocations still succeed, so anything the error queue sets
  // up on first use is in place before they begin to fail.
  ERR_put_error(ERR_LIB_BN, 0, BN_R_BIGNUM_TOO_LONG, "test", 1);
  ERR_clear_error();
  operands gen(5);
  // The base has one word less than the modulus and is therefore already reduced.
  bn_ptr m = gen.make(64, false), a = gen.make(63, false), p = gen.make(64, false);
  BN_set_bit(m.get(), 0);
  bn_ptr r(BN_new()), expected(BN_new());
  ctx_ptr ctx(BN_CTX_new());
  ASSERT_TRUE(BN_mod_exp_mont(expected.get(), a.get(), p.get(), m.get(), ctx.get(), nullptr));
  // Each round lets one more allocation through than the last: round 0 fails at the first, round 1
  // at the second. The loop has no upper bound and ends at the first round that needs no more than
  // it is given.
  for (int succeeding = 0;; ++succeeding) {
    // A reused context would serve bignums from its pool and hide allocations from the count. It
    // is created before the limit is set, so its own allocation is not counted.
    ctx_ptr fresh(BN_CTX_new());
    counting_allocator::allocations_left = succeeding;
    int ok = BN_mod_exp_mont_consttime(r.get(), a.get(), p.get(), m.get(), fresh.get(), nullptr);
    // The limit is lifted before anything else runs, so the checks and the next context can
    // allocate freely.
    counting_allocator::allocations_left = -1;
    if (ok) {
      EXPECT_EQ(BN_cmp(r.get(), expected.get()), 0);
      break;
    }
    EXPECT_NE(ERR_peek_last_error(), 0u) << succeeding;
    // Without this, an entry from this round would satisfy the check of the next one.
    ERR_clear_error();
  }
}

// A power whose length would pass the bignum limit is refused before any
// work; bases 0 and 1 stay small whatever the exponent.
TEST_F(BnExpTest, PowersPastTheLengthLimitAreRefusedUpFront) {
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr r(BN_new());
  // The limit is the word maximum times the bits per word. 2^limit needs limit + 1 bits, so this
  // exponent is the smallest that is too large for base 2.
  bn_ptr limit = word(BN_MAX_WORDS);
  ASSERT_TRUE(BN_mul_word(limit.get(), BN_BITS2));
  // 2^40 does not fit one 32-bit word, and 2^200 takes seven, so the length check must not look at
  // the low word of the exponent alone.
  bn_ptr big(BN_new());
  ASSERT_TRUE(BN_lshift(big.get(), BN_value_one(), 40));
  bn_ptr huge(BN_new());
  ASSERT_TRUE(BN_lshift(huge.get(), BN_value_one(), 200));
  struct {
    const char* base;
    const BIGNUM* exponent;
  } refused[] = {{"02", big.get()}, {"-03", big.get()}, {"02", huge.get()}, {"02", limit.get()},
                 {"FFFFFFFFFFFFFFFF", big.get()}};
  for (const auto& c : refused) {
    ERR_clear_error();
    // 77 is a marker: a refused call must leave the result as it was.
    BN_set_word(r.get(), 77);
    EXPECT_FALSE(BN_exp(r.get(), hex(c.base).get(), c.exponent, ctx.get())) << c.base;
    EXPECT_EQ(last_bn_reason(), BN_R_BIGNUM_TOO_LONG) << c.base;
    EXPECT_TRUE(BN_is_word(r.get(), 77));
  }
  // Adding 1 makes the exponent odd, so that -1 raised to it stays -1 and the sign is tested as
  // well.
  bn_ptr odd(BN_dup(huge.get()));
  BN_add_word(odd.get(), 1);
  ASSERT_TRUE(BN_exp(r.get(), word(1).get(), huge.get(), ctx.get()));
  EXPECT_TRUE(BN_is_one(r.get()));
  ASSERT_TRUE(BN_exp(r.get(), hex("-01").get(), odd.get(), ctx.get()));
  EXPECT_EQ(to_hex(r.get()), "-01");
  ASSERT_TRUE(BN_exp(r.get(), word(0).get(), big.get(), ctx.get()));
  EXPECT_TRUE(BN_is_zero(r.get()));
}

}  // namespace
