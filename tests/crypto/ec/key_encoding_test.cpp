// The "EC" key-encoding record: SubjectPublicKeyInfo with named and
// explicit parameters, sizes and strength, parameter copies and compares,
// the controls and the checks.
#include <algorithm>

#include "crypto/asn1/ameth_local.h"
#include "vectors.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

using namespace ec_test;
using EcKeyEncodingTest = ec_test::EcOpenerTest;

// EXPECT_EQ rather than ASSERT_EQ, because the ASSERT macros need a void function. A failed
// generation is reported and the key is returned all the same, with its group but perhaps no key
// pair.
key_ptr generated(int nid) {
  key_ptr key(EC_KEY_new_by_curve_name(nid));
  EXPECT_EQ(EC_KEY_generate_key(key.get()), 1);
  return key;
}

// i2d_PUBKEY allocates the buffer because der starts null, so it is released here after the copy.
// A failed encoding (len of 0 or less) gives an empty vector, which callers can test for.
qz_test::bytes spki_of(EVP_PKEY* pkey) {
  unsigned char* der = nullptr;
  const int len = i2d_PUBKEY(pkey, &der);
  qz_test::bytes out(der, der + (len > 0 ? len : 0));
  CRYPTO_free(der, __FILE__, __LINE__);
  return out;
}

// Returns null if decoding fails and leaves the error entries queued, so that ec_errors can look
// at them. The decoder moves p, not the vector. How far p got is not checked, so trailing bytes
// would go unnoticed here.
pkey_ptr pubkey_from(const qz_test::bytes& der) {
  const unsigned char* p = der.data();
  return pkey_ptr(d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
}

// The entries of library 16 on the queue, oldest first, emptying it.
std::vector<ec_error> ec_errors() {
  std::vector<ec_error> out;
  // Entries of other libraries are taken off the queue as well, but not returned.
  for (unsigned long e; (e = ERR_get_error()) != 0;)
    if (ERR_GET_LIB(e) == ERR_LIB_EC) out.push_back({ERR_GET_FUNC(e), ERR_GET_REASON(e)});
  return out;
}

// Holds the contents of the elements without their tag and length octets. A parameter_tag of 0
// means that the algorithm identifier had no parameter. key_bits still starts with the BIT
// STRING's count of unused bits, so element(0x03, key_bits) rebuilds the field as it was.
struct spki_parts {
  qz_test::bytes algorithm_oid;
  int parameter_tag = 0;
  qz_test::bytes parameter;
  qz_test::bytes key_bits;
};

// Takes apart SEQUENCE { SEQUENCE { OID, parameter }, BIT STRING }. Each level is read from the
// content of the level above with its own position, which is why pos goes back to 0 once the outer
// element is open. Malformed input is reported as a test failure, and the parts read so far are
// returned.
spki_parts split(const qz_test::bytes& spki) {
  spki_parts parts;
  size_t pos = 0, apos = 0;
  int tag = 0;
  qz_test::bytes outer, alg;
  EXPECT_TRUE(der_element(spki, pos, tag, outer));
  pos = 0;
  EXPECT_TRUE(der_element(outer, pos, tag, alg));
  EXPECT_TRUE(der_element(outer, pos, tag, parts.key_bits));
  EXPECT_TRUE(der_element(alg, apos, tag, parts.algorithm_oid));
  // The parameter is optional in an algorithm identifier, so its absence is no failure here.
  if (apos < alg.size()) EXPECT_TRUE(der_element(alg, apos, parts.parameter_tag, parts.parameter));
  return parts;
}

// DER of one element with a short or two-octet length.
qz_test::bytes element(int tag, const qz_test::bytes& content) {
  qz_test::bytes out{static_cast<unsigned char>(tag)};
  // From 128 octets on, a length needs the prefix 0x81: 79 octets are written as 4F, 200 as 81 C8.
  // Content must stay below 256 octets, since a single length octet follows.
  if (content.size() >= 128) out.push_back(0x81);
  out.push_back(static_cast<unsigned char>(content.size()));
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

// Each curve goes through both parameter forms with the same key. Tag 0x06 is the object
// identifier of a named curve, 0x30 the SEQUENCE that spells the parameters out.
TEST_F(EcKeyEncodingTest, NamedAndExplicitParameters) {
  for (const int nid : {415, 715, 714, 927}) {
    key_ptr key = generated(nid);
    pkey_ptr pkey = wrap(key.get());
    const qz_test::bytes named = spki_of(pkey.get());
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(split(named).parameter_tag, 0x06);
    pkey_ptr back = pubkey_from(named);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(EVP_PKEY_cmp(pkey.get(), back.get()), 1);
    // Encoding the decoded key again has to give the same octets, not just an equal key.
    EXPECT_EQ(spki_of(back.get()), named);

    // pkey refers to this same EC_KEY, so the two settings show up in its next encoding without
    // wrapping the key again.
    EC_KEY_set_asn1_flag(key.get(), TOLVANE_EC_EXPLICIT_CURVE);
    EC_KEY_set_conv_form(key.get(), POINT_CONVERSION_COMPRESSED);
    const qz_test::bytes explicit_form = spki_of(pkey.get());
    EXPECT_EQ(split(explicit_form).parameter_tag, 0x30);
    pkey_ptr explicit_back = pubkey_from(explicit_form);
    ASSERT_NE(explicit_back, nullptr);
    // The comparison looks at group and point, so neither the parameter form nor the compressed
    // point makes the keys differ.
    EXPECT_EQ(EVP_PKEY_cmp(pkey.get(), explicit_back.get()), 1);
    EXPECT_EQ(EC_KEY_get_conv_form(EVP_PKEY_get0_EC_KEY(explicit_back.get())), POINT_CONVERSION_COMPRESSED);
    // A decoded built-in curve keeps its name but not the generator's form.
    EXPECT_EQ(split(spki_of(explicit_back.get())).parameter_tag, 0x30);
  }
}

// Three kinds of damage, each of which has to make d2i_PUBKEY return null: no curve parameter, a
// point that fails the curve equation, and input that ends early.
TEST_F(EcKeyEncodingTest, BrokenPublicKeyInfo) {
  key_ptr key = generated(415);
  pkey_ptr pkey = wrap(key.get());
  const qz_test::bytes good = spki_of(pkey.get());
  // The same key with the parameter taken out of the algorithm identifier.
  const spki_parts parts = split(good);
  // The identifier is rebuilt with the OID alone. The lengths of all enclosing elements are
  // computed afresh, so the result is well-formed DER and the missing parameter is the one thing
  // left to object to.
  qz_test::bytes body = element(0x30, element(0x06, parts.algorithm_oid));
  const qz_test::bytes bits = element(0x03, parts.key_bits);
  body.insert(body.end(), bits.begin(), bits.end());
  const qz_test::bytes absent = element(0x30, body);
  EXPECT_EQ(pubkey_from(absent), nullptr);
  // Fetching the errors also empties the queue, so the search after the next decoding cannot match
  // an entry from this one.
  const std::vector<ec_error> absent_errors = ec_errors();
  // Several layers add their own entry for one failure, so the expected ones are searched for
  // instead of being compared with the last entry.
  EXPECT_NE(std::find(absent_errors.begin(), absent_errors.end(), ec_error{EC_F_ECKEY_TYPE2PARAM, EC_R_DECODE_ERROR}),
            absent_errors.end());
  EXPECT_NE(std::find(absent_errors.begin(), absent_errors.end(), ec_error{EC_F_ECKEY_PUB_DECODE, ERR_R_EC_LIB}),
            absent_errors.end());
  // A point off the curve and a truncated point.
  qz_test::bytes off = good;
  // The last octet is the low end of the y coordinate. Flipping its lowest bit moves y by one and
  // leaves x, the lengths and all tags as they were.
  off.back() ^= 1;
  EXPECT_EQ(pubkey_from(off), nullptr);
  const std::vector<ec_error> off_errors = ec_errors();
  EXPECT_NE(std::find(off_errors.begin(), off_errors.end(), ec_error{EC_F_ECKEY_PUB_DECODE, EC_R_DECODE_ERROR}),
            off_errors.end());
  // An uncompressed P-256 record has 91 octets, so the cuts are 1, 8, 15 and so on up to 85. The
  // outer length always promises more octets than are left.
  for (size_t cut = 1; cut < good.size(); cut += 7) {
    qz_test::bytes shorter(good.begin(), good.end() - static_cast<long>(cut));
    EXPECT_EQ(pubkey_from(shorter), nullptr);
  }
  // The truncated inputs leave entries behind whose exact content is not tested.
  ERR_clear_error();
}

using p8_ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, deleter<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>;

// Same convention as spki_of: the library allocates, the octets are copied, and a failure gives an
// empty vector.
qz_test::bytes p8_der(const PKCS8_PRIV_KEY_INFO* p8) {
  unsigned char* der = nullptr;
  const int len = i2d_PKCS8_PRIV_KEY_INFO(const_cast<PKCS8_PRIV_KEY_INFO*>(p8), &der);
  qz_test::bytes out(der, der + (len > 0 ? len : 0));
  CRYPTO_free(der, __FILE__, __LINE__);
  return out;
}

// The ECPrivateKey inside a PKCS#8 record: its fields' tags in order.
std::vector<int> inner_tags(const PKCS8_PRIV_KEY_INFO* p8) {
  const unsigned char* p = nullptr;
  int len = 0;
  // p points into the record and is not owned here, so the octets are copied and nothing is freed.
  EXPECT_EQ(PKCS8_pkey_get0(nullptr, &p, &len, nullptr, p8), 1);
  const qz_test::bytes inner(p, p + len);
  size_t pos = 0;
  int tag = 0;
  qz_test::bytes body, field;
  EXPECT_TRUE(der_element(inner, pos, tag, body));
  std::vector<int> tags;
  // A field that cannot be read ends the loop early. The list then comes out short and the
  // caller's comparison fails.
  for (pos = 0; pos < body.size() && der_element(body, pos, tag, field);) tags.push_back(tag);
  return tags;
}

TEST_F(EcKeyEncodingTest, Pkcs8RoundTrip) {
  // The flag chooses the curve's form: true leaves the name in place, false switches to explicit
  // parameters.
  for (const auto& [nid, named] : {std::pair{415, true}, std::pair{715, false}, std::pair{731, true}}) {
    key_ptr key = generated(nid);
    if (!named) EC_KEY_set_asn1_flag(key.get(), TOLVANE_EC_EXPLICIT_CURVE);
    const unsigned flags_before = EC_KEY_get_enc_flags(key.get());
    pkey_ptr pkey = wrap(key.get());
    p8_ptr p8(EVP_PKEY2PKCS8(pkey.get()));
    ASSERT_NE(p8, nullptr) << nid;
    // The encoder omits the inner parameters although the key's flags do not ask for that. This
    // must not remain behind as a changed setting on the caller's key.
    EXPECT_EQ(EC_KEY_get_enc_flags(key.get()), flags_before);
    // version, privateKey, [1] publicKey: no [0] parameters.
    EXPECT_EQ(inner_tags(p8.get()), (std::vector<int>{0x02, 0x04, 0xA1})) << nid;
    const qz_test::bytes der = p8_der(p8.get());
    const unsigned char* p = der.data();
    p8_ptr back_p8(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size())));
    ASSERT_NE(back_p8, nullptr);
    pkey_ptr back(EVP_PKCS82PKEY(back_p8.get()));
    ASSERT_NE(back, nullptr) << nid;
    const EC_KEY* back_key = EVP_PKEY_get0_EC_KEY(back.get());
    EXPECT_EQ(BN_cmp(EC_KEY_get0_private_key(back_key), EC_KEY_get0_private_key(key.get())), 0);
    EXPECT_EQ(EVP_PKEY_cmp(back.get(), pkey.get()), 1);
    EXPECT_EQ(EC_KEY_check_key(back_key), 1);
    // Identical octets are demanded for named curves only. The explicit one is held to equal
    // scalar, group and point. The temporary record lives until the full expression ends, after
    // p8_der has made its copy.
    if (named) EXPECT_EQ(p8_der(p8_ptr(EVP_PKEY2PKCS8(back.get())).get()), der);
  }
  // A key that leaves its public point out keeps doing so.
  key_ptr key = generated(415);
  EC_KEY_set_enc_flags(key.get(), EC_PKEY_NO_PUBKEY);
  pkey_ptr pkey = wrap(key.get());
  p8_ptr p8(EVP_PKEY2PKCS8(pkey.get()));
  ASSERT_NE(p8, nullptr);
  EXPECT_EQ(inner_tags(p8.get()), (std::vector<int>{0x02, 0x04}));
  pkey_ptr back(EVP_PKCS82PKEY(p8.get()));
  ASSERT_NE(back, nullptr);
  // The record held no public point, so a result of 1 shows that decoding worked it out from the
  // scalar. Without a point the comparison would give -2, as in ParametersCopyAndCompare.
  EXPECT_EQ(EVP_PKEY_cmp(back.get(), pkey.get()), 1);
}

TEST_F(EcKeyEncodingTest, BrokenPkcs8) {
  key_ptr key = generated(415);
  pkey_ptr pkey = wrap(key.get());
  p8_ptr p8(EVP_PKEY2PKCS8(pkey.get()));
  const qz_test::bytes der = p8_der(p8.get());
  // A cut may be noticed by the outer decoder or only when the key is extracted. Either is
  // accepted, as long as no key comes out.
  for (size_t cut = 1; cut < der.size(); cut += 5) {
    const qz_test::bytes shorter(der.begin(), der.end() - static_cast<long>(cut));
    const unsigned char* p = shorter.data();
    p8_ptr broken(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(shorter.size())));
    if (broken != nullptr) EXPECT_EQ(pkey_ptr(EVP_PKCS82PKEY(broken.get())), nullptr) << cut;
  }
  // The inner key's scalar replaced by garbage that is no ECPrivateKey.
  p8_ptr garbage(PKCS8_PRIV_KEY_INFO_new());
  // PKCS8_pkey_set0 takes over the buffer on success and garbage then frees it, so it has to come
  // from the library's allocator and is not freed in the test.
  auto* bytes = static_cast<unsigned char*>(CRYPTO_malloc(3, __FILE__, __LINE__));
  bytes[0] = 0x30;
  bytes[1] = 0x01;
  bytes[2] = 0x00;
  // Algorithm and curve are valid, so the refusal has to come from the private key octets: a
  // SEQUENCE of length 1 whose single octet is no complete element.
  ASSERT_EQ(PKCS8_pkey_set0(garbage.get(), OBJ_nid2obj(EVP_PKEY_EC), 0, V_ASN1_OBJECT, OBJ_nid2obj(415), bytes, 3), 1);
  EXPECT_EQ(pkey_ptr(EVP_PKCS82PKEY(garbage.get())), nullptr);
  const std::vector<ec_error> errors = ec_errors();
  EXPECT_NE(std::find(errors.begin(), errors.end(), ec_error{EC_F_ECKEY_PRIV_DECODE, EC_R_DECODE_ERROR}), errors.end());
}

TEST_F(EcKeyEncodingTest, SizesAndStrength) {
  // Strength is not simply half the size: 521 bits count as 256 and 192 bits as 80, while 112 and
  // 128 bits do give 56 and 64.
  const struct {
    int nid;
    int bits;
    int security;
  } cases[] = {{415, 256, 128}, {716, 521, 256}, {715, 384, 192}, {713, 224, 112},
               {409, 192, 80},  {704, 112, 56},  {706, 128, 64}};
  for (const auto& c : cases) {
    key_ptr key = generated(c.nid);
    pkey_ptr pkey = wrap(key.get());
    EXPECT_EQ(EVP_PKEY_bits(pkey.get()), c.bits) << c.nid;
    EXPECT_EQ(EVP_PKEY_security_bits(pkey.get()), c.security) << c.nid;
    EXPECT_EQ(EVP_PKEY_size(pkey.get()), ECDSA_size(key.get()));
    int md = 0;
    EXPECT_EQ(EVP_PKEY_get_default_digest_nid(pkey.get(), &md), 1);
    // The default digest does not follow the curve's size; it is the same for all seven rows.
    EXPECT_EQ(md, 672);
  }
}

TEST_F(EcKeyEncodingTest, ParametersCopyAndCompare) {
  key_ptr a = generated(415), b = generated(415), c = generated(715);
  pkey_ptr pa = wrap(a.get()), pb = wrap(b.get()), pc = wrap(c.get());
  EXPECT_EQ(EVP_PKEY_cmp_parameters(pa.get(), pb.get()), 1);
  EXPECT_EQ(EVP_PKEY_cmp_parameters(pa.get(), pc.get()), 0);
  // Equal parameters but different points: the result is 0, as for any two unrelated keys on one
  // curve.
  EXPECT_EQ(EVP_PKEY_cmp(pa.get(), pb.get()), 0);
  pkey_ptr empty(EVP_PKEY_new());
  // The target has no key type yet, so the copy has to give it one together with the group.
  ASSERT_EQ(EVP_PKEY_copy_parameters(empty.get(), pc.get()), 1);
  EXPECT_EQ(EVP_PKEY_missing_parameters(empty.get()), 0);
  EXPECT_EQ(EVP_PKEY_cmp_parameters(empty.get(), pc.get()), 1);
  // A key without public point cannot be compared.
  EXPECT_EQ(EVP_PKEY_cmp(empty.get(), pc.get()), -2);

  // The parameter slots, as the DER parameter readers and writers call them.
  const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_get0_asn1(pa.get());
  unsigned char* der = nullptr;
  const int len = ameth->param_encode(pa.get(), &der);
  ASSERT_GT(len, 0);
  // The decoder advances p, so der is kept unchanged for the second attempt and for the release.
  const unsigned char* p = der;
  pkey_ptr params(EVP_PKEY_new());
  EXPECT_EQ(ameth->param_decode(params.get(), &p, len), 1);
  EXPECT_EQ(EVP_PKEY_cmp_parameters(params.get(), pa.get()), 1);
  p = der;
  // The encoded curve name takes 10 octets (tag, length and 8 of content), so a limit of 3 cuts it
  // off inside the content.
  EXPECT_EQ(ameth->param_decode(params.get(), &p, 3), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_ECKEY_PARAM_DECODE, ERR_R_EC_LIB}));
  CRYPTO_free(der, __FILE__, __LINE__);
}

TEST_F(EcKeyEncodingTest, TlsEncodedPoint) {
  key_ptr key = generated(415);
  pkey_ptr pkey = wrap(key.get());
  unsigned char* point = nullptr;
  const size_t len = EVP_PKEY_get1_tls_encodedpoint(pkey.get(), &point);
  // One form octet and two coordinates of 32 octets: 1 + 32 + 32 = 65. The leading 4 marks the
  // uncompressed form.
  ASSERT_EQ(len, 65u);
  EXPECT_EQ(point[0], 4);
  pkey_ptr peer(EVP_PKEY_new());
  // The encoded point does not say which curve it is on, so the peer needs its parameters before
  // the point can be set.
  ASSERT_EQ(EVP_PKEY_copy_parameters(peer.get(), pkey.get()), 1);
  EXPECT_EQ(EVP_PKEY_set1_tls_encodedpoint(peer.get(), point, len), 1);
  EXPECT_EQ(EVP_PKEY_cmp(peer.get(), pkey.get()), 1);
  // This leaves x alone and moves y off the curve; the length and the form octet stay valid.
  point[len - 1] ^= 1;
  EXPECT_EQ(EVP_PKEY_set1_tls_encodedpoint(peer.get(), point, len), 0);
  CRYPTO_free(point, __FILE__, __LINE__);
  ERR_clear_error();
}

// The controls of the signing and message layers; without a signer or
// recipient info (and without the CMS family) nothing can be set up.
TEST_F(EcKeyEncodingTest, MessageLayerControls) {
  key_ptr key = generated(415);
  pkey_ptr pkey = wrap(key.get());
  const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_get0_asn1(pkey.get());
  int value = 0;
  EXPECT_EQ(ameth->pkey_ctrl(pkey.get(), ASN1_PKEY_CTRL_CMS_RI_TYPE, 0, &value), 1);
  EXPECT_EQ(value, 1);
  // The argument selects the stage. Stage 1 succeeds without a signer, whereas stage 0 needs one
  // to fill in and fails with -1.
  EXPECT_EQ(ameth->pkey_ctrl(pkey.get(), ASN1_PKEY_CTRL_PKCS7_SIGN, 1, nullptr), 1);
  EXPECT_EQ(ameth->pkey_ctrl(pkey.get(), ASN1_PKEY_CTRL_PKCS7_SIGN, 0, nullptr), -1);
  EXPECT_EQ(ameth->pkey_ctrl(pkey.get(), ASN1_PKEY_CTRL_CMS_SIGN, 0, nullptr), -1);
  // By the EVP convention -2 means that the request is not supported. Stages 1 and 0 are known,
  // and fail with 0 for want of a recipient info.
  EXPECT_EQ(ameth->pkey_ctrl(pkey.get(), ASN1_PKEY_CTRL_CMS_ENVELOPE, 2, nullptr), -2);
  EXPECT_EQ(ameth->pkey_ctrl(pkey.get(), ASN1_PKEY_CTRL_CMS_ENVELOPE, 1, nullptr), 0);
  EXPECT_EQ(ameth->pkey_ctrl(pkey.get(), ASN1_PKEY_CTRL_CMS_ENVELOPE, 0, nullptr), 0);
  for (const int op : {0, 2, 4, 6, 11}) EXPECT_EQ(ameth->pkey_ctrl(pkey.get(), op, 0, nullptr), -2) << op;
}

TEST_F(EcKeyEncodingTest, Checks) {
  key_ptr key = generated(415);
  pkey_ptr pkey = wrap(key.get());
  pctx_ptr ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr));
  EXPECT_EQ(EVP_PKEY_check(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_public_check(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_param_check(ctx.get()), 1);

  // Holds a group and a public point but no scalar, so the full check has to fail while the public
  // check on the same context succeeds.
  key_ptr pub(EC_KEY_new_by_curve_name(415));
  ASSERT_EQ(EC_KEY_set_public_key(pub.get(), EC_KEY_get0_public_key(key.get())), 1);
  pkey_ptr pub_pkey = wrap(pub.get());
  pctx_ptr pub_ctx(EVP_PKEY_CTX_new(pub_pkey.get(), nullptr));
  EXPECT_EQ(EVP_PKEY_check(pub_ctx.get()), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_PKEY_CHECK, EC_R_MISSING_PRIVATE_KEY}));
  EXPECT_EQ(EVP_PKEY_public_check(pub_ctx.get()), 1);

  // A key without even a group, the one state in which the parameter check has nothing to look at.
  key_ptr bare(EC_KEY_new());
  pkey_ptr bare_pkey = wrap(bare.get());
  pctx_ptr bare_ctx(EVP_PKEY_CTX_new(bare_pkey.get(), nullptr));
  EXPECT_EQ(EVP_PKEY_param_check(bare_ctx.get()), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_PKEY_PARAM_CHECK, EC_R_MISSING_PARAMETERS}));
  EXPECT_EQ(EVP_PKEY_missing_parameters(bare_pkey.get()), 1);
  ERR_clear_error();
}

}  // namespace
