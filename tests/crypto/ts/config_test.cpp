// The responder configuration: a full section under Quorza: fills a
// context that answers as configured; each key's bad and absent values give
// their errors and leave the context as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "crypto/ts/ts_local.h"
#include "crypto/ts/ts_support.h"
#include "platform/standin.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/conf.h"
#include "tolvane/err.h"
#include "tolvane/pem.h"
#include "tolvane/ts.h"

namespace {

class TsConfig : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    char pattern[] = "/tmp/qz_tsconf_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    standin_set_assign("Quorza", folder_.c_str());
  }
  void TearDown() override {
    std::system(("rm -rf " + folder_).c_str());
    OpenerTest::TearDown();
  }
  template <class Write>
  void write_pem(const char* name, Write write) {
    BIO* out = BIO_new_file((std::string("Quorza:") + name).c_str(), "w");
    ASSERT_NE(out, nullptr);
    write(out);
    BIO_free(out);
  }
  CONF* load(const std::string& text) {
    CONF* conf = NCONF_new(nullptr);
    BIO* in = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    long line = 0;
    EXPECT_EQ(NCONF_load_bio(conf, in, &line), 1) << line;
    BIO_free(in);
    return conf;
  }
  std::string folder_;
};

ASN1_INTEGER* serial_from_file(TS_RESP_CTX*, void* data) {
  ASN1_INTEGER* serial = ASN1_INTEGER_new();
  ASN1_INTEGER_set(serial, std::string(static_cast<const char*>(data)) == "Quorza:serial" ? 42 : 0);
  return serial;
}

TEST_F(TsConfig, SectionFillsTheResponder) {
  PKCS7_REQUIRE_FIXTURES();
  const auto tsa = ts_test::make_tsa();
  write_pem("tsa.pem", [&](BIO* out) { PEM_write_bio_X509(out, tsa.cert.get()); });
  write_pem("ca.pem", [&](BIO* out) { PEM_write_bio_X509(out, tsa.ca.get()); });
  write_pem("tsa.key", [&](BIO* out) {
    PEM_write_bio_PrivateKey(out, tsa.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  CONF* conf = load(
      "[ tsa ]\ndefault_tsa = tsa_config1\n"
      "[ tsa_config1 ]\nserial = Quorza:serial\ncrypto_device = builtin\nsigner_cert = "
      "Quorza:tsa.pem\n"
      "certs = Quorza:ca.pem\nsigner_key = Quorza:tsa.key\nsigner_digest = sha384\n"
      "default_policy = 1.2.3.4.1\nother_policies = 1.2.3.4.2, 1.2.3.4.3\ndigests = sha1, sha256\n"
      "accuracy = secs:1, millisecs:500\nclock_precision_digits = 0\nordering = yes\ntsa_name = "
      "yes\n"
      "ess_cert_id_chain = yes\n");
  const char* section = TS_CONF_get_tsa_section(conf, nullptr);
  ASSERT_STREQ(section, "tsa_config1");
  TS_RESP_CTX* ctx = TS_RESP_CTX_new();
  EXPECT_EQ(TS_CONF_set_serial(conf, section, serial_from_file, ctx), 1);
  EXPECT_EQ(TS_CONF_set_crypto_device(conf, section, nullptr), 1);
  EXPECT_EQ(TS_CONF_set_signer_cert(conf, section, nullptr, ctx), 1);
  EXPECT_EQ(TS_CONF_set_certs(conf, section, nullptr, ctx), 1);
  EXPECT_EQ(TS_CONF_set_signer_key(conf, section, nullptr, nullptr, ctx), 1);
  EXPECT_EQ(TS_CONF_set_signer_digest(conf, section, nullptr, ctx), 1);
  EXPECT_EQ(TS_CONF_set_def_policy(conf, section, nullptr, ctx), 1);
  EXPECT_EQ(TS_CONF_set_policies(conf, section, ctx), 1);
  EXPECT_EQ(TS_CONF_set_digests(conf, section, ctx), 1);
  EXPECT_EQ(TS_CONF_set_accuracy(conf, section, ctx), 1);
  EXPECT_EQ(TS_CONF_set_clock_precision_digits(conf, section, ctx), 1);
  EXPECT_EQ(TS_CONF_set_ordering(conf, section, ctx), 1);
  EXPECT_EQ(TS_CONF_set_tsa_name(conf, section, ctx), 1);
  EXPECT_EQ(TS_CONF_set_ess_cert_id_chain(conf, section, ctx), 1);
  EXPECT_EQ(TS_CONF_set_ess_cert_id_digest(conf, section, ctx), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);

  ts_test::request_form form;
  form.policy = "1.2.3.4.3";
  ts_test::resp_ptr resp = ts_test::answer(ctx, ts_test::request_der(form));
  ASSERT_NE(resp, nullptr);
  TS_TST_INFO* tst = TS_RESP_get_tst_info(resp.get());
  ASSERT_NE(tst, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(TS_TST_INFO_get_serial(tst)), 42);
  EXPECT_EQ(TS_TST_INFO_get_ordering(tst), 1);
  EXPECT_NE(TS_TST_INFO_get_tsa(tst), nullptr);
  const TS_ACCURACY* acc = TS_TST_INFO_get_accuracy(tst);
  ASSERT_NE(acc, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(TS_ACCURACY_get_seconds(acc)), 1);
  EXPECT_EQ(ASN1_INTEGER_get(TS_ACCURACY_get_millis(acc)), 500);
  EXPECT_EQ(TS_ACCURACY_get_micros(acc), nullptr);
  // No ess_cert_id_alg: SHA-1, the version-1 attribute, with the chain.
  PKCS7_SIGNER_INFO* si =
      sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(TS_RESP_get_token(resp.get())), 0);
  EXPECT_NE(PKCS7_get_signed_attribute(si, NID_id_smime_aa_signingCertificate), nullptr);
  EXPECT_EQ(OBJ_obj2nid(si->digest_alg->algorithm), NID_sha384);
  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, tsa.ca.get());
  EXPECT_EQ(TS_RESP_verify_signature(TS_RESP_get_token(resp.get()), nullptr, store, nullptr), 1);
  X509_STORE_free(store);
  TS_RESP_CTX_free(ctx);
  NCONF_free(conf);
}

struct key_case {
  const char* text;  // the section's one line, or empty
  int (*apply)(CONF*, const char*, TS_RESP_CTX*);
  int result;
  int reason;  // 0: none
};

int set_digests(CONF* c, const char* s, TS_RESP_CTX* x) { return TS_CONF_set_digests(c, s, x); }
int set_accuracy(CONF* c, const char* s, TS_RESP_CTX* x) { return TS_CONF_set_accuracy(c, s, x); }
int set_precision(CONF* c, const char* s, TS_RESP_CTX* x) {
  return TS_CONF_set_clock_precision_digits(c, s, x);
}
int set_ordering(CONF* c, const char* s, TS_RESP_CTX* x) { return TS_CONF_set_ordering(c, s, x); }
int set_policies(CONF* c, const char* s, TS_RESP_CTX* x) { return TS_CONF_set_policies(c, s, x); }
int set_ess_alg(CONF* c, const char* s, TS_RESP_CTX* x) {
  return TS_CONF_set_ess_cert_id_digest(c, s, x);
}
int set_signer_digest(CONF* c, const char* s, TS_RESP_CTX* x) {
  return TS_CONF_set_signer_digest(c, s, nullptr, x);
}
int set_def_policy(CONF* c, const char* s, TS_RESP_CTX* x) {
  return TS_CONF_set_def_policy(c, s, nullptr, x);
}
int set_signer_cert(CONF* c, const char* s, TS_RESP_CTX* x) {
  return TS_CONF_set_signer_cert(c, s, nullptr, x);
}
int set_signer_key(CONF* c, const char* s, TS_RESP_CTX* x) {
  return TS_CONF_set_signer_key(c, s, nullptr, nullptr, x);
}
int set_device(CONF* c, const char* s, TS_RESP_CTX*) {
  return TS_CONF_set_crypto_device(c, s, nullptr);
}

TEST_F(TsConfig, KeysAndTheirErrors) {
  const key_case cases[] = {
      {"digests = ", set_digests, 0, TS_R_VAR_BAD_VALUE},
      {"", set_digests, 0, TS_R_CANNOT_FIND_CONFIG_VARIABLE},
      {"digests = sha256, nosuchmd", set_digests, 0, TS_R_VAR_BAD_VALUE},
      {"accuracy = hours:1", set_accuracy, 0, TS_R_VAR_BAD_VALUE},
      {"accuracy = secs:2x, microsecs", set_accuracy, 1, 0},
      {"", set_accuracy, 1, 0},
      {"clock_precision_digits = 7", set_precision, 0, TS_R_VAR_BAD_VALUE},
      {"", set_precision, 1, 0},
      {"ordering = Yes", set_ordering, 0, TS_R_VAR_BAD_VALUE},
      {"ordering = no", set_ordering, 1, 0},
      {"other_policies = 1.2.3, not an oid", set_policies, 0, TS_R_VAR_BAD_VALUE},
      {"ess_cert_id_alg = sha3-999", set_ess_alg, 0, TS_R_VAR_BAD_VALUE},
      {"signer_digest = nosuchmd", set_signer_digest, 0, TS_R_VAR_BAD_VALUE},
      {"", set_signer_digest, 0, TS_R_CANNOT_FIND_CONFIG_VARIABLE},
      {"default_policy = not an oid", set_def_policy, 0, TS_R_VAR_BAD_VALUE},
      {"signer_cert = Quorza:absent.pem", set_signer_cert, 0, TS_R_CANNOT_LOAD_CERT},
      {"signer_key = Quorza:absent.key", set_signer_key, 0, TS_R_CANNOT_LOAD_KEY},
      {"crypto_device = builtin", set_device, 1, 0},
      {"crypto_device = nosuchengine", set_device, 0, TS_R_VAR_BAD_VALUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CONF* conf = load(std::string("[ s ]\n") + c.text + "\n");
    TS_RESP_CTX* ctx = TS_RESP_CTX_new();
    ERR_clear_error();
    EXPECT_EQ(c.apply(conf, "s", ctx), c.result);
    unsigned long last = 0;
    for (unsigned long e; (e = ERR_get_error()) != 0;) last = e;
    EXPECT_EQ(ERR_GET_REASON(last), c.reason);
    if (c.reason == TS_R_VAR_BAD_VALUE || c.reason == TS_R_CANNOT_FIND_CONFIG_VARIABLE)
      EXPECT_EQ(ERR_GET_LIB(last), ERR_LIB_TS);
    // A failed digest list adds none of its names.
    if (c.apply == set_digests) EXPECT_EQ(ctx->mds, nullptr);
    TS_RESP_CTX_free(ctx);
    NCONF_free(conf);
  }
  // No section and no default_tsa: the location in the error data.
  CONF* conf = load("[ tsa ]\n");
  ERR_clear_error();
  EXPECT_EQ(TS_CONF_get_tsa_section(conf, nullptr), nullptr);
  const char* data = nullptr;
  int flags = 0;
  unsigned long e = 0;
  for (unsigned long next;
       (next = ERR_peek_error_line_data(nullptr, nullptr, &data, &flags)) != 0;) {
    e = next;
    if (ERR_GET_LIB(e) == ERR_LIB_TS) break;
    ERR_get_error();
  }
  EXPECT_EQ(ERR_GET_REASON(e), TS_R_CANNOT_FIND_CONFIG_VARIABLE);
  EXPECT_STREQ(data, "tsa::default_tsa");
  NCONF_free(conf);
}

}  // namespace
