// The responder operations: single responses with each status, signing by
// name and by key (checked by GnuTLS's ocsptool), the responder id, and
// the outer response.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "serve_pki.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/ocsp.h"

namespace {

using ocsp_test::bytes;
using ocsp_test::serve_pki;

// load fills the certificates and keys, the fixture owns them, and TearDown frees them after each
// test. They start as null so that TearDown also works for a test that stops before load.
class OcspSrvTest : public qz_test::OpenerTest {
 protected:
  // The ASSERT macros leave only this function, so tests call it inside ASSERT_NO_FATAL_FAILURE to
  // stop when a file did not load.
  void load() {
    const serve_pki& pki = serve_pki::get();
    ca_ = pki.cert("ca.pem");
    ca_key_ = pki.key("ca.key");
    leaf_ = pki.cert("leaf.pem");
    other_ = pki.cert("other.pem");
    other_key_ = pki.key("other.key");
    ASSERT_NE(ca_, nullptr);
    ASSERT_NE(ca_key_, nullptr);
    ASSERT_NE(leaf_, nullptr);
    ASSERT_NE(other_, nullptr);
    ASSERT_NE(other_key_, nullptr);
  }
  void TearDown() override {
    X509_free(ca_);
    X509_free(leaf_);
    X509_free(other_);
    EVP_PKEY_free(ca_key_);
    EVP_PKEY_free(other_key_);
    qz_test::OpenerTest::TearDown();
  }

  // A basic response for the leaf with the given status.
  OCSP_BASICRESP* basic(int status, int reason = OCSP_REVOKED_STATUS_NOSTATUS) {
    OCSP_BASICRESP* bs = OCSP_BASICRESP_new();
    OCSP_CERTID* id = ocsp_test::sha1_id(leaf_, ca_);
    ASN1_TIME* now = X509_gmtime_adj(nullptr, 0);
    ASN1_TIME* next = X509_gmtime_adj(nullptr, 3600);
    // now serves as both the revocation time and thisUpdate, and nextUpdate is an hour later.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. The caller
    // frees bs.
    EXPECT_NE(OCSP_basic_add1_status(bs, id, status, reason, now, now, next), nullptr);
    ASN1_TIME_free(now);
    ASN1_TIME_free(next);
    OCSP_CERTID_free(id);
    return bs;
  }

  // What ocsptool says of the response, verified against the signer.
  std::string ocsptool_verdict(OCSP_BASICRESP* bs, const char* signer) {
    // The wrapper holds bs in encoded form and does not own it, so the caller still frees bs
    // afterwards.
    OCSP_RESPONSE* resp = OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, bs);
    EXPECT_NE(resp, nullptr);
    const std::string file = serve_pki::get().path("resp.der");
    ocsp_test::write_file(file, ocsp_test::der_of_response(resp));
    OCSP_RESPONSE_free(resp);
    int status = -1;
    const std::string out =
        ocsp_test::output_of("ocsptool --verify-response --load-signer " +
                                 serve_pki::get().path(signer) + " --infile " + file,
                             &status);
    info_ = ocsp_test::output_of("ocsptool --response-info --infile " + file);
    // Success needs both the message and an exit status of 0. Otherwise the tool's output is
    // returned, so that a failed comparison prints it.
    return out.find("Verifying OCSP Response: Success.") != std::string::npos && status == 0
               ? "verified"
               : out;
  }

  X509* ca_ = nullptr;
  X509* leaf_ = nullptr;
  X509* other_ = nullptr;
  EVP_PKEY* ca_key_ = nullptr;
  EVP_PKEY* other_key_ = nullptr;
  // What ocsptool printed about the response in the last call of ocsptool_verdict. Each call
  // overwrites it, so it has to be read before the next.
  std::string info_;
};

TEST_F(OcspSrvTest, SignedResponsesVerifyWithOcsptool) {
  QZ_REQUIRE_SERVE_PKI();
  QZ_REQUIRE_PEER(qz_test::program_at_hand("ocsptool"), "ocsptool");
  ASSERT_NO_FATAL_FAILURE(load());
  // flags chooses how the signer is named and whether its certificate goes in; without
  // OCSP_RESPID_KEY it is named by subject.
  struct {
    const char* name;
    int status;
    int reason;
    unsigned long flags;
    const char* seen;
  } cases[] = {
      {"good by name", V_OCSP_CERTSTATUS_GOOD, -1, 0, "Certificate Status: good"},
      {"revoked by key", V_OCSP_CERTSTATUS_REVOKED, OCSP_REVOKED_STATUS_KEYCOMPROMISE,
       OCSP_RESPID_KEY, "Certificate Status: revoked"},
      {"unknown without certificates", V_OCSP_CERTSTATUS_UNKNOWN, -1, OCSP_NOCERTS,
       "Certificate Status: unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OCSP_BASICRESP* bs = basic(c.status, c.reason);
    ASSERT_EQ(OCSP_basic_sign(bs, ca_, ca_key_, EVP_sha256(), nullptr, c.flags), 1);
    // sk_X509_num gives -1 for a null stack, which is what an absent certificate list is; the
    // maximum turns that into 0.
    EXPECT_EQ(std::max(sk_X509_num(bs->certs), 0), (c.flags & OCSP_NOCERTS) != 0 ? 0 : 1);
    EXPECT_EQ(ocsptool_verdict(bs, "ca.pem"), "verified");
    EXPECT_NE(info_.find(c.seen), std::string::npos) << info_;
    EXPECT_NE(info_.find((c.flags & OCSP_RESPID_KEY) != 0 ? "Responder Key ID"
                                                          : "Responder ID: CN=OCSP Test CA"),
              std::string::npos)
        << info_;
    OCSP_BASICRESP_free(bs);
  }
  // Signed by a key the CA never certified: ocsptool refuses it.
  OCSP_BASICRESP* bs = basic(V_OCSP_CERTSTATUS_GOOD);
  ASSERT_EQ(OCSP_basic_sign(bs, other_, other_key_, EVP_sha256(), nullptr, 0), 1);
  EXPECT_NE(ocsptool_verdict(bs, "ca.pem"), "verified");
  OCSP_BASICRESP_free(bs);
}

TEST_F(OcspSrvTest, ResponderIdByKeyIsTheKeyDigest) {
  QZ_REQUIRE_SERVE_PKI();
  ASSERT_NO_FATAL_FAILURE(load());
  OCSP_BASICRESP* bs = basic(V_OCSP_CERTSTATUS_GOOD);
  ASSERT_EQ(
      OCSP_basic_sign(bs, ca_, ca_key_, EVP_sha256(), nullptr, OCSP_RESPID_KEY | OCSP_NOCERTS), 1);
  unsigned char md[20];
  ASSERT_EQ(X509_pubkey_digest(ca_, EVP_sha1(), md, nullptr), 1);
  unsigned char* der = nullptr;
  const int len = i2d_OCSP_RESPID(&bs->tbsResponseData.responderId, &der);
  // The 24 bytes are two headers and a SHA-1 digest: a2 16 is the explicit tag [2] over 22 bytes,
  // and 04 14 is an octet string of 20 bytes, so 2 + 2 + 20.
  ASSERT_EQ(len, 24);
  EXPECT_EQ(qz_test::hex(der, 4), "a2160414");
  EXPECT_EQ(qz_test::hex(der + 4, 20), qz_test::hex(md, 20));
  CRYPTO_free(der, "test", 0);
  EXPECT_EQ(OCSP_RESPID_match(&bs->tbsResponseData.responderId, ca_), 1);
  EXPECT_EQ(OCSP_RESPID_match(&bs->tbsResponseData.responderId, other_), 0);

  // A key id of another length names nobody.
  OCSP_RESPID* rid = OCSP_RESPID_new();
  ASSERT_EQ(OCSP_RESPID_set_by_key(rid, ca_), 1);
  // Only the length field changes and the digest bytes stay in place, so the match is refused for
  // the length alone.
  rid->value.byKey->length = 19;
  EXPECT_EQ(OCSP_RESPID_match(rid, ca_), 0);
  rid->value.byKey->length = 20;
  // Switching kinds frees the earlier value.
  ASSERT_EQ(OCSP_RESPID_set_by_name(rid, ca_), 1);
  EXPECT_EQ(rid->type, V_OCSP_RESPID_NAME);
  EXPECT_EQ(OCSP_RESPID_match(rid, ca_), 1);
  EXPECT_EQ(OCSP_RESPID_match(rid, other_), 0);
  ASSERT_EQ(OCSP_RESPID_set_by_key(rid, other_), 1);
  EXPECT_EQ(OCSP_RESPID_match(rid, other_), 1);
  OCSP_RESPID_free(rid);
  OCSP_BASICRESP_free(bs);
}

TEST_F(OcspSrvTest, SingleResponseStatuses) {
  QZ_REQUIRE_SERVE_PKI();
  ASSERT_NO_FATAL_FAILURE(load());
  OCSP_BASICRESP* bs = basic(V_OCSP_CERTSTATUS_REVOKED);
  OCSP_SINGLERESP* single = sk_OCSP_SINGLERESP_value(bs->tbsResponseData.responses, 0);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->certStatus->type, V_OCSP_CERTSTATUS_REVOKED);
  // basic was called without a reason, and the default leaves the optional field out instead of
  // storing a value for it.
  EXPECT_EQ(single->certStatus->value.revoked->revocationReason, nullptr);
  // X509_gmtime_adj makes a UTCTime for years before 2050, but OCSP fields are generalized times,
  // so the value has to be converted on the way in.
  EXPECT_EQ(single->thisUpdate->type, V_ASN1_GENERALIZEDTIME);
  EXPECT_NE(single->nextUpdate, nullptr);

  OCSP_CERTID* id = ocsp_test::sha1_id(leaf_, ca_);
  ASN1_TIME* now = X509_gmtime_adj(nullptr, 0);
  ERR_clear_error();
  EXPECT_EQ(OCSP_basic_add1_status(bs, id, V_OCSP_CERTSTATUS_REVOKED, 1, nullptr, now, nullptr),
            nullptr);
  EXPECT_EQ(ERR_peek_last_error(),
            ERR_PACK(ERR_LIB_OCSP, OCSP_F_OCSP_BASIC_ADD1_STATUS, OCSP_R_NO_REVOKED_TIME));
  ERR_clear_error();
  // 3 is none of the three certificate statuses. The call fails without raising an error, so the
  // queue is cleared before it to make the 0 meaningful.
  EXPECT_EQ(OCSP_basic_add1_status(bs, id, 3, -1, nullptr, now, nullptr), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0UL);
  EXPECT_EQ(sk_OCSP_SINGLERESP_num(bs->tbsResponseData.responses), 1);
  OCSP_SINGLERESP* good =
      OCSP_basic_add1_status(bs, id, V_OCSP_CERTSTATUS_GOOD, -1, nullptr, now, nullptr);
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->nextUpdate, nullptr);
  EXPECT_EQ(sk_OCSP_SINGLERESP_num(bs->tbsResponseData.responses), 2);
  ASN1_TIME_free(now);
  OCSP_CERTID_free(id);
  OCSP_BASICRESP_free(bs);
}

TEST_F(OcspSrvTest, SigningNeedsTheSignersOwnKey) {
  QZ_REQUIRE_SERVE_PKI();
  ASSERT_NO_FATAL_FAILURE(load());
  OCSP_BASICRESP* bs = basic(V_OCSP_CERTSTATUS_GOOD);
  ERR_clear_error();
  // The error names OCSP_basic_sign_ctx, because OCSP_basic_sign sets up a digest context and
  // leaves the key check to that function.
  EXPECT_EQ(OCSP_basic_sign(bs, ca_, other_key_, EVP_sha256(), nullptr, 0), 0);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_OCSP, OCSP_F_OCSP_BASIC_SIGN_CTX,
                                            OCSP_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE));
  EVP_MD_CTX* empty = EVP_MD_CTX_new();
  EXPECT_EQ(OCSP_basic_sign_ctx(bs, ca_, empty, nullptr, 0), 0);
  EXPECT_EQ(ERR_peek_last_error(),
            ERR_PACK(ERR_LIB_OCSP, OCSP_F_OCSP_BASIC_SIGN_CTX, OCSP_R_NO_SIGNER_KEY));
  EXPECT_EQ(OCSP_basic_sign_ctx(bs, ca_, nullptr, nullptr, 0), 0);
  EVP_MD_CTX_free(empty);
  // Nothing was added by the refused attempts.
  EXPECT_EQ(bs->certs, nullptr);
  ERR_clear_error();
  // OCSP_NOTIME keeps producedAt as it was.
  ASSERT_EQ(ASN1_GENERALIZEDTIME_set_string(bs->tbsResponseData.producedAt, "20200101000000Z"), 1);
  STACK_OF(X509)* extra = sk_X509_new_null();
  // The push takes no reference, so sk_X509_free releases the list alone and other_ stays with the
  // fixture.
  sk_X509_push(extra, other_);
  ASSERT_EQ(OCSP_basic_sign(bs, ca_, ca_key_, EVP_sha256(), extra, OCSP_NOTIME), 1);
  sk_X509_free(extra);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bs->tbsResponseData.producedAt->data)),
            "20200101000000Z");
  // The signer's certificate comes first and the extra ones follow. The response shares the
  // certificate objects, as the address checks show, and holds its own references so that both it
  // and TearDown can free them.
  ASSERT_EQ(sk_X509_num(bs->certs), 2);
  EXPECT_EQ(sk_X509_value(bs->certs, 0), ca_);
  EXPECT_EQ(sk_X509_value(bs->certs, 1), other_);
  // Signing again without OCSP_NOTIME sets producedAt afresh; 15 characters are the 14 digits of
  // date and time plus Z.
  ASSERT_EQ(OCSP_basic_sign(bs, ca_, ca_key_, EVP_sha256(), nullptr, OCSP_NOCERTS), 1);
  EXPECT_EQ(bs->tbsResponseData.producedAt->type, V_ASN1_GENERALIZEDTIME);
  EXPECT_EQ(bs->tbsResponseData.producedAt->length, 15);
  OCSP_BASICRESP_free(bs);
}

TEST_F(OcspSrvTest, StatusOnlyResponseEncodesTheBareStatus) {
  OCSP_RESPONSE* resp = OCSP_response_create(OCSP_RESPONSE_STATUS_MALFORMEDREQUEST, nullptr);
  ASSERT_NE(resp, nullptr);
  // A sequence of 3 bytes holds one enumerated value, 1 for malformedRequest. The null basic
  // response leaves the optional response bytes out.
  EXPECT_EQ(qz_test::hex(ocsp_test::der_of_response(resp)), "30030a0101");
  OCSP_RESPONSE_free(resp);
}

}  // namespace
