// The PKCS#12 records, safe bags and their attributes, and the plain
// packing of bag lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "p12_fixtures.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/objects.h"

namespace {

using qz_test::hex;
using qz_test::unhex;

// Exercises PKCS#12 safe bags on their own, then a whole unencrypted record packed and unpacked
// again. Each test starts with a fresh key bag around an empty PKCS#8 structure, held in bag_,
// which lives inside the base fixture's set-up and teardown. Tests add attributes to that bag and
// read them back through the getters, or build further bags which they free themselves. Pointers
// from get0 and get_attr calls are borrowed from their owner, while strings and DER buffers handed
// out by the library are released with CRYPTO_free.
class Pkcs12RecordTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    // The bag takes over the PKCS#8 structure, so freeing the bag in TearDown is the only release
    // needed.
    bag_ = PKCS12_SAFEBAG_create0_p8inf(PKCS8_PRIV_KEY_INFO_new());
    ASSERT_NE(bag_, nullptr);
  }
  void TearDown() override {
    PKCS12_SAFEBAG_free(bag_);
    OpenerTest::TearDown();
  }
  // Copies the library's string before freeing it, so callers can compare without owning anything;
  // a bag with no such attribute gives "(none)".
  std::string friendly_name() {
    char* name = PKCS12_get_friendlyname(bag_);
    const std::string out = name != nullptr ? name : "(none)";
    CRYPTO_free(name, __FILE__, __LINE__);
    return out;
  }
  PKCS12_SAFEBAG* bag_ = nullptr;
};

TEST_F(Pkcs12RecordTest, FriendlyNamesAreBmpStrings) {
  EXPECT_EQ(friendly_name(), "(none)");
  ASSERT_EQ(PKCS12_add_friendlyname_asc(bag_, "Server", -1), 1);
  const ASN1_TYPE* value = PKCS12_SAFEBAG_get0_attr(bag_, NID_friendlyName);
  ASSERT_NE(value, nullptr);
  ASSERT_EQ(value->type, V_ASN1_BMPSTRING);
  // Two big-endian bytes per character, so the six letters of "Server" give 12 bytes; the
  // attribute carries no 0000 terminator, unlike the BMP form of a pass phrase.
  EXPECT_EQ(hex(value->value.bmpstring->data, static_cast<size_t>(value->value.bmpstring->length)),
            "005300650072007600650072");
  EXPECT_EQ(friendly_name(), "Server");
}

TEST_F(Pkcs12RecordTest, Utf8AndBmpNamesRoundTrip) {
  const std::string name = "Zo\xC3\xAB \xE2\x82\xAC";  // "Zoë €"
  ASSERT_EQ(PKCS12_add_friendlyname_utf8(bag_, name.c_str(), -1), 1);
  EXPECT_EQ(friendly_name(), name);
  // A BMPString has no room for characters beyond U+FFFF given as UTF-8;
  // as BMP input their surrogate pairs come back as UTF-8.
  EXPECT_EQ(PKCS12_add_friendlyname_utf8(bag_, "\xF0\x9F\x98\x80", -1), 0);
  ERR_clear_error();
  // A second bag, because bag_ already carries a friendly name from above.
  PKCS12_SAFEBAG* other = PKCS12_SAFEBAG_create0_p8inf(PKCS8_PRIV_KEY_INFO_new());
  // Five 16-bit units for four characters: d83d de00 is the pair for U+1F600, which must come back
  // as the four bytes F0 9F 98 80.
  const qz_test::bytes bmp = unhex("005a006f00ebd83dde00");
  ASSERT_EQ(PKCS12_add_friendlyname_uni(other, bmp.data(), static_cast<int>(bmp.size())), 1);
  char* back = PKCS12_get_friendlyname(other);
  EXPECT_STREQ(back, "Zo\xC3\xAB\xF0\x9F\x98\x80");
  CRYPTO_free(back, __FILE__, __LINE__);
  PKCS12_SAFEBAG_free(other);
}

TEST_F(Pkcs12RecordTest, OtherAttributes) {
  unsigned char id[] = {1, 2, 3, 4};
  ASSERT_EQ(PKCS12_add_localkeyid(bag_, id, sizeof id), 1);
  ASSERT_EQ(PKCS12_add_CSPName_asc(bag_, "Provider", -1), 1);
  const ASN1_TYPE* lkid = PKCS12_get_attr(bag_, NID_localKeyID);
  ASSERT_NE(lkid, nullptr);
  EXPECT_EQ(lkid->type, V_ASN1_OCTET_STRING);
  EXPECT_EQ(hex(lkid->value.octet_string->data, 4), "01020304");
  EXPECT_EQ(PKCS12_get_attr(bag_, NID_Microsoft_CSP_Name)->type, V_ASN1_BMPSTRING);
  // The local key ID and the CSP name share one attribute set, hence two; the friendly name was
  // never added and reads as null.
  EXPECT_EQ(X509at_get_attr_count(PKCS12_SAFEBAG_get0_attrs(bag_)), 2);
  EXPECT_EQ(PKCS12_get_attr(bag_, NID_friendlyName), nullptr);

  PKCS8_PRIV_KEY_INFO* p8 = PKCS8_PRIV_KEY_INFO_new();
  // 0x100 lies above the low byte. The one-byte bit string checked below therefore holds KEY_SIG
  // alone.
  ASSERT_EQ(PKCS8_add_keyusage(p8, KEY_SIG | 0x100), 1);
  const ASN1_TYPE* usage = PKCS8_get_attr(p8, NID_X509v3_Key_Usage);
  ASSERT_NE(usage, nullptr);
  ASSERT_EQ(usage->type, V_ASN1_BIT_STRING);
  ASSERT_EQ(usage->value.bit_string->length, 1);
  EXPECT_EQ(usage->value.bit_string->data[0], KEY_SIG);
  PKCS8_PRIV_KEY_INFO_free(p8);
}

TEST_F(Pkcs12RecordTest, BagKindsAndTheirValues) {
  EXPECT_EQ(PKCS12_SAFEBAG_get_nid(bag_), NID_keyBag);
  EXPECT_EQ(OBJ_obj2nid(PKCS12_SAFEBAG_get0_type(bag_)), NID_keyBag);
  // Only the getter matching the bag's kind yields a value; the others give null, and a key bag
  // has no inner type to report, hence -1.
  EXPECT_NE(PKCS12_SAFEBAG_get0_p8inf(bag_), nullptr);
  EXPECT_EQ(PKCS12_SAFEBAG_get0_pkcs8(bag_), nullptr);
  EXPECT_EQ(PKCS12_SAFEBAG_get0_safes(bag_), nullptr);
  EXPECT_EQ(PKCS12_SAFEBAG_get_bag_nid(bag_), -1);
  EXPECT_EQ(PKCS12_SAFEBAG_get1_cert(bag_), nullptr);

  ASN1_IA5STRING* sdsi = ASN1_IA5STRING_new();
  ASSERT_EQ(ASN1_STRING_set(sdsi, "(cert)", -1), 1);
  PKCS12_SAFEBAG* sdsi_bag = PKCS12_item_pack_safebag(sdsi, ASN1_IA5STRING_item(), NID_sdsiCertificate, NID_certBag);
  // The bag holds its own encoding of the string, so the source can go at once.
  ASN1_IA5STRING_free(sdsi);
  ASSERT_NE(sdsi_bag, nullptr);
  EXPECT_EQ(PKCS12_SAFEBAG_get_bag_nid(sdsi_bag), NID_sdsiCertificate);
  // The outer type is a certificate bag, but the inner type is SDSI, so neither the X.509
  // certificate nor the CRL getter returns anything.
  EXPECT_EQ(PKCS12_SAFEBAG_get1_cert(sdsi_bag), nullptr);
  EXPECT_EQ(PKCS12_SAFEBAG_get1_crl(sdsi_bag), nullptr);
  PKCS12_SAFEBAG_free(sdsi_bag);
}

// A bag type of no table row is kept as ANY and written back unchanged.
TEST_F(Pkcs12RecordTest, UnknownBagTypeReencodesExactly) {
  const qz_test::bytes der = unhex("3019 0603 2a0304 a005 3003 020105 310b 3009 0603 2a0305 3102 0500");
  // Decoding advances this pointer, so der itself stays intact for the comparison.
  const unsigned char* p = der.data();
  PKCS12_SAFEBAG* bag = d2i_PKCS12_SAFEBAG(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(bag, nullptr);
  EXPECT_EQ(PKCS12_SAFEBAG_get_nid(bag), NID_undef);
  EXPECT_EQ(PKCS12_SAFEBAG_get_bag_nid(bag), -1);
  unsigned char* out = nullptr;
  const int len = i2d_PKCS12_SAFEBAG(bag, &out);
  ASSERT_GT(len, 0);
  EXPECT_EQ(hex(out, static_cast<size_t>(len)), hex(der));
  CRYPTO_free(out, __FILE__, __LINE__);
  PKCS12_SAFEBAG_free(bag);
}

TEST_F(Pkcs12RecordTest, InitAndPlainPacking) {
  EXPECT_EQ(PKCS12_init(NID_pkcs7_signedData), nullptr);
  EXPECT_EQ(p12_test::last_reason(), PKCS12_R_UNSUPPORTED_PKCS12_MODE);
  // The refused mode leaves its reason queued, and the check near the end that no error is pending
  // would otherwise find it.
  ERR_clear_error();

  // A bag that encodes and decodes as it is: an SDSI certificate.
  ASN1_IA5STRING* sdsi = ASN1_IA5STRING_new();
  ASSERT_EQ(ASN1_STRING_set(sdsi, "(cert)", -1), 1);
  PKCS12_SAFEBAG* bag = PKCS12_item_pack_safebag(sdsi, ASN1_IA5STRING_item(), NID_sdsiCertificate, NID_certBag);
  ASN1_IA5STRING_free(sdsi);
  STACK_OF(PKCS12_SAFEBAG)* bags = sk_PKCS12_SAFEBAG_new_null();
  ASSERT_EQ(PKCS12_add_friendlyname_asc(bag, "k", -1), 1);
  // From here the bag belongs to the stack and is freed with it; likewise the packed data belongs
  // to safes.
  sk_PKCS12_SAFEBAG_push(bags, bag);
  PKCS7* data = PKCS12_pack_p7data(bags);
  ASSERT_NE(data, nullptr);
  STACK_OF(PKCS7)* safes = sk_PKCS7_new_null();
  sk_PKCS7_push(safes, data);
  PKCS12* p12 = PKCS12_add_safes(safes, 0);
  ASSERT_NE(p12, nullptr);
  // Without MAC data the record is a two-element sequence.
  const qz_test::bytes der = p12_test::der_of(p12);
  const unsigned char* p = der.data();
  ASN1_SEQUENCE_ANY* elements = d2i_ASN1_SEQUENCE_ANY(nullptr, &p, static_cast<long>(der.size()));
  // The version and the authenticated safe; MAC data would be a third element.
  EXPECT_EQ(sk_ASN1_TYPE_num(elements), 2);
  sk_ASN1_TYPE_pop_free(elements, ASN1_TYPE_free);
  EXPECT_EQ(PKCS12_mac_present(p12), 0);
  ASN1_STRING dummy{};
  // Both outputs start non-null, so the null checks prove that the call cleared them rather than
  // left them untouched.
  const ASN1_OCTET_STRING* mac = &dummy;
  const ASN1_INTEGER* iter = &dummy;
  PKCS12_get0_mac(&mac, nullptr, nullptr, &iter, p12);
  EXPECT_EQ(mac, nullptr);
  EXPECT_EQ(iter, nullptr);

  // Unpacking builds new objects, so back and unpacked are freed separately from safes and bags.
  STACK_OF(PKCS7)* back = PKCS12_unpack_authsafes(p12);
  ASSERT_EQ(sk_PKCS7_num(back), 1);
  STACK_OF(PKCS12_SAFEBAG)* unpacked = PKCS12_unpack_p7data(sk_PKCS7_value(back, 0));
  ASSERT_EQ(sk_PKCS12_SAFEBAG_num(unpacked), 1);
  char* name = PKCS12_get_friendlyname(sk_PKCS12_SAFEBAG_value(unpacked, 0));
  EXPECT_STREQ(name, "k");
  CRYPTO_free(name, __FILE__, __LINE__);
  // A data content is not encrypted data: nothing, and no error.
  EXPECT_EQ(PKCS12_unpack_p7encdata(sk_PKCS7_value(back, 0), "x", -1), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);

  sk_PKCS12_SAFEBAG_pop_free(unpacked, PKCS12_SAFEBAG_free);
  sk_PKCS7_pop_free(back, PKCS7_free);
  sk_PKCS7_pop_free(safes, PKCS7_free);
  sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
  PKCS12_free(p12);
}

}  // namespace
