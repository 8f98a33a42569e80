// Signer-info attributes: an attribute of the same type is replaced where
// it stands, the signing form sorts and reorders the list, the verifying
// form keeps the order received; typed attributes and S/MIME capabilities.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/pkcs7.h"
#include "tolvane/x509.h"

namespace {

using Pkcs7Attributes = qz_test::OpenerTest;
using qz_test::bytes;

// Encodes any ASN.1 value through its item template. The encoder allocates the buffer because out
// starts as null, so the bytes are copied and the buffer freed here. A failed or zero-length
// encoding comes back as an empty vector.
bytes item_der(const void* value, const ASN1_ITEM* it) {
  unsigned char* out = nullptr;
  // The const of the parameter is cast away because the encoder takes a mutable value, and it can
  // matter: with PKCS7_ATTR_SIGN_item the call reorders the very list it is given.
  const int len = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(const_cast<void*>(value)), &out, it);
  if (len <= 0) return {};
  bytes b(out, out + len);
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

// Text is YYMMDDHHMMSSZ, so "260101120000Z" is noon UTC on 1 January 2026. The caller owns the
// result and normally hands it on to a signer info, which then frees it.
ASN1_TIME* utc(const char* text) {
  ASN1_TIME* t = ASN1_TIME_new();
  EXPECT_EQ(ASN1_UTCTIME_set_string(t, text), 1);
  return t;
}

int nid_at(const STACK_OF(X509_ATTRIBUTE)* sk, int i) {
  return OBJ_obj2nid(X509_ATTRIBUTE_get0_object(sk_X509_ATTRIBUTE_value(sk, i)));
}

std::vector<int> nids(const STACK_OF(X509_ATTRIBUTE)* sk) {
  std::vector<int> out;
  for (int i = 0; i < sk_X509_ATTRIBUTE_num(sk); ++i) out.push_back(nid_at(sk, i));
  return out;
}

// The 32 bytes are distinct and match the SHA-256 length, so a truncated or shifted copy would
// show.
const unsigned char digest[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                  17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// Encoded lengths 0x2f, 0x1c, 0x18: the reverse of DER order.
PKCS7_SIGNER_INFO* signer_with_unsorted_attributes() {
  // The lengths follow from the contents. Each type OID takes 11 bytes and the SET header 2. The
  // digest adds 34 (11+2+34 = 47 = 0x2f), the UTCTime 15 (28 = 0x1c) and the content-type OID 11
  // (24 = 0x18). All three elements start with 0x30, so this length byte alone decides their DER
  // order.
  PKCS7_SIGNER_INFO* si = PKCS7_SIGNER_INFO_new();
  EXPECT_EQ(PKCS7_add1_attrib_digest(si, digest, sizeof digest), 1);
  EXPECT_EQ(PKCS7_add0_attrib_signing_time(si, utc("260101120000Z")), 1);
  // A null object stands for pkcs7-data, as the lookup in SameTypeReplacedInPlace confirms.
  EXPECT_EQ(PKCS7_add_attrib_content_type(si, nullptr), 1);
  return si;
}

TEST_F(Pkcs7Attributes, SameTypeReplacedInPlace) {
  PKCS7_SIGNER_INFO* si = signer_with_unsorted_attributes();
  const std::vector<int> order = {NID_messageDigest, NID_signingTime, NID_contentType};
  EXPECT_EQ(nids(si->auth_attr), order);
  ASN1_TIME* second = utc("270202000000Z");
  // The signing time sits in the middle of the list, so removing the old one and appending the new
  // would change the order checked next.
  ASSERT_EQ(PKCS7_add0_attrib_signing_time(si, second), 1);
  EXPECT_EQ(nids(si->auth_attr), order);
  ASN1_TYPE* t = PKCS7_get_signed_attribute(si, NID_signingTime);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->type, V_ASN1_UTCTIME);
  // Pointer equality shows that the time was taken over and not copied, which is why the test does
  // not free it.
  EXPECT_EQ(t->value.utctime, second);

  // A second content type is refused and changes nothing.
  const bytes before = item_der(si->auth_attr, PKCS7_ATTR_VERIFY_item());
  // The snapshot is encoded with the verify item because the sign item would sort the list and so
  // alter what is being compared.
  EXPECT_EQ(PKCS7_add_attrib_content_type(si, OBJ_nid2obj(NID_pkcs7_signedData)), 0);
  EXPECT_EQ(item_der(si->auth_attr, PKCS7_ATTR_VERIFY_item()), before);
  EXPECT_EQ(OBJ_obj2nid(PKCS7_get_signed_attribute(si, NID_contentType)->value.object), NID_pkcs7_data);

  // The unsigned list follows the same rule and is made on first use.
  EXPECT_EQ(si->unauth_attr, nullptr);
  // A lookup on a list that does not exist yet gives null, just as for a missing type.
  EXPECT_EQ(PKCS7_get_attribute(si, NID_signingTime), nullptr);
  ASSERT_EQ(PKCS7_add_attribute(si, NID_signingTime, V_ASN1_UTCTIME, utc("280303000000Z")), 1);
  ASSERT_EQ(PKCS7_add_attribute(si, NID_emailAddress, V_ASN1_IA5STRING, ASN1_IA5STRING_new()), 1);
  ASN1_TIME* later = utc("290404000000Z");
  // With the e-mail attribute already behind it, the replaced signing time must stay at index 0;
  // two entries, not three, remain.
  ASSERT_EQ(PKCS7_add_attribute(si, NID_signingTime, V_ASN1_UTCTIME, later), 1);
  EXPECT_EQ(nids(si->unauth_attr), (std::vector<int>{NID_signingTime, NID_emailAddress}));
  EXPECT_EQ(PKCS7_get_attribute(si, NID_signingTime)->value.utctime, later);
  PKCS7_SIGNER_INFO_free(si);
}

TEST_F(Pkcs7Attributes, SigningFormSortsAndReordersTheList) {
  PKCS7_SIGNER_INFO* si = signer_with_unsorted_attributes();
  bytes elements;
  // Joins the attributes' own encodings in list order, to be compared with the body of the SET.
  for (int i = 0; i < sk_X509_ATTRIBUTE_num(si->auth_attr); ++i) {
    const bytes e = item_der(sk_X509_ATTRIBUTE_value(si->auth_attr, i), X509_ATTRIBUTE_item());
    elements.insert(elements.end(), e.begin(), e.end());
  }

  // Verifying: the list's order under the SET tag, the list untouched.
  const bytes received = item_der(si->auth_attr, PKCS7_ATTR_VERIFY_item());
  // The elements take 49 + 30 + 26 = 105 bytes, so the SET should add just a two-byte header in
  // front.
  ASSERT_GT(received.size(), elements.size());
  EXPECT_EQ(received[0], 0x31);
  EXPECT_EQ(bytes(received.end() - static_cast<long>(elements.size()), received.end()), elements);
  EXPECT_EQ(nid_at(si->auth_attr, 0), NID_messageDigest);

  // Signing: DER order, and the list takes it.
  const bytes sorted = item_der(si->auth_attr, PKCS7_ATTR_SIGN_item());
  // Sorting only permutes the elements, so the size must not change although the bytes do.
  EXPECT_EQ(sorted.size(), received.size());
  EXPECT_NE(sorted, received);
  // The new order is a side effect of the encoding above: 0x18, 0x1c, 0x2f by length byte.
  EXPECT_EQ(nids(si->auth_attr), (std::vector<int>{NID_contentType, NID_signingTime, NID_messageDigest}));
  EXPECT_EQ(item_der(si->auth_attr, PKCS7_ATTR_VERIFY_item()), sorted);

  // The signer info writes them in list order, as [0].
  const bytes info = item_der(si, PKCS7_SIGNER_INFO_item());
  bytes implicit = sorted;
  // Implicit tagging swaps the SET tag 0x31 for 0xa0 and leaves length and content alone, so one
  // byte turns the signed form into the embedded one.
  implicit[0] = 0xa0;
  EXPECT_NE(std::search(info.begin(), info.end(), implicit.begin(), implicit.end()), info.end());
  PKCS7_SIGNER_INFO_free(si);
}

TEST_F(Pkcs7Attributes, MessageDigestOfAList) {
  PKCS7_SIGNER_INFO* si = signer_with_unsorted_attributes();
  // The result points into the list and stays owned by the signer info, so it is not freed here.
  ASN1_OCTET_STRING* os = PKCS7_digest_from_attributes(si->auth_attr);
  ASSERT_NE(os, nullptr);
  EXPECT_EQ(qz_test::hex(os->data, static_cast<size_t>(os->length)), qz_test::hex(digest, sizeof digest));
  // Another string type is taken as it is; a value that holds no string
  // gives nothing.
  ASN1_UTF8STRING* text = ASN1_UTF8STRING_new();
  ASN1_STRING_set(text, "abc", 3);
  ASSERT_EQ(PKCS7_add_signed_attribute(si, NID_messageDigest, V_ASN1_UTF8STRING, text), 1);
  EXPECT_EQ(PKCS7_digest_from_attributes(si->auth_attr), text);
  // These three cover the ways a value can hold no string: a boolean kept in the value itself, no
  // value, and an object pointer. Treating them as strings would read the wrong union member.
  for (int type : {V_ASN1_BOOLEAN, V_ASN1_NULL, V_ASN1_OBJECT}) {
    // The boolean travels in the pointer argument itself, non-null for true; there is nothing
    // behind the address 0xff.
    void* value = type == V_ASN1_BOOLEAN ? reinterpret_cast<void*>(0xff)
                  : type == V_ASN1_OBJECT ? static_cast<void*>(OBJ_nid2obj(NID_sha256))
                                          : nullptr;
    ASSERT_EQ(PKCS7_add_signed_attribute(si, NID_messageDigest, type, value), 1);
    EXPECT_EQ(PKCS7_digest_from_attributes(si->auth_attr), nullptr) << type;
  }
  EXPECT_EQ(PKCS7_digest_from_attributes(nullptr), nullptr);
  PKCS7_SIGNER_INFO_free(si);
}

TEST_F(Pkcs7Attributes, SetTakesADeepCopy) {
  PKCS7_SIGNER_INFO* source = signer_with_unsorted_attributes();
  PKCS7_SIGNER_INFO* si = PKCS7_SIGNER_INFO_new();
  // The existing content type makes the set call prove that it replaces the list: merging or
  // appending would not give the source's order.
  ASSERT_EQ(PKCS7_add_attrib_content_type(si, nullptr), 1);
  ASSERT_EQ(PKCS7_set_signed_attributes(si, source->auth_attr), 1);
  ASSERT_EQ(PKCS7_set_attributes(si, source->auth_attr), 1);
  for (STACK_OF(X509_ATTRIBUTE)* copy : {si->auth_attr, si->unauth_attr}) {
    ASSERT_EQ(sk_X509_ATTRIBUTE_num(copy), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NE(sk_X509_ATTRIBUTE_value(copy, i), sk_X509_ATTRIBUTE_value(source->auth_attr, i));
    EXPECT_EQ(item_der(copy, PKCS7_ATTR_VERIFY_item()), item_der(source->auth_attr, PKCS7_ATTR_VERIFY_item()));
  }
  PKCS7_SIGNER_INFO_free(source);
  // Still whole after the source went.
  EXPECT_EQ(nids(si->auth_attr), (std::vector<int>{NID_messageDigest, NID_signingTime, NID_contentType}));
  // A null source is refused, and the list already held survives.
  EXPECT_EQ(PKCS7_set_signed_attributes(si, nullptr), 0);
  EXPECT_EQ(sk_X509_ATTRIBUTE_num(si->auth_attr), 3);
  PKCS7_SIGNER_INFO_free(si);
}

TEST_F(Pkcs7Attributes, SigningTimeOfNow) {
  PKCS7_SIGNER_INFO* si = PKCS7_SIGNER_INFO_new();
  const time_t before = time(nullptr);
  ASSERT_EQ(PKCS7_add0_attrib_signing_time(si, nullptr), 1);
  const ASN1_TYPE* value = PKCS7_get_signed_attribute(si, NID_signingTime);
  ASSERT_NE(value, nullptr);
  ASSERT_EQ(value->type, V_ASN1_UTCTIME);
  // Within a minute of now (a UTCTime until 2050).
  EXPECT_EQ(X509_cmp_time(value->value.utctime, nullptr), -1);
  time_t a_minute_ago = before - 60;
  // The reference is taken from the clock reading before the call, so a slow run cannot push the
  // value outside the window.
  EXPECT_EQ(X509_cmp_time(value->value.utctime, &a_minute_ago), 1);
  PKCS7_SIGNER_INFO_free(si);
}

TEST_F(Pkcs7Attributes, SmimeCapabilities) {
  STACK_OF(X509_ALGOR)* caps = sk_X509_ALGOR_new_null();
  // Only a positive bit count becomes a parameter; 0 here and -1 below both leave it out.
  ASSERT_EQ(PKCS7_simple_smimecap(caps, NID_aes_256_cbc, 0), 1);
  ASSERT_EQ(PKCS7_simple_smimecap(caps, NID_rc2_cbc, 128), 1);
  ASSERT_EQ(PKCS7_simple_smimecap(caps, NID_des_ede3_cbc, -1), 1);
  ASSERT_EQ(sk_X509_ALGOR_num(caps), 3);
  EXPECT_EQ(sk_X509_ALGOR_value(caps, 0)->parameter, nullptr);
  EXPECT_EQ(sk_X509_ALGOR_value(caps, 2)->parameter, nullptr);
  const ASN1_TYPE* bits = sk_X509_ALGOR_value(caps, 1)->parameter;
  ASSERT_NE(bits, nullptr);
  ASSERT_EQ(bits->type, V_ASN1_INTEGER);
  EXPECT_EQ(ASN1_INTEGER_get(bits->value.integer), 128);
  // The key size 128 needs the two content bytes 0080, since 80 alone would be read as the
  // negative number -128.
  EXPECT_EQ(qz_test::hex(item_der(sk_X509_ALGOR_value(caps, 1), X509_ALGOR_item())),
            "300e06082a864886f70d030202020080");

  PKCS7_SIGNER_INFO* si = PKCS7_SIGNER_INFO_new();
  EXPECT_EQ(PKCS7_get_smimecap(si), nullptr);
  ASSERT_EQ(PKCS7_add_attrib_smimecap(si, caps), 1);
  STACK_OF(X509_ALGOR)* back = PKCS7_get_smimecap(si);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(item_der(back, X509_ALGORS_item()), item_der(caps, X509_ALGORS_item()));
  // The getter decodes a fresh stack which the caller must free, apart from the caps freed at the
  // end.
  sk_X509_ALGOR_pop_free(back, X509_ALGOR_free);
  // A value that is not a SEQUENCE gives nothing.
  ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
  ASSERT_EQ(PKCS7_add_signed_attribute(si, NID_SMIME_CAPS, V_ASN1_OCTET_STRING, os), 1);
  EXPECT_EQ(PKCS7_get_smimecap(si), nullptr);
  PKCS7_SIGNER_INFO_free(si);
  sk_X509_ALGOR_pop_free(caps, X509_ALGOR_free);
}

}  // namespace
