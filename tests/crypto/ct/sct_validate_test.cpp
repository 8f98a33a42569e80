// SCT validation against logs and certificates made by the generator, and
// the extension methods that carry SCT lists in certificates.
#include <gtest/gtest.h>

#include <string>

#include "crypto/ct/ct_local.h"
#include "ct_fixtures.h"
#include "support/opener_fixture.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

using ct_test::bytes;

// Checks SCT validation from decoding to verdict, using certificates, logs and SCT encodings
// loaded from generated fixtures. SetUp builds a policy context with the log store and the issuer;
// validate() then decodes an encoding, sets its source, puts the certificate into that context and
// records the status. The source decides which kind of log entry the signature is checked over.
// Other tests call the list, extension and SCT_CTX functions directly. The context keeps the last
// certificate, issuer and time set in it, so the order of calls within a test matters.
class SctValidateTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    QZ_REQUIRE_CT_FIXTURES();
    standin_set_assign("QZCT", ct_test::fixtures().dir.c_str());
    store_.reset(CTLOG_STORE_new());
    ASSERT_EQ(CTLOG_STORE_load_file(store_.get(), "QZCT:logs.cnf"), 1);
    ca_.reset(ct_test::load_cert("ca"));
    leaf_.reset(ct_test::load_cert("leaf"));
    final_.reset(ct_test::load_cert("final"));
    ASSERT_TRUE(ca_ && leaf_ && final_);
    scts_ = ct_test::scts();
    policy_.reset(CT_POLICY_EVAL_CTX_new());
    // The context shares the store without taking it over, so the store has to outlive its use by
    // the context.
    CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE(policy_.get(), store_.get());
    ASSERT_EQ(CT_POLICY_EVAL_CTX_set1_issuer(policy_.get(), ca_.get()), 1);
    // Several tests expect an empty error queue, so anything left by loading is dropped here.
    ERR_clear_error();
  }
  void TearDown() override {
    // The context goes first because it shares store_. These members are reset by hand because
    // fixture members are destroyed only after TearDown, when the opener fixture is already down.
    policy_.reset();
    ca_.reset();
    leaf_.reset();
    final_.reset();
    store_.reset();
    OpenerTest::TearDown();
  }

  // The named SCT with its source set, validated for the certificate.
  int validate(const bytes& encoding, sct_source_t source, X509* cert, SCT** out = nullptr) {
    // A failed decoding returns -2, a value no test expects, and leaves status_ and out as they
    // were. A non-null out receives the SCT and the duty to free it.
    SCT* sct = ct_test::decode_sct(encoding);
    if (sct == nullptr) return -2;
    SCT_set_source(sct, source);
    CT_POLICY_EVAL_CTX_set1_cert(policy_.get(), cert);
    const int result = SCT_validate(sct, policy_.get());
    // The status is kept in the SCT, so it is read before the SCT is freed.
    status_ = SCT_get_validation_status(sct);
    if (out != nullptr)
      *out = sct;
    else
      SCT_free(sct);
    return result;
  }

  ct_test::store_ptr store_;
  ct_test::cert_ptr ca_, leaf_, final_;
  ct_test::policy_ptr policy_;
  std::map<std::string, bytes> scts_;
  sct_validation_status_t status_ = SCT_VALIDATION_STATUS_NOT_SET;
};

TEST_F(SctValidateTest, EveryGeneratedSctValidates) {
  for (const char* name : {"tls_rsa", "tls_ec", "tls_ec_ext", "tls_ec_ahead"}) {
    // A TLS extension and a stapled OCSP response lead to the same kind of log entry, so one
    // signature has to pass under both sources.
    EXPECT_EQ(validate(scts_.at(name), SCT_SOURCE_TLS_EXTENSION, leaf_.get()), 1) << name;
    EXPECT_EQ(status_, SCT_VALIDATION_STATUS_VALID) << name;
    EXPECT_EQ(validate(scts_.at(name), SCT_SOURCE_OCSP_STAPLED_RESPONSE, leaf_.get()), 1) << name;
  }
  // Embedded ones verify over the to-be-signed part without the SCT list,
  // from the final certificate and from the pre-certificate alike.
  ct_test::cert_ptr precert(ct_test::load_cert("precert"));
  for (const char* name : {"precert_rsa", "precert_ec"}) {
    EXPECT_EQ(validate(scts_.at(name), SCT_SOURCE_X509V3_EXTENSION, final_.get()), 1) << name;
    EXPECT_EQ(validate(scts_.at(name), SCT_SOURCE_X509V3_EXTENSION, precert.get()), 1) << name;
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(SctValidateTest, TheEmbeddedListFromTheCertificateValidates) {
  int crit = 0;
  auto* list = static_cast<STACK_OF(SCT)*>(
      X509_get_ext_d2i(final_.get(), NID_CT_Precertificate_SCTs, &crit, nullptr));
  ASSERT_NE(list, nullptr);
  // X509_get_ext_d2i returns a new list owned by the caller; the smart pointer takes it before the
  // next assertion can leave the test.
  ct_test::scts_ptr owned(list);
  ASSERT_EQ(sk_SCT_num(list), 2);
  for (int i = 0; i < 2; ++i) {
    // The test does not set the source itself: the decoder of this extension marks the SCTs, and
    // the pre-certificate entry type goes with that mark.
    EXPECT_EQ(SCT_get_source(sk_SCT_value(list, i)), SCT_SOURCE_X509V3_EXTENSION);
    EXPECT_EQ(SCT_get_log_entry_type(sk_SCT_value(list, i)), CT_LOG_ENTRY_TYPE_PRECERT);
  }
  ASSERT_EQ(CT_POLICY_EVAL_CTX_set1_cert(policy_.get(), final_.get()), 1);
  EXPECT_EQ(SCT_LIST_validate(list, policy_.get()), 1);
  // Looking at the second entry shows that validation went past the first one.
  EXPECT_STREQ(SCT_validation_status_string(sk_SCT_value(list, 1)), "valid");

  // The issuer's key hash is signed: another issuer breaks it, none leaves
  // it unchecked.
  ct_test::cert_ptr other(ct_test::load_cert("other_ca"));
  ASSERT_EQ(CT_POLICY_EVAL_CTX_set1_issuer(policy_.get(), other.get()), 1);
  // Validating again overwrites the earlier status. A wrong issuer gives a hash that does not fit
  // the signature, hence INVALID; a missing issuer gives no hash to test, hence UNVERIFIED.
  EXPECT_EQ(SCT_LIST_validate(list, policy_.get()), 0);
  EXPECT_EQ(SCT_get_validation_status(sk_SCT_value(list, 0)), SCT_VALIDATION_STATUS_INVALID);
  ct_test::policy_ptr no_issuer(CT_POLICY_EVAL_CTX_new());
  CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE(no_issuer.get(), store_.get());
  CT_POLICY_EVAL_CTX_set1_cert(no_issuer.get(), final_.get());
  EXPECT_EQ(SCT_LIST_validate(list, no_issuer.get()), 0);
  EXPECT_EQ(SCT_get_validation_status(sk_SCT_value(list, 0)), SCT_VALIDATION_STATUS_UNVERIFIED);

  // Both transparency extensions in one certificate: nothing to check.
  ct_test::cert_ptr both(ct_test::load_cert("both"));
  EXPECT_EQ(validate(scts_.at("precert_rsa"), SCT_SOURCE_X509V3_EXTENSION, both.get()), 0);
  EXPECT_EQ(status_, SCT_VALIDATION_STATUS_UNVERIFIED);
  EXPECT_EQ(validate(scts_.at("tls_rsa"), SCT_SOURCE_TLS_EXTENSION, both.get()), 0);
  EXPECT_EQ(status_, SCT_VALIDATION_STATUS_UNVERIFIED);
}

TEST_F(SctValidateTest, AlteredSctsFail) {
  // Offsets in the TLS encoding: log id 1, timestamp 33, extensions 43.
  const bytes& rsa = scts_.at("tls_rsa");
  const bytes& ec = scts_.at("tls_ec_ext");
  struct altered_case {
    const char* what;
    bytes sct;
    size_t offset;
    sct_validation_status_t status;
  };
  // Offset 5 lies in the log ID (1 to 32). Offset 40 is the last timestamp byte (33 to 40), so
  // flipping its low bit moves the time by 1 ms. Offset 44 is the second extension byte, and the
  // last byte of an encoding belongs to the signature.
  const altered_case cases[] = {
      {"log id", rsa, 5, SCT_VALIDATION_STATUS_UNKNOWN_LOG},
      {"timestamp", rsa, 40, SCT_VALIDATION_STATUS_INVALID},
      {"extensions", ec, 44, SCT_VALIDATION_STATUS_INVALID},
      {"RSA signature", rsa, rsa.size() - 1, SCT_VALIDATION_STATUS_INVALID},
      {"ECDSA signature", ec, ec.size() - 1, SCT_VALIDATION_STATUS_INVALID},
  };
  for (const altered_case& c : cases) {
    bytes sct = c.sct;
    sct[c.offset] ^= 0x01;
    EXPECT_EQ(validate(sct, SCT_SOURCE_TLS_EXTENSION, leaf_.get()), 0) << c.what;
    EXPECT_EQ(status_, c.status) << c.what;
    // An unknown log puts nothing in the error queue, while a bad signature must leave the CT
    // library's reason as the latest error.
    if (c.status == SCT_VALIDATION_STATUS_INVALID)
      EXPECT_TRUE(ERR_GET_LIB(ERR_peek_last_error()) == ERR_LIB_CT &&
                  ct_test::last_reason() == CT_R_SCT_INVALID_SIGNATURE)
          << c.what;
    else
      EXPECT_EQ(ERR_peek_error(), 0u) << c.what;
    ERR_clear_error();
  }
  // The signature covers the certificate and the entry type.
  EXPECT_EQ(validate(rsa, SCT_SOURCE_TLS_EXTENSION, ca_.get()), 0);
  EXPECT_EQ(status_, SCT_VALIDATION_STATUS_INVALID);
  EXPECT_EQ(validate(rsa, SCT_SOURCE_X509V3_EXTENSION, final_.get()), 0);
  EXPECT_EQ(status_, SCT_VALIDATION_STATUS_INVALID);
  EXPECT_EQ(validate(scts_.at("opaque_v2"), SCT_SOURCE_TLS_EXTENSION, leaf_.get()), 0);
  EXPECT_EQ(status_, SCT_VALIDATION_STATUS_UNKNOWN_VERSION);
}

TEST_F(SctValidateTest, TimestampsUpToThePolicyTimePass) {
  const bytes& rsa = scts_.at("tls_rsa");
  SCT* sct = ct_test::decode_sct(rsa);
  ASSERT_NE(sct, nullptr);
  // The SCT is decoded here just to learn its timestamp, which then serves as the limit: a limit
  // equal to it passes, one millisecond less fails.
  const uint64_t timestamp = SCT_get_timestamp(sct);
  SCT_free(sct);
  CT_POLICY_EVAL_CTX_set_time(policy_.get(), timestamp);
  EXPECT_EQ(validate(rsa, SCT_SOURCE_TLS_EXTENSION, leaf_.get()), 1);
  CT_POLICY_EVAL_CTX_set_time(policy_.get(), timestamp - 1);
  EXPECT_EQ(validate(rsa, SCT_SOURCE_TLS_EXTENSION, leaf_.get()), 0);
  EXPECT_EQ(status_, SCT_VALIDATION_STATUS_INVALID);
  EXPECT_EQ(ct_test::last_reason(), CT_R_SCT_FUTURE_TIMESTAMP);

  // A fresh context looks five minutes ahead, in 64-bit milliseconds.
  ct_test::policy_ptr fresh(CT_POLICY_EVAL_CTX_new());
  const uint64_t made_at = static_cast<uint64_t>(ct_test::fixtures().made_at);
  // The upper bound allows 600 seconds between making the fixtures and this check. With made_at
  // 1000 the accepted range is 1300000 to 1900000. made_at is widened first so that the product is
  // computed in 64 bits.
  EXPECT_GE(CT_POLICY_EVAL_CTX_get_time(fresh.get()), (made_at + 300) * 1000);
  EXPECT_LE(CT_POLICY_EVAL_CTX_get_time(fresh.get()), (made_at + 300 + 600) * 1000);
}

TEST_F(SctValidateTest, ListsAndLogsNotKnown) {
  // A null or an empty list counts as valid, so a result of 1 does not prove that an SCT was
  // present.
  EXPECT_EQ(SCT_LIST_validate(nullptr, policy_.get()), 1);
  ct_test::scts_ptr empty(sk_SCT_new_null());
  EXPECT_EQ(SCT_LIST_validate(empty.get(), policy_.get()), 1);

  ct_test::store_ptr other_logs(CTLOG_STORE_new());
  CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE(policy_.get(), other_logs.get());
  EXPECT_EQ(validate(scts_.at("tls_ec_ext"), SCT_SOURCE_TLS_EXTENSION, leaf_.get()), 0);
  EXPECT_EQ(status_, SCT_VALIDATION_STATUS_UNKNOWN_LOG);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(SctValidateTest, ExtensionMethods) {
  const X509V3_EXT_METHOD* poison = X509V3_EXT_get_nid(NID_CT_Precertificate_Poison);
  ASSERT_NE(poison, nullptr);
  // The poison extension carries no data: printing gives an allocated "NULL" even for a null
  // value, and parsing accepts text other than "NULL".
  char* text = poison->i2s(poison, nullptr);
  EXPECT_STREQ(text, "NULL");
  CRYPTO_free(text, __FILE__, __LINE__);
  ASN1_NULL* null_value = static_cast<ASN1_NULL*>(poison->s2i(poison, nullptr, "anything"));
  ASSERT_NE(null_value, nullptr);
  ASN1_NULL_free(null_value);

  // In an OCSP response, the same list marks its SCTs as stapled.
  const X509V3_EXT_METHOD* stapled = X509V3_EXT_get_nid(NID_CT_Certificate_SCTs);
  ASSERT_NE(stapled, nullptr);
  ASSERT_NE(X509V3_EXT_get_nid(NID_CT_Precertificate_SCTs), nullptr);
  const bytes list =
      qz_test::unhex(ct_test::read_text(ct_test::fixtures().dir + "embedded_list.hex"));
  // Tag 04 is OCTET STRING, and 82 says that two length bytes follow, high byte first: 291 bytes
  // give 01 23. DER wants the shortest length form, so the comparison with the encoder's output
  // needs a list of at least 256 bytes.
  bytes der{0x04, 0x82, static_cast<unsigned char>(list.size() >> 8),
            static_cast<unsigned char>(list.size())};
  der.insert(der.end(), list.begin(), list.end());
  // d2i advances the pointer it is given, so it gets a variable of its own.
  const unsigned char* p = der.data();
  auto* scts =
      static_cast<STACK_OF(SCT)*>(stapled->d2i(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_NE(scts, nullptr);
  EXPECT_EQ(SCT_get_source(sk_SCT_value(scts, 0)), SCT_SOURCE_OCSP_STAPLED_RESPONSE);
  EXPECT_EQ(SCT_get_log_entry_type(sk_SCT_value(scts, 0)), CT_LOG_ENTRY_TYPE_X509);
  unsigned char* out = nullptr;
  const int len = stapled->i2d(scts, &out);
  ASSERT_EQ(len, static_cast<int>(der.size()));
  EXPECT_EQ(bytes(out, out + len), der);
  CRYPTO_free(out, __FILE__, __LINE__);
  stapled->ext_free(scts);
}

TEST_F(SctValidateTest, VerificationContextOnItsOwn) {
  SCT* sct = ct_test::decode_sct(scts_.at("precert_ec"));
  ASSERT_NE(sct, nullptr);
  SCT_set_source(sct, SCT_SOURCE_X509V3_EXTENSION);
  unsigned char* id = nullptr;
  // id points into the SCT, and log below belongs to the store; neither is freed here, and both
  // owners must stay alive while they are used.
  SCT_get0_log_id(sct, &id);
  const CTLOG* log = CTLOG_STORE_get0_log_by_id(store_.get(), id, 32);
  ASSERT_NE(log, nullptr);
  X509_PUBKEY* log_key = nullptr;
  ASSERT_EQ(X509_PUBKEY_set(&log_key, CTLOG_get0_public_key(log)), 1);
  SCT_CTX* sctx = SCT_CTX_new();
  ASSERT_EQ(SCT_CTX_set1_pubkey(sctx, log_key), 1);
  // The limit equals the SCT's own timestamp, the lowest one that still passes the time check.
  SCT_CTX_set_time(sctx, SCT_get_timestamp(sct));
  // Without the issuer's key hash a pre-certificate entry is not checkable.
  ASSERT_EQ(SCT_CTX_set1_cert(sctx, final_.get(), nullptr), 1);
  // The missing hash is reported as something not set, not as a bad signature; setting the issuer
  // afterwards completes the same context.
  EXPECT_EQ(SCT_CTX_verify(sctx, sct), 0);
  EXPECT_EQ(ct_test::last_reason(), CT_R_SCT_NOT_SET);
  ASSERT_EQ(SCT_CTX_set1_issuer(sctx, ca_.get()), 1);
  EXPECT_EQ(SCT_CTX_verify(sctx, sct), 1);
  // A pre-signer goes only with a pre-certificate or an embedded list; a
  // certificate with both gives nothing, and the context keeps its DER.
  EXPECT_EQ(SCT_CTX_set1_cert(sctx, leaf_.get(), ca_.get()), 0);
  ct_test::cert_ptr both(ct_test::load_cert("both"));
  EXPECT_EQ(SCT_CTX_set1_cert(sctx, both.get(), nullptr), 0);
  // This passes only if the two refused calls left the data taken from final_ in place.
  EXPECT_EQ(SCT_CTX_verify(sctx, sct), 1);
  SCT_CTX_free(sctx);
  X509_PUBKEY_free(log_key);
  SCT_free(sct);
}

TEST_F(SctValidateTest, Asn1cryptoReadsTheDerFormWeWrite) {
  int crit = 0;
  ct_test::scts_ptr list(static_cast<STACK_OF(SCT)*>(
      X509_get_ext_d2i(final_.get(), NID_CT_Precertificate_SCTs, &crit, nullptr)));
  ASSERT_NE(list, nullptr);
  unsigned char* der = nullptr;
  const int len = i2d_SCT_LIST(list.get(), &der);
  ASSERT_GT(len, 0);
  const std::string dir = ct_test::fixtures().dir;
  ct_test::write_text(dir + "ours.der", std::string(reinterpret_cast<char*>(der), len));
  CRYPTO_free(der, __FILE__, __LINE__);
  // The script exits with 0 when strict parsing accepts the file without trailing bytes, the
  // content equals the fixture list and a forced re-encoding gives back the same bytes. File names
  // are appended to dir directly, so dir has to end with a separator.
  const std::string check = std::string(qz_test::python_prelude) +
                            "from asn1crypto import core\n"
                            "d = open('" +
                            dir +
                            "ours.der', 'rb').read()\n"
                            "o = core.OctetString.load(d, strict=True)\n"
                            "want = bytes.fromhex(open('" +
                            dir +
                            "embedded_list.hex').read())\n"
                            "sys.exit(0 if o.native == want and o.dump(force=True) == d else 1)\n";
  ct_test::write_text(dir + "check.py", check);
  EXPECT_EQ(ct_test::run_quiet("/usr/bin/python3 " + dir + "check.py"), 0);
}

}  // namespace
