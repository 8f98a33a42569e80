// Our DTLS client against NSS's tstclnt in the server role (-P server):
// tstclnt binds the UDP port it is given and waits for a ClientHello
// there. Its leaf and key come from certtool as PKCS#12 in a database of
// their own; our client verifies the chain and host name, and a line goes
// each way (tstclnt prints what it reads and sends its input).
#include <sstream>

#include "integration/gnutls_peer_test.h"
// The call forms above come first.
#include "integration/dtls_peer.h"
#include "tests/crypto/x509/certtool_fixtures.h"

namespace {

using namespace qz_test;

struct NssDtlsCase {
  const char* name;
  int version;
  const char* nss_versions;  // DTLS 1.0 is NSS's "tls1.1"
  const char* leaf;          // a loopback leaf
  const char* kind;          // of its CA
  const char* ciphers;
};

const NssDtlsCase kCases[] = {
    {"DTLS 1.2 ECDHE-ECDSA-AES128-GCM", kDtls12, "tls1.2:tls1.2", "loopback-ecdsa", "ecdsa",
     "ECDHE-ECDSA-AES128-GCM-SHA256"},
    {"DTLS 1.2 ECDHE-RSA-AES256-GCM", kDtls12, "tls1.2:tls1.2", "loopback-rsa", "rsa",
     "ECDHE-RSA-AES256-GCM-SHA384"},
    {"DTLS 1.2 DHE-RSA-AES128-GCM", kDtls12, "tls1.2:tls1.2", "loopback-rsa", "rsa",
     "DHE-RSA-AES128-GCM-SHA256"},
    {"DTLS 1.0 ECDHE-ECDSA-AES128-SHA", kDtls10, "tls1.1:tls1.1", "loopback-ecdsa", "ecdsa",
     "ECDHE-ECDSA-AES128-SHA"},
};

class DtlsNss : public DtlsPeerTest<GnutlsPeerTest> {
 protected:
  void SetUp() override {
    GnutlsPeerTest::SetUp();
    QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
    for (const char* tool : {"tstclnt", "certutil", "pk12util"}) {
      QZ_REQUIRE_PEER(program_at_hand(tool), std::string(tool) + " (libnss3-tools)");
    }
  }

  static std::string pem(const std::string& name) {
    return x509_test::fixture_dir() + name + ".pem";
  }

  // An empty-password database holding the leaf and its key under the
  // nickname "leaf", made once per test.
  std::string database(const std::string& leaf) const {
    const std::string db = "sql:" + folder_ + "/nss-" + leaf;
    const std::string p12 = folder_ + "/" + leaf + ".p12";
    if (std::filesystem::exists(p12)) return db;
    const bool made =
        x509_test::run_quiet("mkdir -p " + db.substr(4)) &&
        x509_test::run_quiet("certutil -N -d " + db + " --empty-password") &&
        x509_test::run_quiet("certtool --to-p12 --load-certificate " + pem(leaf) +
                             " --load-privkey " + pem(leaf + "-key") +
                             " --p12-name leaf --empty-password --outder --outfile " + p12) &&
        x509_test::run_quiet("pk12util -i " + p12 + " -d " + db + " -W ''");
    return made ? db : std::string();
  }

  // Whether a UDP socket is bound to 127.0.0.1 at the port (the kernel's
  // socket table), within the limit. The table gives the address as a
  // number in the host's byte order, which a ppc test under the emulator
  // does not share.
  static bool wait_for_udp_port(int port, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      std::ifstream table("/proc/net/udp");
      for (std::string row; std::getline(table, row);) {
        std::istringstream fields(row);
        std::string slot, local;
        fields >> slot >> local;
        const std::size_t colon = local.find(':');
        if (colon == std::string::npos) continue;
        const unsigned long address = std::stoul(local.substr(0, colon), nullptr, 16);
        const unsigned long bound = std::stoul(local.substr(colon + 1), nullptr, 16);
        if (bound == static_cast<unsigned long>(port) &&
            (address == 0x0100007ful || address == 0x7f000001ul)) {
          return true;
        }
      }
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  static SSL_CTX* client_context(const NssDtlsCase& c) {
    SSL_CTX* ctx = SSL_CTX_new(DTLS_client_method());
    EXPECT_NE(ctx, nullptr);
    EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, c.version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MAX_PROTO_VERSION, c.version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_set_cipher_list(ctx, c.ciphers), 1) << c.ciphers;
    const x509_test::bytes der =
        x509_test::read_bytes(x509_test::fixture_dir() + c.kind + "-ca.der");
    const unsigned char* p = der.data();
    X509* ca = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    EXPECT_EQ(X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), ca), 1);
    X509_free(ca);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    return ctx;
  }
};

TEST_F(DtlsNss, OurClientVerifiesTstclntServer) {
  for (const NssDtlsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string db = database(c.leaf);
    ASSERT_FALSE(db.empty()) << "NSS database for " << c.leaf;
    const int port = free_loopback_port(SOCK_DGRAM);
    PeerProcess server;
    ASSERT_TRUE(server.start({"tstclnt", "-4", "-P", "server", "-h", "127.0.0.1", "-p",
                              std::to_string(port), "-d", db, "-n", "leaf", "-V", c.nss_versions},
                             true));
    ASSERT_TRUE(wait_for_udp_port(port, 5s)) << server.output();

    SSL_CTX* ctx = client_context(c);
    SSL* s = SSL_new(ctx);
    EXPECT_EQ(SSL_set1_host(s, x509_test::kLeafHost), 1);
    const int fd = connect_verified(s, port, c.version, c.ciphers, server);
    ASSERT_GE(fd, 0);

    const std::string line = "hello from quorza\n";
    ASSERT_EQ(SSL_write(s, line.data(), static_cast<int>(line.size())),
              static_cast<int>(line.size()));
    EXPECT_TRUE(server.wait_for_output(line)) << server.output();
    const std::string answer = "answer from nss\n";
    ASSERT_TRUE(server.write_input(answer));
    char got[64] = {};
    const int n = with_timeouts(s, [&] { return SSL_read(s, got, sizeof got); });
    ASSERT_GT(n, 0) << first_error() << "\n" << server.output();
    EXPECT_EQ(std::string(got, n), answer);
    SSL_shutdown(s);
    server.stop();
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
  }
}

}  // namespace
