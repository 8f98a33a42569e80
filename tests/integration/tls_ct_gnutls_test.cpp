// Certificate transparency against gnutls-serv on loopback: it presents a
// certificate with SCTs from its precertificate, or staples an OCSP
// response carrying SCTs, or has none; our client checks them against the
// test logs (the log list read through an assign), strictly or
// permissively, in TLS 1.2 and 1.3.
#include "integration/gnutls_peer_test.h"
// The call forms above come first.
#include "platform/standin.h"
#include "tests/crypto/ct/ct_fixtures.h"
#include "tests/ssl/handshake/ocsp_staples.h"

namespace {

using namespace qz_test;

constexpr long kNoValidScts = 71;

class TlsCtGnutls : public GnutlsPeerTest {
 protected:
  void SetUp() override {
    GnutlsPeerTest::SetUp();
    QZ_REQUIRE_CT_FIXTURES();
    dir_ = ct_test::fixtures().dir;
    standin_set_assign("QZCT", dir_.c_str());
  }

  // gnutls-serv presenting a certificate of the CT fixtures (DER) with
  // the leaf's key, and stapling the file when one is named.
  bool start_ct_server(PeerProcess& server, int port, const VersionCase& v, const std::string& cert,
                       const std::string& staple) {
    std::vector<std::string> more = {"--x509fmtder", "--x509certfile", dir_ + cert + ".der",
                                     "--x509keyfile", dir_ + "leaf_key.der"};
    if (!staple.empty()) more.insert(more.end(), {"--ocsp-response", staple});
    return start_server(server, port, v.priority, more);
  }

  // Our client, trusting the fixtures' CA and checking SCTs in the mode;
  // the connection asks for a staple too.
  static SSL_CTX* client_context(int version) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MAX_PROTO_VERSION, version, nullptr), 1);
    X509* ca = ct_test::load_cert("ca");
    EXPECT_EQ(X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), ca), 1);
    X509_free(ca);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    EXPECT_EQ(SSL_CTX_set_ctlog_list_file(ctx, "QZCT:logs.cnf"), 1) << first_error();
    return ctx;
  }

  std::string dir_;
};

TEST_F(TlsCtGnutls, OurClientChecksTheServersScts) {
  const std::map<std::string, ocsp_staple::bytes> scts = ct_test::scts();
  const std::string staple = dir_ + "ct-staple.der";
  ASSERT_FALSE(ocsp_staple::make_response(dir_ + "ca.der", dir_ + "ca_key.der", dir_ + "leaf.der",
                                          "good", staple, {scts.at("tls_ec"), scts.at("tls_rsa")})
                   .empty());
  struct {
    const char* name;
    const char* cert;
    bool stapled;
    int mode;
    bool connects;
    long verify_result;
    int sct_source;  // of each of the two SCTs; 0: none
  } const kCases[] = {
      {"precertificate, strict", "final", false, SSL_CT_VALIDATION_STRICT, true, 0,
       SCT_SOURCE_X509V3_EXTENSION},
      {"OCSP, strict", "leaf", true, SSL_CT_VALIDATION_STRICT, true, 0,
       SCT_SOURCE_OCSP_STAPLED_RESPONSE},
      {"none, strict", "leaf", false, SSL_CT_VALIDATION_STRICT, false, kNoValidScts, 0},
      {"none, permissive", "leaf", false, SSL_CT_VALIDATION_PERMISSIVE, true, 0, 0},
  };
  for (const VersionCase& v : kTls12And13) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(v.name) + " " + c.name);
      const int port = free_loopback_port();
      PeerProcess server;
      ASSERT_TRUE(start_ct_server(server, port, v, c.cert, c.stapled ? staple : ""))
          << server.output();
      SSL_CTX* ctx = client_context(v.version);
      SSL* s = SSL_new(ctx);
      ASSERT_NE(s, nullptr) << first_error();
      ASSERT_EQ(SSL_enable_ct(s, c.mode), 1);
      const int fd = connect_loopback(port);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(SSL_set_fd(s, fd), 1);
      const int rc = SSL_connect(s);
      EXPECT_EQ(SSL_get_verify_result(s), c.verify_result);
      if (c.connects) {
        ASSERT_EQ(rc, 1) << first_error() << "\n" << server.output();
        const STACK_OF(SCT)* got = SSL_get0_peer_scts(s);
        ASSERT_EQ(sk_SCT_num(got), c.sct_source == 0 ? 0 : 2);
        for (int i = 0; i < sk_SCT_num(got); ++i) {
          EXPECT_EQ(SCT_get_source(sk_SCT_value(got, i)), c.sct_source);
          EXPECT_EQ(SCT_get_validation_status(sk_SCT_value(got, i)), SCT_VALIDATION_STATUS_VALID);
        }
        echo_line(s, "hello from quorza\n");
        SSL_shutdown(s);
      } else {
        EXPECT_NE(rc, 1);
        EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), SSL_R_CALLBACK_FAILED);
      }
      ERR_clear_error();
      SSL_free(s);
      SSL_CTX_free(ctx);
      BIO_closesocket(fd);
    }
  }
}

}  // namespace
