// DANE in real handshakes: our client authenticates gnutls-serv by TLSA
// records that danetool printed for the server's chain (matching types 1
// and 2) or that hold the chain's own DER (matching type 0), for every
// usage and selector, and reports the record and certificate that matched.
// Through the interface, over the stand-in's socket library.
#include "integration/gnutls_peer_test.h"
// The call forms above come first.
#include <cstdio>
#include <regex>

#include "crypto/x509/x509_vfy_codes.h"
#include "tests/crypto/x509/certtool_fixtures.h"

namespace {

using namespace qz_test;

using x509_test::kLeafHost;

struct Tlsa {
  int usage = -1;
  int selector = -1;
  int mtype = -1;
  x509_test::bytes data;
};

std::string output_of(const std::string& command) {
  std::string text;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) text += buffer;
    pclose(p);
  }
  return text;
}

std::string read_text(const std::string& path) {
  const x509_test::bytes b = x509_test::read_bytes(path);
  return std::string(b.begin(), b.end());
}

// The record of danetool's "--tlsa-rr" line: "( UU SS MM hex )".
Tlsa parse_tlsa_rr(const std::string& line) {
  Tlsa r;
  std::smatch m;
  if (!std::regex_search(line, m,
                         std::regex(R"(\( ([0-9]{2}) ([0-9]{2}) ([0-9]{2}) ([0-9a-f]+) \))"))) {
    return r;
  }
  r.usage = std::stoi(m[1]);
  r.selector = std::stoi(m[2]);
  r.mtype = std::stoi(m[3]);
  const std::string hex = m[4];
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    r.data.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return r;
}

class TlsDaneGnutls : public GnutlsPeerTest {
 protected:
  void SetUp() override {
    GnutlsPeerTest::SetUp();
    QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
    QZ_REQUIRE_PEER(program_at_hand("danetool"), "danetool (gnutls-bin)");
  }

  static std::string fixture(const std::string& name) { return x509_test::fixture_dir() + name; }

  // The record of a usage and selector for a certificate (PEM fixture
  // name): danetool's for matching types 1 and 2; the DER of the
  // certificate or of its public key for type 0.
  Tlsa record(const std::string& cert, int usage, int selector, int mtype) {
    if (mtype == 0) {
      Tlsa r{usage, selector, 0, {}};
      if (selector == 0) {
        r.data = x509_test::read_bytes(fixture(cert + ".der"));
      } else {
        const std::string spki = folder_ + "/" + cert + "-spki.der";
        output_of("certtool --pubkey-info --load-certificate " + fixture(cert + ".pem") +
                  " --outder --outfile " + spki);
        r.data = x509_test::read_bytes(spki);
      }
      return r;
    }
    std::string command = "danetool --tlsa-rr --host " + std::string(kLeafHost) +
                          " --load-certificate " + fixture(cert + ".pem") +
                          (mtype == 1 ? " --hash sha256" : " --hash sha512");
    if (usage == 0 || usage == 2) command += " --ca";
    if (usage < 2) command += " --no-domain";
    if (selector == 0) command += " --x509";
    const Tlsa r = parse_tlsa_rr(output_of(command));
    EXPECT_EQ(r.usage, usage) << command;
    EXPECT_EQ(r.selector, selector) << command;
    EXPECT_EQ(r.mtype, mtype) << command;
    return r;
  }

  // gnutls-serv presenting the RSA leaf, with its CA behind it when asked.
  bool start_dane_server(PeerProcess& server, int port, bool with_ca) {
    const std::string chain = folder_ + "/chain.pem";
    std::string pem = read_text(fixture("rsa-leaf.pem"));
    if (with_ca) pem += read_text(fixture("rsa-ca.pem"));
    x509_test::write_text(chain, pem);
    return start_server(server, port, "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2",
                        {"--x509certfile", chain, "--x509keyfile", fixture("rsa-leaf-key.pem")});
  }

  // A DANE client context; PKIX usages also need the CA as a trust anchor.
  static SSL_CTX* dane_context(bool trust_ca) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    EXPECT_NE(ctx, nullptr);
    EXPECT_EQ(SSL_CTX_dane_enable(ctx), 1);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    if (trust_ca) {
      const x509_test::bytes der = x509_test::read_bytes(fixture("rsa-ca.der"));
      const unsigned char* p = der.data();
      X509* ca = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
      EXPECT_EQ(X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), ca), 1);
      X509_free(ca);
    }
    return ctx;
  }

  // Our client with the records, connected to the port; the handshake's
  // result.
  int dane_handshake(SSL_CTX* ctx, int port, const std::vector<Tlsa>& records, SSL** out, int* fd) {
    SSL* s = SSL_new(ctx);
    EXPECT_EQ(SSL_dane_enable(s, kLeafHost), 1) << first_error();
    for (const Tlsa& r : records) {
      EXPECT_EQ(
          SSL_dane_tlsa_add(s, static_cast<uint8_t>(r.usage), static_cast<uint8_t>(r.selector),
                            static_cast<uint8_t>(r.mtype), r.data.data(), r.data.size()),
          1)
          << first_error();
    }
    *fd = connect_loopback(port);
    EXPECT_GE(*fd, 0);
    EXPECT_EQ(SSL_set_fd(s, *fd), 1);
    *out = s;
    return SSL_connect(s);
  }

  static X509* cert(const std::string& name) {
    const x509_test::bytes der = x509_test::read_bytes(fixture(name + ".der"));
    const unsigned char* p = der.data();
    return d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  }

  static void finish(SSL* s, SSL_CTX* ctx, int fd) {
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
  }
};

// One gnutls-serv serves every record in turn: the CA's for the
// trust-anchor usages (found at depth 1), the leaf's for the end-entity
// ones (depth 0).
TEST_F(TlsDaneGnutls, EveryUsageSelectorAndMatchingTypeAuthenticatesTheServer) {
  const int port = free_loopback_port();
  PeerProcess server;
  ASSERT_TRUE(start_dane_server(server, port, true)) << server.output();
  X509* ca = cert("rsa-ca");
  X509* leaf = cert("rsa-leaf");
  for (int usage = 0; usage <= 3; ++usage) {
    for (int selector = 0; selector <= 1; ++selector) {
      for (int mtype = 0; mtype <= 2; ++mtype) {
        SCOPED_TRACE(std::to_string(usage) + " " + std::to_string(selector) + " " +
                     std::to_string(mtype));
        const bool anchor = usage == 0 || usage == 2;
        const Tlsa r = record(anchor ? "rsa-ca" : "rsa-leaf", usage, selector, mtype);
        SSL_CTX* ctx = dane_context(usage < 2);
        SSL* s = nullptr;
        int fd = -1;
        ASSERT_EQ(dane_handshake(ctx, port, {r}, &s, &fd), 1) << first_error() << "\n"
                                                              << server.output();
        EXPECT_EQ(SSL_get_verify_result(s), 0);
        X509* matched = nullptr;
        EVP_PKEY* key = nullptr;
        EXPECT_EQ(SSL_get0_dane_authority(s, &matched, &key), anchor ? 1 : 0);
        ASSERT_NE(matched, nullptr);
        EXPECT_EQ(X509_cmp(matched, anchor ? ca : leaf), 0);
        EXPECT_EQ(key, nullptr);
        uint8_t u = 9, sel = 9, mt = 9;
        const unsigned char* data = nullptr;
        size_t length = 0;
        EXPECT_EQ(SSL_get0_dane_tlsa(s, &u, &sel, &mt, &data, &length), anchor ? 1 : 0);
        EXPECT_EQ(std::vector<int>({u, sel, mt}), std::vector<int>({usage, selector, mtype}));
        EXPECT_EQ(x509_test::bytes(data, data + length), r.data);
        echo_line(s, "hello over DANE\n");
        SSL_shutdown(s);
        finish(s, ctx, fd);
      }
    }
  }
  X509_free(ca);
  X509_free(leaf);
}

// A DANE-TA record of the bare CA key, and a server that sends only its
// leaf: the key itself is the authority, with no certificate, matched at
// the depth of the certificate it signed.
TEST_F(TlsDaneGnutls, ABareTrustAnchorKeyVerifiesALeafSentAlone) {
  const int port = free_loopback_port();
  PeerProcess server;
  ASSERT_TRUE(start_dane_server(server, port, false)) << server.output();
  SSL_CTX* ctx = dane_context(false);
  SSL* s = nullptr;
  int fd = -1;
  ASSERT_EQ(dane_handshake(ctx, port, {record("rsa-ca", 2, 1, 0)}, &s, &fd), 1)
      << first_error() << "\n"
      << server.output();
  X509* matched = nullptr;
  EVP_PKEY* key = nullptr;
  EXPECT_EQ(SSL_get0_dane_authority(s, &matched, &key), 0);
  EXPECT_EQ(matched, nullptr);
  ASSERT_NE(key, nullptr);
  X509* ca = cert("rsa-ca");
  EXPECT_EQ(EVP_PKEY_cmp(key, X509_get0_pubkey(ca)), 1);
  X509_free(ca);
  finish(s, ctx, fd);
}

// Records of another chain, and a PKIX-EE record without the CA trusted:
// no match, the handshake fails and the queries report none. The records
// are tried in the order the connection keeps them: a later matching
// record still authenticates.
TEST_F(TlsDaneGnutls, RecordsThatDoNotMatchFailTheHandshake) {
  const int port = free_loopback_port();
  PeerProcess server;
  ASSERT_TRUE(start_dane_server(server, port, true)) << server.output();
  struct Refusal {
    const char* name;
    Tlsa record;
  };
  const std::vector<Refusal> refusals = {
      {"DANE-EE of another leaf", record("ecdsa-leaf", 3, 1, 1)},
      {"DANE-TA of another CA", record("ecdsa-ca", 2, 0, 2)},
      {"PKIX-EE without a trusted CA", record("rsa-leaf", 1, 1, 1)},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    SSL_CTX* ctx = dane_context(false);
    SSL* s = nullptr;
    int fd = -1;
    EXPECT_NE(dane_handshake(ctx, port, {r.record}, &s, &fd), 1);
    EXPECT_NE(SSL_get_verify_result(s), 0);
    if (r.record.usage >= 2) {
      EXPECT_EQ(SSL_get_verify_result(s), x509_vfy_code::dane_no_match);
    }
    EXPECT_EQ(SSL_get0_dane_authority(s, nullptr, nullptr), -1);
    EXPECT_EQ(SSL_get0_dane_tlsa(s, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    ERR_clear_error();
    finish(s, ctx, fd);
  }

  SSL_CTX* ctx = dane_context(false);
  SSL* s = nullptr;
  int fd = -1;
  ASSERT_EQ(dane_handshake(ctx, port, {record("ecdsa-leaf", 3, 1, 1), record("rsa-leaf", 3, 0, 2)},
                           &s, &fd),
            1)
      << first_error();
  uint8_t selector = 9;
  EXPECT_EQ(SSL_get0_dane_tlsa(s, nullptr, &selector, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(selector, 0);
  finish(s, ctx, fd);
}

}  // namespace
