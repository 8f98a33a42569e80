// Keys by key type: traditional and PKCS#8 private keys, the type guess,
// and the bare public-key structures.
#include <gtest/gtest.h>

#include "crypto/asn1/asn1_test_util.h"
#include "crypto/asn1/certtool_dsa_key.h"
#include "crypto/rsa/certtool_key.h"
#include "support/opener_fixture.h"
#include "support/test_random.h"
#include "tolvane/asn1.h"
#include "tolvane/ec.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

using namespace asn1_test;

constexpr int nid_rsa = 6;
constexpr int nid_dsa = 116;
constexpr int nid_ec = 408;
constexpr int nid_prime256v1 = 415;

class KeyEncodingTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    qz_test::use_test_random();
  }
  // Returns null for input that cannot be decoded, without failing the test, so the garbage case
  // can use it too. On success the cursor must stand at the end of the input: a decoder that left
  // trailing octets unread would fail here. The caller frees the key.
  static EVP_PKEY* decode_auto(const bytes& der) {
    const unsigned char* p = der.data();
    EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size()));
    if (key != nullptr) EXPECT_EQ(p, der.data() + der.size());
    return key;
  }
  // A null out asks the encoder to allocate the buffer, which is copied and freed here. A negative
  // length, the encoder's failure, becomes an empty vector instead of a bad range.
  static bytes private_der(const EVP_PKEY* key) {
    unsigned char* out = nullptr;
    const int len = i2d_PrivateKey(key, &out);
    bytes der(out, out + (len > 0 ? len : 0));
    CRYPTO_free(out, "test", 0);
    return der;
  }
  // Goes through the PKCS#8 structure built from the key. That structure belongs to this function
  // and is freed here, while the key stays with the caller.
  static bytes pkcs8_der(const EVP_PKEY* key) {
    PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(key);
    unsigned char* out = nullptr;
    const int len = i2d_PKCS8_PRIV_KEY_INFO(p8, &out);
    bytes der(out, out + (len > 0 ? len : 0));
    CRYPTO_free(out, "test", 0);
    PKCS8_PRIV_KEY_INFO_free(p8);
    return der;
  }
  static EVP_PKEY* ec_key() {
    EC_KEY* ec = EC_KEY_new_by_curve_name(nid_prime256v1);
    EC_KEY_generate_key(ec);
    EVP_PKEY* key = EVP_PKEY_new();
    // The assignment hands the EC_KEY over to the key, so callers free the returned EVP_PKEY and
    // nothing else.
    EVP_PKEY_assign(key, nid_ec, ec);
    return key;
  }
};

TEST_F(KeyEncodingTest, TraditionalFormsAndTheTypeGuess) {
  for (const char* text : {certtool_rsa2048_der, certtool_dsa1024_der}) {
    const bytes der = hex(text);
    EVP_PKEY* key = decode_auto(der);
    ASSERT_NE(key, nullptr);
    // Compares addresses, not text: the loop's list holds the same pointers, so identity tells
    // which of the two keys this round is on.
    EXPECT_EQ(EVP_PKEY_id(key), text == certtool_rsa2048_der ? nid_rsa : nid_dsa);
    // The failed PKCS#8 attempt leaves nothing behind.
    EXPECT_EQ(ERR_peek_error(), 0u);
    // Encoding must give back the input octet for octet, which shows that the traditional form is
    // written and no field is lost.
    EXPECT_EQ(private_der(key), der);
    EVP_PKEY_free(key);
  }
  EVP_PKEY* ec = ec_key();
  const bytes ec_der = private_der(ec);
  EVP_PKEY* back = decode_auto(ec_der);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EVP_PKEY_id(back), nid_ec);
  EXPECT_EQ(EVP_PKEY_cmp(back, ec), 1);
  EVP_PKEY_free(back);
  EVP_PKEY_free(ec);
}

TEST_F(KeyEncodingTest, Pkcs8AndItsBaseType) {
  const bytes rsa_der = hex(certtool_rsa2048_der);
  const unsigned char* p = rsa_der.data();
  EVP_PKEY* rsa = d2i_PrivateKey(nid_rsa, nullptr, &p, static_cast<long>(rsa_der.size()));
  ASSERT_NE(rsa, nullptr);
  // A key already at the address gives way to the decoded one.
  const bytes rsa_p8 = pkcs8_der(rsa);
  EVP_PKEY* from_p8 = EVP_PKEY_new();
  // The earlier decode moved p to the end of rsa_der, so it has to be set anew for the next input.
  p = rsa_p8.data();
  ASSERT_NE(d2i_AutoPrivateKey(&from_p8, &p, static_cast<long>(rsa_p8.size())), nullptr);
  EXPECT_EQ(EVP_PKEY_id(from_p8), nid_rsa);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EVP_PKEY_free(from_p8);

  // PKCS#8 of a DSA key does not pass for RSA; the caller's object stays.
  const bytes dsa_der = hex(certtool_dsa1024_der);
  EVP_PKEY* dsa = decode_auto(dsa_der);
  ASSERT_NE(dsa, nullptr);
  const bytes dsa_p8 = pkcs8_der(dsa);
  ASSERT_FALSE(dsa_p8.empty());
  p = dsa_p8.data();
  // A second pointer to the same key: had the failing call replaced or cleared it, the comparison
  // with rsa would show it, and rsa itself is still there to be freed once at the end.
  EVP_PKEY* reused = rsa;
  EXPECT_EQ(d2i_PrivateKey(nid_rsa, &reused, &p, static_cast<long>(dsa_p8.size())), nullptr);
  EXPECT_EQ(reused, rsa);
  // A failed decode must not move the cursor. The DSA decode below relies on that, as it reads
  // from p without setting it again.
  EXPECT_EQ(p, dsa_p8.data());
  EXPECT_EQ(EVP_PKEY_id(rsa), nid_rsa);
  ERR_clear_error();
  // The DSA type takes it through its PKCS#8 slot.
  EVP_PKEY* dsa_back = d2i_PrivateKey(nid_dsa, nullptr, &p, static_cast<long>(dsa_p8.size()));
  ASSERT_NE(dsa_back, nullptr);
  EXPECT_EQ(p, dsa_p8.data() + dsa_p8.size());
  EXPECT_EQ(EVP_PKEY_cmp(dsa_back, dsa), 1);
  EVP_PKEY_free(dsa_back);
  EVP_PKEY_free(dsa);
  EVP_PKEY_free(rsa);
}

TEST_F(KeyEncodingTest, GarbageFailsWithBothAttemptsOnTheQueue) {
  // Well-formed DER, a SEQUENCE holding just the INTEGER 5, so both attempts fail on the structure
  // of a key and not on broken lengths.
  const bytes garbage = hex("30 03 02 01 05");
  EXPECT_EQ(decode_auto(garbage), nullptr);
  int entries = 0;
  while (ERR_get_error() != 0) ++entries;
  // One entry or more from each attempt; the exact number is left open. The loop above has also
  // emptied the queue, so the reason looked for below can come only from the next call.
  EXPECT_GE(entries, 2);
  const unsigned char* p = garbage.data();
  EXPECT_EQ(d2i_PrivateKey(9999, nullptr, &p, 5), nullptr);
  EXPECT_TRUE(queue_has(ASN1_R_UNKNOWN_PUBLIC_KEY_TYPE));
}

TEST_F(KeyEncodingTest, PublicKeyStructures) {
  const bytes rsa_der = hex(certtool_rsa2048_der);
  const unsigned char* p = rsa_der.data();
  EVP_PKEY* rsa = d2i_PrivateKey(nid_rsa, nullptr, &p, static_cast<long>(rsa_der.size()));
  ASSERT_NE(rsa, nullptr);
  unsigned char* out = nullptr;
  const int len = i2d_PublicKey(rsa, &out);
  ASSERT_GT(len, 0);
  // The decoder moves q, while out keeps the start of the buffer for the end check and for
  // freeing.
  const unsigned char* q = out;
  EVP_PKEY* pub = d2i_PublicKey(nid_rsa, nullptr, &q, len);
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(q, out + len);
  EXPECT_EQ(EVP_PKEY_cmp(pub, rsa), 1);
  EVP_PKEY_free(pub);
  CRYPTO_free(out, "test", 0);

  // An EC point needs a key with its group.
  EVP_PKEY* ec = ec_key();
  out = nullptr;
  const int point_len = i2d_PublicKey(ec, &out);
  // An uncompressed point on this curve: one form octet and two coordinates of 32 octets, 1 + 32 +
  // 32 = 65.
  ASSERT_EQ(point_len, 65);
  q = out;
  EXPECT_EQ(d2i_PublicKey(nid_ec, nullptr, &q, point_len), nullptr);
  EXPECT_TRUE(queue_has(ERR_R_ASN1_LIB));
  EVP_PKEY* with_group = EVP_PKEY_new();
  // This key has a curve but no point yet. The decode fills it in place and must return the same
  // object, after which it compares equal to the key the point came from.
  EVP_PKEY_assign(with_group, nid_ec, EC_KEY_new_by_curve_name(nid_prime256v1));
  q = out;
  EXPECT_EQ(d2i_PublicKey(nid_ec, &with_group, &q, point_len), with_group);
  EXPECT_EQ(EVP_PKEY_cmp(with_group, ec), 1);
  EVP_PKEY_free(with_group);
  CRYPTO_free(out, "test", 0);
  EVP_PKEY_free(ec);

  EVP_PKEY* hmac = EVP_PKEY_new_mac_key(855, nullptr, reinterpret_cast<const unsigned char*>("key"), 3);
  ASSERT_NE(hmac, nullptr);
  EXPECT_EQ(i2d_PublicKey(hmac, nullptr), -1);
  EXPECT_TRUE(queue_has(ASN1_R_UNSUPPORTED_PUBLIC_KEY_TYPE));
  // A MAC key has no private encoding here either, and the expected reason is the same code as for
  // the public one, although its name speaks of public keys. The null output shows that even
  // asking for the length fails.
  EXPECT_EQ(i2d_PrivateKey(hmac, nullptr), -1);
  EXPECT_TRUE(queue_has(ASN1_R_UNSUPPORTED_PUBLIC_KEY_TYPE));
  EVP_PKEY_free(hmac);
  EVP_PKEY_free(rsa);
}

}  // namespace
