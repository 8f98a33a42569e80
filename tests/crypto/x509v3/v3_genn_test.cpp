/*
 * Checks general names through their whole life: decoding, encoding, printing, copying, comparing
 * and access to the value. Small helpers turn bytes into a name and a name into bytes or text, and
 * the tests combine them, so that a name decoded from a table row must give back the same bytes.
 * Names made or decoded here belong to the test, while a value set into a name belongs to that
 * name from then on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peer_decode.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using V3GennTest = qz_test::OpenerTest;

// The string passes to the name with set0, so callers free only the name. The length -1 takes the
// text up to its terminating null.
GENERAL_NAME* ia5_name(int type, const char* text) {
  GENERAL_NAME* gen = GENERAL_NAME_new();
  ASN1_IA5STRING* s = ASN1_IA5STRING_new();
  ASN1_STRING_set(s, text, -1);
  GENERAL_NAME_set0_value(gen, type, s);
  return gen;
}

GENERAL_NAME* from_der(const std::vector<unsigned char>& der) {
  // Decoding moves the pointer it is given past what it read, so it works on a local copy.
  const unsigned char* p = der.data();
  return d2i_GENERAL_NAME(nullptr, &p, static_cast<long>(der.size()));
}

std::vector<unsigned char> to_der(GENERAL_NAME* gen) {
  // A null output pointer makes the encoder allocate the buffer, which is why it is freed below. A
  // length of 0 or less gives an empty vector, so a failed encoding shows up as a mismatch and not
  // as a bad range.
  unsigned char* out = nullptr;
  const int len = i2d_GENERAL_NAME(gen, &out);
  std::vector<unsigned char> v(out, out + (len > 0 ? len : 0));
  CRYPTO_free(out, __FILE__, __LINE__);
  return v;
}

std::string print(GENERAL_NAME* gen) {
  BIO* out = BIO_new(BIO_s_mem());
  EXPECT_EQ(GENERAL_NAME_print(out, gen), 1);
  char* data = nullptr;
  // The bytes belong to the BIO and carry no terminating null, so they are copied by length before
  // it is freed.
  const long len = BIO_get_mem_data(out, &data);
  std::string s(data, static_cast<std::size_t>(len));
  BIO_free(out);
  return s;
}

// Every kind: its DER (tags as RFC 5280 has them, the directory name
// explicit), a decode and re-encode to the same bytes, the printed form.
TEST_F(V3GennTest, EveryKindRoundTripsAndPrints) {
  const struct {
    std::vector<unsigned char> der;
    int type;
    const char* printed;
  } cases[] = {
      {{0xa0, 0x0c, 0x06, 0x03, 0x2a, 0x03, 0x04, 0xa0, 0x05, 0x0c, 0x03, 0x61, 0x62, 0x63}, GEN_OTHERNAME,
       "othername:<unsupported>"},
      {{0x81, 0x03, 0x61, 0x40, 0x62}, GEN_EMAIL, "email:a@b"},
      {{0x82, 0x03, 0x61, 0x2e, 0x62}, GEN_DNS, "DNS:a.b"},
      {{0xa3, 0x02, 0x30, 0x00}, GEN_X400, "X400Name:<unsupported>"},
      {{0xa4, 0x0f, 0x30, 0x0d, 0x31, 0x0b, 0x30, 0x09, 0x06, 0x03, 0x55, 0x04, 0x03, 0x0c, 0x02, 0x43, 0x4e},
       GEN_DIRNAME, "DirName:CN = CN"},
      {{0xa5, 0x05, 0xa1, 0x03, 0x0c, 0x01, 0x70}, GEN_EDIPARTY, "EdiPartyName:<unsupported>"},
      {{0x86, 0x03, 0x75, 0x3a, 0x78}, GEN_URI, "URI:u:x"},
      {{0x87, 0x04, 10, 0, 0, 1}, GEN_IPADD, "IP Address:10.0.0.1"},
      {{0x87, 0x10, 0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xab, 0xcd}, GEN_IPADD,
       "IP Address:2001:DB8:0:0:0:0:0:ABCD"},
      {{0x87, 0x05, 1, 2, 3, 4, 5}, GEN_IPADD, "IP Address:<invalid>"},
      {{0x88, 0x03, 0x2a, 0x03, 0x04}, GEN_RID, "Registered ID:1.2.3.4"},
  };
  // Asked once before the loop; without the peer the other checks of each row still run.
  const bool peer = qz_test::asn1crypto_available();
  for (const auto& c : cases) {
    GENERAL_NAME* gen = from_der(c.der);
    ASSERT_NE(gen, nullptr) << c.printed;
    EXPECT_EQ(gen->type, c.type) << c.printed;
    // Comparing with the input bytes also catches a change that decoding and encoding would make
    // in the same way, which a second decode would hide.
    EXPECT_EQ(to_der(gen), c.der) << c.printed;
    EXPECT_EQ(print(gen), c.printed);
    GENERAL_NAME* copy = GENERAL_NAME_dup(gen);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GENERAL_NAME_cmp(gen, copy), 0) << c.printed;
    GENERAL_NAME_free(copy);
    GENERAL_NAME_free(gen);
    if (peer) EXPECT_NE(qz_test::asn1crypto_eval("x509.GeneralName.load(der).name", c.der), "") << c.printed;
  }
  // Kinds printed as unsupported or invalid are not failures, so the queue must still be empty.
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(V3GennTest, ComparisonTable) {
  GENERAL_NAME* email_lower = ia5_name(GEN_EMAIL, "a@example.com");
  GENERAL_NAME* email_upper = ia5_name(GEN_EMAIL, "A@example.com");
  GENERAL_NAME* dns = ia5_name(GEN_DNS, "example.com");
  GENERAL_NAME* uri = ia5_name(GEN_URI, "example.com");
  // The strings are compared exactly, so names differing only in the case of one letter are
  // unequal.
  EXPECT_NE(GENERAL_NAME_cmp(email_lower, email_upper), 0);
  // Equal text under different types is unequal. As -1 also comes back for a null on either side,
  // the result is not an ordering; only zero against nonzero has a meaning for all names.
  EXPECT_EQ(GENERAL_NAME_cmp(dns, uri), -1);
  EXPECT_EQ(GENERAL_NAME_cmp(dns, nullptr), -1);
  EXPECT_EQ(GENERAL_NAME_cmp(nullptr, dns), -1);

  // EDI party names: a missing assigner on one side only.
  const std::vector<unsigned char> with = {0xa5, 0x0a, 0xa0, 0x03, 0x0c, 0x01, 0x61, 0xa1, 0x03, 0x0c, 0x01, 0x70};
  const std::vector<unsigned char> without = {0xa5, 0x05, 0xa1, 0x03, 0x0c, 0x01, 0x70};
  GENERAL_NAME* edi_with = from_der(with);
  GENERAL_NAME* edi_without = from_der(without);
  ASSERT_NE(edi_with, nullptr);
  ASSERT_NE(edi_without, nullptr);
  // Here the sign does depend on the side: the name lacking the assigner counts as smaller, so
  // swapping the arguments turns -1 into 1.
  EXPECT_EQ(GENERAL_NAME_cmp(edi_without, edi_with), -1);
  EXPECT_EQ(GENERAL_NAME_cmp(edi_with, edi_without), 1);

  // Other names: type first, then value.
  GENERAL_NAME* oth1 = from_der({0xa0, 0x08, 0x06, 0x01, 0x2a, 0xa0, 0x03, 0x02, 0x01, 0x01});
  GENERAL_NAME* oth2 = from_der({0xa0, 0x08, 0x06, 0x01, 0x2a, 0xa0, 0x03, 0x02, 0x01, 0x02});
  ASSERT_NE(oth1, nullptr);
  ASSERT_NE(oth2, nullptr);
  // Both have the same type identifier, so the difference can only come from the value.
  EXPECT_NE(GENERAL_NAME_cmp(oth1, oth2), 0);
  EXPECT_EQ(OTHERNAME_cmp(oth1->d.otherName, nullptr), -1);

  // Types beyond 8 compare unequal, even to themselves.
  GENERAL_NAME_set0_value(email_upper, 9, nullptr);
  int type = 0;
  EXPECT_EQ(GENERAL_NAME_get0_value(email_upper, &type), nullptr);
  // The type is reported even when there is no value to return; it started as 0, so 9 proves the
  // write.
  EXPECT_EQ(type, 9);
  EXPECT_EQ(GENERAL_NAME_cmp(email_upper, email_upper), -1);
  // The string was taken over by set0 before: free it through a valid type.
  ASN1_IA5STRING* leftover = ASN1_IA5STRING_new();
  GENERAL_NAME_set0_value(email_upper, GEN_EMAIL, leftover);
  for (GENERAL_NAME* g : {email_lower, email_upper, dns, uri, edi_with, edi_without, oth1, oth2}) GENERAL_NAME_free(g);
}

TEST_F(V3GennTest, OtherNameAccessors) {
  GENERAL_NAME* dns = ia5_name(GEN_DNS, "x");
  // A marker address that is never dereferenced; finding it unchanged shows that the refused call
  // did not write the output.
  ASN1_OBJECT* oid = reinterpret_cast<ASN1_OBJECT*>(1);
  ASN1_TYPE* value = reinterpret_cast<ASN1_TYPE*>(1);
  EXPECT_EQ(GENERAL_NAME_get0_otherName(dns, &oid, &value), 0);
  EXPECT_EQ(oid, reinterpret_cast<ASN1_OBJECT*>(1));
  GENERAL_NAME_free(dns);

  GENERAL_NAME* gen = GENERAL_NAME_new();
  ASN1_TYPE* v = ASN1_TYPE_new();
  ASN1_TYPE_set(v, V_ASN1_NULL, nullptr);
  // The name takes over both the object and the value, so neither is freed on its own below. The 1
  // allows only the dotted number form, not a registered name.
  ASSERT_EQ(GENERAL_NAME_set0_othername(gen, OBJ_txt2obj("1.2.3", 1), v), 1);
  ASSERT_EQ(GENERAL_NAME_get0_otherName(gen, &oid, &value), 1);
  // The identifier is not a registered one, yet the name carries it all the same.
  EXPECT_EQ(OBJ_obj2nid(oid), NID_undef);
  // The very same pointer comes back, not a copy, so it must not be used after the name is freed.
  EXPECT_EQ(value, v);
  EXPECT_EQ(to_der(gen), (std::vector<unsigned char>{0xa0, 0x08, 0x06, 0x02, 0x2a, 0x03, 0xa0, 0x02, 0x05, 0x00}));
  GENERAL_NAME_free(gen);
}

TEST_F(V3GennTest, MalformedNamesFailToDecode) {
  const std::vector<std::vector<unsigned char>> bad = {
      {},
      {0x82},
      {0x82, 0x05, 0x61},                    // length beyond the input
      {0x89, 0x01, 0x00},                    // no tag 9
      {0x84, 0x02, 0x30, 0x00},              // directory name without its explicit tag
      {0xa0, 0x03, 0x06, 0x01, 0x2a},        // other name without value
  };
  for (const auto& der : bad) {
    // A refused decode returns null, so there is nothing to free; the hex text tells which row
    // failed.
    EXPECT_EQ(from_der(der), nullptr) << qz_test::hex_of(der);
    ERR_clear_error();
  }
}

}  // namespace
