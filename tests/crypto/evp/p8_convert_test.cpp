// Private keys to and from PKCS#8 through a key-encoding record, and the
// key's attribute list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_key_type.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

// Turns private keys into PKCS#8 records and back, and adds, finds and deletes the attributes a
// key carries. The fixture's new_key makes the keys and info_of parses the records for the reading
// test, so a refusal can come from the key's type, its callbacks or the record's own bytes. Each
// refusal is read back from the error queue, which the calls share, so a case must empty it before
// the next one runs.
constexpr int test_type = qz_test::test_key_type;
constexpr int bare_type = qz_test::bare_key_type;

class Pkcs8ConvertTest : public qz_test::TestKeyTypeTest {
 protected:
  // d2i moves the pointer it is given past what it read, so p is a working copy. The caller frees
  // the record; null means the DER did not parse.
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
  EXPECT_EQ(key_bytes(back), "secret");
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
      {"3015 020100 300a 06062a850302021305 00 0404ff6b6579", false, EVP_R_PRIVATE_KEY_DECODE_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.der);
    PKCS8_PRIV_KEY_INFO* p8 = info_of(c.der);
    ASSERT_NE(p8, nullptr);
    qz_test::test_key_encoders_fail = c.fail;
    EXPECT_EQ(EVP_PKCS82PKEY(p8), nullptr);
    while (ERR_peek_error() != ERR_peek_last_error()) ERR_get_error();
    const char* data = nullptr;
    int flags = 0;
    // The loop above leaves just the newest entry, the conversion's own, since a decoder may queue
    // errors before it.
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
  // The switch matters to the third key alone: the first has no type and the second no encoder to
  // call.
  qz_test::test_key_encoders_fail = true;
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
  // The list is now 157, 156, 157. A search starts after the position given, so -1 takes in index
  // 0, while 0 passes over the first 157 and finds the one at index 2.
  EXPECT_EQ(EVP_PKEY_get_attr_by_NID(pkey, 156, -1), 1);
  EXPECT_EQ(EVP_PKEY_get_attr_by_OBJ(pkey, OBJ_nid2obj(157), 0), 2);

  X509_ATTRIBUTE* taken = EVP_PKEY_delete_attr(pkey, 1);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(EVP_PKEY_get_attr_count(pkey), 2);
  ASSERT_EQ(EVP_PKEY_add1_attr(pkey, taken), 1);
  // The attribute returns at the end of the list, index 2; taken itself still belongs to the test.
  EXPECT_NE(EVP_PKEY_get_attr(pkey, 2), taken) << "a copy is added";
  X509_ATTRIBUTE_free(taken);
  EVP_PKEY_free(pkey);  // the list goes with the key
}

}  // namespace
