// Certificate ids and requests: ids against stored responses and an
// independent digest, requests exchanged with GnuTLS's ocsptool, signing
// and verifying requests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "crypto/x509/certtool_pki.h"
#include "ocsp_fixtures.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/python_peer.h"

namespace {

using qz_test::hex;

// Builds certificate ids and requests for one stored certificate and its issuer and checks them
// against outside evidence: a stored response, digests computed in Python and the ocsptool
// program. Requests cross to ocsptool and back as DER in a temporary file. The signing test takes
// one request through its states in order, unsigned, signed with certificates, signed without them
// and lacking a requestor name, and each step relies on what the step before left in it.
constexpr const char botan[] = "pki/botan/x509/ocsp/";

// Loads the certificate and its issuer before each test and owns both until TearDown, so the tests
// hand them out without giving them away. It remembers a single temporary path: a second call of
// temp_file in one test would leave the first file behind.
class OcspRequestTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ee_ = qz_test::pem_cert(std::string(botan) + "mychain_ee.pem");
    issuer_ = qz_test::pem_cert(std::string(botan) + "mychain_int.pem");
    // These stay here and not in pem_cert, whose own check reports a failure but lets the test go
    // on with a null certificate.
    ASSERT_NE(ee_, nullptr);
    ASSERT_NE(issuer_, nullptr);
  }
  void TearDown() override {
    X509_free(ee_);
    X509_free(issuer_);
    std::remove(temp_.c_str());
    OpenerTest::TearDown();
  }
  std::string temp_file() {
    // A writable array is needed because mkstemp replaces the X characters in place. It also
    // creates the file, and the descriptor is closed at once since callers use just the path.
    char pattern[] = "/tmp/qz_ocsp_XXXXXX";
    const int fd = mkstemp(pattern);
    close(fd);
    return temp_ = pattern;
  }
  static std::string der_of(OCSP_REQUEST* req) {
    unsigned char* out = nullptr;
    const int len = i2d_OCSP_REQUEST(req, &out);
    // A failed encoding has no length to use and becomes an empty string.
    std::string der(reinterpret_cast<char*>(out), static_cast<size_t>(len > 0 ? len : 0));
    CRYPTO_free(out, __FILE__, __LINE__);
    return der;
  }
  X509* ee_ = nullptr;
  X509* issuer_ = nullptr;
  std::string temp_;
};

TEST_F(OcspRequestTest, IdsFindTheirResponse) {
  OCSP_BASICRESP* bs = qz_test::basic_of(std::string(botan) + "mychain_ocsp_for_ee.der");
  ASSERT_NE(bs, nullptr);
  // A null digest selects SHA-1, the one the stored response must match.
  OCSP_CERTID* id = OCSP_cert_to_id(nullptr, ee_, issuer_);
  ASSERT_NE(id, nullptr);
  // Passing -1 starts the search at the first entry, and the result 0 is its index.
  EXPECT_EQ(OCSP_resp_find(bs, id, -1), 0);
  EXPECT_EQ(OCSP_resp_find(bs, id, 0), -1);  // the search starts after the last index
  int status = -1;
  // A value that no reason code uses, so that a write by the lookup would be noticed.
  int reason = 42;
  ASN1_GENERALIZEDTIME* revtime = nullptr;
  ASN1_GENERALIZEDTIME* thisupd = nullptr;
  ASN1_GENERALIZEDTIME* nextupd = nullptr;
  // The times are borrowed from bs, so they are not freed here and must not be used after it is.
  ASSERT_EQ(OCSP_resp_find_status(bs, id, &status, &reason, &revtime, &thisupd, &nextupd), 1);
  EXPECT_EQ(status, V_OCSP_CERTSTATUS_GOOD);
  EXPECT_EQ(reason, 42);  // untouched for a good status
  EXPECT_EQ(revtime, nullptr);
  EXPECT_NE(thisupd, nullptr);

  // Without the subject: the issuer part only, and no serial.
  OCSP_CERTID* issuer_only = OCSP_cert_to_id(nullptr, nullptr, issuer_);
  ASSERT_NE(issuer_only, nullptr);
  EXPECT_EQ(issuer_only->serialNumber.length, 0);
  // The issuer comparison ignores the serial number, so the two ids agree there and differ in the
  // full comparison. The status lookup uses the full one, and its outputs may be null.
  EXPECT_EQ(OCSP_id_issuer_cmp(issuer_only, id), 0);
  EXPECT_NE(OCSP_id_cmp(issuer_only, id), 0);
  EXPECT_EQ(OCSP_resp_find_status(bs, issuer_only, &status, nullptr, nullptr, nullptr, nullptr), 0);
  OCSP_CERTID_free(issuer_only);
  OCSP_CERTID_free(id);
  OCSP_BASICRESP_free(bs);
}

// SHA-256 ids: the two digests as pycryptodome computes them over the
// issuer's name and key bits that asn1crypto finds.
TEST_F(OcspRequestTest, Sha256IdMatchesAnIndependentDigest) {
  OCSP_CERTID* id = OCSP_cert_to_id(EVP_sha256(), ee_, issuer_);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(OBJ_obj2nid(id->hashAlgorithm.algorithm), NID_sha256);
  ASSERT_NE(id->hashAlgorithm.parameter, nullptr);
  EXPECT_EQ(id->hashAlgorithm.parameter->type, V_ASN1_NULL);
  const std::string ours =
      hex(id->issuerNameHash.data, static_cast<size_t>(id->issuerNameHash.length)) + " " +
      hex(id->issuerKeyHash.data, static_cast<size_t>(id->issuerKeyHash.length));
  OCSP_CERTID_free(id);
  const bool at_hand =
      std::system("/usr/bin/python3 -c 'import asn1crypto, Cryptodome' >/dev/null 2>&1") == 0;
  QZ_REQUIRE_PEER(at_hand, "python3-asn1crypto and python3-pycryptodome");
  // The key hash covers the key bits alone. The [1:] drops the first content octet of the BIT
  // STRING, which counts unused bits, and contents already leaves out tag and length. The program
  // goes to the shell between double quotes, so the code added here quotes with single ones.
  const std::string program =
      std::string(qz_test::python_prelude) +
      "from asn1crypto import pem, x509\n"
      "from Cryptodome.Hash import SHA256\n"
      "c = x509.Certificate.load(pem.unarmor(open(sys.argv[1], 'rb').read())[2])\n"
      "print(SHA256.new(c.subject.dump()).hexdigest(), "
      "SHA256.new(c.public_key['public_key'].contents[1:]).hexdigest())\n";
  std::string theirs =
      qz_test::command_output("/usr/bin/python3 -c \"" + program + "\" " +
                              qz_test::vector_path(std::string(botan) + "mychain_int.pem"));
  while (!theirs.empty() && theirs.back() == '\n') theirs.pop_back();
  EXPECT_EQ(ours, theirs);
}

TEST_F(OcspRequestTest, OcsptoolRequestsReadHere) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("ocsptool"), "ocsptool (gnutls-bin)");
  const std::string path = temp_file();
  // The nonce is left out, so the request has no extension and consists of the one entry.
  ASSERT_EQ(
      std::system(("ocsptool --generate-request --no-nonce --load-issuer " +
                   qz_test::vector_path(std::string(botan) + "mychain_int.pem") + " --load-cert " +
                   qz_test::vector_path(std::string(botan) + "mychain_ee.pem") + " --outfile " +
                   path + " >/dev/null 2>&1")
                      .c_str()),
      0);
  std::ifstream in(path, std::ios::binary);
  const std::string der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  OCSP_REQUEST* req = d2i_OCSP_REQUEST(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(req, nullptr);
  // Encoding what was decoded must give back the bytes ocsptool wrote.
  EXPECT_EQ(der_of(req), der);
  EXPECT_EQ(OCSP_request_is_signed(req), 0);
  ASSERT_EQ(OCSP_request_onereq_count(req), 1);
  // The count is 1, so index 1 is just past the end and gives null.
  EXPECT_EQ(OCSP_request_onereq_get0(req, 1), nullptr);
  OCSP_CERTID* id = OCSP_cert_to_id(nullptr, ee_, issuer_);
  // The id inside the request is borrowed and goes with req, whereas the one made here for
  // comparison has its own free.
  EXPECT_EQ(OCSP_id_cmp(OCSP_onereq_get0_id(OCSP_request_onereq_get0(req, 0)), id), 0);
  OCSP_CERTID_free(id);
  OCSP_REQUEST_free(req);
}

TEST_F(OcspRequestTest, OurRequestsReadByOcsptool) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("ocsptool"), "ocsptool (gnutls-bin)");
  OCSP_REQUEST* req = OCSP_REQUEST_new();
  OCSP_CERTID* sha1 = OCSP_cert_to_id(nullptr, ee_, issuer_);
  OCSP_CERTID* sha256 = OCSP_cert_to_id(EVP_sha256(), ee_, issuer_);
  // From here on the request owns both ids. The pointers stay good for reading until req is freed,
  // which is why sha256 can still supply the expected hash below.
  ASSERT_NE(OCSP_request_add0_id(req, sha1), nullptr);
  ASSERT_NE(OCSP_request_add0_id(req, sha256), nullptr);
  const std::string path = temp_file();
  // The stream is a temporary, destroyed at the end of this statement, so the file is written and
  // closed before ocsptool opens it.
  std::ofstream(path, std::ios::binary) << der_of(req);
  const std::string info =
      qz_test::command_output("ocsptool --request-info --load-request " + path);
  EXPECT_NE(info.find("Hash Algorithm: SHA1"), std::string::npos) << info;
  EXPECT_NE(info.find("Hash Algorithm: SHA256"), std::string::npos) << info;
  EXPECT_NE(info.find("Issuer Key Hash: " + hex(sha256->issuerKeyHash.data, 32)), std::string::npos)
      << info;
  EXPECT_NE(info.find("Serial Number: 402bbc2780bcfe52e97acbbecb19847206e868ac"), std::string::npos)
      << info;
  OCSP_REQUEST_free(req);
}

TEST_F(OcspRequestTest, SignedRequests) {
  const qz_test::certtool_set pki = qz_test::certtool_pki("rsa");
  QZ_REQUIRE_PEER(!pki.dir.empty(), "certtool (gnutls-bin)");
  X509* signer = nullptr;
  {
    std::ifstream in(pki.dir + "/ca.pem");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    signer = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
  }
  ASSERT_NE(signer, nullptr);
  const unsigned char* p = pki.ca_key.data();
  EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(pki.ca_key.size()));
  p = pki.req_key.data();
  EVP_PKEY* other_key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(pki.req_key.size()));
  ASSERT_NE(key, nullptr);
  ASSERT_NE(other_key, nullptr);
  X509_STORE* st = X509_STORE_new();
  // The store takes its own reference, so signer is still freed separately at the end.
  X509_STORE_add_cert(st, signer);

  OCSP_REQUEST* req = OCSP_REQUEST_new();
  ASSERT_NE(OCSP_request_add0_id(req, OCSP_cert_to_id(nullptr, ee_, issuer_)), nullptr);
  // A missing signature is reported by itself, before any certificate is looked for.
  EXPECT_EQ(OCSP_request_verify(req, nullptr, st, 0), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), OCSP_R_REQUEST_NOT_SIGNED);
  // A key of another certificate leaves the request unsigned.
  EXPECT_EQ(OCSP_request_sign(req, signer, other_key, EVP_sha256(), nullptr, 0), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), OCSP_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE);
  EXPECT_EQ(OCSP_request_is_signed(req), 0);
  ERR_clear_error();

  ASSERT_EQ(OCSP_request_sign(req, signer, key, EVP_sha256(), nullptr, 0), 1);
  EXPECT_EQ(OCSP_request_is_signed(req), 1);
  // Signing has set the requestor name to the subject of the signer as a directory name, and has
  // put the certificate in the signature. Verification uses the name to find the signer among the
  // certificates and then checks it against the store.
  ASSERT_NE(req->tbsRequest.requestorName, nullptr);
  EXPECT_EQ(req->tbsRequest.requestorName->type, GEN_DIRNAME);
  EXPECT_EQ(sk_X509_num(req->optionalSignature->certs), 1);
  EXPECT_EQ(OCSP_request_verify(req, nullptr, st, 0), 1);
  // Read back from its DER, and by GnuTLS.
  const std::string der = der_of(req);
  const auto* q = reinterpret_cast<const unsigned char*>(der.data());
  OCSP_REQUEST* back = d2i_OCSP_REQUEST(nullptr, &q, static_cast<long>(der.size()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(OCSP_request_verify(back, nullptr, st, 0), 1);
  // This is a plain condition, unlike the check for certtool above, so the rest of the test runs
  // without ocsptool too.
  if (qz_test::peer_at_hand(qz_test::program_at_hand("ocsptool"), "ocsptool (gnutls-bin)")) {
    const std::string path = temp_file();
    std::ofstream(path, std::ios::binary) << der;
    EXPECT_NE(qz_test::command_output("ocsptool --request-info --load-request " + path)
                  .find("Serial Number"),
              std::string::npos);
  }
  // A changed byte of the signed part.
  OCSP_CERTID* id = OCSP_onereq_get0_id(OCSP_request_onereq_get0(back, 0));
  // One flipped bit in the decoded serial number is enough: the signed part is encoded again from
  // the fields for verification and no longer fits the signature.
  id->serialNumber.data[0] ^= 1;
  EXPECT_EQ(OCSP_request_verify(back, nullptr, st, 0), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), OCSP_R_SIGNATURE_FAILURE);
  OCSP_REQUEST_free(back);

  // Without the carried certificates the signer must be given.
  ASSERT_EQ(OCSP_request_sign(req, signer, key, EVP_sha256(), nullptr, OCSP_NOCERTS), 1);
  EXPECT_EQ(req->optionalSignature->certs, nullptr);
  EXPECT_EQ(OCSP_request_verify(req, nullptr, st, 0), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), OCSP_R_SIGNER_CERTIFICATE_NOT_FOUND);
  STACK_OF(X509)* given = sk_X509_new_null();
  // Pushing adds no reference, so the stack is later freed without its elements and signer stays
  // valid.
  sk_X509_push(given, signer);
  EXPECT_EQ(OCSP_request_verify(req, given, st, 0), 1);
  X509_STORE* empty = X509_STORE_new();
  EXPECT_EQ(OCSP_request_verify(req, given, empty, 0), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), OCSP_R_CERTIFICATE_VERIFY_ERROR);
  // The empty store has just made the chain check fail with the same arguments. The flag accepts a
  // signer found among the given certificates without that check.
  EXPECT_EQ(OCSP_request_verify(req, given, empty, OCSP_TRUSTOTHER), 1);
  ERR_clear_error();
  X509_STORE_free(empty);
  sk_X509_free(given);

  // A requestor name that is not a directory name.
  GENERAL_NAME_free(req->tbsRequest.requestorName);
  // Cleared so that freeing the request does not free the name a second time. The request is still
  // signed, so verification gets past that test and stops at the absent name.
  req->tbsRequest.requestorName = nullptr;
  EXPECT_EQ(OCSP_request_verify(req, nullptr, st, 0), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), OCSP_R_UNSUPPORTED_REQUESTORNAME_TYPE);
  ERR_clear_error();
  OCSP_REQUEST_free(req);
  X509_STORE_free(st);
  EVP_PKEY_free(other_key);
  EVP_PKEY_free(key);
  X509_free(signer);
}

TEST_F(OcspRequestTest, EmptySignatureRecordCountsAsSigned) {
  OCSP_REQUEST* req = OCSP_REQUEST_new();
  // A null certificate succeeds and creates the signature record without a certificate list. The
  // signed test looks just for that record, not for a signature in it.
  ASSERT_EQ(OCSP_request_add1_cert(req, nullptr), 1);
  EXPECT_EQ(OCSP_request_is_signed(req), 1);
  EXPECT_EQ(req->optionalSignature->certs, nullptr);
  ASSERT_EQ(OCSP_request_add1_cert(req, ee_), 1);
  // The same pointer comes back: the list holds a reference to the certificate and not a copy.
  EXPECT_EQ(sk_X509_value(req->optionalSignature->certs, 0), ee_);
  OCSP_REQUEST_free(req);  // drops its own reference only
  EXPECT_NE(X509_get_subject_name(ee_), nullptr);
  // An entry without a request owns its id.
  OCSP_ONEREQ* one = OCSP_request_add0_id(nullptr, OCSP_cert_to_id(nullptr, ee_, issuer_));
  // With no request to join, the new entry stays with the caller, and freeing it also frees the
  // id.
  ASSERT_NE(one, nullptr);
  OCSP_ONEREQ_free(one);
}

}  // namespace
