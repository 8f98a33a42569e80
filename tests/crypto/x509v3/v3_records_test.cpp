// The authority key identifier and distribution point records against
// certtool's encodings and asn1crypto's reading; the reason printer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/x509v3/v3_local.h"
#include "peer_decode.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using V3RecordsTest = qz_test::OpenerTest;
using bytes = std::vector<unsigned char>;

// Decodes, encodes again, releases the record and returns the new octets. DER allows one encoding
// per value, so callers can compare the result with the input octet for octet. A failed decode
// returns an empty vector, which also fails the caller's comparison.
template <class T>
bytes round_trip(T* (*d2i)(T**, const unsigned char**, long), int (*i2d)(T*, unsigned char**),
                 void (*release)(T*), const bytes& der) {
  const unsigned char* p = der.data();
  T* value = d2i(nullptr, &p, static_cast<long>(der.size()));
  EXPECT_NE(value, nullptr);
  if (value == nullptr) return {};
  // A null pointer makes the encoder allocate the buffer, which is then freed here. If encoding
  // fails, the length is taken as 0 and the result is empty.
  unsigned char* out = nullptr;
  const int len = i2d(value, &out);
  bytes again(out, out + (len > 0 ? len : 0));
  CRYPTO_free(out, __FILE__, __LINE__);
  release(value);
  return again;
}

TEST_F(V3RecordsTest, DistributionPointsAndKeyIdentifiersRoundTrip) {
  // certtool's crl_dist_points = "http://crl.example.com/ca.crl"
  const bytes crld = {0x30, 0x25, 0x30, 0x23, 0xa0, 0x21, 0xa0, 0x1f, 0x86, 0x1d, 'h', 't', 't', 'p', ':', '/', '/',
                      'c',  'r',  'l',  '.',  'e',  'x',  'a',  'm',  'p',  'l',  'e', '.', 'c', 'o', 'm', '/', 'c',
                      'a',  '.',  'c',  'r',  'l'};
  EXPECT_EQ(round_trip(d2i_CRL_DIST_POINTS, i2d_CRL_DIST_POINTS, CRL_DIST_POINTS_free, crld), crld);
  const unsigned char* p = crld.data();
  CRL_DIST_POINTS* dps = d2i_CRL_DIST_POINTS(nullptr, &p, static_cast<long>(crld.size()));
  ASSERT_NE(dps, nullptr);
  DIST_POINT* dp = sk_DIST_POINT_value(dps, 0);
  ASSERT_NE(dp->distpoint, nullptr);
  // Type 0 is the full name form, held as a list of general names. The dpname beside it is not
  // part of the encoding, so it is null after decoding.
  EXPECT_EQ(dp->distpoint->type, 0);
  EXPECT_EQ(dp->distpoint->dpname, nullptr);
  EXPECT_EQ(sk_GENERAL_NAME_num(dp->distpoint->name.fullname), 1);
  // The cache's name is freed with the record.
  dp->distpoint->dpname = X509_NAME_new();
  CRL_DIST_POINTS_free(dps);

  // A relative name, reasons and an issuer; an issuing distribution point
  // with its flags.
  const bytes dp_rel = {0x30, 0x1a, 0xa0, 0x0d, 0xa1, 0x0b, 0x30, 0x09, 0x06, 0x03, 0x55, 0x04, 0x03, 0x0c, 0x02,
                        'c',  'n',  0x81, 0x02, 0x05, 0x60, 0xa2, 0x05, 0x82, 0x03, 'a',  '.',  'b'};
  EXPECT_EQ(round_trip(d2i_DIST_POINT, i2d_DIST_POINT, DIST_POINT_free, dp_rel), dp_rel);
  const bytes idp = {0x30, 0x09, 0x81, 0x01, 0xff, 0x83, 0x01, 0x00, 0x84, 0x01, 0xff};
  p = idp.data();
  ISSUING_DIST_POINT* i = d2i_ISSUING_DIST_POINT(nullptr, &p, static_cast<long>(idp.size()));
  ASSERT_NE(i, nullptr);
  EXPECT_NE(i->onlyuser, 0);
  // This flag is absent from the input and takes its default, false.
  EXPECT_EQ(i->onlyCA, 0);
  // The reasons field is present but has no bits set. It still has to be decoded to an object, as
  // absent and empty are different.
  EXPECT_NE(i->onlysomereasons, nullptr);
  EXPECT_NE(i->indirectCRL, 0);
  ISSUING_DIST_POINT_free(i);
  // Fields out of their order are refused.
  const bytes idp_swapped = {0x30, 0x09, 0x81, 0x01, 0xff, 0x84, 0x01, 0xff, 0x83, 0x01, 0x00};
  p = idp_swapped.data();
  EXPECT_EQ(d2i_ISSUING_DIST_POINT(nullptr, &p, static_cast<long>(idp_swapped.size())), nullptr);
  ERR_clear_error();

  // certtool's authority key identifier form: a key identifier only; and
  // one with issuer and serial.
  const bytes akid = {0x30, 0x16, 0x80, 0x14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  EXPECT_EQ(round_trip(d2i_AUTHORITY_KEYID, i2d_AUTHORITY_KEYID, AUTHORITY_KEYID_free, akid), akid);
  const bytes akid_full = {0x30, 0x0c, 0x80, 0x01, 0x01, 0xa1, 0x04, 0x82, 0x02, 'a', 'b', 0x82, 0x01, 0x07};
  EXPECT_EQ(round_trip(d2i_AUTHORITY_KEYID, i2d_AUTHORITY_KEYID, AUTHORITY_KEYID_free, akid_full), akid_full);
  if (qz_test::asn1crypto_available()) {
    EXPECT_EQ(qz_test::asn1crypto_eval("dict(x509.AuthorityKeyIdentifier.load(der).native)", akid_full),
              "{'key_identifier': b'\\x01', 'authority_cert_issuer': ['ab'], 'authority_cert_serial_number': 7}");
    // Wraps the single point in the outer sequence that the peer expects. One length octet is
    // enough because the point has 28 octets, below the 128 at which the long form begins.
    bytes dps_rel = {0x30, static_cast<unsigned char>(dp_rel.size())};
    dps_rel.insert(dps_rel.end(), dp_rel.begin(), dp_rel.end());
    // In the reasons, 0x60 sets bits 1 and 2, counted from the top: key compromise and CA
    // compromise. The set is sorted on the Python side so that its order cannot affect the
    // comparison.
    EXPECT_EQ(qz_test::asn1crypto_eval("[(d['distribution_point'].name, sorted(d['reasons'].native), d['crl_issuer'].native) "
                                       "for d in x509.CRLDistributionPoints.load(der)]",
                                       dps_rel),
              "[('name_relative_to_crl_issuer', ['ca_compromise', 'key_compromise'], ['a.b'])]");
  }
}

// Both calls write to one buffer, so the expected text holds both results in a row. The reasons
// are indented two columns further than the title: indent 2 puts <EMPTY> at column 4.
TEST_F(V3RecordsTest, ReasonSetsPrintByLongName) {
  BIO* out = BIO_new(BIO_s_mem());
  ASN1_BIT_STRING* reasons = ASN1_BIT_STRING_new();
  print_reasons(out, "Reasons", reasons, 2);
  ASN1_BIT_STRING_set_bit(reasons, 1, 1);
  // Bit 8 lies in the second octet, so the string has to grow and the printer has to read past the
  // first octet.
  ASN1_BIT_STRING_set_bit(reasons, 8, 1);
  EXPECT_EQ(print_reasons(out, "Only Some Reasons", reasons, 0), 1);
  char* data = nullptr;
  const long len = BIO_get_mem_data(out, &data);
  EXPECT_EQ(std::string(data, static_cast<std::size_t>(len)),
            "  Reasons:\n    <EMPTY>\nOnly Some Reasons:\n  Key Compromise, AA Compromise\n");
  ASN1_BIT_STRING_free(reasons);
  BIO_free(out);
}

}  // namespace
