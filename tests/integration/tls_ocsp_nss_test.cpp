// OCSP stapling against NSS's selfserv on loopback: it signs a status for
// its leaf with the CA of its database (-T), or spoils one; our client
// asks for it in TLS 1.2 and 1.3 and accepts only a verified "good".
// selfserv staples for an RSA certificate only, so one joins the shared
// database's EC ones.
#include "integration/socket_application_test.h"
// The call forms above come first, so that the helpers below call through them too.
#include <chrono>
#include <string>

#include "crypto/ocsp/loopback_peers.h"
#include "support/missing_peer.h"
#include "support/peer_process.h"
#include "tests/ssl/handshake/ocsp_staples.h"

namespace {

using namespace std::chrono_literals;
using ocsp_test::nss_pki;

// Once per process, beside the database's own leaves.
bool rsa_leaf_added() {
  static const bool added = ocsp_test::run_quietly(
                                "certutil -S -c ca -n rsa-leaf -s 'CN=rsa-leaf.nss' -t ,, -m 4321 "
                                "-k rsa -g 2048 -v 120 -z " +
                                nss_pki::get().path("noise") + " -d " + nss_pki::get().dir()) == 0;
  return added;
}

class TlsOcspNss : public qz_test::SocketApplicationTest {
 protected:
  void SetUp() override {
    SocketApplicationTest::SetUp();
    QZ_REQUIRE_PEER(qz_test::program_at_hand("selfserv") && qz_test::program_at_hand("certutil"),
                    "NSS tools (selfserv, certutil)");
    ASSERT_FALSE(nss_pki::get().dir().empty()) << "certutil could not make the database";
    ASSERT_TRUE(rsa_leaf_added()) << "certutil could not add the RSA leaf";
    const bytes_type pem = ocsp_staple::read_file(nss_pki::get().path("ca.pem"));
    BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    ca_ = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
    BIO_free(in);
    ASSERT_NE(ca_, nullptr);
  }
  void TearDown() override {
    X509_free(ca_);
    SocketApplicationTest::TearDown();
  }

  using bytes_type = ocsp_staple::bytes;
  X509* ca_ = nullptr;
};

TEST_F(TlsOcspNss, OurClientJudgesSelfservStaples) {
  struct {
    const char* mode;
    int status;  // the status read from the staple; -1: none could be read
    bool signature_verified;
  } const kModes[] = {
      {"good", V_OCSP_CERTSTATUS_GOOD, true},
      {"revoked", V_OCSP_CERTSTATUS_REVOKED, true},
      {"unknown", V_OCSP_CERTSTATUS_UNKNOWN, true},
      {"badsig", V_OCSP_CERTSTATUS_GOOD, false},
      {"corrupted", -1, false},
  };
  for (const auto& m : kModes) {
    const int port = qz_test::free_loopback_port();
    qz_test::PeerProcess server;
    ASSERT_TRUE(server.start({"timeout", "60", "selfserv", "-d", nss_pki::get().dir(), "-n",
                              "rsa-leaf", "-p", std::to_string(port), "-V", "tls1.2:tls1.3", "-A",
                              "ca", "-T", m.mode}));
    ASSERT_TRUE(qz_test::wait_for_port(port, 10s)) << server.output();
    for (const int version : {0x0303, 0x0304}) {
      SCOPED_TRACE(std::string(m.mode) + (version == 0x0304 ? " TLS 1.3" : " TLS 1.2"));
      SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
      ASSERT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, version, nullptr), 1);
      ASSERT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MAX_PROTO_VERSION, version, nullptr), 1);
      SSL* s = SSL_new(ctx);
      ocsp_staple::StapleCheck check;
      check.ca = ca_;
      ocsp_staple::request_and_judge(ctx, s, &check);
      const int fd = connect_loopback(port);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(SSL_set_fd(s, fd), 1);
      const int rc = SSL_connect(s);
      EXPECT_TRUE(check.seen.called);
      EXPECT_FALSE(check.seen.response.empty());
      EXPECT_EQ(check.seen.status, m.status);
      EXPECT_EQ(check.seen.signature_verified, m.signature_verified);
      if (m.status == V_OCSP_CERTSTATUS_GOOD && m.signature_verified) {
        EXPECT_EQ(rc, 1) << ERR_reason_error_string(ERR_peek_error()) << "\n" << server.output();
        SSL_shutdown(s);
      } else {
        EXPECT_NE(rc, 1);
        EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_R_INVALID_STATUS_RESPONSE);
      }
      ERR_clear_error();
      SSL_free(s);
      SSL_CTX_free(ctx);
      BIO_closesocket(fd);
    }
  }
}

}  // namespace
