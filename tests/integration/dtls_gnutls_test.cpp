// DTLS against GnuTLS over loopback UDP with a pre-shared key and with
// certtool's certificates: our client against gnutls-serv -u (with its
// cookie exchange, and without; resuming and renegotiating), and gnutls-cli
// -u (or NSS's tstclnt) against our server behind the stateless listen;
// DTLS 1.2 and 1.0, a line each way.
#include <functional>

#include "integration/gnutls_peer_test.h"
// The call forms above come first.
#include "integration/dtls_peer.h"
#include "support/vector_files.h"
#include "support/verified_peer.h"
#include "tests/crypto/x509/certtool_fixtures.h"

namespace {

using namespace qz_test;

struct DtlsCase {
  const char* name;
  int version;
  const char* gnutls_priority;
  const char* ciphers;
  std::vector<std::string> peer_arguments;
  // Our server's SRTP profiles and the one it should select.
  const char* srtp_profiles = nullptr;
  unsigned long selected_srtp = 0;
  // The suite agreed on when ours is a list.
  const char* negotiated = nullptr;
  // A certificate suite: the kind of certtool's CA and leaf ("rsa",
  // "ecdsa"); the server presents the leaf, the client verifies it.
  const char* cert_kind = nullptr;
  // Our client connects a second time, resuming the first session.
  bool resume = false;
};

// Our end of a certificate suite: the server's leaf and key, the client's
// trust in the CA.
void use_certificates(SSL_CTX* ctx, const std::string& kind, bool server) {
  if (server) {
    present_fixture_leaf(ctx, kind + "-leaf");
    EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_DH_AUTO, 1, nullptr), 1);
  } else {
    trust_fixture_ca(ctx, kind, SSL_VERIFY_PEER);
  }
}

// gnutls-serv's certificate, or gnutls-cli's check of ours.
std::vector<std::string> gnutls_certificate_arguments(const std::string& kind, bool server) {
  if (server) {
    return {"--x509certfile", fixture_pem(kind + "-leaf"), "--x509keyfile",
            fixture_pem(kind + "-leaf-key")};
  }
  return {"--x509cafile", fixture_pem(kind + "-ca"), "--verify-hostname", x509_test::kLeafHost};
}

class DtlsGnutlsTest : public DtlsPeerTest<GnutlsPeerTest> {
 protected:
  // A context of the case's version and suites with the PSK callback of
  // its role and the certificates of a certificate suite.
  static SSL_CTX* dtls_context(bool server, const DtlsCase& c) {
    SSL_CTX* ctx = SSL_CTX_new(server ? DTLS_server_method() : DTLS_client_method());
    EXPECT_NE(ctx, nullptr);
    EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, c.version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MAX_PROTO_VERSION, c.version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_set_cipher_list(ctx, c.ciphers), 1);
    if (server) {
      SSL_CTX_set_psk_server_callback(ctx, server_psk);
    } else {
      SSL_CTX_set_psk_client_callback(ctx, client_psk);
    }
    if (c.cert_kind != nullptr) use_certificates(ctx, c.cert_kind, server);
    return ctx;
  }

  // A UDP socket of ours connected to 127.0.0.1 at the port.
  int connect_udp(int port) {
    const int fd = BIO_socket(2, 2, 0, 0);
    BIO_ADDR* where = loopback_address(port);
    const bool ok = fd >= 0 && BIO_connect(fd, where, 0) == 1;
    BIO_ADDR_free(where);
    if (!ok) {
      if (fd >= 0) BIO_closesocket(fd);
      return -1;
    }
    bound_in_time(fd);
    return fd;
  }

  // gnutls-serv reports when it listens; a datagram sent earlier would be
  // refused by the port.
  static bool wait_for_listening(PeerProcess& server) {
    for (int i = 0; i < 200; ++i) {
      if (server.output().find("listening") != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // `prepare` runs on our connection before the handshake, `check` after it.
  void our_client_against_gnutls_serv_udp(const DtlsCase& c,
                                          const std::function<void(SSL*)>& prepare = nullptr,
                                          const std::function<void(SSL*)>& check = nullptr) {
    const int port = free_loopback_port(SOCK_DGRAM);
    PeerProcess server;
    std::vector<std::string> more = {"-u", "-a"};
    more.insert(more.end(), c.peer_arguments.begin(), c.peer_arguments.end());
    if (c.cert_kind != nullptr) {
      const std::vector<std::string> cert = gnutls_certificate_arguments(c.cert_kind, true);
      more.insert(more.end(), cert.begin(), cert.end());
    }
    std::vector<std::string> arguments = {
        "gnutls-serv",        "-p",         std::to_string(port), "--echo", "--pskpasswd",
        folder_ + "/psk.txt", "--priority", c.gnutls_priority};
    arguments.insert(arguments.end(), more.begin(), more.end());
    ASSERT_TRUE(server.start(arguments)) << server.output();
    ASSERT_TRUE(wait_for_listening(server)) << server.output();

    SSL_CTX* ctx = dtls_context(false, c);
    ASSERT_NE(ctx, nullptr);
    SSL_SESSION* session = nullptr;
    for (int pass = 0; pass < (c.resume ? 2 : 1); ++pass) {
      SSL* s = SSL_new(ctx);
      if (session != nullptr) EXPECT_EQ(SSL_set_session(s, session), 1);
      if (c.cert_kind != nullptr) EXPECT_EQ(SSL_set1_host(s, x509_test::kLeafHost), 1);
      const int fd = connect_udp(port);
      ASSERT_GE(fd, 0);
      BIO* dgram = BIO_new_dgram(fd, BIO_NOCLOSE);
      BIO_ADDR* peer = loopback_address(port);
      BIO_ctrl(dgram, BIO_CTRL_DGRAM_SET_CONNECTED, 0, peer);
      BIO_ADDR_free(peer);
      SSL_set_bio(s, dgram, dgram);
      if (prepare) prepare(s);

      ASSERT_EQ(with_timeouts(s, [&] { return SSL_connect(s); }), 1) << first_error() << "\n"
                                                                     << server.output();
      EXPECT_EQ(SSL_version(s), c.version);
      EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)),
                   c.negotiated != nullptr ? c.negotiated : c.ciphers);
      if (c.cert_kind != nullptr) EXPECT_EQ(SSL_get_verify_result(s), 0);
      if (check) check(s);
      const std::string line = "hello over DTLS\n";
      ASSERT_EQ(SSL_write(s, line.data(), static_cast<int>(line.size())),
                static_cast<int>(line.size()));
      char echoed[64] = {};
      const int n = with_timeouts(s, [&] { return SSL_read(s, echoed, sizeof echoed); });
      ASSERT_GT(n, 0) << first_error() << "\n" << server.output();
      EXPECT_EQ(std::string(echoed, n), line);
      EXPECT_EQ(SSL_session_reused(s), pass);
      SSL_shutdown(s);
      if (session == nullptr) session = SSL_get1_session(s);
      SSL_free(s);
      BIO_closesocket(fd);
    }
    SSL_SESSION_free(session);
    SSL_CTX_free(ctx);
  }

  // A line each way with a client that ends only when stopped (tstclnt
  // sends no close_notify over DTLS when its input ends).
  static void talk_then_stop(SSL* s, PeerProcess& client) {
    ASSERT_NO_FATAL_FAILURE(exchange_lines(s, client, [s](char* line, int size) {
      return with_timeouts(s, [&] { return SSL_read(s, line, size); });
    }));
    SSL_shutdown(s);
    client.stop();
  }

  // gnutls-cli -u towards our UDP socket: the listen answers its first
  // ClientHello with a cookie, then our server completes the handshake with
  // the client the listen reports.
  // Another client program runs in gnutls-cli's place when given (its
  // arguments, the port to come last).
  void gnutls_cli_against_our_server_udp(const DtlsCase& c,
                                         const std::vector<std::string>& other_client = {}) {
    int port = 0;
    const int fd = bind_udp(&port);
    ASSERT_GE(fd, 0);
    PeerProcess client;
    std::vector<std::string> more = {"-u"};
    more.insert(more.end(), c.peer_arguments.begin(), c.peer_arguments.end());
    if (c.cert_kind != nullptr) {
      const std::vector<std::string> cert = gnutls_certificate_arguments(c.cert_kind, false);
      more.insert(more.end(), cert.begin(), cert.end());
    }
    if (other_client.empty()) {
      start_client(client, port, c.version, c.gnutls_priority, more);
    } else {
      std::vector<std::string> arguments = other_client;
      arguments.push_back(std::to_string(port));
      ASSERT_TRUE(client.start(arguments, true));
    }
    if (!peer_running()) return;

    SSL_CTX* ctx = dtls_context(true, c);
    ASSERT_NE(ctx, nullptr);
    use_dtls_cookies(ctx);
    SSL* s = SSL_new(ctx);
    if (c.srtp_profiles != nullptr) ASSERT_EQ(SSL_set_tlsext_use_srtp(s, c.srtp_profiles), 0);
    ASSERT_TRUE(accept_listened(s, fd, c.version, c.ciphers, client));
    std::string keying_material;
    if (c.srtp_profiles != nullptr) {
      const SRTP_PROTECTION_PROFILE* selected = SSL_get_selected_srtp_profile(s);
      ASSERT_NE(selected, nullptr);
      EXPECT_EQ(selected->id, c.selected_srtp);
      unsigned char material[60];
      const char label[] = "EXTRACTOR-dtls_srtp";
      ASSERT_EQ(SSL_export_keying_material(s, material, sizeof material, label, sizeof label - 1,
                                           nullptr, 0, 0),
                1);
      keying_material = hex(material, sizeof material);
    }
    if (other_client.empty()) {
      talk_and_close(s, client);
    } else {
      talk_then_stop(s, client);
    }
    if (c.cert_kind != nullptr && other_client.empty()) {
      EXPECT_NE(client.output().find("The certificate is trusted"), std::string::npos)
          << client.output();
    }
    if (c.srtp_profiles != nullptr) {
      // gnutls-cli prints the material it exported from its side.
      EXPECT_NE(client.output().find("- Key material: " + keying_material + "\n"),
                std::string::npos)
          << keying_material << "\n"
          << client.output();
    }
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
  }
};

#define DTLS_PRIORITY(version, rest) "NORMAL:-VERS-ALL:+VERS-" version ":-KX-ALL:" rest

const DtlsCase kCases[] = {
    {"DTLS 1.2 PSK AES-128-GCM",
     kDtls12,
     DTLS_PRIORITY("DTLS1.2", "+PSK:-CIPHER-ALL:+AES-128-GCM"),
     "PSK-AES128-GCM-SHA256",
     {}},
    {"DTLS 1.2 PSK AES-128-CCM without cookies",
     kDtls12,
     DTLS_PRIORITY("DTLS1.2", "+PSK:-CIPHER-ALL:+AES-128-CCM"),
     "PSK-AES128-CCM",
     {"--nocookie"}},
    {"DTLS 1.2 ECDHE-PSK AES-128-CBC-SHA256",
     kDtls12,
     DTLS_PRIORITY("DTLS1.2", "+ECDHE-PSK:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA256"),
     "ECDHE-PSK-AES128-CBC-SHA256",
     {}},
    {"DTLS 1.0 PSK AES-128-CBC-SHA",
     kDtls10,
     DTLS_PRIORITY("DTLS1.0", "+PSK:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1"),
     "PSK-AES128-CBC-SHA",
     {}},
};

#define CERT_PRIORITY(version, rest) "NORMAL:-VERS-ALL:+VERS-" version ":" rest

// Certificate suites: AES-CBC both with encrypt-then-MAC (the default of
// both) and without it (GnuTLS's %NO_ETM). GnuTLS offers and accepts no
// DHE-RSA over DTLS with these priorities (its client sends no suite, its
// server finds none), so that suite has no case here.
const DtlsCase kCertCases[] = {
    {"DTLS 1.2 ECDHE-ECDSA AES-128-GCM, resumed",
     kDtls12,
     CERT_PRIORITY("DTLS1.2", "-KX-ALL:+ECDHE-ECDSA"),
     "ECDHE-ECDSA-AES128-GCM-SHA256",
     {},
     nullptr,
     0,
     nullptr,
     "ecdsa",
     true},
    {"DTLS 1.2 ECDHE-RSA AES-128-CBC-SHA with ETM",
     kDtls12,
     CERT_PRIORITY("DTLS1.2", "-KX-ALL:+ECDHE-RSA:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1"),
     "ECDHE-RSA-AES128-SHA",
     {},
     nullptr,
     0,
     nullptr,
     "rsa"},
    {"DTLS 1.2 ECDHE-RSA AES-128-CBC-SHA without ETM",
     kDtls12,
     CERT_PRIORITY("DTLS1.2", "-KX-ALL:+ECDHE-RSA:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1:%NO_ETM"),
     "ECDHE-RSA-AES128-SHA",
     {},
     nullptr,
     0,
     nullptr,
     "rsa"},
    {"DTLS 1.0 ECDHE-ECDSA AES-128-CBC-SHA, resumed",
     kDtls10,
     CERT_PRIORITY("DTLS1.0", "-KX-ALL:+ECDHE-ECDSA"),
     "ECDHE-ECDSA-AES128-SHA",
     {},
     nullptr,
     0,
     nullptr,
     "ecdsa",
     true},
    {"DTLS 1.0 ECDHE-RSA AES-256-CBC-SHA without ETM",
     kDtls10,
     CERT_PRIORITY("DTLS1.0", "-KX-ALL:+ECDHE-RSA:%NO_ETM"),
     "ECDHE-RSA-AES256-SHA",
     {},
     nullptr,
     0,
     nullptr,
     "rsa"},
};

TEST_F(DtlsGnutlsTest, CertificateSuitesBothRoles) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  for (const DtlsCase& c : kCertCases) {
    SCOPED_TRACE(c.name);
    our_client_against_gnutls_serv_udp(c);
    gnutls_cli_against_our_server_udp(c);
  }
}

TEST_F(DtlsGnutlsTest, OurClientAgainstGnutlsServ) {
  for (const DtlsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    our_client_against_gnutls_serv_udp(c);
  }
}

}  // namespace

// use_srtp negotiated with gnutls-cli: our server picks its preferred
// profile among those offered, and both export the same SRTP keys.
TEST_F(DtlsGnutlsTest, SrtpProfileAndKeyingMaterialAgreeWithGnutlsCli) {
  const DtlsCase c{"DTLS 1.2 PSK AES-128-GCM with SRTP",
                   kDtls12,
                   DTLS_PRIORITY("DTLS1.2", "+PSK:-CIPHER-ALL:+AES-128-GCM"),
                   "PSK-AES128-GCM-SHA256",
                   {"--srtp-profiles=SRTP_AES128_CM_HMAC_SHA1_32:SRTP_AES128_CM_HMAC_SHA1_80",
                    "--keymatexport=EXTRACTOR-dtls_srtp", "--keymatexportsize=60"},
                   "SRTP_AEAD_AES_256_GCM:SRTP_AES128_CM_SHA1_80:SRTP_AES128_CM_SHA1_32",
                   SRTP_AES128_CM_SHA1_80};
  gnutls_cli_against_our_server_udp(c);
}

TEST_F(DtlsGnutlsTest, GnutlsCliAgainstOurServer) {
  for (const DtlsCase& c : kCases) {
    if (!c.peer_arguments.empty()) continue;  // gnutls-serv's own options
    // gnutls-cli crashes after an (EC)DHE-PSK handshake below TLS 1.3.
    if (std::string(c.gnutls_priority).find("DHE-PSK") != std::string::npos) continue;
    SCOPED_TRACE(c.name);
    gnutls_cli_against_our_server_udp(c);
  }
}

// A datagram larger than the link takes fails with EMSGSIZE: the client
// then asks the datagram BIO for the MTU again (it does not know one), falls
// back to the smallest and sends its ClientHello (every suite we have) in
// fragments that pass.
TEST_F(DtlsGnutlsTest, MtuExceededWriteFallsBackToTheSmallestMtu) {
  DtlsCase c{"DTLS 1.2 over a 250-byte link",
             kDtls12,
             DTLS_PRIORITY("DTLS1.2", "+PSK:-CIPHER-ALL:+AES-128-GCM"),
             "ALL",
             {}};
  c.negotiated = "PSK-AES128-GCM-SHA256";
  our_client_against_gnutls_serv_udp(
      c,
      [](SSL* s) {
        ASSERT_EQ(SSL_set_mtu(s, 1400), 1400);
        standin_fail_datagrams_above(250);
      },
      [](SSL* s) {
        standin_clear_failures();
        EXPECT_EQ(DTLS_get_data_mtu(s), 256u - 28 - 13 - 8 - 16);
      });
  standin_clear_failures();
}

// Our client renegotiates with gnutls-serv once connected; the line is
// echoed on the new keys.
TEST_F(DtlsGnutlsTest, OurClientRenegotiatesWithGnutlsServ) {
  our_client_against_gnutls_serv_udp(kCertCases[1], nullptr, [](SSL* s) {
    ASSERT_EQ(SSL_renegotiate(s), 1);
    ASSERT_EQ(with_timeouts(s, [&] { return SSL_do_handshake(s); }), 1) << first_error();
    EXPECT_EQ(SSL_renegotiate_pending(s), 0);
    EXPECT_EQ(SSL_CTX_ctrl(SSL_get_SSL_CTX(s), SSL_CTRL_SESS_CONNECT_RENEGOTIATE, 0, nullptr), 1);
  });
}

// NSS's tstclnt in DTLS mode (-P client) against our server behind the
// listen, DTLS 1.2 with ECDHE-ECDSA; without a certificate database it
// takes our certificate unchecked (-o), the chain is gnutls-cli's check.
TEST_F(DtlsGnutlsTest, NssTstclntAgainstOurServer) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  gnutls_cli_against_our_server_udp(
      kCertCases[0], {"tstclnt", "-4", "-D", "-o", "-P", "client", "-V", "tls1.2:tls1.2", "-h",
                      "127.0.0.1", "-p"});
}

// The pre-standard DTLS version 0x0100 (GnuTLS's DTLS0.9), which only our
// client runs: both bounds at it, with and without encrypt-then-MAC, the
// server's ChangeCipherSpec carrying a message sequence number of its own.
// gnutls-serv's cookie check refuses every DTLS0.9 ClientHello (its own
// client's too), so these run without cookies.
TEST_F(DtlsGnutlsTest, PreStandardVersionClientAgainstGnutlsServ) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  const DtlsCase cases[] = {
      {"DTLS 0x0100 PSK AES-128-CBC-SHA, resumed",
       0x0100,
       DTLS_PRIORITY("DTLS0.9", "+PSK:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1"),
       "PSK-AES128-CBC-SHA",
       {"--nocookie"},
       nullptr,
       0,
       nullptr,
       nullptr,
       true},
      {"DTLS 0x0100 PSK AES-256-CBC-SHA without ETM",
       0x0100,
       DTLS_PRIORITY("DTLS0.9", "+PSK:-CIPHER-ALL:+AES-256-CBC:-MAC-ALL:+SHA1:%NO_ETM"),
       "PSK-AES256-CBC-SHA",
       {"--nocookie"}},
      {"DTLS 0x0100 ECDHE-ECDSA AES-128-CBC-SHA",
       0x0100,
       CERT_PRIORITY("DTLS0.9", "-KX-ALL:+ECDHE-ECDSA"),
       "ECDHE-ECDSA-AES128-SHA",
       {"--nocookie"},
       nullptr,
       0,
       nullptr,
       "ecdsa"},
  };
  for (const DtlsCase& c : cases) {
    SCOPED_TRACE(c.name);
    our_client_against_gnutls_serv_udp(c);
  }
}
