// The group and point front and the prime-field arithmetic, on each of the
// three prime-field methods: compatibility, accessors, arithmetic edge
// cases and the octet encodings.
#include "ec_support.h"

namespace {

using namespace ec_test;
using EcGroupPointTest = ec_test::EcOpenerTest;

// Drives groups and points through the public functions and, for field arithmetic, through the
// method's own slots. The parameterised tests build one curve with each method by group_on, so the
// stored coordinates may differ in form while the answers must agree. The others take named
// curves, or tiny ones over 5 and 23 whose values can be worked out by hand. Refusals are mostly
// checked by the function and reason of the last error, which is why the queue is cleared before a
// call that should fail. Points are compared by EC_POINT_cmp, where 0 is equal and 1 is different,
// since one point has many projective forms.
class EcMethods : public EcGroupPointTest, public ::testing::WithParamInterface<method_case> {};

TEST_P(EcMethods, ArithmeticEdgeCases) {
  ctx_ptr ctx(BN_CTX_new());
  group_ptr group = group_on(GetParam().method(), 415);
  ASSERT_NE(group, nullptr);
  const EC_GROUP* g = group.get();
  const EC_POINT* gen = EC_GROUP_get0_generator(g);
  // The objects are reused from step to step: sum holds 2P, then 4P, then infinity, and copy goes
  // from P to 2P. Moving a step changes what the later ones work on.
  point_ptr twice(EC_POINT_new(g)), sum(EC_POINT_new(g)), copy(EC_POINT_dup(gen, g));
  // P + P through two objects is 2P; the output may be an input.
  ASSERT_TRUE(EC_POINT_dbl(g, twice.get(), gen, ctx.get()));
  // The general addition formula breaks down for equal points, so they must be recognised by
  // value; gen and copy are different objects.
  ASSERT_TRUE(EC_POINT_add(g, sum.get(), gen, copy.get(), ctx.get()));
  EXPECT_EQ(EC_POINT_cmp(g, twice.get(), sum.get(), ctx.get()), 0);
  ASSERT_TRUE(EC_POINT_add(g, copy.get(), copy.get(), gen, ctx.get()));
  EXPECT_EQ(EC_POINT_cmp(g, copy.get(), twice.get(), ctx.get()), 0);
  // Doubling in place. The 4P is not compared and is overwritten by the next sum.
  ASSERT_TRUE(EC_POINT_dbl(g, sum.get(), sum.get(), ctx.get()));
  // P + (-P) is infinity, not affine.
  point_ptr neg(EC_POINT_dup(gen, g));
  ASSERT_TRUE(EC_POINT_invert(g, neg.get(), ctx.get()));
  // P and -P share x and differ in y; the expected 1 also tells a difference from the -1 of an
  // error.
  EXPECT_EQ(EC_POINT_cmp(g, neg.get(), gen, ctx.get()), 1);
  ASSERT_TRUE(EC_POINT_add(g, sum.get(), gen, neg.get(), ctx.get()));
  EXPECT_TRUE(EC_POINT_is_at_infinity(g, sum.get()));
  // Infinity has Z = 0. A flag still set would let later code take the coordinates as affine.
  EXPECT_EQ(sum->Z_is_one, 0);
  // Infinity: inverting and doubling leave it, two of them compare equal.
  ASSERT_TRUE(EC_POINT_invert(g, sum.get(), ctx.get()));
  ASSERT_TRUE(EC_POINT_dbl(g, sum.get(), sum.get(), ctx.get()));
  EXPECT_TRUE(EC_POINT_is_at_infinity(g, sum.get()));
  point_ptr inf(EC_POINT_new(g));
  EC_POINT_set_to_infinity(g, inf.get());
  // One infinity came out of an addition and the other was set directly, so their X and Y need not
  // match; only Z may count.
  EXPECT_EQ(EC_POINT_cmp(g, sum.get(), inf.get(), ctx.get()), 0);
  EXPECT_EQ(EC_POINT_is_on_curve(g, inf.get(), ctx.get()), 1);
  ERR_clear_error();
  bn_ptr x(BN_new()), y(BN_new());
  // Infinity has no affine coordinates, so this must fail with its own reason instead of giving
  // numbers.
  EXPECT_FALSE(EC_POINT_get_affine_coordinates(g, inf.get(), x.get(), y.get(), ctx.get()));
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_POINT_GET_AFFINE_COORDINATES, EC_R_POINT_AT_INFINITY}));
  // Blinding keeps the point and leaves it projective.
  point_ptr blinded(EC_POINT_dup(gen, g));
  // In Jacobian form x = X/Z^2 and y = Y/Z^3, so scaling by a factor keeps the point: with 2, (x,
  // y, 1) becomes (4x, 8y, 2). Z is then no longer 1, and only EC_POINT_cmp can show equality.
  ASSERT_TRUE(ec_point_blind_coordinates(g, blinded.get(), ctx.get()));
  EXPECT_EQ(blinded->Z_is_one, 0);
  EXPECT_EQ(EC_POINT_cmp(g, blinded.get(), gen, ctx.get()), 0);
  // A batch with infinity in the middle.
  point_ptr p1(EC_POINT_new(g)), p2(EC_POINT_new(g)), p3(EC_POINT_new(g));
  // 2P and 3P, fresh from the formulas, are the two entries that the batch has to normalise.
  EC_POINT_dbl(g, p1.get(), gen, ctx.get());
  EC_POINT_set_to_infinity(g, p2.get());
  EC_POINT_add(g, p3.get(), p1.get(), gen, ctx.get());
  // The batch rewrites its points in place, so the values to compare with are taken beforehand.
  point_ptr p1_copy(EC_POINT_dup(p1.get(), g)), p3_copy(EC_POINT_dup(p3.get(), g));
  EC_POINT* batch[] = {p1.get(), p2.get(), p3.get()};
  // The batch shares one inversion by multiplying the Z values together. The zero Z of infinity
  // would turn the product to zero, so that entry has to be left out of it.
  ASSERT_TRUE(EC_POINTs_make_affine(g, 3, batch, ctx.get()));
  EXPECT_EQ(p1->Z_is_one, 1);
  EXPECT_EQ(p3->Z_is_one, 1);
  EXPECT_TRUE(EC_POINT_is_at_infinity(g, p2.get()));
  EXPECT_EQ(EC_POINT_cmp(g, p1.get(), p1_copy.get(), ctx.get()), 0);
  EXPECT_EQ(EC_POINT_cmp(g, p3.get(), p3_copy.get(), ctx.get()), 0);
  // An empty batch is a success, not an error.
  EXPECT_TRUE(EC_POINTs_make_affine(g, 0, batch, ctx.get()));
  // A point off the curve is refused, and keeps what was set.
  ERR_clear_error();
  EXPECT_FALSE(EC_POINT_set_affine_coordinates(g, p1.get(), word(1).get(), word(1).get(), ctx.get()));
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_POINT_SET_AFFINE_COORDINATES, EC_R_POINT_IS_NOT_ON_CURVE}));
}

TEST_P(EcMethods, EncodingsRoundTrip) {
  group_ptr group = group_on(GetParam().method(), 415);
  const EC_GROUP* g = group.get();
  const EC_POINT* gen = EC_GROUP_get0_generator(g);
  // One form byte and 32 bytes for each coordinate: 1 + 32 = 33 with x alone, 1 + 64 = 65 with
  // both. Hybrid adds only a parity bit to the form byte, so its length is that of the
  // uncompressed form.
  const struct {
    point_conversion_form_t form;
    size_t length;
  } forms[] = {{POINT_CONVERSION_COMPRESSED, 33},
               {POINT_CONVERSION_UNCOMPRESSED, 65},
               {POINT_CONVERSION_HYBRID, 65}};
  for (const auto& f : forms) {
    // A null buffer asks for the length and writes nothing.
    EXPECT_EQ(EC_POINT_point2oct(g, gen, f.form, nullptr, 0, nullptr), f.length);
    const qz_test::bytes octets = encode_point(g, gen, f.form);
    point_ptr back = decode_point(g, octets);
    ASSERT_NE(back, nullptr) << f.form;
    // For the compressed form this also checks the square root and the choice between y and -y, as
    // only x and one bit were encoded.
    EXPECT_EQ(EC_POINT_cmp(g, back.get(), gen, nullptr), 0);
  }
}

// The name becomes part of the test's name, so each method needs a distinct one made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(PrimeField, EcMethods, ::testing::ValuesIn(prime_methods),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EcGroupPointTest, FrontRefusesMismatches) {
  ERR_clear_error();
  EXPECT_EQ(EC_GROUP_new(nullptr), nullptr);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GROUP_NEW, EC_R_SLOT_FULL}));
  group_ptr p256(EC_GROUP_new_by_curve_name(415));
  group_ptr k256(EC_GROUP_new_by_curve_name(714));
  // The copy carries its curve's name, which is what clashes with the P-256 group below.
  point_ptr q(EC_POINT_dup(EC_GROUP_get0_generator(k256.get()), k256.get()));
  ERR_clear_error();
  EXPECT_EQ(EC_POINT_is_on_curve(p256.get(), q.get(), nullptr), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_POINT_IS_ON_CURVE, EC_R_INCOMPATIBLE_OBJECTS}));
  // A group without a name takes points of any name of its method.
  group_ptr unnamed(EC_GROUP_dup(k256.get()));
  // Name 0 stands for unnamed and matches any name. The point does lie on this curve, so the
  // answer is 1 and not just the absence of an error.
  EC_GROUP_set_curve_name(unnamed.get(), 0);
  EXPECT_EQ(EC_POINT_is_on_curve(unnamed.get(), q.get(), nullptr), 1);
  // A point of another method.
  group_ptr simple = group_on(EC_GFp_simple_method(), 415);
  ERR_clear_error();
  EXPECT_EQ(EC_POINT_point2oct(simple.get(), EC_GROUP_get0_generator(p256.get()),
                               POINT_CONVERSION_UNCOMPRESSED, nullptr, 0, nullptr), 0U);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_POINT_POINT2OCT, EC_R_INCOMPATIBLE_OBJECTS}));
}

TEST_F(EcGroupPointTest, CurveStorageAndDiscriminant) {
  ctx_ptr ctx(BN_CTX_new());
  group_ptr group(EC_GROUP_new(EC_GFp_simple_method()));
  // The field must be odd and longer than two bits: 3 has only two, 4 has three but is even, and
  // 1000 is long enough but even.
  for (BN_ULONG p : {3U, 4U, 1000U}) {
    ERR_clear_error();
    EXPECT_FALSE(EC_GROUP_set_curve(group.get(), word(p).get(), word(1).get(), word(1).get(), ctx.get()));
    EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GFP_SIMPLE_GROUP_SET_CURVE, EC_R_INVALID_FIELD}));
  }
  // a = -3 however it is written; stored values come back reduced.
  const BN_ULONG p = 23;
  // Modulo 23, -3 + 23 = 20 and 43 - 23 = 20 are the same a, while 21 is -2 and must leave the
  // flag clear.
  for (long a : {-3L, 20L, 43L, 21L}) {
    bn_ptr av(BN_new());
    // BN_set_word takes an unsigned word and clears the sign, so the magnitude goes in first and
    // the sign after it.
    BN_set_word(av.get(), static_cast<BN_ULONG>(a < 0 ? -a : a));
    BN_set_negative(av.get(), a < 0);
    ASSERT_TRUE(EC_GROUP_set_curve(group.get(), word(p).get(), av.get(), word(30).get(), ctx.get()));
    EXPECT_EQ(group->a_is_minus3, a != 21L) << a;
    bn_ptr ra(BN_new()), rb(BN_new());
    EC_GROUP_get_curve(group.get(), nullptr, ra.get(), rb.get(), ctx.get());
    // b was given as 30, and 30 - 23 = 7.
    EXPECT_EQ(BN_get_word(rb.get()), 7U);
    EXPECT_EQ(BN_get_word(ra.get()), a == 21L ? 21U : 20U);
  }
  // A curve is regular when 4a^3 + 27b^2 is not 0 modulo p. For a = 2, b = 2 that is 32 + 108 =
  // 140, or 0 modulo 5; for a = 2, b = 1 it is 59, or 4.
  const struct {
    BN_ULONG p, a, b;
    int regular;
  } curves[] = {{5, 0, 0, 0}, {5, 0, 1, 1}, {5, 1, 0, 1}, {5, 2, 2, 0}, {5, 2, 1, 1}};
  for (const auto& c : curves) {
    for (const method_case& m : prime_methods) {
      // 5 is not a prime this method takes, so setting the curve would already fail.
      if (m.method == EC_GFp_nist_method) continue;
      group_ptr gr(EC_GROUP_new(m.method()));
      // Singular curves are stored without complaint too; only the discriminant check tells them
      // apart.
      ASSERT_TRUE(EC_GROUP_set_curve(gr.get(), word(c.p).get(), word(c.a).get(), word(c.b).get(), ctx.get()));
      EXPECT_EQ(EC_GROUP_check_discriminant(gr.get(), ctx.get()), c.regular)
          << m.name << " " << c.a << " " << c.b;
    }
  }
  // The NIST method takes only its five primes.
  group_ptr nist(EC_GROUP_new(EC_GFp_nist_method()));
  // Odd and long enough for the general checks, so the refusal can only come from the method's own
  // list of primes.
  bn_ptr p25519 = hex("7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFED");
  ERR_clear_error();
  EXPECT_FALSE(EC_GROUP_set_curve(nist.get(), p25519.get(), word(1).get(), word(1).get(), ctx.get()));
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GFP_NIST_GROUP_SET_CURVE, EC_R_NOT_A_NIST_PRIME}));
}

TEST_F(EcGroupPointTest, FieldInversionAndMontgomeryForm) {
  ctx_ptr ctx(BN_CTX_new());
  group_ptr mont(EC_GROUP_new_by_curve_name(415));
  group_ptr simple = group_on(EC_GFp_simple_method(), 415);
  bn_ptr r(BN_new());
  for (const EC_GROUP* g : {mont.get(), simple.get()}) {
    ERR_clear_error();
    // Zero to the power p-2 is just zero, so an inversion done by that power needs a check of its
    // own to fail here.
    EXPECT_FALSE(ec_call(g->method->field_inv, g, r.get(), word(0).get(), ctx.get()));
    EXPECT_EQ(last_reason(), EC_R_CANNOT_INVERT);
    // Both groups answer 1, so the slot inverts the number as it stands. Were 1 read as an encoded
    // element in the Montgomery group, the result would be R^2 modulo p instead.
    ASSERT_TRUE(ec_call(g->method->field_inv, g, r.get(), BN_value_one(), ctx.get()));
    EXPECT_TRUE(BN_is_one(r.get()));
  }
  // The Montgomery one decodes to 1; a copy keeps working after its source goes.
  ASSERT_TRUE(ec_call(mont->method->field_set_to_one, mont.get(), r.get(), ctx.get()));
  // One is stored there as R modulo p: with R = 32 and p = 23 it would be 9.
  EXPECT_FALSE(BN_is_one(r.get()));
  ec_call(mont->method->field_decode, mont.get(), r.get(), r.get(), ctx.get());
  EXPECT_TRUE(BN_is_one(r.get()));
  group_ptr copy(EC_GROUP_dup(mont.get()));
  // Frees the source group, so the check that follows can succeed only if the copy has field data
  // of its own.
  mont.reset();
  EXPECT_TRUE(EC_GROUP_check(copy.get(), ctx.get()));
  // A Montgomery group without a curve has no field operations.
  group_ptr empty(EC_GROUP_new(EC_GFp_mont_method()));
  ERR_clear_error();
  EXPECT_FALSE(ec_call(empty->method->field_mul, empty.get(), r.get(), r.get(), r.get(), ctx.get()));
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GFP_MONT_FIELD_MUL, EC_R_NOT_INITIALIZED}));
}

// Without a context the Montgomery field operations make their own and
// answer as with one.
TEST_F(EcGroupPointTest, MontgomeryFieldWithoutContext) {
  ctx_ptr ctx(BN_CTX_new());
  group_ptr g(EC_GROUP_new_by_curve_name(415));
  // The slots for encoding and decoding called below belong to the Montgomery method, so the test
  // stops if the curve comes with another.
  ASSERT_EQ(EC_GROUP_method_of(g.get()), EC_GFp_mont_method());
  const EC_METHOD* m = g->method;
  bn_ptr a = hex("6B17D1F2E12C4247F8BCE6E563A440F277037D812DEB33A0F4A13945D898C296");
  bn_ptr b = hex("4FE342E2FE1A7F9B8EE7EB4A7C0F9E162BCE33576B315ECECBB6406837BF51F5");
  bn_ptr with(BN_new()), without(BN_new());
  // Captures both results by reference, so each call compares what the latest pair of operations
  // left there.
  const auto same = [&](const char* what) {
    EXPECT_EQ(BN_cmp(with.get(), without.get()), 0) << what;
  };
  ASSERT_TRUE(ec_call(m->field_mul, g.get(), with.get(), a.get(), b.get(), ctx.get()));
  ASSERT_TRUE(ec_call(m->field_mul, g.get(), without.get(), a.get(), b.get(), nullptr));
  same("field_mul");
  ASSERT_TRUE(ec_call(m->field_sqr, g.get(), with.get(), a.get(), ctx.get()));
  ASSERT_TRUE(ec_call(m->field_sqr, g.get(), without.get(), a.get(), nullptr));
  same("field_sqr");
  ASSERT_TRUE(ec_call(m->field_encode, g.get(), with.get(), a.get(), ctx.get()));
  ASSERT_TRUE(ec_call(m->field_encode, g.get(), without.get(), a.get(), nullptr));
  same("field_encode");
  // Relies on with still holding the encoded a from the step before; decoding it must give a back.
  ASSERT_TRUE(ec_call(m->field_decode, g.get(), without.get(), with.get(), nullptr));
  EXPECT_EQ(BN_cmp(without.get(), a.get()), 0) << "field_decode";
}

TEST_F(EcGroupPointTest, GeneratorOrderAndCofactor) {
  ctx_ptr ctx(BN_CTX_new());
  group_ptr named(EC_GROUP_new_by_curve_name(415));
  group_ptr group(EC_GROUP_dup(named.get()));
  const EC_POINT* gen = EC_GROUP_get0_generator(named.get());
  bn_ptr order(BN_dup(EC_GROUP_get0_order(named.get())));
  // Derived cofactor 1; an order one bit longer than the field is taken, two bits not.
  ASSERT_TRUE(EC_GROUP_set_generator(group.get(), gen, order.get(), nullptr));
  EXPECT_TRUE(BN_is_one(EC_GROUP_get0_cofactor(group.get())));
  bn_ptr long_order(BN_new());
  // Bits 256 and 0 make a number of 257 bits against a field of 256. The number of points may
  // slightly exceed p, hence the one extra bit; setting bit 257 as well makes it 258.
  BN_set_bit(long_order.get(), 256);
  BN_set_bit(long_order.get(), 0);
  EXPECT_TRUE(EC_GROUP_set_generator(group.get(), gen, long_order.get(), nullptr));
  BN_set_bit(long_order.get(), 257);
  ERR_clear_error();
  EXPECT_FALSE(EC_GROUP_set_generator(group.get(), gen, long_order.get(), nullptr));
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GROUP_SET_GENERATOR, EC_R_INVALID_GROUP_ORDER}));
  // A short order leaves the cofactor unknown; an even one leaves no Montgomery context.
  bn_ptr short_order = word(1000);
  ASSERT_TRUE(EC_GROUP_set_generator(group.get(), gen, short_order.get(), nullptr));
  EXPECT_TRUE(BN_is_zero(EC_GROUP_get0_cofactor(group.get())));
  // Montgomery reduction needs an odd modulus, and without that context the inversion modulo the
  // order below returns 0.
  EXPECT_EQ(EC_GROUP_get_mont_data(group.get()), nullptr);
  bn_ptr r(BN_new());
  EXPECT_EQ(ec_group_inverse_mod_order(group.get(), r.get(), BN_value_one(), ctx.get()), 0);
  // Unknown and known cofactor compare as different.
  ASSERT_TRUE(EC_GROUP_set_generator(group.get(), gen, order.get(), nullptr));
  EXPECT_EQ(EC_GROUP_cmp(group.get(), named.get(), ctx.get()), 0);
  BN_zero_ex(group->cofactor);
  EXPECT_EQ(EC_GROUP_cmp(group.get(), named.get(), ctx.get()), 1);
  EXPECT_EQ(EC_GROUP_cmp(named.get(), named.get(), ctx.get()), 0);
  // A group without generator cannot be compared.
  group_ptr bare(EC_GROUP_new(EC_GFp_mont_method()));
  bn_ptr p(BN_new()), a(BN_new()), b(BN_new());
  EC_GROUP_get_curve(named.get(), p.get(), a.get(), b.get(), ctx.get());
  // The bare group gets the same curve, so the comparison gets past the coefficients and fails for
  // want of a generator. That is -1, an error, not the 1 of a difference.
  EC_GROUP_set_curve(bare.get(), p.get(), a.get(), b.get(), ctx.get());
  ERR_clear_error();
  EXPECT_EQ(EC_GROUP_cmp(bare.get(), named.get(), ctx.get()), -1);
  EXPECT_EQ(last_reason(), EC_R_UNDEFINED_GENERATOR);
  // The seed.
  const unsigned char seed[3] = {1, 2, 3};
  EXPECT_EQ(EC_GROUP_set_seed(group.get(), seed, 3), 3U);
  // Length 0 removes the seed, and the 1 returned means success; for a real seed the return value
  // is its length.
  EXPECT_EQ(EC_GROUP_set_seed(group.get(), seed, 0), 1U);
  EXPECT_EQ(EC_GROUP_get0_seed(group.get()), nullptr);
  EXPECT_EQ(EC_GROUP_get_seed_len(group.get()), 0U);
}

TEST_F(EcGroupPointTest, DecodingRefusesBadEncodings) {
  group_ptr group(EC_GROUP_new_by_curve_name(415));
  const EC_GROUP* g = group.get();
  const qz_test::bytes good = encode_point(g, EC_GROUP_get0_generator(g), POINT_CONVERSION_UNCOMPRESSED);
  qz_test::bytes hybrid = encode_point(g, EC_GROUP_get0_generator(g), POINT_CONVERSION_HYBRID);
  qz_test::bytes wrong_parity = hybrid;
  // The low bit of a hybrid form byte is the parity of y, so flipping it turns 06 into 07 or back
  // and contradicts the y that follows.
  wrong_parity[0] ^= 1;
  qz_test::bytes x_is_p = good;
  bn_ptr p(BN_new());
  EC_GROUP_get_curve(g, p.get(), nullptr, nullptr, nullptr);
  // p is the same as 0 in the field, but a coordinate must be below p. The padded write starts
  // after the form byte and keeps the length at 65, so only the range of x is wrong.
  BN_bn2binpad(p.get(), x_is_p.data() + 1, 32);
  const struct {
    const char* what;
    qz_test::bytes octets;
    int reason;
  } cases[] = {
      {"empty", {}, EC_R_BUFFER_TOO_SMALL},
      {"infinity with a trailing byte", {0x00, 0x00}, EC_R_INVALID_ENCODING},
      {"first byte 01", {0x01}, EC_R_INVALID_ENCODING},
      {"first byte 05", qz_test::bytes(65, 0x05), EC_R_INVALID_ENCODING},
      {"first byte 08", qz_test::bytes(65, 0x08), EC_R_INVALID_ENCODING},
      {"first byte ff", qz_test::bytes(65, 0xFF), EC_R_INVALID_ENCODING},
      {"64 bytes", qz_test::bytes(good.begin(), good.end() - 1), EC_R_INVALID_ENCODING},
      {"hybrid parity", wrong_parity, EC_R_INVALID_ENCODING},
      {"x = p", x_is_p, EC_R_INVALID_ENCODING},
  };
  for (const auto& c : cases) {
    ERR_clear_error();
    point_ptr pt(EC_POINT_new(g));
    EXPECT_FALSE(EC_POINT_oct2point(g, pt.get(), c.octets.data(), c.octets.size(), nullptr)) << c.what;
    EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GFP_SIMPLE_OCT2POINT, c.reason})) << c.what;
  }
  // The same bytes as an uncompressed point decode; infinity is one zero byte.
  hybrid[0] = 0x04;
  EXPECT_NE(decode_point(g, hybrid), nullptr);
  const qz_test::bytes zero = {0x00};
  point_ptr inf = decode_point(g, zero);
  ASSERT_NE(inf, nullptr);
  EXPECT_TRUE(EC_POINT_is_at_infinity(g, inf.get()));
  for (auto form : {POINT_CONVERSION_COMPRESSED, POINT_CONVERSION_UNCOMPRESSED, POINT_CONVERSION_HYBRID}) {
    EXPECT_EQ(encode_point(g, inf.get(), form), zero);
  }
  ERR_clear_error();
  unsigned char buf[65];
  // 3 is not a conversion form: the enumerators are 2, 4 and 6, and the parity bit is added only
  // in the encoded byte.
  EXPECT_EQ(EC_POINT_point2oct(g, EC_GROUP_get0_generator(g), static_cast<point_conversion_form_t>(3), buf, 65, nullptr), 0U);
  EXPECT_EQ(last_reason(), EC_R_INVALID_FORM);
  // One byte short of the 65 needed.
  EXPECT_EQ(EC_POINT_point2oct(g, EC_GROUP_get0_generator(g), POINT_CONVERSION_UNCOMPRESSED, buf, 64, nullptr), 0U);
  EXPECT_EQ(last_reason(), EC_R_BUFFER_TOO_SMALL);
}

TEST_F(EcGroupPointTest, CompressedPoints) {
  ctx_ptr ctx(BN_CTX_new());
  group_ptr group(EC_GROUP_new_by_curve_name(415));
  const EC_GROUP* g = group.get();
  // An x whose right side is not a square: one entry, and what the caller
  // had queued is gone.
  point_ptr pt(EC_POINT_new(g));
  // About half of all x have a point, so the loop soon meets one that has none. It can end only
  // through that refusal.
  for (BN_ULONG x = 1;; ++x) {
    ERR_put_error(ERR_LIB_BN, 0, 1, __FILE__, __LINE__);
    if (EC_POINT_set_compressed_coordinates(g, pt.get(), word(x).get(), 0, ctx.get())) continue;
    EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GFP_SIMPLE_SET_COMPRESSED_COORDINATES,
                                         EC_R_INVALID_COMPRESSED_POINT}));
    // The planted entries, those of earlier rounds included, must be gone, which leaves the
    // refusal's own.
    EXPECT_EQ(drain_errors(), 1);
    break;
  }
  // y^2 = x^3 - 1 over 23 has y = 0 at x = 1, a square: bit 1 is the
  // wrong bit; y^2 = x^3 + x has y = 0 at x = 0, which is no square.
  const struct {
    // 23 is odd, so y and 23 - y differ in parity and the bit picks one of them. y = 0 is its own
    // negative, and only bit 0 fits it.
    BN_ULONG a, b, x;
    int reason;
  } zero_y[] = {{0, 22, 1, EC_R_INVALID_COMPRESSION_BIT}, {1, 0, 0, EC_R_INVALID_COMPRESSED_POINT}};
  for (const auto& c : zero_y) {
    // No generator or order is set; decompression needs only p, a and b.
    group_ptr small(EC_GROUP_new_curve_GFp(word(23).get(), word(c.a).get(), word(c.b).get(), ctx.get()));
    point_ptr q(EC_POINT_new(small.get()));
    EXPECT_TRUE(EC_POINT_set_compressed_coordinates(small.get(), q.get(), word(c.x).get(), 0, ctx.get()));
    ERR_clear_error();
    EXPECT_FALSE(EC_POINT_set_compressed_coordinates(small.get(), q.get(), word(c.x).get(), 1, ctx.get()));
    EXPECT_EQ(last_reason(), c.reason);
  }
}

TEST_F(EcGroupPointTest, ConversionFronts) {
  group_ptr group(EC_GROUP_new_by_curve_name(415));
  const EC_GROUP* g = group.get();
  point_ptr inf(EC_POINT_new(g));
  EC_POINT_set_to_infinity(g, inf.get());
  // The text is allocated by the library and has to go back through CRYPTO_free.
  char* text = EC_POINT_point2hex(g, inf.get(), POINT_CONVERSION_UNCOMPRESSED, nullptr);
  EXPECT_STREQ(text, "00");
  CRYPTO_free(text, __FILE__, __LINE__);
  text = EC_POINT_point2hex(g, EC_GROUP_get0_generator(g), POINT_CONVERSION_UNCOMPRESSED, nullptr);
  ASSERT_NE(text, nullptr);
  // Two digits for each of 65 bytes.
  EXPECT_EQ(std::string(text).size(), 130U);
  EXPECT_EQ(std::string(text).substr(0, 2), "04");
  EXPECT_EQ(std::string(text).find_first_of("abcdef"), std::string::npos);
  // A null point makes the function allocate one, which back then owns.
  point_ptr back(EC_POINT_hex2point(g, text, nullptr, nullptr));
  CRYPTO_free(text, __FILE__, __LINE__);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EC_POINT_cmp(g, back.get(), EC_GROUP_get0_generator(g), nullptr), 0);
  // The number 0 has no bytes at all, so the conversion has to supply the single 00 that encodes
  // infinity.
  point_ptr from_zero(EC_POINT_bn2point(g, word(0).get(), nullptr, nullptr));
  ASSERT_NE(from_zero, nullptr);
  EXPECT_TRUE(EC_POINT_is_at_infinity(g, from_zero.get()));
  // A number drops leading zero bytes, but this encoding starts with 02 or 03, so all 33 bytes
  // survive the way there and back.
  bn_ptr number(EC_POINT_point2bn(g, EC_GROUP_get0_generator(g), POINT_CONVERSION_COMPRESSED, nullptr, nullptr));
  point_ptr again(EC_POINT_bn2point(g, number.get(), nullptr, nullptr));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(EC_POINT_cmp(g, again.get(), EC_GROUP_get0_generator(g), nullptr), 0);
}

}  // namespace
