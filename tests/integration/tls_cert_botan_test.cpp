// Certificate handshakes against Botan's command-line TLS peers on
// loopback, in both roles and with a policy file: TLS 1.0 to 1.2 with the
// suites only Botan offers among our peers (ARIA-GCM over the brainpool
// groups), Camellia and CCM. Our client verifies tls_server's chain and
// host name; tls_client verifies ours for 127.0.0.1. Botan runs with the
// tests' TPM library stand-in first on its library path. Through the
// interface, over the stand-in's socket library.
#include "tests/support/botan_tls.h"

namespace {

using namespace qz_test;

// Every version, cipher and group the cases use; each side of ours names
// the one of its case.
constexpr char kPolicy[] =
    "allow_tls10 = true\nallow_tls11 = true\nallow_tls12 = true\n"
    "allow_dtls10 = false\nallow_dtls12 = false\n"
    "ciphers = ARIA-256/GCM ARIA-128/GCM Camellia-256/GCM Camellia-128/GCM Camellia-128 "
    "AES-256/CCM AES-128/CCM AES-128/CCM(8) AES-128\n"
    "macs = AEAD SHA-384 SHA-256 SHA-1\n"
    "key_exchange_methods = ECDH DH RSA\nsignature_methods = ECDSA RSA\n"
    "signature_hashes = SHA-512 SHA-384 SHA-256 SHA-1\n"
    "groups = brainpool512r1 brainpool384r1 brainpool256r1 secp256r1 ffdhe/ietf/2048\n";

struct BotanCase {
  const char* name;
  int version;
  const char* leaf;  // a loopback leaf
  const char* kind;  // of its CA
  const char* ciphers;
  const char* group = nullptr;  // of the key exchange, which ours restrict to it
};

const BotanCase kCases[] = {
    {"TLS 1.2 ECDHE-ECDSA-ARIA128-GCM over brainpoolP256r1", kTls12, "loopback-ecdsa", "ecdsa",
     "ECDHE-ECDSA-ARIA128-GCM-SHA256", "brainpoolP256r1"},
    {"TLS 1.2 ECDHE-RSA-ARIA256-GCM over brainpoolP384r1", kTls12, "loopback-rsa", "rsa",
     "ECDHE-ARIA256-GCM-SHA384", "brainpoolP384r1"},
    {"TLS 1.2 ECDHE-ECDSA-ARIA256-GCM over brainpoolP512r1", kTls12, "loopback-ecdsa", "ecdsa",
     "ECDHE-ECDSA-ARIA256-GCM-SHA384", "brainpoolP512r1"},
    {"TLS 1.2 ECDHE-RSA-CAMELLIA128-SHA256", kTls12, "loopback-rsa", "rsa",
     "ECDHE-RSA-CAMELLIA128-SHA256", nullptr},
    {"TLS 1.2 ECDHE-ECDSA-AES128-CCM", kTls12, "loopback-ecdsa", "ecdsa", "ECDHE-ECDSA-AES128-CCM"},
    {"TLS 1.2 ECDHE-ECDSA-AES128-CCM8", kTls12, "loopback-ecdsa", "ecdsa",
     "ECDHE-ECDSA-AES128-CCM8"},
    {"TLS 1.2 DHE-RSA-AES256-CCM", kTls12, "loopback-rsa", "rsa", "DHE-RSA-AES256-CCM"},
    {"TLS 1.1 ECDHE-RSA-AES128-SHA", kTls11, "loopback-rsa", "rsa", "ECDHE-RSA-AES128-SHA"},
    {"TLS 1.0 ECDHE-ECDSA-AES128-SHA", kTls10, "loopback-ecdsa", "ecdsa", "ECDHE-ECDSA-AES128-SHA"},
};

class TlsCertBotan : public BotanTlsPeerTest {
 protected:
  void SetUp() override { set_up_botan(kPolicy); }

  // The server presents the case's leaf, the client verifies it.
  static SSL_CTX* botan_context(bool server, const BotanCase& c) {
    SSL_CTX* ctx = certificate_context(server, c.version, c.ciphers, server ? c.leaf : nullptr,
                                       server ? nullptr : c.kind, SSL_VERIFY_PEER);
    if (c.group != nullptr) {
      // An ECDSA certificate's own curve must be among a client's groups.
      std::string groups = c.group;
      if (!server && std::string(c.kind) == "ecdsa") groups += ":P-256";
      EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_GROUPS_LIST, 0, groups.data()), 1);
    }
    if (server) EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_DH_AUTO, 1, nullptr), 1);
    return ctx;
  }

  static void check_negotiated(SSL* s, const BotanCase& c) {
    EXPECT_EQ(SSL_version(s), c.version);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), c.ciphers);
    if (c.group == nullptr) return;
    if (SSL_is_server(s)) {
      // The server keeps no client key: the one group both have is the one.
      EXPECT_EQ(SSL_ctrl(s, SSL_CTRL_GET_SHARED_GROUP, 0, nullptr), OBJ_sn2nid(c.group));
      return;
    }
    EVP_PKEY* peer_key = nullptr;
    ASSERT_EQ(SSL_ctrl(s, SSL_CTRL_GET_PEER_TMP_KEY, 0, &peer_key), 1);
    EC_KEY* ec = EVP_PKEY_get1_EC_KEY(peer_key);
    ASSERT_NE(ec, nullptr);
    EXPECT_EQ(EC_GROUP_get_curve_name(EC_KEY_get0_group(ec)), OBJ_sn2nid(c.group));
    EC_KEY_free(ec);
    EVP_PKEY_free(peer_key);
  }

  // What arrives until `length` bytes are in (TLS 1.0 CBC records come
  // split in two).
  static std::string read_at_least(SSL* s, std::size_t length) {
    std::string got;
    char buffer[256];
    while (got.size() < length) {
      const int n = SSL_read(s, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
};

// tls_server echoes each line.
TEST_F(TlsCertBotan, OurClientVerifiesBotanTlsServer) {
  for (const BotanCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const int port = free_loopback_port();
    PeerProcess server;
    ASSERT_TRUE(server.start(tls_server(c.leaf, port, false)) &&
                wait_for_port(port, 5s))
        << server.output();
    SSL_CTX* ctx = botan_context(false, c);
    SSL* s = SSL_new(ctx);
    EXPECT_EQ(SSL_set1_host(s, x509_test::kLeafHost), 1);
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_connect(s), 1) << first_error() << "\n" << server.output();
    check_negotiated(s, c);
    EXPECT_EQ(SSL_get_verify_result(s), 0);
    const std::string line = "hello from quorza\n";
    ASSERT_EQ(SSL_write(s, line.data(), static_cast<int>(line.size())),
              static_cast<int>(line.size()));
    EXPECT_NE(read_at_least(s, line.size()).find(line), std::string::npos) << server.output();
    SSL_shutdown(s);
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
  }
}

// tls_client trusts only the case's CA and checks the name 127.0.0.1; it
// sends its input and prints what it receives.
TEST_F(TlsCertBotan, BotanTlsClientVerifiesOurServer) {
  for (const BotanCase& c : kCases) {
    SCOPED_TRACE(c.name);
    int port = 0;
    const int listener = listen_loopback(&port);
    PeerProcess client;
    ASSERT_TRUE(client.start(tls_client(c.kind, port, false),
                             true));
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    SSL_CTX* ctx = botan_context(true, c);
    SSL* s = SSL_new(ctx);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
    check_negotiated(s, c);
    const std::string line = "hello from botan\n";
    ASSERT_TRUE(client.write_input(line));
    EXPECT_EQ(read_at_least(s, line.size()), line) << first_error() << "\n" << client.output();
    const std::string answer = "answer from quorza\n";
    ASSERT_EQ(SSL_write(s, answer.data(), static_cast<int>(answer.size())),
              static_cast<int>(answer.size()));
    // It writes what it received when it ends, at our close_notify.
    EXPECT_EQ(SSL_shutdown(s), 0);
    client.close_input();
    client.wait(5s);
    EXPECT_NE(client.output().find(answer), std::string::npos) << client.output();
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    BIO_closesocket(listener);
  }
}

// Client certificates, against the tests' Botan server (tests/tls_peers),
// which requires one, verifies it against its CA file and reports the
// verdict; signatures in Botan's "base" provider.
constexpr char kClientAuthPolicy[] =
    "allow_tls10 = true\nallow_tls11 = true\nallow_tls12 = true\n"
    "allow_dtls10 = false\nallow_dtls12 = false\n"
    "ciphers = AES-256/GCM AES-128/GCM AES-128\nmacs = AEAD SHA-256 SHA-1\n"
    "key_exchange_methods = ECDH\nsignature_methods = ECDSA RSA\n"
    "signature_hashes = SHA-512 SHA-384 SHA-256 SHA-1\ngroups = secp256r1 x25519\n"
    "require_client_certificate_authentication = true\nrequire_cert_revocation_info = false\n";

// How the server prints the subject of certtool's leaves.
constexpr char kClientSubject[] =
    "client certificate: C=\"GB\",O=\"Quorza Tests\",OU=\"Certificates\",CN=\"leaf.example\"";

struct ClientCertCase {
  const char* name;
  int version;
  const char* server;  // the server's loopback leaf and its CA's kind
  const char* server_kind;
  const char* ciphers;
  const char* client_leaf;  // none: nullptr
  const char* client_ca;    // the kind of the CA the server trusts
  // The alert of a refusal, 0 when the handshake completes.
  int alert;
  // What the server reports of the certificate: "verified", or the start
  // of its refusal; nothing without one.
  const char* verdict;
};

const ClientCertCase kClientCertCases[] = {
    {"TLS 1.2 ECDHE-RSA, an RSA client", kTls12, "loopback-rsa", "rsa",
     "ECDHE-RSA-AES128-GCM-SHA256", "rsa-leaf", "rsa", 0, "verified"},
    {"TLS 1.2 ECDHE-ECDSA, an ECDSA client", kTls12, "loopback-ecdsa", "ecdsa",
     "ECDHE-ECDSA-AES256-GCM-SHA384", "ecdsa-leaf", "ecdsa", 0, "verified"},
    {"TLS 1.2, an ECDSA client under an RSA server", kTls12, "loopback-rsa", "rsa",
     "ECDHE-RSA-AES256-GCM-SHA384", "ecdsa-leaf", "ecdsa", 0, "verified"},
    // Below TLS 1.2 the client signs the MD5 and SHA-1 digests together.
    {"TLS 1.0 ECDHE-RSA, an RSA client", kTls10, "loopback-rsa", "rsa", "ECDHE-RSA-AES128-SHA",
     "rsa-leaf", "rsa", 0, "verified"},
    {"TLS 1.1 ECDHE-ECDSA, an ECDSA client", kTls11, "loopback-ecdsa", "ecdsa",
     "ECDHE-ECDSA-AES128-SHA", "ecdsa-leaf", "ecdsa", 0, "verified"},
    {"an expired client certificate", kTls12, "loopback-rsa", "rsa", "ECDHE-RSA-AES128-GCM-SHA256",
     "expired", "rsa", SSL_AD_BAD_CERTIFICATE, "refused: "},
    {"a client certificate of another CA", kTls12, "loopback-rsa", "rsa",
     "ECDHE-RSA-AES128-GCM-SHA256", "ecdsa-leaf", "rsa", SSL_AD_BAD_CERTIFICATE, "refused: "},
    {"no client certificate", kTls12, "loopback-rsa", "rsa", "ECDHE-RSA-AES128-GCM-SHA256", nullptr,
     "rsa", SSL_AD_HANDSHAKE_FAILURE, nullptr},
};

class TlsClientCertBotan : public BotanTlsPeerTest {
 protected:
  void SetUp() override {
    set_up_botan(kClientAuthPolicy);
#ifndef QZ_BOTAN_TLS_SERVER
    require_own_peer("the Botan server of the tests (libbotan-2-dev)");
#endif
  }

  // The harness's first line names its port.
  static int harness_port(PeerProcess& server) {
    for (int i = 0; i < 500; ++i) {
      const std::string out = server.output();
      const std::size_t at = out.find("port ");
      if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
        return std::stoi(out.substr(at + 5));
      }
      std::this_thread::sleep_for(10ms);
    }
    return 0;
  }
};

// Our client presents the case's certificate (or none); the server names
// its CA in the request and takes or refuses what it gets.
TEST_F(TlsClientCertBotan, BotanServerVerifiesOurClient) {
#ifdef QZ_BOTAN_TLS_SERVER
  for (const ClientCertCase& c : kClientCertCases) {
    SCOPED_TRACE(c.name);
    PeerProcess server;
    ASSERT_TRUE(server.start(
        under_tpm_standin({QZ_BOTAN_TLS_SERVER, policy_path(), fixture_pem(c.server),
                           pkcs8(c.server), fixture_pem(std::string(c.client_ca) + "-ca")})));
    const int port = harness_port(server);
    ASSERT_GT(port, 0) << server.output();

    SSL_CTX* ctx = certificate_context(false, c.version, c.ciphers, c.client_leaf, c.server_kind,
                                       SSL_VERIFY_PEER);
    ASSERT_NE(ctx, nullptr);
    SSL* s = SSL_new(ctx);
    EXPECT_EQ(SSL_set1_host(s, x509_test::kLeafHost), 1);
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    const int connected = SSL_connect(s);
    // The server judges the certificate after our whole flight: a refusal
    // is its answer to our Finished.
    if (c.alert == 0) {
      ASSERT_EQ(connected, 1) << first_error() << "\n" << server.output();
      EXPECT_EQ(SSL_get_verify_result(s), 0);
      ASSERT_NO_FATAL_FAILURE(echo_line(s, "hello from quorza\n")) << server.output();
      EXPECT_TRUE(server.wait_for_output(kClientSubject)) << server.output();
    } else {
      EXPECT_NE(connected, 1) << server.output();
      EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_AD_REASON_OFFSET + c.alert)
          << first_error() << "\n"
          << server.output();
      ERR_clear_error();
      EXPECT_EQ(server.output().find("client certificate: "), std::string::npos) << server.output();
    }
    if (c.verdict != nullptr) {
      EXPECT_TRUE(server.wait_for_output(c.verdict)) << server.output();
    }
    // The request named the CA the server trusts.
    const STACK_OF(X509_NAME)* names = SSL_get0_peer_CA_list(s);
    ASSERT_EQ(sk_X509_NAME_num(names), 1) << server.output();
    char name[128] = {};
    X509_NAME_oneline(sk_X509_NAME_value(names, 0), name, sizeof name);
    EXPECT_STREQ(name, "/O=Quorza Tests/CN=Quorza Test CA");
    SSL_shutdown(s);
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
  }
#endif
}

}  // namespace
