// The Netscape certificate sequence, with and without the certificate code.
#include <gtest/gtest.h>

#include "crypto/asn1/asn1_test_util.h"
#include "support/opener_fixture.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

// Null while the certificate code is not linked.
extern "C" const ASN1_ITEM* X509_item(void) __attribute__((weak));

namespace {

using namespace asn1_test;

using CertSequenceTest = qz_test::OpenerTest;

// SEQUENCE { OID 2.16.840.1.113730.2.5 (nsCertSequence) }
const char* const type_only = "30 0B 06 09 60 86 48 01 86 F8 42 02 05";

TEST_F(CertSequenceTest, ANewSequenceNamesItsTypeAndEncodesWithoutCertificates) {
  NETSCAPE_CERT_SEQUENCE* seq = NETSCAPE_CERT_SEQUENCE_new();
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(OBJ_obj2nid(seq->type), NID_Netscape_Certificate_Sequence);
  EXPECT_EQ(seq->certs, nullptr);
  EXPECT_EQ(encode(i2d_NETSCAPE_CERT_SEQUENCE, seq), hex(type_only));
  NETSCAPE_CERT_SEQUENCE_free(seq);
  EXPECT_EQ(ASN1_ITEM_by_name("NETSCAPE_CERT_SEQUENCE"), NETSCAPE_CERT_SEQUENCE_item());
}

TEST_F(CertSequenceTest, SequencesWithoutCertificatesDecodeAndEncodeAgain) {
  // The list may also be there and empty.
  for (const char* der : {type_only, "30 0F 06 09 60 86 48 01 86 F8 42 02 05 A0 02 30 00"}) {
    const bytes in = hex(der);
    const unsigned char* p = in.data();
    NETSCAPE_CERT_SEQUENCE* seq = d2i_NETSCAPE_CERT_SEQUENCE(nullptr, &p, static_cast<long>(in.size()));
    ASSERT_NE(seq, nullptr) << der;
    EXPECT_EQ(p, in.data() + in.size());
    EXPECT_EQ(OBJ_obj2nid(seq->type), NID_Netscape_Certificate_Sequence);
    EXPECT_EQ(encode(i2d_NETSCAPE_CERT_SEQUENCE, seq), in);
    NETSCAPE_CERT_SEQUENCE_free(seq);
  }
}

TEST_F(CertSequenceTest, CertificatesNeedTheCertificateCode) {
  if (X509_item != nullptr) GTEST_SKIP() << "the certificate code is linked";
  // [0] { SEQUENCE OF { one element } }: the element is never read.
  const bytes in = hex("30 13 06 09 60 86 48 01 86 F8 42 02 05 A0 06 30 04 30 02 05 00");
  const unsigned char* p = in.data();
  ERR_clear_error();
  NETSCAPE_CERT_SEQUENCE* out = nullptr;
  EXPECT_EQ(d2i_NETSCAPE_CERT_SEQUENCE(&out, &p, static_cast<long>(in.size())), nullptr);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(p, in.data());
  EXPECT_TRUE(queue_has(ASN1_R_BAD_TEMPLATE));

  // A list with an element cannot be encoded either.
  NETSCAPE_CERT_SEQUENCE* seq = NETSCAPE_CERT_SEQUENCE_new();
  ASSERT_NE(seq, nullptr);
  seq->certs = sk_X509_new_null();
  // A stand-in element: no certificate can be made yet.
  ASN1_NULL* element = ASN1_NULL_new();
  ASSERT_GT(sk_X509_push(seq->certs, reinterpret_cast<X509*>(element)), 0);
  EXPECT_EQ(i2d_NETSCAPE_CERT_SEQUENCE(seq, nullptr), -1);
  EXPECT_TRUE(queue_has(ASN1_R_BAD_TEMPLATE));
  // Its elements are not the record's to free without their item.
  sk_X509_free(seq->certs);
  seq->certs = nullptr;
  ASN1_NULL_free(element);
  NETSCAPE_CERT_SEQUENCE_free(seq);
}

}  // namespace
