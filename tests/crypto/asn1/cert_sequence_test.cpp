// The Netscape certificate sequence: the type and its list of certificates.
#include <gtest/gtest.h>

#include "crypto/asn1/asn1_test_util.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

using namespace asn1_test;

using CertSequenceTest = qz_test::OpenerTest;

// SEQUENCE { OID 2.16.840.1.113730.2.5 (nsCertSequence) }
const char* const type_only = "30 0B 06 09 60 86 48 01 86 F8 42 02 05";

TEST_F(CertSequenceTest, ANewSequenceNamesItsTypeAndEncodesWithoutCertificates) {
  NETSCAPE_CERT_SEQUENCE* seq = NETSCAPE_CERT_SEQUENCE_new();
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(OBJ_obj2nid(seq->type), NID_Netscape_Certificate_Sequence);
  // The list starts out null rather than empty, and a null list is left out of the encoding
  // altogether.
  EXPECT_EQ(seq->certs, nullptr);
  EXPECT_EQ(encode(i2d_NETSCAPE_CERT_SEQUENCE, seq), hex(type_only));
  NETSCAPE_CERT_SEQUENCE_free(seq);
  // Lookup by name must give the same item object, not an equal one.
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

TEST_F(CertSequenceTest, CertificatesTravelInTheirOrder) {
  const std::string ca = qz_test::read_file("pki/rfc/rfc5280/C.1-rsa-self-signed-ca.der");
  const std::string leaf = qz_test::read_file("pki/rfc/rfc5280/C.2-rsa-end-entity.der");
  NETSCAPE_CERT_SEQUENCE* seq = NETSCAPE_CERT_SEQUENCE_new();
  ASSERT_NE(seq, nullptr);
  // A new sequence has no list, so one must be made before anything is pushed.
  seq->certs = sk_X509_new_null();
  // The leaf goes in before its issuer. Each pushed certificate then belongs to the list and is
  // released with seq, so there is no X509_free here.
  for (const std::string* der : {&leaf, &ca}) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der->data());
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der->size()));
    ASSERT_NE(cert, nullptr);
    // Push returns the new number of elements, or 0 when it fails.
    ASSERT_GT(sk_X509_push(seq->certs, cert), 0);
  }
  const bytes out = encode(i2d_NETSCAPE_CERT_SEQUENCE, seq);
  NETSCAPE_CERT_SEQUENCE_free(seq);

  // [0] EXPLICIT SEQUENCE OF Certificate, the certificates as they came.
  const std::string tail = leaf + ca;
  // Without this guard a short encoding would make the iterator below point before the start of
  // out.
  ASSERT_GT(out.size(), tail.size());
  // Certificates must come out byte for byte, since their signatures cover the exact encoding.
  EXPECT_EQ(std::string(out.end() - static_cast<long>(tail.size()), out.end()), tail);

  const unsigned char* p = out.data();
  NETSCAPE_CERT_SEQUENCE* back = d2i_NETSCAPE_CERT_SEQUENCE(nullptr, &p, static_cast<long>(out.size()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(p, out.data() + out.size());
  ASSERT_EQ(sk_X509_num(back->certs), 2);
  // Index 0 is the leaf and index 1 the CA, so the CA's subject has to match the leaf's issuer; a
  // swapped pair would fail.
  EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(sk_X509_value(back->certs, 1)),
                          X509_get_issuer_name(sk_X509_value(back->certs, 0))),
            0);
  EXPECT_EQ(encode(i2d_NETSCAPE_CERT_SEQUENCE, back), out);
  NETSCAPE_CERT_SEQUENCE_free(back);
}

}  // namespace
