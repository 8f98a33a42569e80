// Signing and verifying values over their encoding with RSA and EC keys,
// checked by Botan; digests and copies through the encoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/asn1/asn1_test_util.h"
#include "crypto/rsa/certtool_key.h"
#include "support/opener_fixture.h"
#include "support/test_random.h"
#include "tolvane/asn1.h"
#include "tolvane/ec.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/rsa.h"
#include "tolvane/x509.h"

#ifdef QZ_HAVE_PEER_BOTAN
#include <botan/ec_group.h>
#include <botan/ecdsa.h>
#include <botan/pubkey.h>
#include <botan/rsa.h>
#endif

namespace {

using namespace asn1_test;

// Signs an X509_ALGOR value over its encoding with a 2048-bit RSA key and a generated P-256 key,
// then checks the results with the library's own verifiers and, where it is built in, with Botan.
// The fixture holds the state its helpers share: sign() fills alg1_, alg2_ and sig_, and verify()
// reads alg1_ and sig_ together with value_, so a test signs first. Tests then alter one of these
// members and expect 1 for a match, 0 for a signature that does not fit and -1 for input that is
// refused. The digest and copy test works on value_ alone.
constexpr int nid_prime256v1 = 415;

class ItemSignTest : public qz_test::OpenerTest {
 protected:
  // A failed ASSERT in here leaves the later members null, and TearDown still runs over them.
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    qz_test::use_test_random();
    const bytes der = hex(certtool_rsa2048_der);
    const unsigned char* p = der.data();
    rsa_ = d2i_RSAPrivateKey(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(rsa_, nullptr);
    rsa_key_ = EVP_PKEY_new();
    // set1 takes a reference of its own, so TearDown releases both rsa_ and rsa_key_. The EC pair
    // follows the same rule.
    EVP_PKEY_set1_RSA(rsa_key_, rsa_);
    ec_ = EC_KEY_new_by_curve_name(nid_prime256v1);
    ASSERT_EQ(EC_KEY_generate_key(ec_), 1);
    ec_key_ = EVP_PKEY_new();
    EVP_PKEY_set1_EC_KEY(ec_key_, ec_);
    // The value signed: an algorithm identifier, as good as any item.
    value_ = X509_ALGOR_new();
    // set0 takes over the object, so it is not freed here. V_ASN1_UNDEF leaves the parameter
    // absent.
    X509_ALGOR_set0(value_, OBJ_txt2obj("1.2.840.10045.4.3.2", 1), V_ASN1_UNDEF, nullptr);
    alg1_ = X509_ALGOR_new();
    alg2_ = X509_ALGOR_new();
    sig_ = ASN1_BIT_STRING_new();
  }
  void TearDown() override {
    ASN1_BIT_STRING_free(sig_);
    X509_ALGOR_free(alg2_);
    X509_ALGOR_free(alg1_);
    X509_ALGOR_free(value_);
    EVP_PKEY_free(ec_key_);
    EC_KEY_free(ec_);
    EVP_PKEY_free(rsa_key_);
    RSA_free(rsa_);
    qz_test::OpenerTest::TearDown();
  }
  int sign(EVP_PKEY* key) {
    return ASN1_item_sign(X509_ALGOR_item(), alg1_, alg2_, sig_, value_, key, EVP_sha256());
  }
  // Without alg, the identifier that sign() wrote is used. Passing another one tests the
  // identifier apart from the signature.
  int verify(EVP_PKEY* key, X509_ALGOR* alg = nullptr) {
    return ASN1_item_verify(X509_ALGOR_item(), alg != nullptr ? alg : alg1_, sig_, value_, key);
  }
  bytes signed_bytes() { return encode(i2d_X509_ALGOR, value_); }
  bytes signature() { return bytes(sig_->data, sig_->data + sig_->length); }
  // The final 1 asks for dotted numbers even where the object has a name.
  static std::string oid(const X509_ALGOR* alg) {
    char text[80];
    OBJ_obj2txt(text, sizeof text, alg->algorithm, 1);
    return text;
  }
  RSA* rsa_ = nullptr;
  EVP_PKEY* rsa_key_ = nullptr;
  EC_KEY* ec_ = nullptr;
  EVP_PKEY* ec_key_ = nullptr;
  X509_ALGOR* value_ = nullptr;
  X509_ALGOR* alg1_ = nullptr;
  X509_ALGOR* alg2_ = nullptr;
  ASN1_BIT_STRING* sig_ = nullptr;
};

TEST_F(ItemSignTest, RsaSignatureAndIdentifiers) {
  // The signature is as long as the modulus: 2048 / 8 = 256 bytes.
  ASSERT_EQ(sign(rsa_key_), 256);
  // The mask covers the flag and the three-bit count of unused bits below it, so equality also
  // proves that the count is 0.
  EXPECT_EQ(sig_->flags & 0x0F, ASN1_STRING_FLAG_BITS_LEFT);
  for (const X509_ALGOR* alg : {alg1_, alg2_}) {
    EXPECT_EQ(oid(alg), "1.2.840.113549.1.1.11");
    ASSERT_NE(alg->parameter, nullptr);
    EXPECT_EQ(alg->parameter->type, V_ASN1_NULL);
  }
  EXPECT_EQ(verify(rsa_key_), 1);
  // One flipped bit makes a mismatch (0), which is told apart from an error (-1).
  sig_->data[10] ^= 1;
  EXPECT_EQ(verify(rsa_key_), 0);
  ERR_clear_error();
  // alg1_ still names RSA, so the EC key is refused for its type, whatever the state of the
  // signature.
  EXPECT_EQ(verify(ec_key_), -1);
  EXPECT_TRUE(queue_has(ASN1_R_WRONG_PUBLIC_KEY_TYPE));
}

TEST_F(ItemSignTest, EcSignatureAndIdentifiers) {
  const int len = sign(ec_key_);
  // The length varies: a DER SEQUENCE of two INTEGERs of up to 33 bytes each, so 72 at most and
  // less when one of them is short.
  ASSERT_GT(len, 60);
  EXPECT_EQ(oid(alg1_), "1.2.840.10045.4.3.2");
  EXPECT_EQ(alg1_->parameter, nullptr);
  EXPECT_EQ(verify(ec_key_), 1);
  // The signed value changes: the signature no longer fits.
  X509_ALGOR_set0(value_, OBJ_txt2obj("1.2.840.10045.4.3.3", 1), V_ASN1_NULL, nullptr);
  // Both the object and the added NULL parameter alter the encoding, while sig_ and alg1_ stay as
  // signed.
  EXPECT_EQ(verify(ec_key_), 0);
  ERR_clear_error();
}

TEST_F(ItemSignTest, VerifyRefusals) {
  ASSERT_GT(sign(ec_key_), 0);
  EXPECT_EQ(verify(nullptr), -1);
  EXPECT_TRUE(queue_has(ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER)));
  // Claims three unused bits in the last byte, but a signature must be whole bytes.
  sig_->flags = ASN1_STRING_FLAG_BITS_LEFT | 3;
  EXPECT_EQ(verify(ec_key_), -1);
  EXPECT_TRUE(queue_has(ASN1_R_INVALID_BIT_STRING_BITS_LEFT));
  // Another string type skips the count.
  sig_->type = V_ASN1_OCTET_STRING;
  // The flags still claim three unused bits and the data is untouched, so success shows that the
  // refusal above hangs on the type.
  EXPECT_EQ(verify(ec_key_), 1);
  X509_ALGOR* not_a_signature = X509_ALGOR_new();
  X509_ALGOR_set0(not_a_signature, OBJ_txt2obj("2.5.4.3", 1), V_ASN1_UNDEF, nullptr);
  EXPECT_EQ(verify(ec_key_, not_a_signature), -1);
  EXPECT_TRUE(queue_has(ASN1_R_UNKNOWN_SIGNATURE_ALGORITHM));
  X509_ALGOR_free(not_a_signature);
}

TEST_F(ItemSignTest, OlderFormWithEncoderFunctions) {
  auto* i2d = reinterpret_cast<i2d_of_void*>(i2d_X509_ALGOR);
  // Starts from an unrelated identifier without a parameter, so the checks below prove that
  // ASN1_sign replaced both. The second identifier may be null.
  X509_ALGOR_set0(alg1_, OBJ_txt2obj("1.2.3", 1), V_ASN1_UNDEF, nullptr);
  ASSERT_EQ(ASN1_sign(i2d, alg1_, nullptr, sig_, reinterpret_cast<char*>(value_), rsa_key_, EVP_sha256()), 256);
  EXPECT_EQ(oid(alg1_), "1.2.840.113549.1.1.11");
  ASSERT_NE(alg1_->parameter, nullptr);
  EXPECT_EQ(alg1_->parameter->type, V_ASN1_NULL);
  // The older verifier finds the digest by the identifier's short name.
  EXPECT_EQ(ASN1_verify(i2d, alg1_, sig_, reinterpret_cast<char*>(value_), rsa_key_), 1);
  X509_ALGOR* no_digest = X509_ALGOR_new();
  X509_ALGOR_set0(no_digest, OBJ_txt2obj("2.5.4.3", 1), V_ASN1_UNDEF, nullptr);
  EXPECT_EQ(ASN1_verify(i2d, no_digest, sig_, reinterpret_cast<char*>(value_), rsa_key_), -1);
  EXPECT_TRUE(queue_has(ASN1_R_UNKNOWN_MESSAGE_DIGEST_ALGORITHM));
  X509_ALGOR_free(no_digest);
}

TEST_F(ItemSignTest, DigestAndCopies) {
  unsigned char md[32];
  unsigned int mdlen = 0;
  ASSERT_EQ(ASN1_item_digest(X509_ALGOR_item(), EVP_sha256(), value_, md, &mdlen), 1);
  const bytes der = signed_bytes();
  unsigned char expected[32];
  unsigned int expected_len = 0;
  // Hashes the encoding separately, as the reference for both digest functions.
  EVP_Digest(der.data(), der.size(), expected, &expected_len, EVP_sha256(), nullptr);
  EXPECT_EQ(bytes(md, md + mdlen), bytes(expected, expected + expected_len));
  auto* i2d = reinterpret_cast<i2d_of_void*>(i2d_X509_ALGOR);
  ASSERT_EQ(ASN1_digest(i2d, EVP_sha256(), reinterpret_cast<char*>(value_), md, &mdlen), 1);
  EXPECT_EQ(bytes(md, md + mdlen), bytes(expected, expected + expected_len));

  X509_ALGOR* copy = X509_ALGOR_dup(value_);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, value_);
  EXPECT_EQ(X509_ALGOR_cmp(copy, value_), 0);
  auto* older = static_cast<X509_ALGOR*>(
      ASN1_dup(i2d, reinterpret_cast<d2i_of_void*>(d2i_X509_ALGOR), value_));
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(X509_ALGOR_cmp(older, value_), 0);
  X509_ALGOR_free(older);
  X509_ALGOR_free(copy);
  EXPECT_EQ(ASN1_item_dup(X509_ALGOR_item(), nullptr), nullptr);
  EXPECT_EQ(ASN1_dup(i2d, reinterpret_cast<d2i_of_void*>(d2i_X509_ALGOR), nullptr), nullptr);
  // Copying null gives null without leaving an error entry.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

#ifdef QZ_HAVE_PEER_BOTAN
// Rounds the bit count up to whole bytes: 65537 has 17 bits, (17 + 7) / 8 = 3 bytes. Zero gives an
// empty vector.
std::vector<std::uint8_t> bn_bytes(const BIGNUM* bn) {
  std::vector<std::uint8_t> out(static_cast<size_t>((BN_num_bits(bn) + 7) / 8));
  BN_bn2bin(bn, out.data());
  return out;
}

TEST_F(ItemSignTest, BotanVerifiesOurSignatures) {
  ASSERT_EQ(sign(rsa_key_), 256);
  const bytes message = signed_bytes();
  const BIGNUM* n = nullptr;
  const BIGNUM* e = nullptr;
  RSA_get0_key(rsa_, &n, &e, nullptr);
  const std::vector<std::uint8_t> nb = bn_bytes(n), eb = bn_bytes(e);
  Botan::RSA_PublicKey rsa_pub(Botan::BigInt(nb.data(), nb.size()), Botan::BigInt(eb.data(), eb.size()));
  Botan::PK_Verifier rsa_verifier(rsa_pub, "EMSA3(SHA-256)", Botan::IEEE_1363, "base");
  EXPECT_TRUE(rsa_verifier.verify_message(message.data(), message.size(), sig_->data,
                                          static_cast<size_t>(sig_->length)));

  // Replaces the RSA signature in sig_. The message stays valid because value_ has not changed.
  ASSERT_GT(sign(ec_key_), 0);
  // An uncompressed P-256 point is a form byte and two 32-byte coordinates: 1 + 32 + 32 = 65.
  unsigned char point[65];
  const size_t point_len = EC_POINT_point2oct(EC_KEY_get0_group(ec_), EC_KEY_get0_public_key(ec_),
                                              POINT_CONVERSION_UNCOMPRESSED, point, sizeof point, nullptr);
  ASSERT_EQ(point_len, 65u);
  Botan::EC_Group group("secp256r1");
  Botan::ECDSA_PublicKey ec_pub(group, group.OS2ECP(point, point_len));
  // The signature is a DER SEQUENCE of r and s, so Botan must be told not to expect the two joined
  // at fixed width.
  Botan::PK_Verifier ec_verifier(ec_pub, "EMSA1(SHA-256)", Botan::DER_SEQUENCE, "base");
  EXPECT_TRUE(ec_verifier.verify_message(message.data(), message.size(), sig_->data,
                                         static_cast<size_t>(sig_->length)));
}
#endif

}  // namespace
