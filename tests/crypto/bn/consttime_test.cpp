// Run under valgrind's memcheck (see tests/CMakeLists.txt): the secret words
// are marked undefined, so any branch or address that depends on them is
// reported as an error.
#include <cstring>

#include "bn_support.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define QZ_HAVE_MEMCHECK 1
#endif

namespace {

using namespace bn_test;
using BnConstantTimeTest = bn_test::BnOpenerTest;

#ifdef QZ_HAVE_MEMCHECK
void mark_secret(const BIGNUM* b) {
  VALGRIND_MAKE_MEM_UNDEFINED(b->d, sizeof(BN_ULONG) * static_cast<size_t>(b->dmax));
}
void mark_public(const BIGNUM* b) {
  VALGRIND_MAKE_MEM_DEFINED(b->d, sizeof(BN_ULONG) * static_cast<size_t>(b->dmax));
}
#define SKIP_UNLESS_MEMCHECK() \
  if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "not running under valgrind"
#else
void mark_secret(const BIGNUM*) {}
void mark_public(const BIGNUM*) {}
#define SKIP_UNLESS_MEMCHECK() GTEST_SKIP() << "valgrind headers not available"
#endif

// The modulus as the power uses it, through its Montgomery context.
void mark_context(BN_MONT_CTX* mont, bool secret) {
  if (secret) {
    mark_secret(&mont->N);
    mark_secret(&mont->RR);
  } else {
    mark_public(&mont->N);
    mark_public(&mont->RR);
  }
#ifdef QZ_HAVE_MEMCHECK
  if (secret)
    VALGRIND_MAKE_MEM_UNDEFINED(mont->n0, sizeof mont->n0);
  else
    VALGRIND_MAKE_MEM_DEFINED(mont->n0, sizeof mont->n0);
#endif
}

// The exponent, the base and the modulus are secret: a base of the
// modulus' word count, at or above it or below, is reduced by the move into
// Montgomery form without a comparison.
TEST_F(BnConstantTimeTest, ModExpNoBranchOnTheExponentBaseOrModulus) {
  SKIP_UNLESS_MEMCHECK();
  ctx_ptr ctx(BN_CTX_new());
  operands gen(43);
  // Word counts of 32 or more that are no multiple of 4 are declined by the
  // Montgomery word routine and still take a constant-time product.
  for (int words : {3, 16, 33, 35, 50, 64}) {
    for (int base_words : {words - 1, words}) {
      bn_ptr m = gen.make(words, false);
      m->d[0] |= 1;
      m->d[words - 1] |= 0x80000000U;
      bn_ptr a = gen.make(base_words, false), p = gen.make(words, false);
      // At the full word count, a base above the modulus.
      if (base_words == words) a->d[words - 1] |= 0xc0000000U;
      bn_ptr r(BN_new()), expect(BN_new());
      ASSERT_TRUE(BN_mod_exp_simple(expect.get(), a.get(), p.get(), m.get(), ctx.get()));
      BN_set_flags(p.get(), BN_FLG_CONSTTIME);
      BN_MONT_CTX* mont = BN_MONT_CTX_new();
      ASSERT_TRUE(BN_MONT_CTX_set(mont, m.get(), ctx.get()));
      mark_secret(p.get());
      mark_secret(a.get());
      mark_context(mont, true);
      int ok = bn_mod_exp_mont_fixed_top(r.get(), a.get(), p.get(), m.get(), ctx.get(), mont);
      mark_context(mont, false);
      mark_public(a.get());
      mark_public(p.get());
      mark_public(r.get());
      ASSERT_TRUE(ok);
      bn_correct_top(r.get());
      EXPECT_EQ(BN_cmp(r.get(), expect.get()), 0) << words << " " << base_words;
      BN_MONT_CTX_free(mont);
    }
  }
}

TEST_F(BnConstantTimeTest, FixedWidthModularArithmeticAndSelections) {
  SKIP_UNLESS_MEMCHECK();
  operands gen(47);
  bn_ptr m = gen.make(8, false);
  bn_ptr a = gen.make(8, false), b = gen.make(8, false);
  ctx_ptr ctx(BN_CTX_new());
  BN_nnmod(a.get(), a.get(), m.get(), ctx.get());
  BN_nnmod(b.get(), b.get(), m.get(), ctx.get());
  bn_ptr sum(BN_new()), diff(BN_new());
  ASSERT_NE(bn_wexpand(sum.get(), 8), nullptr);
  ASSERT_NE(bn_wexpand(diff.get(), 8), nullptr);
  mark_secret(a.get());
  mark_secret(b.get());
  int ok = bn_mod_add_fixed_top(sum.get(), a.get(), b.get(), m.get()) &
           bn_mod_sub_fixed_top(diff.get(), a.get(), b.get(), m.get());
  BN_consttime_swap(a->d[0] & 1, sum.get(), diff.get(), 8);
  unsigned char out[40];
  int len = BN_bn2binpad(a.get(), out, sizeof out);
  BN_set_flags(a.get(), BN_FLG_CONSTTIME);
  int bits = BN_num_bits(a.get());
  mark_public(a.get());
  mark_public(b.get());
  mark_public(sum.get());
  mark_public(diff.get());
#ifdef QZ_HAVE_MEMCHECK
  VALGRIND_MAKE_MEM_DEFINED(out, sizeof out);
  VALGRIND_MAKE_MEM_DEFINED(&bits, sizeof bits);
#endif
  EXPECT_TRUE(ok);
  EXPECT_EQ(len, 40);
  BN_set_flags(a.get(), 0);
  a->flags &= ~BN_FLG_CONSTTIME;
  EXPECT_EQ(bits, BN_num_bits(a.get()));
}

// Every dividend and divisor shape across the word-count boundaries,
// including a dividend shorter than the divisor; the divisor's top word
// has its top bit set in half the cases (no normalising shift).
TEST_F(BnConstantTimeTest, DivisionNoBranchOnTheOperands) {
  SKIP_UNLESS_MEMCHECK();
  ctx_ptr ctx(BN_CTX_new());
  operands gen(53);
  const int sizes[] = {1, 2, 3, 8, 17, 64};
  for (int div_words : sizes) {
    for (int num_words : {1, 2, 3, 8, 17, 64, 129}) {
      bn_ptr num = gen.make(num_words), divisor = gen.make(div_words);
      if (gen.next() & 1) divisor->d[div_words - 1] |= 0x80000000U;
      bn_ptr q(BN_new()), r(BN_new()), expect_q(BN_new()), expect_r(BN_new());
      ASSERT_TRUE(BN_div(expect_q.get(), expect_r.get(), num.get(), divisor.get(), ctx.get()));
      mark_secret(num.get());
      mark_secret(divisor.get());
      int ok = bn_div_fixed_top(q.get(), r.get(), num.get(), divisor.get(), ctx.get());
      mark_public(num.get());
      mark_public(divisor.get());
      mark_public(q.get());
      mark_public(r.get());
      ASSERT_TRUE(ok);
      int quotient_words = num_words + 1 > div_words ? num_words + 1 - div_words : 1;
      EXPECT_EQ(q->top, quotient_words) << num_words << "/" << div_words;
      EXPECT_EQ(r->top, div_words) << num_words << "/" << div_words;
      bn_correct_top(q.get());
      bn_correct_top(r.get());
      EXPECT_EQ(BN_cmp(q.get(), expect_q.get()), 0) << num_words << "/" << div_words;
      EXPECT_EQ(BN_cmp(r.get(), expect_r.get()), 0) << num_words << "/" << div_words;
    }
  }
}

// Operands of every pair of sizes, odd and even ones, and pairs sharing
// factors of two across a word boundary.
TEST_F(BnConstantTimeTest, GcdNoBranchOnTheOperands) {
  SKIP_UNLESS_MEMCHECK();
  ctx_ptr ctx(BN_CTX_new());
  operands gen(59);
  const int sizes[] = {1, 2, 3, 8, 17, 64};
  for (int a_words : sizes) {
    for (int b_words : sizes) {
      bn_ptr a = gen.make(a_words), b = gen.make(b_words);
      if (a_words == b_words) {
        BN_lshift(a.get(), a.get(), 37);
        BN_lshift(b.get(), b.get(), 40);
      }
      bn_ptr g(BN_new()), expect(BN_new());
      ASSERT_TRUE(BN_gcd(expect.get(), a.get(), b.get(), ctx.get()));
      mark_secret(a.get());
      mark_secret(b.get());
      int ok = BN_gcd(g.get(), a.get(), b.get(), ctx.get());
      mark_public(a.get());
      mark_public(b.get());
      mark_public(g.get());
#ifdef QZ_HAVE_MEMCHECK
      VALGRIND_MAKE_MEM_DEFINED(&g->top, sizeof g->top);
#endif
      ASSERT_TRUE(ok);
      EXPECT_EQ(BN_cmp(g.get(), expect.get()), 0) << a_words << ", " << b_words;
    }
  }
}

}  // namespace
