// Private keys to and from PKCS#8 through a key-encoding record, and the
// key's attribute list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

constexpr int test_type = 811;  // "GOST R 34.10-2001", 1.2.643.2.2.19
constexpr int bare_type = 812;  // a record without the private slots

struct Material {
  std::string bytes;
};
bool fail_codec = false;

int priv_decode(EVP_PKEY* pkey, const PKCS8_PRIV_KEY_INFO* p8) {
  const unsigned char* p;
  int len;
  PKCS8_pkey_get0(nullptr, &p, &len, nullptr, p8);
  if (fail_codec) return 0;
  return EVP_PKEY_assign(pkey, test_type, new Material{std::string(reinterpret_cast<const char*>(p), len)});
}

int priv_encode(PKCS8_PRIV_KEY_INFO* p8, const EVP_PKEY* pkey) {
  if (fail_codec) return 0;
  const std::string& b = static_cast<const Material*>(EVP_PKEY_get0(pkey))->bytes;
  auto* der = static_cast<unsigned char*>(CRYPTO_malloc(b.size(), __FILE__, __LINE__));
  std::memcpy(der, b.data(), b.size());
  return PKCS8_pkey_set0(p8, OBJ_nid2obj(test_type), 0, V_ASN1_NULL, nullptr, der, static_cast<int>(b.size()));
}

void pkey_free(EVP_PKEY* pkey) { delete static_cast<Material*>(EVP_PKEY_get0(pkey)); }

class Pkcs8ConvertTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    fail_codec = false;
    EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_asn1_new(test_type, 0, "P8TEST", "test private keys");
    EVP_PKEY_asn1_set_private(ameth, priv_decode, priv_encode, nullptr);
    EVP_PKEY_asn1_set_free(ameth, pkey_free);
    ASSERT_EQ(EVP_PKEY_asn1_add0(ameth), 1);
    EVP_PKEY_ASN1_METHOD* bare = EVP_PKEY_asn1_new(bare_type, 0, "P8BARE", "no private slots");
    EVP_PKEY_asn1_set_free(bare, pkey_free);
    ASSERT_EQ(EVP_PKEY_asn1_add0(bare), 1);
  }

  static EVP_PKEY* new_key(int type, const std::string& bytes) {
    EVP_PKEY* pkey = EVP_PKEY_new();
    EXPECT_EQ(EVP_PKEY_assign(pkey, type, new Material{bytes}), 1);
    return pkey;
  }

  static PKCS8_PRIV_KEY_INFO* info_of(const char* hex_der) {
    const qz_test::bytes der = qz_test::unhex(hex_der);
    const unsigned char* p = der.data();
    return d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size()));
  }
};

TEST_F(Pkcs8ConvertTest, KeyGoesThroughTheRecordBothWays) {
  EVP_PKEY* pkey = new_key(test_type, "secret");
  PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(pkey);
  ASSERT_NE(p8, nullptr);
  EVP_PKEY* back = EVP_PKCS82PKEY(p8);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EVP_PKEY_id(back), test_type);
  EXPECT_EQ(static_cast<Material*>(EVP_PKEY_get0(back))->bytes, "secret");
  EVP_PKEY_free(back);
  PKCS8_PRIV_KEY_INFO_free(p8);
  EVP_PKEY_free(pkey);
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(Pkcs8ConvertTest, ReadingSaysWhyNoKeyResults) {
  struct {
    const char* der;
    bool fail;
    int reason;
  } cases[] = {
      {"3012 020100 3007 06032a0304 0500 0404736b6579", false, EVP_R_UNSUPPORTED_PRIVATE_KEY_ALGORITHM},
      {"3015 020100 300a 06062a850302021405 00 0404736b6579", false, EVP_R_METHOD_NOT_SUPPORTED},
      {"3015 020100 300a 06062a850302021305 00 0404736b6579", true, EVP_R_PRIVATE_KEY_DECODE_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.der);
    PKCS8_PRIV_KEY_INFO* p8 = info_of(c.der);
    ASSERT_NE(p8, nullptr);
    fail_codec = c.fail;
    EXPECT_EQ(EVP_PKCS82PKEY(p8), nullptr);
    while (ERR_peek_error() != ERR_peek_last_error()) ERR_get_error();
    const char* data = nullptr;
    int flags = 0;
    EXPECT_EQ(ERR_get_error_line_data(nullptr, nullptr, &data, &flags),
              ERR_PACK(ERR_LIB_EVP, EVP_F_EVP_PKCS82PKEY, c.reason));
    if (c.reason == EVP_R_UNSUPPORTED_PRIVATE_KEY_ALGORITHM) EXPECT_STREQ(data, "TYPE=1.2.3.4");
    PKCS8_PRIV_KEY_INFO_free(p8);
  }
}

TEST_F(Pkcs8ConvertTest, WritingSaysWhyNoRecordResults) {
  EVP_PKEY* untyped = EVP_PKEY_new();
  EVP_PKEY* bare = new_key(bare_type, "x");
  EVP_PKEY* failing = new_key(test_type, "x");
  fail_codec = true;
  struct {
    EVP_PKEY* key;
    int reason;
  } cases[] = {{untyped, EVP_R_UNSUPPORTED_PRIVATE_KEY_ALGORITHM},
               {bare, EVP_R_METHOD_NOT_SUPPORTED},
               {failing, EVP_R_PRIVATE_KEY_ENCODE_ERROR}};
  for (const auto& c : cases) {
    EXPECT_EQ(EVP_PKEY2PKCS8(c.key), nullptr);
    EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_EVP, EVP_F_EVP_PKEY2PKCS8, c.reason));
    EXPECT_EQ(ERR_get_error(), 0u);
  }
  EVP_PKEY_free(untyped);
  EVP_PKEY_free(bare);
  EVP_PKEY_free(failing);
}

TEST_F(Pkcs8ConvertTest, AttributeListIsMadeOnFirstAddition) {
  EVP_PKEY* pkey = new_key(test_type, "k");
  EXPECT_EQ(EVP_PKEY_get_attr_count(pkey), -1);
  EXPECT_EQ(EVP_PKEY_get_attr(pkey, 0), nullptr);
  const unsigned char id[] = {7};
  ASSERT_EQ(EVP_PKEY_add1_attr_by_NID(pkey, 157, V_ASN1_OCTET_STRING, id, 1), 1);
  ASSERT_EQ(EVP_PKEY_add1_attr_by_txt(pkey, "friendlyName", MBSTRING_ASC,
                                      reinterpret_cast<const unsigned char*>("n"), 1),
            1);
  ASSERT_EQ(EVP_PKEY_add1_attr_by_OBJ(pkey, OBJ_nid2obj(157), V_ASN1_OCTET_STRING, id, 1), 1);
  EXPECT_EQ(EVP_PKEY_get_attr_count(pkey), 3);
  EXPECT_EQ(EVP_PKEY_get_attr_by_NID(pkey, 156, -1), 1);
  EXPECT_EQ(EVP_PKEY_get_attr_by_OBJ(pkey, OBJ_nid2obj(157), 0), 2);

  X509_ATTRIBUTE* taken = EVP_PKEY_delete_attr(pkey, 1);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(EVP_PKEY_get_attr_count(pkey), 2);
  ASSERT_EQ(EVP_PKEY_add1_attr(pkey, taken), 1);
  EXPECT_NE(EVP_PKEY_get_attr(pkey, 2), taken) << "a copy is added";
  X509_ATTRIBUTE_free(taken);
  EVP_PKEY_free(pkey);  // the list goes with the key
}

}  // namespace
