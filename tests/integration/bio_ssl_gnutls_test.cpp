// The TLS filter BIO's connect chains against gnutls-serv with a
// pre-shared key: the connect BIO below the filter reaches the server,
// lines echo through the chain, and a byte budget renegotiates on the way.
#include <string>

#include "integration/gnutls_peer_test.h"

namespace {

using namespace qz_test;

constexpr char kPriority[] = "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+PSK:-CIPHER-ALL:+AES-128-GCM";
constexpr char kCipher[] = "PSK-AES128-GCM-SHA256";

class BioSslGnutls : public GnutlsPeerTest {
 protected:
  // Writes through the chain, flushes it, and reads the echo back; a
  // buffering chain by lines, since its read waits for a full buffer.
  static void echo_through(BIO* chain, const std::string& text, bool by_lines = false) {
    ASSERT_EQ(BIO_write(chain, text.data(), static_cast<int>(text.size())),
              static_cast<int>(text.size()));
    ASSERT_EQ(BIO_flush(chain), 1);
    std::string echoed;
    char buf[4096];
    while (echoed.size() < text.size()) {
      const int n = by_lines ? BIO_gets(chain, buf, sizeof buf) : BIO_read(chain, buf, sizeof buf);
      ASSERT_GT(n, 0) << first_error();
      echoed.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(echoed, text);
  }

  static SSL* ssl_in(BIO* chain) {
    SSL* s = nullptr;
    EXPECT_EQ(BIO_get_ssl(BIO_find_type(chain, BIO_TYPE_SSL), &s), 1);
    return s;
  }
};

TEST_F(BioSslGnutls, ConnectChainsReachGnutlsServAndEchoLines) {
  for (const bool buffered : {true, false}) {
    SCOPED_TRACE(buffered ? "buffered connect" : "connect");
    const int port = free_loopback_port();
    PeerProcess server;
    ASSERT_TRUE(start_server(server, port, kPriority)) << server.output();
    SSL_CTX* ctx = context(false, kTls12, kCipher, nullptr, 0);
    BIO* chain = buffered ? BIO_new_buffer_ssl_connect(ctx) : BIO_new_ssl_connect(ctx);
    ASSERT_NE(chain, nullptr);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    ASSERT_EQ(BIO_set_conn_hostname(chain, address.c_str()), 1);
    ASSERT_EQ(BIO_do_handshake(chain), 1) << first_error() << "\n" << server.output();
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(ssl_in(chain))), kCipher);
    echo_through(chain, "hello through the filter\n", buffered);
    BIO_ssl_shutdown(chain);
    EXPECT_NE(SSL_get_shutdown(ssl_in(chain)) & SSL_SENT_SHUTDOWN, 0);
    BIO_free_all(chain);
    SSL_CTX_free(ctx);
  }
}

TEST_F(BioSslGnutls, AByteBudgetRenegotiatesWithGnutlsServ) {
  const int port = free_loopback_port();
  PeerProcess server;
  ASSERT_TRUE(start_server(server, port, kPriority)) << server.output();
  SSL_CTX* ctx = context(false, kTls12, kCipher, nullptr, 0);
  BIO* chain = BIO_new_ssl_connect(ctx);
  const std::string address = "127.0.0.1:" + std::to_string(port);
  ASSERT_EQ(BIO_set_conn_hostname(chain, address.c_str()), 1);
  ASSERT_EQ(BIO_do_handshake(chain), 1) << first_error() << "\n" << server.output();
  BIO_set_ssl_renegotiate_bytes(chain, 1024);
  echo_through(chain, std::string(600, 'a') + "\n");  // 1202 bytes moved: over the budget
  EXPECT_EQ(BIO_get_num_renegotiates(chain), 1);
  echo_through(chain, "after the renegotiation\n");
  SSL* s = ssl_in(chain);
  EXPECT_EQ(SSL_renegotiate_pending(s), 0) << server.output();
  EXPECT_EQ(SSL_ctrl(s, SSL_CTRL_GET_TOTAL_RENEGOTIATIONS, 0, nullptr), 1);
  BIO_free_all(chain);
  SSL_CTX_free(ctx);
}

}  // namespace
