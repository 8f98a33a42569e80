// Certificate transparency in a handshake of our pair: the server's SCTs
// come in the TLS extension (serverinfo), in its certificate (issued from
// a precertificate) or in the OCSP response it staples, signed by test
// logs; the client, with the log list named by CTLOG_FILE, checks them
// strictly or permissively, in TLS 1.2 and 1.3. A chain matched by a
// DANE-TA or DANE-EE record needs no SCTs.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frame/interface_operations.h"
#include "platform/standin.h"
#include "tests/crypto/ct/ct_fixtures.h"
#include "tests/ssl/handshake/cert_fixture.h"
#include "tests/ssl/handshake/ocsp_staples.h"
#include "tolvane/ct.h"

namespace {

using namespace cert_test;
using qz_test::bytes;

constexpr long kNoValidScts = 71;

enum class Source { none, extension, certificate, ocsp };

using ocsp_staple::sct_list;

class CtPairTest : public CertPairTest {
 protected:
  void SetUp() override {
    CertPairTest::SetUp();
    QZ_REQUIRE_CT_FIXTURES();
    const std::string& dir = ct_test::fixtures().dir;
    standin_set_assign("QZCT", dir.c_str());
    // A list that knows only the RSA log, for SCTs of an unknown one.
    const std::string logs = ct_test::read_text(dir + "logs.cnf");
    ct_test::write_text(dir + "rsa_only.cnf",
                        "enabled_logs = rsa_log\n" + logs.substr(logs.find("[rsa_log]")));
    const TagItem none[] = {{TAG_DONE, 0}};
    ASSERT_EQ(task_context_init_taglist(opener().interface(), none), 0u);
    task_context_ = true;
    standin_set_var("CTLOG_FILE", "QZCT:logs.cnf");
  }
  void TearDown() override {
    standin_set_var("CTLOG_FILE", nullptr);
    if (task_context_) task_context_cleanup_taglist(opener().interface(), nullptr);
    CertPairTest::TearDown();
  }

  static x509_ptr ct_cert(const std::string& name) { return x509_ptr(ct_test::load_cert(name)); }

  static pkey_ptr leaf_key() {
    const std::string der = ct_test::read_text(ct_test::fixtures().dir + "leaf_key.der");
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    return pkey_ptr(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
  }

  // A server presenting the CT fixtures' leaf (or, for SCTs in the
  // certificate, the final certificate of the precertificate) with SCTs
  // from the source.
  ctx_ptr server_context(int version, Source source,
                         const std::vector<std::string>& extension_scts = {"tls_ec", "tls_rsa"}) {
    ctx_ptr ctx = cert_context(true, version);
    use(ctx.get(), ct_cert(source == Source::certificate ? "final" : "leaf"), leaf_key());
    const std::map<std::string, bytes> scts = ct_test::scts();
    if (source == Source::extension) {
      std::vector<bytes> chosen;
      for (const std::string& name : extension_scts) chosen.push_back(scts.at(name));
      const bytes list = sct_list(chosen);
      // The context (ClientHello, TLS 1.2 ServerHello, TLS 1.3 Certificate),
      // type 18 and the length.
      bytes info = {0, 0, 0x11, 0x80, 0, 18};
      info.push_back(static_cast<unsigned char>(list.size() >> 8));
      info.push_back(static_cast<unsigned char>(list.size()));
      info.insert(info.end(), list.begin(), list.end());
      EXPECT_EQ(SSL_CTX_use_serverinfo_ex(ctx.get(), SSL_SERVERINFOV2, info.data(), info.size()), 1)
          << errors();
    }
    if (source == Source::ocsp) {
      const std::string& dir = ct_test::fixtures().dir;
      staple_ =
          ocsp_staple::make_response(dir + "ca.der", dir + "ca_key.der", dir + "leaf.der", "good",
                                     dir + "staple.der", {scts.at("tls_ec"), scts.at("tls_rsa")});
      EXPECT_FALSE(staple_.empty()) << "the OCSP response generator failed";
      ocsp_staple::staple_from(ctx.get(), &staple_);
    }
    return ctx;
  }

  // A client verifying against the CT fixtures' CA, checking SCTs against
  // the logs of CTLOG_FILE, or of the file named.
  static ctx_ptr client_context(int version, int mode, const char* logs = nullptr) {
    ctx_ptr ctx = cert_context(false, version);
    const x509_ptr ca = ct_cert("ca");
    EXPECT_EQ(X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx.get()), ca.get()), 1);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    EXPECT_EQ(logs == nullptr ? SSL_CTX_set_default_ctlog_list_file(ctx.get())
                              : SSL_CTX_set_ctlog_list_file(ctx.get(), logs),
              1)
        << errors();
    EXPECT_EQ(SSL_CTX_enable_ct(ctx.get(), mode), 1);
    return ctx;
  }

  // The sources and validation results of the client's SCTs.
  static std::vector<std::pair<int, int>> peer_scts(SSL* client) {
    std::vector<std::pair<int, int>> out;
    const STACK_OF(SCT)* scts = SSL_get0_peer_scts(client);
    for (int i = 0; i < sk_SCT_num(scts); ++i) {
      const SCT* sct = sk_SCT_value(scts, i);
      out.emplace_back(SCT_get_source(sct), SCT_get_validation_status(sct));
    }
    return out;
  }

  bytes staple_;
  bool task_context_ = false;
};

const int kVersions[] = {kTls12, kTls13};

TEST_F(CtPairTest, StrictAcceptsValidSctsFromEachSource) {
  struct {
    const char* name;
    Source source;
    int sct_source;
  } const kSources[] = {
      {"extension", Source::extension, SCT_SOURCE_TLS_EXTENSION},
      {"precertificate", Source::certificate, SCT_SOURCE_X509V3_EXTENSION},
      {"OCSP", Source::ocsp, SCT_SOURCE_OCSP_STAPLED_RESPONSE},
  };
  for (const int version : kVersions) {
    for (const auto& c : kSources) {
      SCOPED_TRACE(std::string(c.name) + (version == kTls13 ? " TLS 1.3" : " TLS 1.2"));
      ctx_ptr server_ctx = server_context(version, c.source);
      ctx_ptr client_ctx = client_context(version, SSL_CT_VALIDATION_STRICT);
      Pair p = pair(client_ctx.get(), server_ctx.get());
      // Only the connection's switch asks for a staple as well.
      if (c.source == Source::ocsp) {
        ASSERT_EQ(SSL_enable_ct(p.client.get(), SSL_CT_VALIDATION_STRICT), 1);
      }
      int reason = 0;
      ASSERT_EQ(first_failure(p.client.get(), p.server.get(), &reason), nullptr) << errors();
      EXPECT_EQ(SSL_get_verify_result(p.client.get()), kVerified);
      const std::vector<std::pair<int, int>> expected(2,
                                                      {c.sct_source, SCT_VALIDATION_STATUS_VALID});
      EXPECT_EQ(peer_scts(p.client.get()), expected);
    }
  }
}

// Strict ends the handshake (handshake_failure, verify result 71) where no
// SCT is valid; permissive lets it go on and leaves the judgement to be
// read.
TEST_F(CtPairTest, StrictRefusesWhatPermissiveLetsThrough) {
  struct {
    const char* name;
    Source source;
    const char* logs;  // null: CTLOG_FILE's
    std::vector<std::pair<int, int>> scts;
  } const kCases[] = {
      {"no SCTs", Source::none, nullptr, {}},
      {"an SCT of an unknown log",
       Source::extension,
       "QZCT:rsa_only.cnf",
       {{SCT_SOURCE_TLS_EXTENSION, SCT_VALIDATION_STATUS_UNKNOWN_LOG}}},
  };
  for (const int version : kVersions) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (version == kTls13 ? " TLS 1.3" : " TLS 1.2"));
      ctx_ptr server_ctx = server_context(version, c.source, {"tls_ec"});
      {
        ctx_ptr strict = client_context(version, SSL_CT_VALIDATION_STRICT, c.logs);
        Pair p = pair(strict.get(), server_ctx.get());
        SentAlerts alerts;
        record_alerts(p.client.get(), &alerts);
        int reason = 0;
        EXPECT_EQ(first_failure(p.client.get(), p.server.get(), &reason), p.client.get());
        EXPECT_EQ(reason, SSL_R_CALLBACK_FAILED);
        EXPECT_EQ(SSL_get_verify_result(p.client.get()), kNoValidScts);
        EXPECT_EQ(alerts.descriptions, std::vector<int>{SSL_AD_HANDSHAKE_FAILURE});
        ERR_clear_error();
      }
      ctx_ptr permissive = client_context(version, SSL_CT_VALIDATION_PERMISSIVE, c.logs);
      Pair p = pair(permissive.get(), server_ctx.get());
      int reason = 0;
      ASSERT_EQ(first_failure(p.client.get(), p.server.get(), &reason), nullptr) << errors();
      EXPECT_EQ(SSL_get_verify_result(p.client.get()), kVerified);
      EXPECT_EQ(peer_scts(p.client.get()), c.scts);
    }
  }
}

// One valid SCT suffices: one of an unknown log beside it is no failure.
TEST_F(CtPairTest, OneValidSctSuffices) {
  ctx_ptr server_ctx = server_context(kTls12, Source::extension);
  ctx_ptr client_ctx = client_context(kTls12, SSL_CT_VALIDATION_STRICT, "QZCT:rsa_only.cnf");
  Pair p = pair(client_ctx.get(), server_ctx.get());
  int reason = 0;
  ASSERT_EQ(first_failure(p.client.get(), p.server.get(), &reason), nullptr) << errors();
  EXPECT_EQ(SSL_get_verify_result(p.client.get()), kVerified);
}

// A chain matched by DANE-TA or DANE-EE is authenticated by the record:
// strict CT is not asked of it, while a PKIX-EE match still needs SCTs.
TEST_F(CtPairTest, DaneTaAndEeSkipCt) {
  const x509_ptr leaf = ct_cert("leaf");
  const x509_ptr ca = ct_cert("ca");
  struct {
    const char* name;
    int usage;
    X509* matched;
    bool connects;
  } const kRecords[] = {
      {"DANE-TA", 2, ca.get(), true},
      {"DANE-EE", 3, leaf.get(), true},
      {"PKIX-EE", 1, leaf.get(), false},
  };
  for (const auto& r : kRecords) {
    SCOPED_TRACE(r.name);
    ctx_ptr server_ctx = server_context(kTls13, Source::none);
    ctx_ptr client_ctx = client_context(kTls13, SSL_CT_VALIDATION_STRICT);
    ASSERT_EQ(SSL_CTX_dane_enable(client_ctx.get()), 1);
    Pair p = pair(client_ctx.get(), server_ctx.get());
    ASSERT_EQ(SSL_dane_enable(p.client.get(), "leaf.example"), 1);
    const int len = i2d_X509(r.matched, nullptr);
    bytes der(static_cast<size_t>(len));
    unsigned char* out = der.data();
    i2d_X509(r.matched, &out);
    ASSERT_EQ(SSL_dane_tlsa_add(p.client.get(), static_cast<uint8_t>(r.usage), 0, 0, der.data(),
                                der.size()),
              1)
        << errors();
    int reason = 0;
    SSL* failed = first_failure(p.client.get(), p.server.get(), &reason);
    if (r.connects) {
      ASSERT_EQ(failed, nullptr) << errors();
      EXPECT_EQ(SSL_get_verify_result(p.client.get()), kVerified);
      EXPECT_EQ(SSL_get0_dane_authority(p.client.get(), nullptr, nullptr), r.usage == 2 ? 1 : 0);
    } else {
      EXPECT_EQ(failed, p.client.get());
      EXPECT_EQ(SSL_get_verify_result(p.client.get()), kNoValidScts);
    }
    ERR_clear_error();
  }
}

}  // namespace
