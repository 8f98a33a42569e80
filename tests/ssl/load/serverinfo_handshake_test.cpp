// Serverinfo in handshakes of our pair: the server answers a client that
// asks for a type with the prepared payload, in the TLS 1.2 ServerHello
// and in the leaf's entry of the TLS 1.3 Certificate message, and refuses
// a client whose copy of the extension is not empty.
#include <string>
#include <vector>

#include "support/missing_peer.h"
#include "tests/ssl/certtool_credentials.h"
#include "tests/ssl/handshake/pair_fixture.h"

namespace {

using pair_test::Config;
using pair_test::ctx_ptr;

constexpr unsigned int kType = 1000;

// What the client sent and saw of the extension.
struct client_view {
  std::string sent;
  std::vector<std::string> received;
  std::vector<std::size_t> chain_indexes;
};

int client_add(SSL*, unsigned int, unsigned int, const unsigned char** out, size_t* outlen, X509*,
               size_t, int*, void* arg) {
  const auto* view = static_cast<const client_view*>(arg);
  *out = reinterpret_cast<const unsigned char*>(view->sent.data());
  *outlen = view->sent.size();
  return 1;
}

int client_parse(SSL*, unsigned int, unsigned int, const unsigned char* in, size_t inlen, X509*,
                 size_t chainidx, int*, void* arg) {
  auto* view = static_cast<client_view*>(arg);
  view->received.emplace_back(reinterpret_cast<const char*>(in), inlen);
  view->chain_indexes.push_back(chainidx);
  return 1;
}

class ServerinfoHandshakeTest : public pair_test::PairTest {
 protected:
  // A server with the RSA leaf, its CA as chain, and the serverinfo.
  ctx_ptr server(const Config& c, unsigned int version, const std::vector<unsigned char>& info) {
    ctx_ptr ctx = certificate_context(c, true);
    ssl_test::x509_ptr leaf = ssl_test::certtool_cert("rsa");
    ssl_test::pkey_ptr key = ssl_test::certtool_key("rsa");
    EXPECT_EQ(SSL_CTX_use_certificate(ctx.get(), leaf.get()), 1);
    EXPECT_EQ(SSL_CTX_use_PrivateKey(ctx.get(), key.get()), 1);
    EXPECT_EQ(
        SSL_CTX_ctrl(ctx.get(), SSL_CTRL_CHAIN_CERT, 1, ssl_test::certtool_cert("rsa", "ca").get()),
        1);
    EXPECT_EQ(SSL_CTX_use_serverinfo_ex(ctx.get(), version, info.data(), info.size()), 1);
    return ctx;
  }
  ctx_ptr client(const Config& c, unsigned int context, client_view* view) {
    ctx_ptr ctx = certificate_context(c, false);
    EXPECT_EQ(SSL_CTX_add_custom_ext(ctx.get(), kType, context, client_add, nullptr, view,
                                     client_parse, view),
              1);
    return ctx;
  }
  // The pair's context without its PSK callbacks, which TLS 1.3 would
  // use in place of the certificate.
  static ctx_ptr certificate_context(const Config& c, bool server) {
    ctx_ptr ctx = context(c, server);
    SSL_CTX_set_psk_server_callback(ctx.get(), nullptr);
    SSL_CTX_set_psk_client_callback(ctx.get(), nullptr);
    return ctx;
  }

  void SetUp() override {
    PairTest::SetUp();
    QZ_REQUIRE_PEER(qz_test::program_at_hand("certtool"), "certtool");
  }
};

const Config tls12{pair_test::kTls12, "ECDHE-RSA-AES128-GCM-SHA256", nullptr, nullptr, 0};
const Config tls13{pair_test::kTls13, nullptr, "TLS_AES_128_GCM_SHA256", nullptr, 0};

TEST_F(ServerinfoHandshakeTest, Tls12ServerHelloCarriesTheVersion1Payload) {
  ctx_ptr server_ctx = server(tls12, SSL_SERVERINFOV1, {0x03, 0xe8, 0x00, 0x03, 'a', 'b', 'c'});
  client_view view;
  ctx_ptr client_ctx = client(tls12, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO, &view);
  Pair p = pair(client_ctx.get(), server_ctx.get());
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  EXPECT_EQ(view.received, std::vector<std::string>{"abc"});
}

TEST_F(ServerinfoHandshakeTest, Tls13CertificateEntryOfTheLeafOnly) {
  constexpr unsigned int context = SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_3_CERTIFICATE;
  ctx_ptr server_ctx =
      server(tls13, SSL_SERVERINFOV2, {0x00, 0x00, 0x10, 0x80, 0x03, 0xe8, 0x00, 0x02, 'h', 'i'});
  client_view view;
  ctx_ptr client_ctx = client(tls13, context, &view);
  Pair p = pair(client_ctx.get(), server_ctx.get());
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  EXPECT_EQ(view.received, std::vector<std::string>{"hi"});
  EXPECT_EQ(view.chain_indexes, std::vector<std::size_t>{0});
}

TEST_F(ServerinfoHandshakeTest, ClientCopyThatIsNotEmptyGetsDecodeError) {
  ctx_ptr server_ctx = server(tls12, SSL_SERVERINFOV1, {0x03, 0xe8, 0x00, 0x01, 'a'});
  client_view view;
  view.sent = "x";
  ctx_ptr client_ctx = client(tls12, SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO, &view);
  Pair p = pair(client_ctx.get(), server_ctx.get());
  EXPECT_FALSE(handshake(p.client.get(), p.server.get()));
  EXPECT_LE(SSL_do_handshake(p.client.get()), 0);  // reads the server's alert
  bool alerted = false;
  while (const unsigned long e = ERR_get_error()) {
    alerted |= ERR_GET_REASON(e) == SSL_AD_REASON_OFFSET + SSL_AD_DECODE_ERROR;
  }
  EXPECT_TRUE(alerted);
  EXPECT_TRUE(view.received.empty());
}

}  // namespace
