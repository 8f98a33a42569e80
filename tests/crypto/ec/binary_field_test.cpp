// The binary-field method: every binary curve of the table passes the group
// check; field polynomials, the discriminant, the addition's special
// cases, the ladder's ends, the point encodings and decompression.
#include "vectors.h"

namespace {

using namespace ec_test;
using EcBinaryFieldTest = ec_test::EcOpenerTest;

// The first call, with no array, returns only the number of curves and sizes the vector; the
// second fills it. A curve whose group cannot be built is left out, and the rest are sorted by the
// field type of their method rather than by name.
std::vector<int> binary_curves() {
  std::vector<EC_builtin_curve> curves(EC_get_builtin_curves(nullptr, 0));
  EC_get_builtin_curves(curves.data(), curves.size());
  std::vector<int> out;
  for (const auto& c : curves) {
    group_ptr g(EC_GROUP_new_by_curve_name(c.nid));
    if (g != nullptr && EC_METHOD_get_field_type(EC_GROUP_method_of(g.get())) == NID_X9_62_characteristic_two_field)
      out.push_back(c.nid);
  }
  return out;
}

TEST_F(EcBinaryFieldTest, EveryBinaryCurvePassesTheGroupCheck) {
  const std::vector<int> nids = binary_curves();
  // The count is taken before any stride is applied, so a binary curve that can no longer be built
  // fails here instead of silently dropping out of the loop.
  EXPECT_EQ(nids.size(), 42u);
  ctx_ptr ctx(BN_CTX_new());
  int index = 0;
  for (const int nid : nids) {
    // Only every vector_stride-th curve is run: a stride of 1 takes them all, a stride of 4 takes
    // indices 0, 4, 8 and so on.
    if (index++ % vector_stride != 0) continue;
    group_ptr group(EC_GROUP_new_by_curve_name(nid));
    // Comparing the method pointer shows that the curve runs on the shared binary-field method and
    // not on one of its own.
    EXPECT_EQ(EC_GROUP_get0_generator(group.get())->method, EC_GF2m_simple_method());
    EXPECT_EQ(EC_GROUP_check(group.get(), ctx.get()), 1) << OBJ_nid2sn(nid);
    // A key pair and a signature on each; the Oakley curves' orders are
    // even ("not suitable for ECDSA").
    key_ptr key(EC_KEY_new());
    ASSERT_EQ(EC_KEY_set_group(key.get(), group.get()), 1);
    ASSERT_EQ(EC_KEY_generate_key(key.get()), 1) << OBJ_nid2sn(nid);
    EXPECT_EQ(EC_KEY_check_key(key.get()), 1) << OBJ_nid2sn(nid);
    // The key pair has been checked by now; only the signature is skipped for an even order,
    // because ECDSA needs inverses modulo the order.
    if (!BN_is_odd(EC_GROUP_get0_order(group.get()))) continue;
    const unsigned char dgst[32] = {0x5a, 1, 2, 3};
    sig_ptr sig(ECDSA_do_sign(dgst, sizeof(dgst), key.get()));
    ASSERT_NE(sig, nullptr) << OBJ_nid2sn(nid);
    EXPECT_EQ(ECDSA_do_verify(dgst, sizeof(dgst), sig.get(), key.get()), 1) << OBJ_nid2sn(nid);
  }
  ERR_clear_error();
}

// t^163 + t^7 + t^6 + t^3 + 1, the field of sect163k1.
bn_ptr f163() { return hex("0800000000000000000000000000000000000000C9"); }

TEST_F(EcBinaryFieldTest, FieldPolynomialsAndDiscriminant) {
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr one = word(1);
  // The polynomial's last octet 0xC9 is 1100 1001 in binary, which gives t^7, t^6, t^3 and 1; the
  // leading term t^163 sets the degree expected below.
  group_ptr ok(EC_GROUP_new_curve_GF2m(f163().get(), one.get(), one.get(), ctx.get()));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(EC_GROUP_get_degree(ok.get()), 163);
  // t^113 + t^9 + 1: a trinomial.
  group_ptr tri(EC_GROUP_new_curve_GF2m(hex("20000000000000000000000000201").get(), one.get(), one.get(), ctx.get()));
  // 0x201 has bits 9 and 0 set, so with the top bit there are three terms.
  EXPECT_NE(tri, nullptr);
  // Four terms.
  group_ptr four(EC_GROUP_new_curve_GF2m(hex("08000000000000000000000000000000000000000D").get(), one.get(),
                                         one.get(), ctx.get()));
  // 0x0D is 1101 in binary: t^3, t^2 and 1, which with t^163 make four terms. The method takes
  // three or five, and the group is refused as soon as its curve is set.
  EXPECT_EQ(four, nullptr);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GF2M_SIMPLE_GROUP_SET_CURVE, EC_R_UNSUPPORTED_FIELD}));
  bn_ptr zero(BN_new());
  // For y^2 + xy = x^3 + ax^2 + b the discriminant is b, so b = 0 gives a singular curve. Building
  // the group does not look at this, hence the non-null result; only the explicit check reports it
  // with 0.
  group_ptr singular(EC_GROUP_new_curve_GF2m(f163().get(), one.get(), zero.get(), ctx.get()));
  ASSERT_NE(singular, nullptr);
  EXPECT_EQ(EC_GROUP_check_discriminant(singular.get(), ctx.get()), 0);
  // The check also works without a context from the caller.
  EXPECT_EQ(EC_GROUP_check_discriminant(ok.get(), nullptr), 1);
  ERR_clear_error();
}

TEST_F(EcBinaryFieldTest, AdditionSpecialCases) {
  ctx_ptr ctx(BN_CTX_new());
  group_ptr group(EC_GROUP_new_by_curve_name(721));
  const EC_POINT* g = EC_GROUP_get0_generator(group.get());
  bn_ptr x(BN_new()), y(BN_new());
  ASSERT_EQ(EC_POINT_get_affine_coordinates(group.get(), g, x.get(), y.get(), ctx.get()), 1);
  // -(x, y) = (x, x + y): their sum is the point at infinity.
  point_ptr neg(EC_POINT_dup(g, group.get()));
  ASSERT_EQ(EC_POINT_invert(group.get(), neg.get(), ctx.get()), 1);
  bn_ptr nx(BN_new()), ny(BN_new()), xy(BN_new());
  EC_POINT_get_affine_coordinates(group.get(), neg.get(), nx.get(), ny.get(), ctx.get());
  // Addition in the field is exclusive or, with no carry and no reduction.
  BN_GF2m_add(xy.get(), x.get(), y.get());
  EXPECT_EQ(BN_cmp(ny.get(), xy.get()), 0);
  point_ptr sum(EC_POINT_new(group.get()));
  // Both points have the same x, so the usual slope (y1 + y2) / (x1 + x2) would divide by zero.
  // The addition has to notice the opposite points and return infinity itself.
  ASSERT_EQ(EC_POINT_add(group.get(), sum.get(), g, neg.get(), ctx.get()), 1);
  EXPECT_EQ(EC_POINT_is_at_infinity(group.get(), sum.get()), 1);
  // The point with x = 0 is (0, sqrt(b)) and has order 2; on sect163k1
  // b = 1.
  point_ptr two_torsion(EC_POINT_new(group.get()));
  bn_ptr zero(BN_new()), one = word(1);
  // With b = 1 the square root is 1 as well, so the point is (0, 1); it satisfies the equation
  // because y^2 = b when x = 0.
  ASSERT_EQ(EC_POINT_set_affine_coordinates(group.get(), two_torsion.get(), zero.get(), one.get(), ctx.get()), 1);
  // The doubling slope x + y/x has no value at x = 0, so this case too needs its own answer.
  ASSERT_EQ(EC_POINT_dbl(group.get(), sum.get(), two_torsion.get(), ctx.get()), 1);
  EXPECT_EQ(EC_POINT_is_at_infinity(group.get(), sum.get()), 1);
  // 2G + G against 3G.
  point_ptr two(EC_POINT_new(group.get())), three(EC_POINT_new(group.get())), mul3(EC_POINT_new(group.get()));
  ASSERT_EQ(EC_POINT_dbl(group.get(), two.get(), g, ctx.get()), 1);
  ASSERT_EQ(EC_POINT_add(group.get(), three.get(), two.get(), g, ctx.get()), 1);
  bn_ptr k3 = word(3);
  // A scalar given as the third argument multiplies the group's generator; the null point and
  // scalar leave out the second product. The result comes from the multiplication code,
  // independently of the doubling and addition above.
  ASSERT_EQ(EC_POINT_mul(group.get(), mul3.get(), k3.get(), nullptr, nullptr, ctx.get()), 1);
  EXPECT_EQ(EC_POINT_cmp(group.get(), three.get(), mul3.get(), ctx.get()), 0);
}

// The ladder's ends: (n - 1)·G leaves s at infinity and gives -G; n·G and
// 0·G give the point at infinity; a sum of two products agrees with the
// windowed method.
TEST_F(EcBinaryFieldTest, LadderEnds) {
  ctx_ptr ctx(BN_CTX_new());
  // The same ends are tried on three curves, so that a result does not hang on one curve's
  // coefficients or order.
  for (const int nid : {721, 723, 729}) {
    group_ptr group(EC_GROUP_new_by_curve_name(nid));
    const EC_POINT* g = EC_GROUP_get0_generator(group.get());
    // The group keeps its own order, so the subtraction is done on a duplicate.
    bn_ptr n_minus_1(BN_dup(EC_GROUP_get0_order(group.get())));
    BN_sub_word(n_minus_1.get(), 1);
    point_ptr r(EC_POINT_new(group.get())), neg(EC_POINT_dup(g, group.get()));
    ASSERT_EQ(EC_POINT_mul(group.get(), r.get(), n_minus_1.get(), nullptr, nullptr, ctx.get()), 1);
    EC_POINT_invert(group.get(), neg.get(), ctx.get());
    // Because n·G is infinity, (n - 1)·G equals -G. The ladder carries two neighbouring multiples,
    // and here the upper one is infinity, so y cannot be recovered in the usual way.
    EXPECT_EQ(EC_POINT_cmp(group.get(), r.get(), neg.get(), ctx.get()), 0) << nid;
    bn_ptr n(BN_dup(EC_GROUP_get0_order(group.get()))), zero(BN_new());
    // The scalar is the order itself, not reduced beforehand, so the multiplication has to cope
    // with a value outside 0 to n - 1.
    ASSERT_EQ(EC_POINT_mul(group.get(), r.get(), n.get(), nullptr, nullptr, ctx.get()), 1);
    EXPECT_EQ(EC_POINT_is_at_infinity(group.get(), r.get()), 1);
    ASSERT_EQ(EC_POINT_mul(group.get(), r.get(), zero.get(), nullptr, nullptr, ctx.get()), 1);
    EXPECT_EQ(EC_POINT_is_at_infinity(group.get(), r.get()), 1);

    bn_ptr a = hex("1234567890ABCDEF"), b = hex("FEDCBA0987654321");
    point_ptr q(EC_POINT_new(group.get())), both(EC_POINT_new(group.get())), wnaf(EC_POINT_new(group.get()));
    ASSERT_EQ(EC_POINT_mul(group.get(), q.get(), b.get(), nullptr, nullptr, ctx.get()), 1);
    // This computes a·G + b·Q, with G taken from the group. As Q = b·G, the sum is (a + b^2)·G.
    ASSERT_EQ(EC_POINT_mul(group.get(), both.get(), a.get(), q.get(), b.get(), ctx.get()), 1);
    const EC_POINT* points[] = {g, q.get()};
    const BIGNUM* scalars[] = {a.get(), b.get()};
    // The same sum with G passed as an ordinary point and no generator scalar. Agreement of the
    // two results ties the ladder to the other method.
    ASSERT_EQ(EC_POINTs_mul(group.get(), wnaf.get(), nullptr, 2, points, scalars, ctx.get()), 1);
    EXPECT_EQ(EC_POINT_cmp(group.get(), both.get(), wnaf.get(), ctx.get()), 0) << nid;
  }
}

TEST_F(EcBinaryFieldTest, Encodings) {
  ctx_ptr ctx(BN_CTX_new());
  group_ptr group(EC_GROUP_new_by_curve_name(723));
  const EC_POINT* g = EC_GROUP_get0_generator(group.get());
  // A null buffer asks for the length only. A field element of 163 bits takes (163 + 7) / 8 = 21
  // octets, so the compressed form needs 1 + 21 = 22 and the other two 1 + 42 = 43.
  EXPECT_EQ(EC_POINT_point2oct(group.get(), g, POINT_CONVERSION_COMPRESSED, nullptr, 0, ctx.get()), 22u);
  EXPECT_EQ(EC_POINT_point2oct(group.get(), g, POINT_CONVERSION_UNCOMPRESSED, nullptr, 0, ctx.get()), 43u);
  EXPECT_EQ(EC_POINT_point2oct(group.get(), g, POINT_CONVERSION_HYBRID, nullptr, 0, ctx.get()), 43u);
  for (const auto form : {POINT_CONVERSION_COMPRESSED, POINT_CONVERSION_UNCOMPRESSED, POINT_CONVERSION_HYBRID}) {
    const qz_test::bytes octets = encode_point(group.get(), g, form);
    point_ptr back = decode_point(group.get(), octets);
    ASSERT_NE(back, nullptr) << form;
    EXPECT_EQ(EC_POINT_cmp(group.get(), back.get(), g, ctx.get()), 0) << form;
    // The lowest bit of the first octet carries the y bit in the compressed and hybrid forms (0x02
    // or 0x03, 0x06 or 0x07). Masking it leaves the form alone; an uncompressed point starts with
    // plain 0x04.
    EXPECT_EQ(octets[0] & ~1, form);
  }
  // The wrong y bit of a hybrid encoding.
  qz_test::bytes hybrid = encode_point(group.get(), g, POINT_CONVERSION_HYBRID);
  // Both coordinates stay correct and on the curve, so only a comparison of the y bit with the
  // real y can refuse this input.
  hybrid[0] ^= 1;
  EXPECT_EQ(decode_point(group.get(), hybrid), nullptr);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GF2M_SIMPLE_OCT2POINT, EC_R_INVALID_ENCODING}));

  point_ptr inf(EC_POINT_new(group.get()));
  EC_POINT_set_to_infinity(group.get(), inf.get());
  // The starting value differs from the expected 0, so the check after the successful call proves
  // that the octet was written.
  unsigned char one_byte = 0xFF;
  EXPECT_EQ(EC_POINT_point2oct(group.get(), inf.get(), POINT_CONVERSION_COMPRESSED, nullptr, 0, ctx.get()), 1u);
  // A buffer with size 0 is not a length query: infinity needs one octet, so the call fails.
  EXPECT_EQ(EC_POINT_point2oct(group.get(), inf.get(), POINT_CONVERSION_COMPRESSED, &one_byte, 0, ctx.get()), 0u);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GF2M_SIMPLE_POINT2OCT, EC_R_BUFFER_TOO_SMALL}));
  EXPECT_EQ(EC_POINT_point2oct(group.get(), inf.get(), POINT_CONVERSION_COMPRESSED, &one_byte, 1, ctx.get()), 1u);
  EXPECT_EQ(one_byte, 0);
  // The forms are 2, 4 and 6. The value 3 is compressed with the y bit set, which is legal as a
  // first octet but not as a form.
  EXPECT_EQ(EC_POINT_point2oct(group.get(), g, static_cast<point_conversion_form_t>(3), nullptr, 0, ctx.get()), 0u);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GF2M_SIMPLE_POINT2OCT, EC_R_INVALID_FORM}));
  // One octet less than the 43 that the uncompressed point needs.
  qz_test::bytes out(42);
  EXPECT_EQ(EC_POINT_point2oct(group.get(), g, POINT_CONVERSION_UNCOMPRESSED, out.data(), out.size(), ctx.get()), 0u);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GF2M_SIMPLE_POINT2OCT, EC_R_BUFFER_TOO_SMALL}));

  const qz_test::bytes uncompressed = encode_point(group.get(), g, POINT_CONVERSION_UNCOMPRESSED);
  // Apart from the empty input, each row breaks one rule of the encoding: an unknown form (0x08),
  // a y bit on the infinity octet (0x01), infinity with an octet after it, and an uncompressed
  // point one octet short. The last two rows alter a good encoding.
  const struct {
    qz_test::bytes octets;
    int reason;
  } refused[] = {
      {{}, EC_R_BUFFER_TOO_SMALL},
      {{0x08}, EC_R_INVALID_ENCODING},
      {{0x01}, EC_R_INVALID_ENCODING},
      {{0x00, 0x00}, EC_R_INVALID_ENCODING},
      {qz_test::bytes(uncompressed.begin(), uncompressed.end() - 1), EC_R_INVALID_ENCODING},
      {[&] {
         qz_test::bytes v = uncompressed;
         // 0x05 is the uncompressed form with the y bit set; that form carries the whole y and
         // allows no such bit.
         v[0] = 0x05;
         return v;
       }(),
       EC_R_INVALID_ENCODING},
      {[&] {
         qz_test::bytes v = uncompressed;
         // The first octet of x covers bits 160 to 167, so 0x08 sets bit 163. Elements of the
         // field end at bit 162, and a larger value is refused, not reduced.
         v[1] = 0x08;  // bit 163 of x
         return v;
       }(),
       EC_R_INVALID_ENCODING},
  };
  for (const auto& c : refused) {
    point_ptr p(EC_POINT_new(group.get()));
    EXPECT_EQ(EC_POINT_oct2point(group.get(), p.get(), c.octets.data(), c.octets.size(), ctx.get()), 0)
        << qz_test::hex(c.octets);
    EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GF2M_SIMPLE_OCT2POINT, c.reason})) << qz_test::hex(c.octets);
  }
  point_ptr p(EC_POINT_new(group.get()));
  // A single zero octet is the whole encoding of infinity, in contrast to the two-octet row above.
  const unsigned char infinity = 0;
  EXPECT_EQ(EC_POINT_oct2point(group.get(), p.get(), &infinity, 1, ctx.get()), 1);
  EXPECT_EQ(EC_POINT_is_at_infinity(group.get(), p.get()), 1);
  ERR_clear_error();
}

TEST_F(EcBinaryFieldTest, Decompression) {
  ctx_ptr ctx(BN_CTX_new());
  group_ptr group(EC_GROUP_new_by_curve_name(723));
  bn_ptr b(BN_new()), sqrt_b(BN_new()), y(BN_new());
  EC_GROUP_get_curve(group.get(), nullptr, nullptr, b.get(), ctx.get());
  bn_ptr field(BN_new());
  EC_GROUP_get_curve(group.get(), field.get(), nullptr, nullptr, ctx.get());
  // The expected y at x = 0, where the curve equation shrinks to y^2 = b.
  ASSERT_EQ(BN_GF2m_mod_sqrt(sqrt_b.get(), b.get(), field.get(), ctx.get()), 1);
  bn_ptr zero(BN_new());
  // Squaring is one-to-one in a binary field, so b has a single root and the point is its own
  // negative. The requested y bit has nothing to choose between, and both values must give the
  // same point.
  for (const int bit : {0, 1}) {
    point_ptr p(EC_POINT_new(group.get()));
    ASSERT_EQ(EC_POINT_set_compressed_coordinates(group.get(), p.get(), zero.get(), bit, ctx.get()), 1);
    ASSERT_EQ(EC_POINT_get_affine_coordinates(group.get(), p.get(), nullptr, y.get(), ctx.get()), 1);
    EXPECT_EQ(BN_cmp(y.get(), sqrt_b.get()), 0);
  }
  // Half the x values have no point: the first x that fails leaves one
  // entry on the queue, and earlier entries are gone.
  int tried = 0;
  for (BN_ULONG w = 2; w < 40; ++w) {
    bn_ptr x = word(w);
    point_ptr p(EC_POINT_new(group.get()));
    // A stale entry is planted before each attempt. If the failing call did not clear it, the
    // count below would be 2.
    ERR_put_error(ERR_LIB_EC, 0, EC_R_INVALID_FORM, __FILE__, __LINE__);
    // This x has a point, so the planted entry is removed and the next x is tried.
    if (EC_POINT_set_compressed_coordinates(group.get(), p.get(), x.get(), 0, ctx.get()) == 1) {
      ERR_clear_error();
      continue;
    }
    ++tried;
    EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GF2M_SIMPLE_SET_COMPRESSED_COORDINATES, EC_R_INVALID_COMPRESSED_POINT}));
    EXPECT_EQ(drain_errors(), 1);
    break;
  }
  // Zero here would mean that none of the 38 values from 2 to 39 was refused, and that the error
  // checks never ran.
  EXPECT_EQ(tried, 1);
}

// Wycheproof's ECDH files of binary curves.
class WycheproofBinaryEcdh : public EcBinaryFieldTest, public ::testing::WithParamInterface<const char*> {};

// Each vector gives a private scalar and a peer key. A secret is computed only if the peer's point
// can be extracted and decoded; a refusal at any stage leaves shared empty, which is what an
// invalid vector must produce.
TEST_P(WycheproofBinaryEcdh, SharedSecret) {
  const std::string file = GetParam();
  const qz_test::json doc = qz_test::wycheproof(file);
  qz_test::tally tally;
  int index = 0;
  for (const auto& group : doc["testGroups"].items) {
    const int nid = curve_nid(group["curve"].str);
    ASSERT_NE(nid, 0) << group["curve"].str;
    for (const auto& test : group["tests"].items) {
      // The index runs on across the groups of a file, so the sampling is not restarted by each
      // group. The factor 2 takes half as many vectors as the plain stride.
      if (index++ % (2 * vector_stride) != 0) continue;
      key_ptr key(EC_KEY_new_by_curve_name(nid));
      ASSERT_EQ(EC_KEY_set_private_key(key.get(), from_bytes(test["private"].hex_bytes()).get()), 1);
      // The public value is a whole key structure, from which the helper takes the point's octets
      // for this curve. An empty result counts as a refusal.
      const qz_test::bytes octets = spki_point(test["public"].hex_bytes(), nid);
      point_ptr peer = octets.empty() ? nullptr : decode_point(EC_KEY_get0_group(key.get()), octets);
      qz_test::bytes shared;
      if (peer != nullptr) {
        // The secret is one field element, rounded up to whole octets: (283 + 7) / 8 = 36 for 283
        // bits and (571 + 7) / 8 = 72 for 571.
        shared.resize((static_cast<size_t>(EC_GROUP_get_degree(EC_KEY_get0_group(key.get()))) + 7) / 8);
        // Without a derivation function the shared x coordinate itself is returned, the value that
        // the vectors list.
        const int n = ECDH_compute_key(shared.data(), shared.size(), peer.get(), key.get(), nullptr);
        shared.resize(n > 0 ? static_cast<size_t>(n) : 0);
      }
      const std::string& expected = test["result"].str;
      tally.count(expected);
      // Vectors with a verdict other than valid or invalid are only counted, since either outcome
      // is allowed for them.
      if (expected == "valid") EXPECT_EQ(qz_test::hex(shared), test["shared"].str) << file << " " << test["tcId"].integer();
      if (expected == "invalid") EXPECT_TRUE(shared.empty()) << file << " tcId " << test["tcId"].integer();
      ERR_clear_error();
    }
  }
  tally.report(file);
}

// The parameter is the file's name, so each file runs and is reported as its own test.
INSTANTIATE_TEST_SUITE_P(BinaryCurves, WycheproofBinaryEcdh,
                         ::testing::Values("ecdh_sect283k1_test.json", "ecdh_sect571r1_test.json"));

}  // namespace
