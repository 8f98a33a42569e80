// The built-in curve table: every prime curve checked on its own numbers,
// the listing and naming operations, recognition of explicit parameters,
// and the binary curves that wait for their field method.
#include <cstring>

#include "ec_support.h"
#include "tolvane/objects.h"
#include "tolvane/sha.h"

namespace {

using namespace ec_test;
using EcCurvesTest = ec_test::EcOpenerTest;

std::vector<EC_builtin_curve> builtin_curves() {
  // The first call, with no array, just returns the number of entries, which sizes the vector that
  // the second call fills.
  std::vector<EC_builtin_curve> curves(EC_get_builtin_curves(nullptr, 0));
  EC_get_builtin_curves(curves.data(), curves.size());
  return curves;
}

// The characteristic-two curves of the table.
bool is_binary(int nid) {
  // The ranges cover 46 numbers, though the counts asserted below leave 42 binary curves (82 less
  // 40), so a number in range need not be in the table. A binary curve added outside these ranges
  // would be tested as a prime one.
  return (nid >= 684 && nid <= 703) || (nid >= 717 && nid <= 738) || nid == 743 || nid == 744 ||
         nid == 749 || nid == 750;
}

// X9.62's verifiably random prime curve: c from SHA-1 of the seed and its
// successors, and b^2·c = a^3 (mod p).
bool seed_gives_coefficients(const EC_GROUP* group, BN_CTX* ctx) {
  bn_ptr p(BN_new()), a(BN_new()), b(BN_new());
  EC_GROUP_get_curve(group, p.get(), a.get(), b.get(), ctx);
  const unsigned char* seed = EC_GROUP_get0_seed(group);
  const size_t seed_len = EC_GROUP_get_seed_len(group);
  const int t = BN_num_bits(p.get());
  // Splits the t bits of the prime into s whole SHA-1 digests and h leading bits, with h from 1 to
  // 160. For t = 256, s = 1 and h = 96; for t = 521, s = 3 and h = 41. Taking t - 1 keeps h at 160
  // rather than 0 when t is a multiple of 160.
  const int s = (t - 1) / 160;
  const int h = t - 160 * s;
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(seed, seed_len, digest);
  bn_ptr c(BN_bin2bn(digest, sizeof(digest), nullptr));
  // With t = 256 this keeps 95 bits, and the loop adds 160 more, so c has at most 255 bits and
  // stays below the prime's bit length.
  BN_mask_bits(c.get(), h - 1);  // the h rightmost bits, the leftmost of them cleared
  std::vector<unsigned char> next(seed, seed + seed_len);
  for (int j = 1; j <= s; ++j) {
    // (seed + 1) mod 2^g, big-endian
    for (size_t i = next.size(); i-- > 0;) {
      // A byte that wraps to zero carries into the one before it: 01 FF becomes 02 00. `next` is
      // kept between rounds, so round j hashes the seed plus j.
      if (++next[i] != 0) break;
    }
    SHA1(next.data(), next.size(), digest);
    // Shifting by one digest length leaves 160 zero bits, so the addition below is a plain
    // concatenation without carries.
    BN_lshift(c.get(), c.get(), 160);
    bn_ptr w(BN_bin2bn(digest, sizeof(digest), nullptr));
    BN_add(c.get(), c.get(), w.get());
  }
  bn_ptr lhs(BN_new()), rhs(BN_new());
  // Both sides are built as residues modulo p, b squared times c on the left and a cubed on the
  // right, which avoids a division to recover b.
  BN_mod_sqr(lhs.get(), b.get(), p.get(), ctx);
  BN_mod_mul(lhs.get(), lhs.get(), c.get(), p.get(), ctx);
  BN_mod_sqr(rhs.get(), a.get(), p.get(), ctx);
  BN_mod_mul(rhs.get(), rhs.get(), a.get(), p.get(), ctx);
  return BN_cmp(lhs.get(), rhs.get()) == 0;
}

TEST_F(EcCurvesTest, EveryPrimeCurveHoldsItsNumbers) {
  ctx_ptr ctx(BN_CTX_new());
  int prime_curves = 0, seeded = 0;
  for (const EC_builtin_curve& curve : builtin_curves()) {
    // Binary curves are passed over before anything is built; the totals after the loop make sure
    // that this does not hide a prime curve.
    if (is_binary(curve.nid)) continue;
    SCOPED_TRACE(OBJ_nid2sn(curve.nid));
    group_ptr group(EC_GROUP_new_by_curve_name(curve.nid));
    ASSERT_NE(group, nullptr);
    ++prime_curves;
    EXPECT_EQ(EC_METHOD_get_field_type(EC_GROUP_method_of(group.get())), NID_X9_62_prime_field);
    EXPECT_EQ(EC_GROUP_method_of(group.get()), EC_GFp_mont_method());
    EXPECT_EQ(EC_GROUP_get_curve_name(group.get()), curve.nid);
    const EC_POINT* g = EC_GROUP_get0_generator(group.get());
    EXPECT_EQ(EC_POINT_is_on_curve(group.get(), g, ctx.get()), 1);
    const BIGNUM* n = EC_GROUP_get0_order(group.get());
    // Zero rounds asks the library to choose the number of primality rounds for the size of n.
    EXPECT_EQ(BN_is_prime_ex(n, 0, ctx.get(), nullptr), 1);
    point_ptr r(EC_POINT_new(group.get()));
    // The scalar in this position multiplies the group's generator. As n is prime, reaching
    // infinity means that a generator other than infinity has order exactly n.
    ASSERT_TRUE(EC_POINT_mul(group.get(), r.get(), n, nullptr, nullptr, ctx.get()));
    EXPECT_TRUE(EC_POINT_is_at_infinity(group.get(), r.get()));
    // The cofactor is the one of Hasse's bound: h = round((p + 1) / n).
    bn_ptr p(BN_new()), h(BN_new()), half(BN_new());
    EC_GROUP_get_curve(group.get(), p.get(), nullptr, nullptr, ctx.get());
    // Adding half of n before the truncating division rounds to the nearest integer. With p + 1 =
    // 24 and n = 5, (24 + 2) / 5 gives 5, the rounding of 4.8. From here on `p` is the running
    // numerator and no longer the field prime.
    BN_rshift1(half.get(), n);
    BN_add(p.get(), p.get(), BN_value_one());
    BN_add(p.get(), p.get(), half.get());
    BN_div(h.get(), nullptr, p.get(), n, ctx.get());
    EXPECT_EQ(BN_cmp(h.get(), EC_GROUP_get0_cofactor(group.get())), 0);
    EXPECT_TRUE(EC_GROUP_check(group.get(), ctx.get()));
    if (EC_GROUP_get0_seed(group.get()) != nullptr) {
      ++seeded;
      // Twenty bytes is the length of one SHA-1 digest, and a shorter seed would not meet the
      // standard's minimum of 160 bits.
      EXPECT_EQ(EC_GROUP_get_seed_len(group.get()), 20U);
      EXPECT_TRUE(seed_gives_coefficients(group.get(), ctx.get()));
    }
  }
  // Exact totals, so a curve added to the table or given a seed needs these numbers changed with
  // it.
  EXPECT_EQ(prime_curves, 40);
  EXPECT_EQ(seeded, 18);
}

TEST_F(EcCurvesTest, ListingAndNames) {
  EXPECT_EQ(EC_get_builtin_curves(nullptr, 0), 82U);
  EC_builtin_curve ten[10];
  // The result is the size of the whole table even when the array is smaller, so callers must not
  // take it for the number of entries written.
  EXPECT_EQ(EC_get_builtin_curves(ten, 10), 82U);
  EXPECT_EQ(ten[0].nid, 704);
  EXPECT_STREQ(ten[0].comment, "SECG/WTLS curve over a 112 bit prime field");
  const auto all = builtin_curves();
  EXPECT_EQ(all.back().nid, 1172);
  EXPECT_STREQ(all[65].comment,
               "\n\tIPSec/IKE/Oakley curve #3 over a 155 bit binary field.\n\tNot suitable for "
               "ECDSA.\n\tQuestionable extension field!");

  EXPECT_EQ(EC_curve_nist2nid("P-256"), 415);
  // Names are matched with their case, and 0 stands for an unknown one.
  EXPECT_EQ(EC_curve_nist2nid("p-256"), 0);
  EXPECT_EQ(EC_curve_nist2nid("K-571"), 733);
  EXPECT_STREQ(EC_curve_nid2nist(716), "P-521");
  EXPECT_EQ(EC_curve_nid2nist(714), nullptr);

  // The queue is emptied first so that the check after the next call sees that call's errors
  // alone.
  ERR_clear_error();
  // The number 0 gives null without an error entry, whereas a nonzero number that names no curve
  // gives null and queues one.
  EXPECT_EQ(EC_GROUP_new_by_curve_name(0), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0UL);
  EXPECT_EQ(EC_GROUP_new_by_curve_name(6), nullptr);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GROUP_NEW_BY_CURVE_NAME, EC_R_UNKNOWN_GROUP}));
}

TEST_F(EcCurvesTest, SharedDataKeepsEachName) {
  ctx_ptr ctx(BN_CTX_new());
  group_ptr secg(EC_GROUP_new_by_curve_name(704));
  group_ptr wtls(EC_GROUP_new_by_curve_name(739));
  EXPECT_EQ(EC_GROUP_get_curve_name(wtls.get()), 739);
  // Different names compare as different groups; the same curve built
  // twice as equal.
  EXPECT_EQ(EC_GROUP_cmp(secg.get(), wtls.get(), ctx.get()), 1);
  group_ptr again(EC_GROUP_new_by_curve_name(704));
  EXPECT_EQ(EC_GROUP_cmp(secg.get(), again.get(), ctx.get()), 0);
  // Equal primes show that the mismatch above comes from the names and not from the field.
  bn_ptr p1(BN_new()), p2(BN_new());
  EC_GROUP_get_curve(secg.get(), p1.get(), nullptr, nullptr, ctx.get());
  EC_GROUP_get_curve(wtls.get(), p2.get(), nullptr, nullptr, ctx.get());
  EXPECT_EQ(BN_cmp(p1.get(), p2.get()), 0);
  // secp224k1's order has one bit more than its field.
  group_ptr k224(EC_GROUP_new_by_curve_name(712));
  // A scalar buffer for this curve must be sized from the order and not from the field: 225 bits
  // need 29 bytes, 224 bits only 28.
  EXPECT_EQ(EC_GROUP_get_degree(k224.get()), 224);
  EXPECT_EQ(EC_GROUP_order_bits(k224.get()), 225);
}

TEST_F(EcCurvesTest, ExplicitNumbersAreRecognised) {
  ctx_ptr ctx(BN_CTX_new());
  group_ptr named(EC_GROUP_new_by_curve_name(415));
  bn_ptr p(BN_new()), a(BN_new()), b(BN_new());
  EC_GROUP_get_curve(named.get(), p.get(), a.get(), b.get(), ctx.get());
  // A group built from bare numbers carries no curve name, so the match below has to work from the
  // parameters.
  group_ptr plain(EC_GROUP_new_curve_GFp(p.get(), a.get(), b.get(), ctx.get()));
  ASSERT_NE(plain, nullptr);
  EC_GROUP_set_seed(plain.get(), EC_GROUP_get0_seed(named.get()), 20);
  EC_GROUP_set_generator(plain.get(), EC_GROUP_get0_generator(named.get()),
                         EC_GROUP_get0_order(named.get()), BN_value_one());
  EXPECT_EQ(ec_curve_match_builtin(plain.get(), ctx.get()), 415);
  // Only the cofactor changes, from 1 to 2, and that alone must be enough to lose the match,
  // reported as 0.
  EC_GROUP_set_generator(plain.get(), EC_GROUP_get0_generator(named.get()),
                         EC_GROUP_get0_order(named.get()), word(2).get());
  EXPECT_EQ(ec_curve_match_builtin(plain.get(), ctx.get()), 0);
}

TEST_F(EcCurvesTest, GroupCheckFindsBrokenParameters) {
  ctx_ptr ctx(BN_CTX_new());
  group_ptr group(EC_GROUP_new_by_curve_name(415));
  // A generator of another order.
  bn_ptr wrong(BN_dup(EC_GROUP_get0_order(group.get())));
  // The altered order goes into a duplicate, leaving `group` as it was and its generator usable
  // for the broken one.
  BN_add_word(wrong.get(), 2);
  group_ptr broken(EC_GROUP_dup(group.get()));
  EC_GROUP_set_generator(broken.get(), EC_GROUP_get0_generator(group.get()), wrong.get(),
                         BN_value_one());
  ERR_clear_error();
  EXPECT_FALSE(EC_GROUP_check(broken.get(), ctx.get()));
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GROUP_CHECK, EC_R_INVALID_GROUP_ORDER}));
  // A singular curve: y^2 = x^3 over p = 23.
  group_ptr singular(EC_GROUP_new_curve_GFp(word(23).get(), word(0).get(), word(0).get(), ctx.get()));
  ERR_clear_error();
  // This group has no generator either, so the reason expected below also fixes the order of the
  // checks: the discriminant comes before the generator.
  EXPECT_FALSE(EC_GROUP_check(singular.get(), ctx.get()));
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GROUP_CHECK, EC_R_DISCRIMINANT_IS_ZERO}));
  // With a = b = 1, 4a^3 + 27b^2 is 31, or 8 modulo 23. The curve is not singular, so the check
  // gets past the discriminant and stops at the missing generator.
  group_ptr no_generator(EC_GROUP_new_curve_GFp(word(23).get(), word(1).get(), word(1).get(), ctx.get()));
  ERR_clear_error();
  EXPECT_FALSE(EC_GROUP_check(no_generator.get(), ctx.get()));
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GROUP_CHECK, EC_R_UNDEFINED_GENERATOR}));
}

}  // namespace
