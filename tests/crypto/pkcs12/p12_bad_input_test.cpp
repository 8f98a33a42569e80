// PKCS#12 input that is damaged or hostile: absent contents, deep nesting
// of safe-contents bags; and no buffer that held a pass phrase or a
// decrypted body going back unwiped.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "crypto/pkcs12/p12_local.h"
#include "p12_fixtures.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "support/wipe_checking_allocator.h"
#include "tolvane/objects.h"

namespace {

using p12_test::bytes;

class Pkcs12BadInputTest : public qz_test::OpenerTest {
 protected:
  void init() {
    ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS, nullptr), 1);
  }
};

std::vector<int> reasons() {
  std::vector<int> out;
  unsigned long e;
  while ((e = ERR_get_error()) != 0) out.push_back(ERR_GET_REASON(e));
  return out;
}

bool has(const std::vector<int>& v, int reason) { return std::find(v.begin(), v.end(), reason) != v.end(); }

// A PKCS12 with MAC data whose authenticated safe has no content: the
// optional field is left out of the encoding and decoded as absent.
TEST_F(Pkcs12BadInputTest, AbsentContents) {
  init();
  PKCS12* p12 = PKCS12_init(NID_pkcs7_data);
  STACK_OF(PKCS7)* none = sk_PKCS7_new_null();
  ASSERT_EQ(PKCS12_pack_authsafes(p12, none), 1);
  sk_PKCS7_free(none);
  ASSERT_EQ(PKCS12_set_mac(p12, "x", -1, nullptr, 0, 1, nullptr), 1);
  ASN1_OCTET_STRING_free(p12->authsafes->d.data);
  p12->authsafes->d.data = nullptr;
  const bytes der = p12_test::der_of(p12);
  PKCS12_free(p12);
  p12 = p12_test::p12_of(der);
  ASSERT_NE(p12, nullptr);
  EXPECT_EQ(PKCS12_verify_mac(p12, "x", -1), 0);
  std::vector<int> r = reasons();
  EXPECT_EQ(r, (std::vector<int>{PKCS12_R_DECODE_ERROR, PKCS12_R_MAC_GENERATION_ERROR}));
  EXPECT_EQ(PKCS12_unpack_authsafes(p12), nullptr);
  EXPECT_EQ(reasons(), std::vector<int>{PKCS12_R_DECODE_ERROR});
  EVP_PKEY* key = nullptr;
  EXPECT_EQ(PKCS12_parse(p12, "x", &key, nullptr, nullptr), 0);
  EXPECT_TRUE(has(reasons(), PKCS12_R_MAC_VERIFY_FAILURE));
  EXPECT_EQ(PKCS12_newpass(p12, "x", "y"), 0);
  EXPECT_TRUE(has(reasons(), PKCS12_R_MAC_VERIFY_FAILURE));
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int maclen = 0;
  EXPECT_EQ(PKCS12_gen_mac(p12, "x", -1, mac, &maclen), 0);
  EXPECT_EQ(reasons(), std::vector<int>{PKCS12_R_DECODE_ERROR});
  PKCS12_free(p12);

  // Data and encrypted data without their contents.
  for (const char* hex : {"300b06092a864886f70d010701", "300b06092a864886f70d010706"}) {
    const bytes p7der = qz_test::unhex(hex);
    const unsigned char* p = p7der.data();
    PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(p7der.size()));
    ASSERT_NE(p7, nullptr) << hex;
    EXPECT_EQ(PKCS12_unpack_p7data(p7), nullptr);
    EXPECT_EQ(PKCS12_unpack_p7encdata(p7, "x", -1), nullptr);
    const std::vector<int> got = reasons();
    EXPECT_TRUE(has(got, PKCS12_R_DECODE_ERROR)) << hex;
    PKCS7_free(p7);
  }
  // Encrypted data as made, before its content is set.
  PKCS7* made = PKCS7_new();
  ASSERT_EQ(PKCS7_set_type(made, NID_pkcs7_encryptedData), 1);
  EXPECT_EQ(PKCS12_unpack_p7encdata(made, "x", -1), nullptr);
  EXPECT_EQ(reasons(), std::vector<int>{PKCS12_R_DECODE_ERROR});
  PKCS7_free(made);
}

// A file whose bags sit inside depth safe-contents bags.
bytes nested_file(int depth, X509* cert) {
  PKCS12_SAFEBAG* bag = PKCS12_SAFEBAG_create_cert(cert);
  for (int i = 0; i < depth; ++i) {
    PKCS12_SAFEBAG* outer = PKCS12_SAFEBAG_new();
    ASN1_OBJECT_free(outer->type);
    outer->type = OBJ_nid2obj(NID_safeContentsBag);
    outer->value.safes = sk_PKCS12_SAFEBAG_new_null();
    sk_PKCS12_SAFEBAG_push(outer->value.safes, bag);
    bag = outer;
  }
  STACK_OF(PKCS12_SAFEBAG)* bags = sk_PKCS12_SAFEBAG_new_null();
  sk_PKCS12_SAFEBAG_push(bags, bag);
  STACK_OF(PKCS7)* safes = nullptr;
  bytes der;
  if (PKCS12_add_safe(&safes, bags, -1, 0, "x")) {
    PKCS12* p12 = PKCS12_add_safes(safes, 0);
    if (p12 != nullptr && PKCS12_set_mac(p12, "x", -1, nullptr, 0, 1, nullptr)) der = p12_test::der_of(p12);
    PKCS12_free(p12);
  }
  sk_PKCS7_pop_free(safes, PKCS7_free);
  sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
  return der;
}

TEST_F(Pkcs12BadInputTest, NestedSafeContents) {
  init();
  QZ_REQUIRE_PEER(!p12_test::fixture_dir().empty(), "certtool");
  X509* b = p12_test::load_cert("b");
  ASSERT_NE(b, nullptr);
  // A few levels are walked depth first.
  p12_test::parsed shallow;
  p12_test::parse_into(shallow, nested_file(3, b), "x");
  EXPECT_TRUE(shallow.ok);
  EXPECT_EQ(shallow.ca_names, std::vector<std::string>{"B"});
  // Forty are refused by the decoder's nesting limit (its entries fill
  // the queue's ring), as a parse error.
  const bytes deep = nested_file(40, b);
  ASSERT_FALSE(deep.empty());
  p12_test::parsed p;
  p12_test::parse_into(p, deep, "x");
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.ca, nullptr);
  const std::vector<int> r = reasons();
  EXPECT_TRUE(has(r, ERR_R_NESTED_ASN1_ERROR)) << ::testing::PrintToString(r);
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.back(), PKCS12_R_PARSE_ERROR);
  X509_free(b);
}

// Creating, parsing and re-encrypting a file releases no memory that
// still holds the marker.
void expect_wiped(const std::string& marker) {
  ASSERT_TRUE(qz_test::wipe_checking_allocator::install(marker));
  ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS, nullptr), 1);
  EVP_PKEY* key = p12_test::load_key("a");
  X509* cert = p12_test::load_cert("a");
  ASSERT_NE(key, nullptr);
  PKCS12* p12 = PKCS12_create("Wipe-me-please", "n", key, cert, nullptr, 0, 0, 0, 0, 0);
  ASSERT_NE(p12, nullptr);
  ASSERT_EQ(PKCS12_newpass(p12, "Wipe-me-please", "Wipe-me-please"), 1);
  EVP_PKEY* back = nullptr;
  X509* back_cert = nullptr;
  ASSERT_EQ(PKCS12_parse(p12, "Wipe-me-please", &back, &back_cert, nullptr), 1);
  EVP_PKEY_free(back);
  X509_free(back_cert);
  EXPECT_EQ(PKCS12_parse(p12, "Wipe-me-wrongly", &back, &back_cert, nullptr), 0);
  ERR_clear_error();
  PKCS12_free(p12);
  EVP_PKEY_free(key);
  X509_free(cert);
  EXPECT_EQ(qz_test::wipe_checking_allocator::unwiped_releases, 0);
}

// The pass phrase's BMP form. Markers stay within the strings' inline
// room: a heap copy freed by the test itself would count.
TEST_F(Pkcs12BadInputTest, PassPhraseCopiesAreWiped) {
  QZ_REQUIRE_PEER(!p12_test::fixture_dir().empty(), "certtool");
  expect_wiped(std::string("\0W\0i\0p\0e\0-\0m\0e", 14));
}

// The decrypted key and bag lists: a stretch of the private exponent's
// bytes, as PKCS#8 carries them.
TEST_F(Pkcs12BadInputTest, DecryptedBodiesAreWiped) {
  QZ_REQUIRE_PEER(!p12_test::fixture_dir().empty(), "certtool");
  bytes key_der = p12_test::read_bytes(p12_test::fixture_dir() + "a-key.der");
  ASSERT_GT(key_der.size(), 600u);
  const std::string marker(key_der.begin() + 300, key_der.begin() + 315);
  std::fill(key_der.begin(), key_der.end(), 0);
  expect_wiped(marker);
}

}  // namespace
