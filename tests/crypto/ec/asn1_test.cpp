// The DER forms of parameters and keys: named and explicit parameters with
// their recognition and limits, ECPrivateKey with and without its public
// point, the public key's octets.
#include "crypto/ec/ec_asn1_local.h"
#include "ec_support.h"

namespace {

using namespace ec_test;
using EcAsn1Test = ec_test::EcOpenerTest;

// Leaving out null makes the encoder allocate the buffer, which is copied and then freed here. A
// failed encoding reports a length of zero or less and gives an empty vector, so no negative
// length reaches the iterator arithmetic.
qz_test::bytes der_of_group(const EC_GROUP* g) {
  unsigned char* out = nullptr;
  const int len = i2d_ECPKParameters(g, &out);
  qz_test::bytes b(out, out + (len > 0 ? len : 0));
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

// The decoder moves p past what it read. On success p has to stand at the end of the input, so
// octets left over fail the test. A failed decoding comes back as an empty pointer, which the
// callers that expect a refusal compare with nullptr.
group_ptr group_of_der(const qz_test::bytes& der) {
  const unsigned char* p = der.data();
  EC_GROUP* g = d2i_ECPKParameters(nullptr, &p, static_cast<long>(der.size()));
  if (g != nullptr) EXPECT_EQ(p, der.data() + der.size());
  return group_ptr(g);
}

TEST_F(EcAsn1Test, NamedAndExplicitParameters) {
  ctx_ptr ctx(BN_CTX_new());
  group_ptr named(EC_GROUP_new_by_curve_name(415));
  // The named form is an object identifier and nothing else: tag 06, length 08 and eight octets of
  // value, ten in all.
  EXPECT_EQ(qz_test::hex(der_of_group(named.get())), "06082a8648ce3d030107");
  group_ptr back = group_of_der(der_of_group(named.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EC_GROUP_get_asn1_flag(back.get()), 1);
  EXPECT_EQ(back->from_explicit_params, 0);
  // Explicit parameters of a built-in curve come back as that curve, still
  // explicit; without the seed the result has none.
  EC_GROUP_set_asn1_flag(named.get(), TOLVANE_EC_EXPLICIT_CURVE);
  // The flag alone switches the encoder to the explicit form; the group still knows its curve
  // name.
  const qz_test::bytes explicit_der = der_of_group(named.get());
  // Six values of 32 octets (prime, two coefficients, the base point's two coordinates, the order)
  // already take 192 octets, and their headers carry the total past 200. The leading 0x30 is a
  // SEQUENCE, where the named form starts with 0x06.
  ASSERT_GT(explicit_der.size(), 200U);
  EXPECT_EQ(explicit_der[0], 0x30);
  back = group_of_der(explicit_der);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EC_GROUP_get_curve_name(back.get()), 415);
  EXPECT_EQ(EC_GROUP_get_asn1_flag(back.get()), 0);
  EXPECT_EQ(back->from_explicit_params, 1);
  // Recognising the curve must not turn the key's parameters back into the named form: the second
  // encoding has to repeat the first octet for octet.
  EXPECT_EQ(der_of_group(back.get()), explicit_der);
  EXPECT_EQ(EC_GROUP_cmp(back.get(), named.get(), ctx.get()), 0);
  EC_GROUP_set_seed(named.get(), nullptr, 0);
  back = group_of_der(der_of_group(named.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EC_GROUP_get0_seed(back.get()), nullptr);
  // A compressed base point sets the group's form (on a curve that is not
  // a built-in one: another generator).
  point_ptr g2(EC_POINT_new(named.get()));
  // Doubling the generator gives another point of the same order, since the order is an odd prime.
  // The group stays valid, but its base point no longer matches the table, so the decoder has no
  // name to give it.
  EC_POINT_dbl(named.get(), g2.get(), EC_GROUP_get0_generator(named.get()), ctx.get());
  EC_GROUP_set_generator(named.get(), g2.get(), EC_GROUP_get0_order(named.get()), BN_value_one());
  // The form has to be set before encoding, because the base point is written in it and the
  // decoder can learn it from nowhere else.
  EC_GROUP_set_point_conversion_form(named.get(), POINT_CONVERSION_COMPRESSED);
  const qz_test::bytes compressed_der = der_of_group(named.get());
  back = group_of_der(compressed_der);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EC_GROUP_get_curve_name(back.get()), 0);
  EXPECT_EQ(EC_GROUP_get_point_conversion_form(back.get()), POINT_CONVERSION_COMPRESSED);
  EXPECT_EQ(der_of_group(back.get()), compressed_der);
  // Implicitly CA: no group, one entry.
  ERR_clear_error();
  EXPECT_EQ(group_of_der(qz_test::unhex("0500")), nullptr);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_D2I_ECPKPARAMETERS, EC_R_PKPARAMETERS2GROUP_FAILURE}));
  // Looking at the last error leaves it on the queue, so this count still includes the entry just
  // compared.
  EXPECT_EQ(drain_errors(), 1);
}

// Explicit P-256 parameters whose base point starts 0x24 (0x04 with bit 5
// set): not a point form, so the base point does not decode and no form is
// taken from it (the sanitizer build reports an out-of-range form).
TEST_F(EcAsn1Test, BasePointOfNoFormFailsTheParameters) {
  const qz_test::bytes der = qz_test::unhex(
      "3081e0020101302c06072a8648ce3d0101022100ffffffff000000010000000000000000"
      "00000000ffffffffffffffffffffffff30440420ffffffff000000010000000000000000"
      "00000000fffffffffffffffffffffffc04205ac635d8aa3a93e7b3ebbd55769886bc651d"
      "06b0cc53b0f63bce3c3e27d2604b0441246b17d1f2e12c4247f8bce6e563a440f277037d"
      "812deb33a0f4a13945d898c2964fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315e"
      "cecbb6406837bf51f5022100ffffffff00000000ffffffffffffffffbce6faada7179e84"
      "f3b9cac2fc632551020101");
  ERR_clear_error();
  EXPECT_EQ(group_of_der(der), nullptr);
  // The oldest entry holds the root cause, the refused point encoding, while the newest one comes
  // from the outermost decoder. Both ends of the queue are checked.
  const unsigned long first = ERR_peek_error();
  EXPECT_EQ(ERR_GET_REASON(first), EC_R_INVALID_ENCODING);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_D2I_ECPKPARAMETERS, EC_R_PKPARAMETERS2GROUP_FAILURE}));
  ERR_clear_error();
  // The same bytes with the 0x04 form decode to the curve, uncompressed.
  qz_test::bytes good = der;
  // Counted from the end: the cofactor takes 3 octets, the order 35 (two of header, a zero octet
  // and 32 of value) and the base point 65, so the point's first octet stands 103 from the end.
  good[good.size() - 103] = 0x04;
  // The octet before it is the length of the point, 0x41 = 65, which confirms that the offset hit
  // the form octet.
  ASSERT_EQ(good[good.size() - 104], 0x41);
  group_ptr g = group_of_der(good);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(EC_GROUP_get_curve_name(g.get()), 415);
  EXPECT_EQ(EC_GROUP_get_point_conversion_form(g.get()), POINT_CONVERSION_UNCOMPRESSED);
}

TEST_F(EcAsn1Test, ExplicitParameterLimits) {
  group_ptr named(EC_GROUP_new_by_curve_name(415));
  EC_GROUP_set_asn1_flag(named.get(), TOLVANE_EC_EXPLICIT_CURVE);
  // Each row replaces one number of otherwise good P-256 parameters, so the expected reason can
  // only come from that number.
  const struct {
    const char* what;
    int prime_bits;  // 0: the curve's own prime
    int order_bits;  // 0: the curve's own order
    int reason;
  } cases[] = {
      {"662-bit prime", 662, 0, EC_R_FIELD_TOO_LARGE},
      {"order two bits longer", 0, 258, EC_R_INVALID_GROUP_ORDER},
  };
  for (const auto& c : cases) {
    // A fresh structure for each row keeps one row's change out of the next.
    ECPARAMETERS* params = EC_GROUP_get_ecparameters(named.get(), nullptr);
    ASSERT_NE(params, nullptr);
    if (c.prime_bits != 0) {
      bn_ptr p(BN_new());
      // The top bit and bit 0 give an odd number of exactly the wanted length: 2^661 + 1 for 662
      // bits.
      BN_set_bit(p.get(), c.prime_bits - 1);
      BN_set_bit(p.get(), 0);
      BN_to_ASN1_INTEGER(p.get(), params->fieldID->p.prime);
    }
    if (c.order_bits != 0) {
      bn_ptr n(BN_new());
      BN_set_bit(n.get(), c.order_bits - 1);
      // 2^257 + 1 has 258 bits. By Hasse's bound the order over a 256-bit field can be at most one
      // bit longer than the field, so 258 cannot be right.
      BN_set_bit(n.get(), 0);
      BN_to_ASN1_INTEGER(n.get(), params->order);
    }
    ERR_clear_error();
    EXPECT_EQ(EC_GROUP_new_from_ecparameters(params), nullptr) << c.what;
    EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GROUP_NEW_FROM_ECPARAMETERS, c.reason})) << c.what;
    ECPARAMETERS_free(params);
  }
}

TEST_F(EcAsn1Test, PrivateKeys) {
  ctx_ptr ctx(BN_CTX_new());
  reseed_random(21);
  key_ptr key(EC_KEY_new_by_curve_name(715));
  ASSERT_TRUE(EC_KEY_generate_key(key.get()));
  unsigned char* der = nullptr;
  const int len = i2d_ECPrivateKey(key.get(), &der);
  ASSERT_GT(len, 0);
  const unsigned char* p = der;
  key_ptr back(d2i_ECPrivateKey(nullptr, &p, len));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(p, der + len);
  EXPECT_EQ(BN_cmp(EC_KEY_get0_private_key(back.get()), EC_KEY_get0_private_key(key.get())), 0);
  EXPECT_EQ(EC_POINT_cmp(EC_KEY_get0_group(key.get()), EC_KEY_get0_public_key(back.get()),
                         EC_KEY_get0_public_key(key.get()), ctx.get()), 0);
  EXPECT_TRUE(EC_KEY_check_key(back.get()));
  CRYPTO_free(der, __FILE__, __LINE__);
  // Without the public point: computed on decoding, left out again.
  EC_KEY_set_enc_flags(key.get(), EC_PKEY_NO_PUBKEY);
  // A non-null pointer would make the encoder write into the buffer it names, and that buffer has
  // just been freed.
  der = nullptr;
  const int short_len = i2d_ECPrivateKey(key.get(), &der);
  ASSERT_GT(short_len, 0);
  EXPECT_LT(short_len, len);
  p = der;
  back.reset(d2i_ECPrivateKey(nullptr, &p, short_len));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EC_POINT_cmp(EC_KEY_get0_group(key.get()), EC_KEY_get0_public_key(back.get()),
                         EC_KEY_get0_public_key(key.get()), ctx.get()), 0);
  // Decoding records that the point was absent. Without this flag the computed point would be
  // written out below and the length would exceed short_len.
  EXPECT_EQ(EC_KEY_get_enc_flags(back.get()) & EC_PKEY_NO_PUBKEY, static_cast<unsigned>(EC_PKEY_NO_PUBKEY));
  unsigned char* again = nullptr;
  EXPECT_EQ(i2d_ECPrivateKey(back.get(), &again), short_len);
  CRYPTO_free(again, __FILE__, __LINE__);
  CRYPTO_free(der, __FILE__, __LINE__);
  // Truncated input fails and leaves the pointer where it was.
  const unsigned char bad[] = {0x30, 0x03, 0x02, 0x01, 0x01};
  p = bad;
  ERR_clear_error();
  EXPECT_EQ(d2i_ECPrivateKey(nullptr, &p, sizeof(bad)), nullptr);
  EXPECT_EQ(p, bad);
}

TEST_F(EcAsn1Test, PublicKeyOctetsAndParametersOfKeys) {
  reseed_random(22);
  key_ptr key(EC_KEY_new_by_curve_name(415));
  ASSERT_TRUE(EC_KEY_generate_key(key.get()));
  // With no output pointer only the length is returned: one form octet and two coordinates of 32
  // make 65.
  EXPECT_EQ(i2o_ECPublicKey(key.get(), nullptr), 65);
  unsigned char* out = nullptr;
  ASSERT_EQ(i2o_ECPublicKey(key.get(), &out), 65);
  key_ptr pub(EC_KEY_new_by_curve_name(415));
  // The function takes the address of a key pointer, so a plain copy is handed over while pub
  // keeps ownership. The returned pointer must be the same key, filled in place.
  EC_KEY* holder = pub.get();
  const unsigned char* p = out;
  EXPECT_EQ(o2i_ECPublicKey(&holder, &p, 65), pub.get());
  EXPECT_EQ(p, out + 65);
  EXPECT_EQ(EC_POINT_cmp(EC_KEY_get0_group(key.get()), EC_KEY_get0_public_key(pub.get()),
                         EC_KEY_get0_public_key(key.get()), nullptr), 0);
  CRYPTO_free(out, __FILE__, __LINE__);
  // The octets do not say which curve they belong to, so a key that already has its group is
  // required and a null one is refused.
  EC_KEY* empty = nullptr;
  ERR_clear_error();
  EXPECT_EQ(o2i_ECPublicKey(&empty, &p, 65), nullptr);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_O2I_ECPUBLICKEY, ERR_R_PASSED_NULL_PARAMETER}));
  // Parameters through a key.
  unsigned char* params = nullptr;
  const int len = i2d_ECParameters(key.get(), &params);
  // The key's group is named, so this is the same ten-octet object identifier as in the first
  // test.
  ASSERT_EQ(len, 10);
  p = params;
  key_ptr from_params(d2i_ECParameters(nullptr, &p, len));
  ASSERT_NE(from_params, nullptr);
  EXPECT_EQ(EC_GROUP_get_curve_name(EC_KEY_get0_group(from_params.get())), 415);
  CRYPTO_free(params, __FILE__, __LINE__);
}

// A basis exists only for binary fields. Asking a prime group for its type quietly gives 0, as
// does a null group, while asking for the trinomial's exponent is an error with its own entry.
TEST_F(EcAsn1Test, BasisOfPrimeGroups) {
  group_ptr named(EC_GROUP_new_by_curve_name(415));
  EXPECT_EQ(EC_GROUP_get_basis_type(named.get()), 0);
  unsigned int k = 0;
  ERR_clear_error();
  EXPECT_EQ(EC_GROUP_get_trinomial_basis(named.get(), &k), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_GROUP_GET_TRINOMIAL_BASIS, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED}));
  EXPECT_EQ(EC_GROUP_get_basis_type(nullptr), 0);
}

}  // namespace
