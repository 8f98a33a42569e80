// PKCS#7 and GnuTLS's certtool: its signed, detached and certificate-only
// messages decode, keep their attributes in the order received and write
// back byte for byte; certtool reads the messages we build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "crypto/x509/certtool_pki.h"
#include "pkcs7_support.h"
#include "support/certtool.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/evp.h"

namespace {

using Pkcs7Certtool = qz_test::OpenerTest;
using pkcs7_test::bytes;
using pkcs7_test::pkcs7_ptr;

// An array and not a pointer, so sizeof works on it; it counts the terminating null, hence the
// "sizeof content - 1" where the content is hashed.
const char content[] = "content signed by certtool\n";

// An empty needle would match anywhere, so callers need one with content.
bool contains(const bytes& haystack, const bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST_F(Pkcs7Certtool, PeerMessagesWriteBackUnchanged) {
  PKCS7_REQUIRE_FIXTURES();
  const std::string d = x509_test::fixture_dir();
  x509_test::write_text(d + "p7-content.txt", content);
  const auto crl = qz_test::certtool_pki("rsa");
  ASSERT_FALSE(crl.dir.empty());
  // Turns the DER CRL into PEM for the --load-crl argument of the last case.
  ASSERT_TRUE(x509_test::run_quiet("certtool --crl-info --inder --infile " + crl.dir + "/crl.der --outfile " + d +
                                   "p7-crl.pem"));
  const bytes leaf_pem = x509_test::read_bytes(d + "rsa-leaf.pem");
  const bytes ca_pem = x509_test::read_bytes(d + "rsa-ca.pem");
  // Leaf and CA go into one PEM file, so a single --load-certificate argument supplies both
  // certificates.
  x509_test::write_text(d + "p7-chain.pem", std::string(leaf_pem.begin(), leaf_pem.end()) +
                                                std::string(ca_pem.begin(), ca_pem.end()));
  struct peer_case {
    const char* what;
    std::string arguments;
    bool detached;
    int signers;
  };
  // Builds the arguments from the key kind, which selects a matching pair: "rsa" gives
  // rsa-leaf-key.pem and rsa-leaf.pem. The extra options go at the end.
  auto sign = [&](const char* mode, const char* kind, const char* extra) {
    return std::string("--") + mode + " --load-privkey " + d + kind + "-leaf-key.pem --load-certificate " + d +
           kind + "-leaf.pem --infile " + d + "p7-content.txt " + extra;
  };
  // The last case has no signer and carries no content, so it counts as detached too; its 0
  // signers select the separate checks in the loop.
  const peer_case cases[] = {
      {"RSA with signing time", sign("p7-sign", "rsa", "--p7-time"), false, 1},
      {"ECDSA", sign("p7-sign", "ecdsa", ""), false, 1},
      {"DSA with SHA-384 and signing time", sign("p7-sign", "dsa", "--hash SHA384 --p7-time"), false, 1},
      {"detached RSA-PSS", sign("p7-detached-sign", "rsa-pss", "--p7-time"), true, 1},
      {"detached Ed25519", sign("p7-detached-sign", "ed25519", ""), true, 1},
      {"certificates and a CRL",
       "--p7-generate --load-certificate " + d + "p7-chain.pem --load-crl " + d + "p7-crl.pem", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bytes der = qz_test::certtool_der(c.arguments);
    ASSERT_FALSE(der.empty());
    pkcs7_ptr p7(pkcs7_test::decode(der));
    ASSERT_NE(p7, nullptr);
    // Comparing with the exact input shows that decoding loses nothing and that encoding does not
    // put received elements into another order.
    EXPECT_EQ(pkcs7_test::encode(p7.get()), der);
    ASSERT_EQ(OBJ_obj2nid(p7->type), NID_pkcs7_signedData);
    EXPECT_EQ(PKCS7_get_detached(p7.get()), c.detached ? 1 : 0);
    if (!c.detached) {
      const ASN1_OCTET_STRING* os = p7->d.sign->contents->d.data;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(os->data), static_cast<size_t>(os->length)), content);
    }
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7.get());
    ASSERT_EQ(sk_PKCS7_SIGNER_INFO_num(signers), c.signers);
    if (c.signers == 0) {
      // Two certificates from the chain file and one CRL; the signer checks below do not apply, so
      // the loop moves on.
      EXPECT_EQ(sk_X509_num(p7->d.sign->cert), 2);
      EXPECT_EQ(sk_X509_CRL_num(p7->d.sign->crl), 1);
      continue;
    }
    PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(signers, 0);
    EXPECT_NE(PKCS7_cert_from_signer_info(p7.get(), si), nullptr);
    // certtool signs attributes only with a signing time; the message
    // digest is that of the content.
    const bool timed = c.arguments.find("--p7-time") != std::string::npos;
    // Checked in both directions: attributes must be present with a signing time and absent
    // without one.
    EXPECT_EQ(si->auth_attr != nullptr, timed);
    if (!timed) continue;
    EXPECT_NE(PKCS7_get_signed_attribute(si, NID_signingTime), nullptr);
    // The digest is looked up from the signer info, so the DSA case is hashed with SHA-384 without
    // a column for it in the table.
    const EVP_MD* md = EVP_get_digestbyname(OBJ_nid2sn(OBJ_obj2nid(si->digest_alg->algorithm)));
    ASSERT_NE(md, nullptr);
    unsigned char expected[EVP_MAX_MD_SIZE];
    unsigned int expected_len = 0;
    ASSERT_TRUE(EVP_Digest(content, sizeof content - 1, expected, &expected_len, md, nullptr));
    const ASN1_OCTET_STRING* got = PKCS7_digest_from_attributes(si->auth_attr);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(qz_test::hex(got->data, static_cast<size_t>(got->length)), qz_test::hex(expected, expected_len));
    // Verification's form of the attributes is the bytes received.
    unsigned char* attrs = nullptr;
    // The verify item is needed here: the sign item would sort the list, and the result might no
    // longer match the bytes received.
    const int len = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(si->auth_attr), &attrs, PKCS7_ATTR_VERIFY_item());
    ASSERT_GT(len, 0);
    bytes received(attrs, attrs + len);
    CRYPTO_free(attrs, __FILE__, __LINE__);
    // Inside the message the attributes carry the implicit [0] tag 0xa0 where the standalone form
    // has the SET tag; the rest must be found in the message unchanged.
    received[0] = 0xa0;
    EXPECT_TRUE(contains(der, received));
  }
}

TEST_F(Pkcs7Certtool, CerttoolReadsOurMessages) {
  PKCS7_REQUIRE_FIXTURES();
  const std::string d = x509_test::fixture_dir();
  const auto crl_set = qz_test::certtool_pki("rsa");
  ASSERT_FALSE(crl_set.dir.empty());
  // The decoder advances the pointer it is given, so it gets p and not the vector's own data.
  const unsigned char* p = crl_set.crl.data();
  X509_CRL* crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(crl_set.crl.size()));
  ASSERT_NE(crl, nullptr);
  auto leaf = pkcs7_test::certificate("ecdsa", "leaf");
  auto ca = pkcs7_test::certificate("ecdsa", "ca");
  pkcs7_ptr p7(PKCS7_new());
  ASSERT_EQ(PKCS7_set_type(p7.get(), NID_pkcs7_signedData), 1);
  ASSERT_EQ(PKCS7_content_new(p7.get(), NID_pkcs7_data), 1);
  // Detaching comes after the content is created, since it acts on that inner record. The message
  // then carries only certificates and the CRL.
  ASSERT_EQ(PKCS7_set_detached(p7.get(), 1), 1);
  ASSERT_EQ(PKCS7_add_certificate(p7.get(), leaf.get()), 1);
  ASSERT_EQ(PKCS7_add_certificate(p7.get(), ca.get()), 1);
  ASSERT_EQ(PKCS7_add_crl(p7.get(), crl), 1);
  // The message holds its own reference to the CRL, so the local one can go before the message is
  // encoded.
  X509_CRL_free(crl);
  x509_test::write_bytes(d + "p7-ours.der", pkcs7_test::encode(p7.get()));
  const std::string out = d + "p7-ours.txt";
  ASSERT_TRUE(x509_test::run_quiet("certtool --p7-info --inder --infile " + d + "p7-ours.der --outfile " + out));
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Number of certificates: 2"), std::string::npos) << text;
  EXPECT_NE(text.find("Number of CRLs: 1"), std::string::npos) << text;
  // In the order we gave.
  std::ifstream leaf_in(d + "ecdsa-leaf.pem"), ca_in(d + "ecdsa-ca.pem");
  const std::string leaf_pem((std::istreambuf_iterator<char>(leaf_in)), std::istreambuf_iterator<char>());
  const std::string ca_pem((std::istreambuf_iterator<char>(ca_in)), std::istreambuf_iterator<char>());
  // The search starts at the BEGIN line, dropping any text before it in the file. It relies on
  // certtool printing the certificate with the same PEM line breaks as the file.
  const auto leaf_at = text.find(leaf_pem.substr(leaf_pem.find("-----BEGIN")));
  const auto ca_at = text.find(ca_pem.substr(ca_pem.find("-----BEGIN")));
  // Both must be found before positions are compared: npos is the largest value, so a missing CA
  // would otherwise pass as coming after the leaf.
  ASSERT_NE(leaf_at, std::string::npos);
  ASSERT_NE(ca_at, std::string::npos);
  EXPECT_LT(leaf_at, ca_at);
}

}  // namespace
