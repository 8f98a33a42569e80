// Run under valgrind's memcheck (see tests/CMakeLists.txt): the secret
// scalars are marked undefined, so any branch or address that depends on
// them is reported as an error.
#include "crypto/bn/bn_local.h"
#include "ec_support.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define QZ_HAVE_MEMCHECK 1
#endif

namespace {

using namespace ec_test;
using EcConstantTimeTest = ec_test::EcOpenerTest;

#ifdef QZ_HAVE_MEMCHECK
void mark_secret(const BIGNUM* b) {
  VALGRIND_MAKE_MEM_UNDEFINED(b->d, sizeof(BN_ULONG) * static_cast<size_t>(b->dmax));
}
void mark_public(const void* p, size_t n) { VALGRIND_MAKE_MEM_DEFINED(p, n); }
#define SKIP_UNLESS_MEMCHECK() \
  if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "not running under valgrind"
#else
void mark_secret(const BIGNUM*) {}
void mark_public(const void*, size_t) {}
#define SKIP_UNLESS_MEMCHECK() GTEST_SKIP() << "valgrind headers not available"
#endif

void mark_public(const EC_POINT* p) {
  for (const BIGNUM* c : {p->X, p->Y, p->Z}) {
    mark_public(c->d, sizeof(BN_ULONG) * static_cast<size_t>(c->dmax));
    mark_public(c, sizeof(*c));
  }
  mark_public(&p->Z_is_one, sizeof(p->Z_is_one));
}

// A scalar with its words undefined, at the length keys keep it.
bn_ptr secret_scalar(const EC_GROUP* group, std::uint64_t seed) {
  reseed_random(seed);
  bn_ptr k(BN_new());
  BN_priv_rand_range(k.get(), EC_GROUP_get0_order(group));
  BN_set_flags(k.get(), BN_FLG_CONSTTIME);
  bn_wexpand(k.get(), bn_get_top(EC_GROUP_get0_order(group)) + 2);
  return k;
}

// Key generation and signing multiply the generator, ECDH a peer's point:
// both forms of the ladder, on curves of several sizes.
TEST_F(EcConstantTimeTest, LadderNoBranchOnTheScalar) {
  SKIP_UNLESS_MEMCHECK();
  ctx_ptr ctx(BN_CTX_new());
  for (int nid : {415, 715, 714, 927}) {
    group_ptr group(EC_GROUP_new_by_curve_name(nid));
    const EC_GROUP* g = group.get();
    point_ptr peer(EC_POINT_new(g));
    ASSERT_TRUE(EC_POINT_mul(g, peer.get(), secret_scalar(g, 99).get(), nullptr, nullptr, ctx.get()));
    for (const EC_POINT* base : {static_cast<const EC_POINT*>(nullptr), static_cast<const EC_POINT*>(peer.get())}) {
      bn_ptr k = secret_scalar(g, static_cast<std::uint64_t>(nid));
      point_ptr expected(EC_POINT_new(g)), r(EC_POINT_new(g));
      ASSERT_TRUE(EC_POINT_mul(g, expected.get(), base == nullptr ? k.get() : nullptr, base,
                               base == nullptr ? nullptr : k.get(), ctx.get()));
      mark_secret(k.get());
      const int ok = ec_scalar_mul_ladder(g, r.get(), k.get(), base, ctx.get());
      mark_public(k->d, sizeof(BN_ULONG) * static_cast<size_t>(k->dmax));
      mark_public(r.get());
      ASSERT_TRUE(ok);
      EXPECT_EQ(EC_POINT_cmp(g, r.get(), expected.get(), ctx.get()), 0) << nid;
    }
  }
}

// A signature inverts its secret nonce modulo the order.
TEST_F(EcConstantTimeTest, OrderInverseNoBranchOnTheValue) {
  SKIP_UNLESS_MEMCHECK();
  ctx_ptr ctx(BN_CTX_new());
  for (int nid : {415, 715}) {
    group_ptr group(EC_GROUP_new_by_curve_name(nid));
    bn_ptr k = secret_scalar(group.get(), static_cast<std::uint64_t>(nid));
    bn_ptr expected(BN_new()), r(BN_new());
    ASSERT_TRUE(
        BN_mod_inverse(expected.get(), k.get(), EC_GROUP_get0_order(group.get()), ctx.get()));
    bn_wexpand(r.get(), bn_get_top(k.get()));
    mark_secret(k.get());
    const int ok = ec_group_inverse_mod_order(group.get(), r.get(), k.get(), ctx.get());
    mark_public(k->d, sizeof(BN_ULONG) * static_cast<size_t>(k->dmax));
    mark_public(r->d, sizeof(BN_ULONG) * static_cast<size_t>(r->dmax));
    mark_public(r.get(), sizeof(*r));
    ASSERT_TRUE(ok);
    EXPECT_EQ(BN_cmp(r.get(), expected.get()), 0) << nid;
  }
}

}  // namespace
