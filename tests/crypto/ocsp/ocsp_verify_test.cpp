// Verifying basic responses: the signer, its signature, its chain and its
// right to answer for the certificates, over the stored responses of
// Botan and GnuTLS at the times they were made.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "ocsp_fixtures.h"
#include "support/opener_fixture.h"

namespace {

constexpr const char botan[] = "pki/botan/x509/ocsp/";
constexpr const char gnutls[] = "pki/gnutls/tests/ocsp-tests/signer-verify/";
constexpr time_t mychain_time = 1663842600;        // 2022-09-22 10:30 UTC
constexpr time_t signer_verify_time = 1626202800;  // 2021-07-13 19:00 UTC
constexpr time_t randombit_time = 1479472200;      // 2016-11-18 12:30 UTC

// The result of verifying a response, and the reason of the last error
// raised (0 for none).
struct verdict {
  int result;
  int reason;
  bool operator==(const verdict&) const = default;
};

std::ostream& operator<<(std::ostream& out, const verdict& v) {
  return out << "{" << v.result << ", reason " << v.reason << "}";
}

class OcspVerifyTest : public qz_test::OpenerTest {
 protected:
  verdict verify(OCSP_BASICRESP* bs, X509_STORE* st, unsigned long flags,
                 STACK_OF(X509)* certs = nullptr) {
    ERR_clear_error();
    const int result = OCSP_basic_verify(bs, certs, st, flags);
    const int reason = ERR_GET_REASON(ERR_peek_last_error());
    ERR_clear_error();
    return {result, reason};
  }
};

TEST_F(OcspVerifyTest, StoredResponses) {
  struct row {
    std::string response;
    std::vector<std::string> trusted;
    std::string untrusted;  // given by the caller, "" for none
    time_t when;
    verdict expected;
  };
  const std::string b = botan;
  const std::string g = gnutls;
  const row rows[] = {
      // Signed by the issuing CA, which the response does not carry: the
      // caller names it.
      {b + "mychain_ocsp_for_ee.der",
       {b + "mychain_root.pem"},
       "",
       mychain_time,
       {0, OCSP_R_SIGNER_CERTIFICATE_NOT_FOUND}},
      // A responder the CA certified for OCSP signing.
      {b + "mychain_ocsp_for_ee_delegate_signed.der",
       {b + "mychain_root.pem"},
       b + "mychain_int.pem",
       mychain_time,
       {1, 0}},
      // The same responder without the OCSP-signing usage.
      {b + "mychain_ocsp_for_ee_delegate_signed_malformed.der",
       {b + "mychain_root.pem"},
       b + "mychain_int.pem",
       mychain_time,
       {0, OCSP_R_ROOT_CA_NOT_TRUSTED}},
      // The CA's own certificate, with OCSP signing, for itself: its issuer
      // is the root.
      {b + "mychain_ocsp_for_int_self_signed.der",
       {b + "mychain_root.pem"},
       "",
       mychain_time,
       {0, OCSP_R_SIGNER_CERTIFICATE_NOT_FOUND}},
      // A forged responder whose chain leads nowhere, with and without its
      // certificates.
      {b + "randombit_ocsp_forged_valid.der",
       {b + "identrust.pem", b + "letsencrypt.pem"},
       "",
       randombit_time,
       {0, OCSP_R_CERTIFICATE_VERIFY_ERROR}},
      {b + "randombit_ocsp_forged_revoked.der",
       {b + "identrust.pem", b + "letsencrypt.pem"},
       "",
       randombit_time,
       {0, OCSP_R_CERTIFICATE_VERIFY_ERROR}},
      {b + "randombit_ocsp_forged_valid_nocerts.der",
       {b + "identrust.pem", b + "letsencrypt.pem"},
       "",
       randombit_time,
       {0, OCSP_R_SIGNER_CERTIFICATE_NOT_FOUND}},
      // GnuTLS's set: the CA itself, a delegated responder and a
      // certificate of the CA without OCSP signing.
      {g + "response-ca.der", {g + "trust.pem"}, "", signer_verify_time, {1, 0}},
      {g + "response-delegated.der", {g + "trust.pem"}, "", signer_verify_time, {1, 0}},
      {g + "response-non-delegated.der",
       {g + "trust.pem"},
       "",
       signer_verify_time,
       {0, OCSP_R_ROOT_CA_NOT_TRUSTED}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.response);
    OCSP_BASICRESP* bs = qz_test::basic_of(r.response);
    ASSERT_NE(bs, nullptr);
    X509_STORE* st = qz_test::store_at(r.trusted, r.when);
    STACK_OF(X509)* given = r.untrusted.empty() ? nullptr : qz_test::pem_certs(r.untrusted);
    EXPECT_EQ(verify(bs, st, 0, given), r.expected);
    sk_X509_pop_free(given, X509_free);
    X509_STORE_free(st);
    OCSP_BASICRESP_free(bs);
  }
}

// The issuing CA given by the caller: as the signer, and (with
// OCSP_TRUSTOTHER) trusted without a chain.
TEST_F(OcspVerifyTest, SignerGivenByTheCaller) {
  const std::string b = botan;
  OCSP_BASICRESP* bs = qz_test::basic_of(b + "mychain_ocsp_for_ee.der");
  ASSERT_NE(bs, nullptr);
  X509_STORE* root_store = qz_test::store_at({b + "mychain_root.pem"}, mychain_time);
  X509_STORE* empty_store = qz_test::store_at({}, mychain_time);
  STACK_OF(X509)* given = qz_test::pem_certs(b + "mychain_int.pem");
  EXPECT_EQ(verify(bs, root_store, 0, given), (verdict{1, 0}));
  EXPECT_EQ(verify(bs, empty_store, 0, given), (verdict{0, OCSP_R_CERTIFICATE_VERIFY_ERROR}));
  EXPECT_EQ(verify(bs, empty_store, OCSP_TRUSTOTHER, given), (verdict{1, 0}));
  // Only the signature is checked then; a response it does not sign fails.
  OCSP_BASICRESP* other = qz_test::basic_of(b + "mychain_ocsp_for_ee_root_signed.der");
  STACK_OF(X509)* root = qz_test::pem_certs(b + "mychain_root.pem");
  EXPECT_EQ(verify(other, empty_store, OCSP_TRUSTOTHER, root), (verdict{1, 0}));
  // The root answers for a certificate it did not issue.
  EXPECT_EQ(verify(other, root_store, 0, root), (verdict{0, OCSP_R_ROOT_CA_NOT_TRUSTED}));
  EXPECT_EQ(verify(other, root_store, OCSP_NOEXPLICIT, root), (verdict{0, 0}));
  EXPECT_EQ(verify(other, root_store, OCSP_NOCHECKS, root), (verdict{1, 0}));
  sk_X509_pop_free(root, X509_free);
  OCSP_BASICRESP_free(other);
  sk_X509_pop_free(given, X509_free);
  X509_STORE_free(empty_store);
  X509_STORE_free(root_store);
  OCSP_BASICRESP_free(bs);
}

// The root explicitly trusted for OCSP signing lets a responder without the
// usage through.
TEST_F(OcspVerifyTest, ExplicitTrustOfTheRoot) {
  const std::string b = botan;
  OCSP_BASICRESP* bs = qz_test::basic_of(b + "mychain_ocsp_for_ee_delegate_signed_malformed.der");
  ASSERT_NE(bs, nullptr);
  X509* root = qz_test::pem_cert(b + "mychain_root.pem");
  ASSERT_EQ(X509_add1_trust_object(root, OBJ_nid2obj(NID_OCSP_Signing)), 1);
  X509_STORE* st = qz_test::store_at({}, mychain_time);
  X509_STORE_add_cert(st, root);
  STACK_OF(X509)* intermediate = qz_test::pem_certs(b + "mychain_int.pem");
  // The delegation check's complaint stays on the queue.
  EXPECT_EQ(verify(bs, st, 0, intermediate), (verdict{1, OCSP_R_MISSING_OCSPSIGNING_USAGE}));
  sk_X509_pop_free(intermediate, X509_free);
  X509_STORE_free(st);
  X509_free(root);
  OCSP_BASICRESP_free(bs);
}

TEST_F(OcspVerifyTest, SkippedStepsAndSources) {
  const std::string b = botan;
  OCSP_BASICRESP* bs = qz_test::basic_of(b + "mychain_ocsp_for_ee_delegate_signed.der");
  ASSERT_NE(bs, nullptr);
  X509_STORE* st = qz_test::store_at({}, mychain_time);
  STACK_OF(X509)* own = sk_X509_dup(bs->certs);
  // Without signature and chain checks the result is where the signer was.
  EXPECT_EQ(verify(bs, st, OCSP_NOSIGS | OCSP_NOVERIFY), (verdict{1, 0}));
  EXPECT_EQ(verify(bs, st, OCSP_NOSIGS | OCSP_NOVERIFY, own), (verdict{2, 0}));
  EXPECT_EQ(verify(bs, st, OCSP_NOINTERN), (verdict{0, OCSP_R_SIGNER_CERTIFICATE_NOT_FOUND}));
  EXPECT_EQ(verify(bs, st, OCSP_NOVERIFY), (verdict{1, 0}));
  X509* signer = nullptr;
  EXPECT_EQ(OCSP_resp_get0_signer(bs, &signer, nullptr), 1);
  EXPECT_EQ(signer, sk_X509_value(bs->certs, 0));

  // A changed byte of the signed data.
  OCSP_SINGLERESP* single = OCSP_resp_get0(bs, 0);
  single->certId->serialNumber.data[0] ^= 1;
  EXPECT_EQ(verify(bs, st, OCSP_NOVERIFY).reason, OCSP_R_SIGNATURE_FAILURE);
  EXPECT_LE(verify(bs, st, OCSP_NOVERIFY).result, 0);
  single->certId->serialNumber.data[0] ^= 1;
  // No single responses: nothing to check the issuer against.
  X509_STORE* root_store = qz_test::store_at({b + "mychain_root.pem"}, mychain_time);
  STACK_OF(OCSP_SINGLERESP)* responses = bs->tbsResponseData.responses;
  bs->tbsResponseData.responses = sk_OCSP_SINGLERESP_new_null();
  STACK_OF(X509)* intermediate = qz_test::pem_certs(b + "mychain_int.pem");
  EXPECT_EQ(verify(bs, root_store, OCSP_NOSIGS, intermediate),
            (verdict{-1, OCSP_R_RESPONSE_CONTAINS_NO_REVOCATION_DATA}));
  sk_X509_pop_free(intermediate, X509_free);
  sk_OCSP_SINGLERESP_free(bs->tbsResponseData.responses);
  bs->tbsResponseData.responses = responses;
  X509_STORE_free(root_store);
  sk_X509_free(own);
  X509_STORE_free(st);
  OCSP_BASICRESP_free(bs);
}

// Single responses for two issuers: with the same hash algorithm they
// disagree and only explicit trust helps; with different algorithms each
// is matched on its own.
TEST_F(OcspVerifyTest, ResponsesForSeveralIssuers) {
  const std::string b = botan;
  OCSP_BASICRESP* bs = qz_test::basic_of(b + "mychain_ocsp_for_ee_delegate_signed.der");
  ASSERT_NE(bs, nullptr);
  X509_STORE* st = qz_test::store_at({b + "mychain_root.pem"}, mychain_time);
  STACK_OF(X509)* intermediate = qz_test::pem_certs(b + "mychain_int.pem");
  OCSP_SINGLERESP* second =
      static_cast<OCSP_SINGLERESP*>(ASN1_item_dup(OCSP_SINGLERESP_item(), OCSP_resp_get0(bs, 0)));
  ASSERT_NE(second, nullptr);
  sk_OCSP_SINGLERESP_push(bs->tbsResponseData.responses, second);
  EXPECT_EQ(verify(bs, st, OCSP_NOSIGS, intermediate), (verdict{1, 0}));

  second->certId->issuerNameHash.data[0] ^= 1;
  EXPECT_EQ(verify(bs, st, OCSP_NOSIGS, intermediate), (verdict{0, OCSP_R_ROOT_CA_NOT_TRUSTED}));
  EXPECT_EQ(verify(bs, st, OCSP_NOSIGS | OCSP_NOEXPLICIT, intermediate), (verdict{0, 0}));

  // The same issuer named through SHA-256 matches on its own.
  X509* ee = qz_test::pem_cert(b + "mychain_ee.pem");
  X509* issuer = qz_test::pem_cert(b + "mychain_int.pem");
  OCSP_CERTID_free(second->certId);
  second->certId = OCSP_cert_to_id(EVP_sha256(), ee, issuer);
  EXPECT_EQ(verify(bs, st, OCSP_NOSIGS, intermediate), (verdict{1, 0}));
  second->certId->issuerKeyHash.data[0] ^= 1;
  EXPECT_EQ(verify(bs, st, OCSP_NOSIGS, intermediate), (verdict{0, OCSP_R_ROOT_CA_NOT_TRUSTED}));
  sk_X509_pop_free(intermediate, X509_free);
  X509_free(issuer);
  X509_free(ee);
  X509_STORE_free(st);
  OCSP_BASICRESP_free(bs);
}

// A responder id by key must hold a SHA-1 digest: one of 32 bytes finds
// no certificate.
TEST_F(OcspVerifyTest, ResponderByKey) {
  const std::string b = botan;
  OCSP_BASICRESP* bs = qz_test::basic_of(b + "resp1.der");
  ASSERT_NE(bs, nullptr);
  ASSERT_EQ(bs->tbsResponseData.responderId.type, V_OCSP_RESPID_KEY);
  X509_STORE* st = qz_test::store_at({}, 0);
  X509* signer = nullptr;
  ASSERT_EQ(OCSP_resp_get0_signer(bs, &signer, nullptr), 1);
  EXPECT_EQ(verify(bs, st, OCSP_NOVERIFY), (verdict{1, 0}));
  ASN1_OCTET_STRING* key = bs->tbsResponseData.responderId.value.byKey;
  unsigned char longer[32] = {};
  std::memcpy(longer, key->data, 20);
  ASSERT_EQ(ASN1_OCTET_STRING_set(key, longer, sizeof longer), 1);
  EXPECT_EQ(verify(bs, st, OCSP_NOSIGS | OCSP_NOVERIFY),
            (verdict{0, OCSP_R_SIGNER_CERTIFICATE_NOT_FOUND}));
  X509_STORE_free(st);
  OCSP_BASICRESP_free(bs);
}

}  // namespace
