/*
 * Takes basic constraints, key usage and the Netscape certificate type from a configuration line
 * to DER and back to a list of names and values. The round trip runs through the function pointers
 * of each extension method, and its result is compared with fixed bytes, a fixed listing and,
 * where asn1crypto is available, that library's reading. Refused lines are judged by the entries
 * they leave on the error queue, so each test has to leave the queue empty before the next line is
 * tried. Basic constraints are also decoded directly from bytes, whole and cut short.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/x509v3/v3_local.h"
#include "peer_decode.h"
#include "support/opener_fixture.h"
#include "v3_conf_fixture.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

using V3BconsBitstTest = qz_test::OpenerTest;

using qz_test::x509v3_error;

// Frees the list it is given, so a caller can pass a fresh i2v result straight in. A missing value
// shows as "-", which is how bit names appear: "Digital Signature=-;". A null list gives "<null>"
// and not an empty string.
std::string pairs(STACK_OF(CONF_VALUE)* list) {
  if (list == nullptr) return "<null>";
  std::string out;
  for (int i = 0; i < sk_CONF_VALUE_num(list); ++i) {
    auto* v = sk_CONF_VALUE_value(list, i);
    out += std::string(v->name) + "=" + (v->value != nullptr ? v->value : "-") + ";";
  }
  x509v3_conf_list_free(list);
  return out;
}

// The value of the method's list reader over a "name:value, ..." line, its
// DER, and its listing back.
struct from_list {
  // Tells only whether the reader accepted the line: through() has already freed a non-null value
  // when it returns, so compare it with nullptr and do not follow it.
  void* value = nullptr;
  std::vector<unsigned char> der;
  std::string listed;
};

from_list through(const X509V3_EXT_METHOD* method, const char* line) {
  from_list r;
  STACK_OF(CONF_VALUE)* values = X509V3_parse_list(line);
  EXPECT_NE(values, nullptr) << line;
  r.value = method->v2i(method, nullptr, values);
  // Freed before the result is looked at, so a refused line releases its list too.
  x509v3_conf_list_free(values);
  if (r.value == nullptr) return r;
  const ASN1_ITEM* it = method->it();
  unsigned char* out = nullptr;
  const int len = ASN1_item_i2d(static_cast<ASN1_VALUE*>(r.value), &out, it);
  EXPECT_GT(len, 0);
  r.der.assign(out, out + len);
  CRYPTO_free(out, __FILE__, __LINE__);
  r.listed = pairs(method->i2v(method, r.value, nullptr));
  ASN1_item_free(static_cast<ASN1_VALUE*>(r.value), it);
  return r;
}

TEST_F(V3BconsBitstTest, BasicConstraintsFromAndToLists) {
  const X509V3_EXT_METHOD* method = X509V3_EXT_get_nid(NID_X509v3_Basic_Constraints);
  ASSERT_NE(method, nullptr);
  // CA:FALSE is the default and DER leaves defaults out, hence the empty sequence 30 00. The path
  // length 300 is 0x012c and takes two content bytes, 02 02 01 2c. The value "true" is read like
  // "TRUE" and listed in capitals.
  struct {
    const char* line;
    std::vector<unsigned char> der;
    const char* listed;
    const char* peer;  // asn1crypto's reading of the value
  } cases[] = {
      {"CA:TRUE,pathlen:0", {0x30, 0x06, 0x01, 0x01, 0xff, 0x02, 0x01, 0x00}, "CA=TRUE;pathlen=0;",
       "{'ca': True, 'path_len_constraint': 0}"},
      {"CA:FALSE", {0x30, 0x00}, "CA=FALSE;", "{'ca': False, 'path_len_constraint': None}"},
      {"CA:true, pathlen:300", {0x30, 0x07, 0x01, 0x01, 0xff, 0x02, 0x02, 0x01, 0x2c}, "CA=TRUE;pathlen=300;",
       "{'ca': True, 'path_len_constraint': 300}"},
  };
  // The peer is optional here: without it the bytes and listings are still checked.
  const bool peer = qz_test::asn1crypto_available();
  for (const auto& c : cases) {
    const from_list r = through(method, c.line);
    EXPECT_EQ(r.der, c.der) << c.line;
    EXPECT_EQ(r.listed, c.listed) << c.line;
    if (peer) EXPECT_EQ(qz_test::asn1crypto_eval("dict(x509.BasicConstraints.load(der).native)", r.der), c.peer);
  }
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(V3BconsBitstTest, BasicConstraintsRefusals) {
  const X509V3_EXT_METHOD* method = X509V3_EXT_get_nid(NID_X509v3_Basic_Constraints);
  // Names are matched with their case, so "ca" is refused though its value would do. In the last
  // line the repeated pathlen passes; it is the CA without a value that is refused, and the error
  // data shows that value as <NULL>.
  struct {
    const char* line;
    unsigned long error;
    const char* data;
  } cases[] = {
      {"ca:true", x509v3_error(X509V3_F_V2I_BASIC_CONSTRAINTS, X509V3_R_INVALID_NAME),
       "section:<NULL>,name:ca,value:true"},
      {"CA:maybe", x509v3_error(X509V3_F_X509V3_GET_VALUE_BOOL, X509V3_R_INVALID_BOOLEAN_STRING),
       "section:<NULL>,name:CA,value:maybe"},
      {"CA:TRUE,pathlen:x", x509v3_error(X509V3_F_S2I_ASN1_INTEGER, X509V3_R_BN_DEC2BN_ERROR),
       "section:<NULL>,name:pathlen,value:x"},
      {"pathlen:1,pathlen:2,CA", x509v3_error(X509V3_F_X509V3_GET_VALUE_BOOL, X509V3_R_INVALID_BOOLEAN_STRING),
       "section:<NULL>,name:CA,value:<NULL>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(through(method, c.line).value, nullptr) << c.line;
    const char* data = nullptr;
    EXPECT_EQ(ERR_get_error_line_data(nullptr, nullptr, &data, nullptr), c.error) << c.line;
    EXPECT_STREQ(data, c.data) << c.line;
    // Each refusal leaves exactly one entry.
    EXPECT_EQ(ERR_get_error(), 0u) << c.line;
  }
}

TEST_F(V3BconsBitstTest, DecodedBasicConstraintsKeepANegativePathLength) {
  // Decoding takes what the DER says; the extension cache judges it.
  const unsigned char der[] = {0x30, 0x06, 0x01, 0x01, 0xff, 0x02, 0x01, 0xff};
  const unsigned char* p = der;
  BASIC_CONSTRAINTS* bc = d2i_BASIC_CONSTRAINTS(nullptr, &p, sizeof der);
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(bc->ca, 0xff);
  EXPECT_EQ(ASN1_INTEGER_get(bc->pathlen), -1);
  BASIC_CONSTRAINTS_free(bc);
  // Every cut from 0 to 7 bytes must be refused. The pointer is set back each time because a
  // successful decoding moves it on.
  for (std::size_t len = 0; len < sizeof der; ++len) {
    p = der;
    EXPECT_EQ(d2i_BASIC_CONSTRAINTS(nullptr, &p, static_cast<long>(len)), nullptr) << len;
  }
  ERR_clear_error();
}

TEST_F(V3BconsBitstTest, KeyUsageAndCertificateTypeBits) {
  const X509V3_EXT_METHOD* ku = X509V3_EXT_get_nid(NID_X509v3_Key_Usage);
  const X509V3_EXT_METHOD* ns = X509V3_EXT_get_nid(NID_Netscape_Cert_Type);
  ASSERT_NE(ku, nullptr);
  ASSERT_NE(ns, nullptr);
  // Bits count from the top of the first byte, and the byte before them tells how many at the end
  // are unused. Bits 0 and 2 give 0xa0 with 5 unused; decipherOnly is bit 8, so it needs a second
  // byte, 00 80 with 7 unused. Short and long names may be mixed in a line.
  struct {
    const X509V3_EXT_METHOD* method;
    const char* line;
    std::vector<unsigned char> der;
    const char* listed;
    const char* peer;
  } cases[] = {
      {ku, "digitalSignature, Key Encipherment", {0x03, 0x02, 0x05, 0xa0},
       "Digital Signature=-;Key Encipherment=-;", "['digital_signature', 'key_encipherment']"},
      {ku, "keyCertSign,cRLSign", {0x03, 0x02, 0x01, 0x06}, "Certificate Sign=-;CRL Sign=-;",
       "['crl_sign', 'key_cert_sign']"},
      {ku, "decipherOnly", {0x03, 0x03, 0x07, 0x00, 0x80}, "Decipher Only=-;", "['decipher_only']"},
      {ns, "client, server, S/MIME CA", {0x03, 0x02, 0x01, 0xc2}, "SSL Client=-;SSL Server=-;S/MIME CA=-;",
       "['email_ca', 'ssl_client', 'ssl_server']"},
  };
  const bool peer = qz_test::asn1crypto_available();
  for (const auto& c : cases) {
    const from_list r = through(c.method, c.line);
    EXPECT_EQ(r.der, c.der) << c.line;
    EXPECT_EQ(r.listed, c.listed) << c.line;
    if (!peer) continue;
    // The peer gives a set, which has no order of its own, so it is sorted before the texts are
    // compared.
    const std::string cls = c.method == ku ? "x509.KeyUsage" : "x509.NetscapeCertificateType";
    EXPECT_EQ(qz_test::asn1crypto_eval("sorted(" + cls + ".load(der).native)", r.der), c.peer) << c.line;
  }
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(V3BconsBitstTest, BitNamesAreExact) {
  const X509V3_EXT_METHOD* ku = X509V3_EXT_get_nid(NID_X509v3_Key_Usage);
  // A wrong capital is enough to miss a name, and one unknown name refuses the whole line:
  // "client" belongs to the Netscape type, not to key usage.
  for (const char* line : {"DigitalSignature", "digitalSignature,client", "digital signature"}) {
    EXPECT_EQ(through(ku, line).value, nullptr) << line;
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), X509V3_R_UNKNOWN_BIT_STRING_ARGUMENT) << line;
    EXPECT_EQ(ERR_get_error(), x509v3_error(X509V3_F_V2I_ASN1_BIT_STRING, X509V3_R_UNKNOWN_BIT_STRING_ARGUMENT));
    ERR_clear_error();
  }
}

}  // namespace
