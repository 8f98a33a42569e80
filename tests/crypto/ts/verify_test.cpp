// Time-stamp verification: our tokens verify against the request they
// answer; each content check, the signature, the signer path and the ESS
// attribute fail with their reason; refusals report their status, texts
// and failure names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/ts/ts_support.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ts.h"

namespace {

using TsVerify = qz_test::OpenerTest;
using ts_test::bytes;
using ts_test::request_form;

struct vctx_free {
  void operator()(TS_VERIFY_CTX* c) const { TS_VERIFY_CTX_free(c); }
};
using vctx_ptr = std::unique_ptr<TS_VERIFY_CTX, vctx_free>;

// Decodes the same bytes that the responder is given for this form, so nonce and imprint agree.
// The caller frees the result.
TS_REQ* request_of(const request_form& f) {
  return ts_test::decode(ts_test::request_der(f), d2i_TS_REQ);
}

// A store trusting certtool's CA, and the untrusted list holding it too
// (the token's own certificates only find the signer).
X509_STORE* trust_ca(TS_VERIFY_CTX* ctx, const ts_test::tsa_identity& tsa) {
  // The store belongs to the context once it is set. The returned pointer matters only to a caller
  // that later replaces the store and then has to free this one.
  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, tsa.ca.get());
  return TS_VERIFY_CTX_set_store(ctx, store);
}

// Empties the whole error queue and keeps the reasons of the time-stamp library, oldest first.
// Errors from other libraries are dropped, so a lower-level cause does not disturb the comparison.
// Clear the queue before the call under test, or older errors are counted too.
std::vector<int> ts_reasons() {
  std::vector<int> reasons;
  for (unsigned long e; (e = ERR_get_error()) != 0;)
    if (ERR_GET_LIB(e) == ERR_LIB_TS) reasons.push_back(ERR_GET_REASON(e));
  return reasons;
}

struct verify_fixture {
  // Must stay ahead of ctx: members are built in order of declaration and ctx takes its
  // certificate and key from here. Building it loads the certificate fixtures, so tests create
  // this struct after PKCS7_REQUIRE_FIXTURES.
  ts_test::tsa_identity tsa = ts_test::make_tsa();
  ts_test::ctx_ptr ctx = ts_test::responder(tsa);

  ts_test::resp_ptr respond(const request_form& f) {
    return ts_test::answer(ctx.get(), ts_test::request_der(f));
  }
};

// The same response is verified twice with one context: as it is against a trusted CA, then with
// an empty store. The trust store is thus the single difference between success and failure.
TEST_F(TsVerify, TokensVerifyAgainstTheirRequest) {
  PKCS7_REQUIRE_FIXTURES();
  verify_fixture fx;
  // With the TSA name in the token the signature is checked, although the test does not add the
  // signature flag itself.
  TS_RESP_CTX_add_flags(fx.ctx.get(), TS_RESP_FLAG_TSA_NAME);
  const request_form form;
  ts_test::resp_ptr resp = fx.respond(form);
  ASSERT_NE(TS_RESP_get_token(resp.get()), nullptr);
  TS_REQ* req = request_of(form);
  vctx_ptr v(TS_REQ_to_TS_VERIFY_CTX(req, nullptr));
  ASSERT_NE(v, nullptr);
  // The request's checks; the TSA name in the token brings in the signature.
  EXPECT_EQ(TS_VERIFY_CTX_add_flags(v.get(), 0), 0x6A);
  X509_STORE* trusting = trust_ca(v.get(), fx.tsa);
  EXPECT_EQ(TS_RESP_verify_response(v.get(), resp.get()), 1)
      << ERR_reason_error_string(ERR_peek_error());
  // The token alone passes as well, without the status info around it.
  EXPECT_EQ(TS_RESP_verify_token(v.get(), TS_RESP_get_token(resp.get())), 1);

  // Without a trusted CA the signer path fails, with the verify error text.
  // The setter does not free the store it replaces.
  TS_VERIFY_CTX_set_store(v.get(), X509_STORE_new());
  // The replaced store is released here through the pointer kept from trust_ca. The new, empty
  // store belongs to the context and goes with it.
  X509_STORE_free(trusting);
  ERR_clear_error();
  EXPECT_EQ(TS_RESP_verify_response(v.get(), resp.get()), 0);
  const char* data = nullptr;
  int flags = 0;
  // Takes the oldest error together with its text. The text belongs to the error queue, so it is
  // read before any further error call.
  const unsigned long e = ERR_get_error_line_data(nullptr, nullptr, &data, &flags);
  EXPECT_EQ(ERR_GET_REASON(e), TS_R_CERTIFICATE_VERIFY_ERROR);
  // rfind from position 0 tests for a prefix; the rest of the text depends on the path error and
  // is left open.
  EXPECT_EQ(std::string(data).rfind("Verify error:", 0), 0u) << data;
  TS_REQ_free(req);
}

// Verifies one altered token twice: with the checks that the request brings along it passes, and
// with the signature flag added it fails. A caller who relies on the signature has to add that
// flag, unless the token names its TSA.
TEST_F(TsVerify, ForgedTokenPassesTheRequestChecksOnly) {
  PKCS7_REQUIRE_FIXTURES();
  verify_fixture fx;
  request_form form;
  form.policy = ts_test::default_policy;
  ts_test::resp_ptr resp = fx.respond(form);
  PKCS7* token = TS_RESP_get_token(resp.get());
  ASSERT_NE(token, nullptr);
  PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(token), 0);
  // Flips one bit inside the signature value. Length and structure stay intact, and si points into
  // resp, so the response itself now carries the altered signature.
  si->enc_digest->data[10] ^= 0x01;
  TS_REQ* req = request_of(form);
  vctx_ptr v(TS_REQ_to_TS_VERIFY_CTX(req, nullptr));
  // The request can go at once: the context has its own copies of what it compares.
  TS_REQ_free(req);
  trust_ca(v.get(), fx.tsa);
  // Adding 0 changes nothing and returns the current flags. Compared with 0x6A in the test above,
  // the extra 0x04 comes from the policy that this request names.
  EXPECT_EQ(TS_VERIFY_CTX_add_flags(v.get(), 0), 0x6E);
  EXPECT_EQ(TS_RESP_verify_response(v.get(), resp.get()), 1);
  TS_VERIFY_CTX_add_flags(v.get(), TS_VERIFY_FLAG_SIGNATURE);
  ERR_clear_error();
  EXPECT_EQ(TS_RESP_verify_response(v.get(), resp.get()), 0);
  EXPECT_EQ(ts_reasons(), std::vector<int>{TS_R_SIGNATURE_FAILURE});
}

// A token is made for one form and checked against the other. The flags are a mask laid over the
// checks that the expected request brings along.
struct content_case {
  const char* name;
  request_form sent;      // what the token answers
  request_form expected;  // what the context expects
  unsigned flags;
  int reason;  // 0: verifies
};

TEST_F(TsVerify, ContentChecksGiveTheirReason) {
  PKCS7_REQUIRE_FIXTURES();
  verify_fixture fx;
  request_form other_policy, no_nonce, other_digest;
  other_policy.policy = ts_test::other_policy;
  no_nonce.nonce = false;
  other_digest.md_nid = NID_sha384;
  // Length and digest change together, so the expected imprint is well formed and merely differs
  // from the one in the token.
  other_digest.digest_length = 48;
  const content_case cases[] = {
      {"as requested", {}, {}, 0x6E, 0},
      {"policy differs", {}, other_policy, 0x6E, TS_R_POLICY_MISMATCH},
      {"imprint differs", {}, other_digest, 0x6E, TS_R_MESSAGE_IMPRINT_MISMATCH},
      {"nonce not returned", no_nonce, {}, 0x6E, TS_R_NONCE_NOT_RETURNED},
      // A request without nonce does not check one the token carries.
      {"nonce not expected", {}, no_nonce, 0x6E, 0},
      // Only the signer flag and no TSA name: no signature check at all.
      {"signer flag alone", {}, {}, TS_VERIFY_FLAG_SIGNER, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ts_test::resp_ptr resp = fx.respond(c.sent);
    ASSERT_NE(TS_RESP_get_token(resp.get()), nullptr);
    TS_REQ* req = request_of(c.expected);
    vctx_ptr v(TS_REQ_to_TS_VERIFY_CTX(req, nullptr));
    TS_REQ_free(req);
    // The mask can take checks away but not add any: with 0x6E a request without policy stays at
    // 0x6A and the policy is not compared. No store is set, since none of these cases gets as far
    // as the signature.
    TS_VERIFY_CTX_set_flags(v.get(),
                            static_cast<int>(TS_VERIFY_CTX_add_flags(v.get(), 0) & c.flags));
    ERR_clear_error();
    EXPECT_EQ(TS_RESP_verify_response(v.get(), resp.get()), c.reason == 0 ? 1 : 0);
    // The full list is compared, so a second time-stamp error on top of the expected one would
    // fail the case as well.
    EXPECT_EQ(ts_reasons(), c.reason == 0 ? std::vector<int>{} : std::vector<int>{c.reason});
  }
  // The data check digests the data under the token's algorithm.
  ts_test::resp_ptr resp = fx.respond({});
  for (const char fill : {'\xAB', '\xAC'}) {
    // A new context for each round, because verifying reads the data BIO to its end and the
    // context owns that BIO.
    vctx_ptr v(TS_VERIFY_CTX_new());
    TS_VERIFY_CTX_set_flags(v.get(), TS_VERIFY_FLAG_DATA);
    // The request's imprint is 32 bytes of 0xAB: a digest no data gives,
    // so the data check always fails here; its reason is what is checked.
    const std::string bytes(100, fill);
    // The BIO points into the string instead of copying it, so the string has to outlive the
    // verify call.
    TS_VERIFY_CTX_set_data(v.get(), BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    ERR_clear_error();
    EXPECT_EQ(TS_RESP_verify_response(v.get(), resp.get()), 0);
    EXPECT_EQ(ts_reasons(), std::vector<int>{TS_R_MESSAGE_IMPRINT_MISMATCH});
  }
}

// The ESS attribute of a token replaced (or removed) after signing: the
// ESS check runs before the signature and names its own reason.
void replace_ess(PKCS7* token, int nid, const bytes& der) {
  // Leaves the token's signature out of date, because the signed attributes have changed. The
  // caller signs the signer info again before it verifies.
  PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(token), 0);
  for (int i = 0; i < sk_X509_ATTRIBUTE_num(si->auth_attr); ++i) {
    const int anid =
        OBJ_obj2nid(X509_ATTRIBUTE_get0_object(sk_X509_ATTRIBUTE_value(si->auth_attr, i)));
    // Both versions are removed, so the new attribute is the only one left. The index steps back
    // because the next attribute moves into the emptied place: after deleting number 2, the old
    // number 3 is the new 2 and must be looked at too.
    if (anid == NID_id_smime_aa_signingCertificate || anid == NID_id_smime_aa_signingCertificateV2)
      X509_ATTRIBUTE_free(sk_X509_ATTRIBUTE_delete(si->auth_attr, i--));
  }
  // An empty encoding stands for a token without the attribute.
  if (der.empty()) return;
  // The string holds finished DER, which is why it is added as V_ASN1_SEQUENCE. Once added it
  // belongs to the attribute and is not freed here.
  ASN1_STRING* seq = ASN1_STRING_new();
  ASN1_STRING_set(seq, der.data(), static_cast<int>(der.size()));
  ASSERT_EQ(PKCS7_add_signed_attribute(si, nid, V_ASN1_SEQUENCE, seq), 1);
}

// An id with the certificate's SHA-1 digest, 20 bytes, and no issuer or serial. Pushing it on a
// list hands it over to that list.
ESS_CERT_ID* v1_id(X509* cert) {
  ESS_CERT_ID* id = ESS_CERT_ID_new();
  unsigned char md[20];
  unsigned len = 0;
  X509_digest(cert, EVP_sha1(), md, &len);
  ASN1_OCTET_STRING_set(id->hash, md, static_cast<int>(len));
  return id;
}

// An id with the SHA-256 digest less its last cut bytes: cut 0 stores all 32, cut 1 stores 31. No
// algorithm is set, which for this type means SHA-256.
ESS_CERT_ID_V2* v2_id(X509* cert, int cut) {
  ESS_CERT_ID_V2* id = ESS_CERT_ID_V2_new();
  unsigned char md[32];
  unsigned len = 0;
  X509_digest(cert, EVP_sha256(), md, &len);
  ASN1_OCTET_STRING_set(id->hash, md, static_cast<int>(len) - cut);
  return id;
}

// Each case gets a new token, swaps its ESS attribute, signs again and verifies. What decides is
// the first id in the list, which has to match the signer.
TEST_F(TsVerify, EssAttributeNamesTheSigner) {
  PKCS7_REQUIRE_FIXTURES();
  verify_fixture fx;
  X509* tsa = fx.tsa.cert.get();
  X509* ca = fx.tsa.ca.get();
  // The signer is listed, but behind the CA, and that is not enough.
  ESS_SIGNING_CERT* swapped = ESS_SIGNING_CERT_new();
  sk_ESS_CERT_ID_push(swapped->cert_ids, v1_id(ca));
  sk_ESS_CERT_ID_push(swapped->cert_ids, v1_id(tsa));
  ESS_SIGNING_CERT* signer_only = ESS_SIGNING_CERT_new();
  sk_ESS_CERT_ID_push(signer_only->cert_ids, v1_id(tsa));
  // The first id lacks one byte and the second is correct; the correct one must not make up for
  // the first.
  ESS_SIGNING_CERT_V2* short_first = ESS_SIGNING_CERT_V2_new();
  sk_ESS_CERT_ID_V2_push(short_first->cert_ids, v2_id(tsa, 1));
  sk_ESS_CERT_ID_V2_push(short_first->cert_ids, v2_id(tsa, 0));
  // Signer first, then its issuer: the order that verifies.
  ESS_SIGNING_CERT_V2* v2_signer = ESS_SIGNING_CERT_V2_new();
  sk_ESS_CERT_ID_V2_push(v2_signer->cert_ids, v2_id(tsa, 0));
  sk_ESS_CERT_ID_V2_push(v2_signer->cert_ids, v2_id(ca, 0));
  struct ess_case {
    const char* name;
    int nid;
    bytes der;
    bool verifies;
  };
  const ess_case cases[] = {
      {"signer at position 1", NID_id_smime_aa_signingCertificate,
       ts_test::encode(swapped, i2d_ESS_SIGNING_CERT), false},
      {"v2 id of the wrong length first", NID_id_smime_aa_signingCertificateV2,
       ts_test::encode(short_first, i2d_ESS_SIGNING_CERT_V2), false},
      {"no attribute", 0, {}, false},
      {"v2 chain ids", NID_id_smime_aa_signingCertificateV2,
       ts_test::encode(v2_signer, i2d_ESS_SIGNING_CERT_V2), true},
  };
  // The cases hold encoded copies, so the structures can go now. Freeing them frees the ids pushed
  // on them as well.
  ESS_SIGNING_CERT_free(swapped);
  ESS_SIGNING_CERT_free(signer_only);
  ESS_SIGNING_CERT_V2_free(short_first);
  ESS_SIGNING_CERT_V2_free(v2_signer);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ts_test::resp_ptr resp = fx.respond({});
    PKCS7* token = TS_RESP_get_token(resp.get());
    ASSERT_NE(token, nullptr);
    replace_ess(token, c.nid, c.der);
    PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(token), 0);
    // Signs over the changed attributes with the key that the signer info still holds from the
    // responder. The signature is then valid, so a failure below can only come from the ESS ids.
    ASSERT_EQ(PKCS7_SIGNER_INFO_sign(si), 1);
    X509_STORE* store = X509_STORE_new();
    X509_STORE_add_cert(store, ca);
    ERR_clear_error();
    X509* signer = nullptr;
    // Called directly, without a verify context or extra certificates; the signer is found among
    // those in the token. It is returned with a reference of its own, which the test frees.
    EXPECT_EQ(TS_RESP_verify_signature(token, nullptr, store, &signer), c.verifies ? 1 : 0);
    EXPECT_EQ(ts_reasons(), c.verifies ? std::vector<int>{}
                                       : std::vector<int>{TS_R_ESS_SIGNING_CERTIFICATE_ERROR});
    // The signer is compared on success alone. After a failure it may still be null, which
    // X509_free accepts.
    if (c.verifies) EXPECT_EQ(X509_cmp(signer, tsa), 0);
    X509_free(signer);
    X509_STORE_free(store);
  }
}

// Builds its responses by hand, so it needs neither certificates nor a responder.
TEST_F(TsVerify, RefusalsReportStatusTextsAndFailures) {
  struct status_case {
    long status;
    std::vector<const char*> texts;
    std::vector<int> bits;
    const char* data;
  };
  // Texts are joined with "/" and failure names with ",", the latter in order of bit number.
  // Status 7 has no name and reads "unknown code"; empty lists read "unspecified".
  const status_case cases[] = {
      {2,
       {"a", "b"},
       {TS_INFO_BAD_ALG, TS_INFO_BAD_DATA_FORMAT},
       "status code: rejection, status text: a/b, failure codes: badAlg,badDataFormat"},
      {7,
       {},
       {},
       "status code: unknown code, status text: unspecified, failure codes: unspecified"},
      {3, {"later"}, {3}, "status code: waiting, status text: later, failure codes: unspecified"},
  };
  // One context without any checks set serves all cases, because the status is judged before the
  // contents.
  vctx_ptr v(TS_VERIFY_CTX_new());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    TS_RESP* resp = TS_RESP_new();
    TS_STATUS_INFO* si = TS_RESP_get_status_info(resp);
    TS_STATUS_INFO_set_status(si, static_cast<int>(c.status));
    for (const char* t : c.texts) {
      // The list is made with the first text, so a case without texts leaves it null and covers
      // that path too.
      if (si->text == nullptr) si->text = sk_ASN1_UTF8STRING_new_null();
      ASN1_UTF8STRING* s = ASN1_UTF8STRING_new();
      // A length of -1 makes the library measure the text itself. The string then passes to the
      // list and is freed with the response.
      ASN1_STRING_set(s, t, -1);
      sk_ASN1_UTF8STRING_push(si->text, s);
    }
    // For status 7 the bit string stays null. For status 3 it exists, but bit 3 has no failure
    // name, and the report must say "unspecified" in both cases.
    if (!c.bits.empty() || c.status == 3) si->failure_info = ASN1_BIT_STRING_new();
    for (int bit : c.bits) ASN1_BIT_STRING_set_bit(si->failure_info, bit, 1);
    ERR_clear_error();
    EXPECT_EQ(TS_RESP_verify_response(v.get(), resp), 0);
    const char* data = nullptr;
    int flags = 0;
    const unsigned long e = ERR_get_error_line_data(nullptr, nullptr, &data, &flags);
    EXPECT_EQ(ERR_GET_REASON(e), TS_R_NO_TIME_STAMP_TOKEN);
    // Compared before the next error call, while the queue still holds the text.
    EXPECT_STREQ(data, c.data);
    TS_RESP_free(resp);
  }
  // Granted by hand without a token: refused, not followed.
  TS_RESP* granted = TS_RESP_new();
  // Status 0 means granted, so here the missing token has to be noticed by itself and not through
  // the status.
  TS_STATUS_INFO_set_status(TS_RESP_get_status_info(granted), 0);
  ERR_clear_error();
  EXPECT_EQ(TS_RESP_verify_response(v.get(), granted), 0);
  EXPECT_EQ(ts_reasons(), std::vector<int>{TS_R_NO_TIME_STAMP_TOKEN});
  TS_RESP_free(granted);
}

}  // namespace
