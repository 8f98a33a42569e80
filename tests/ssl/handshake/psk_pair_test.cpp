// Our client against our server over a BIO pair, with the key exchanges
// that need no certificate: each version and suite completes, both ends
// agree on what was negotiated, data travels both ways, and a second
// connection resumes the first one's session.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/opener_fixture.h"
#include "tests/ssl/ssl_test_support.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

namespace {

using ssl_test::ctx_ptr;
using ssl_test::ssl_ptr;

constexpr int kTls10 = 0x0301;
constexpr int kTls11 = 0x0302;
constexpr int kTls12 = 0x0303;
constexpr int kTls13 = 0x0304;
constexpr unsigned char kKey[16] = {0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x70, 0x81,
                                    0x92, 0xa3, 0xb4, 0xc5, 0xd6, 0xe7, 0xf8, 0x09};

unsigned int client_psk(SSL*, const char*, char* identity, unsigned int max_identity,
                        unsigned char* psk, unsigned int max_psk) {
  if (max_identity < 8 || max_psk < sizeof kKey) return 0;
  std::strcpy(identity, "client1");
  std::memcpy(psk, kKey, sizeof kKey);
  return sizeof kKey;
}

unsigned int server_psk(SSL*, const char* identity, unsigned char* psk, unsigned int max_psk) {
  if (std::strcmp(identity, "client1") != 0 || max_psk < sizeof kKey) return 0;
  std::memcpy(psk, kKey, sizeof kKey);
  return sizeof kKey;
}

struct Case {
  const char* name;
  int version;
  const char* ciphers;  // TLS 1.2 and below
  const char* suites;   // TLS 1.3
  const char* groups;   // null: the default list
  unsigned long options;
  const char* negotiated;
};

const Case kCases[] = {
    {"1.3 psk_dhe_ke X25519", kTls13, nullptr, "TLS_AES_128_GCM_SHA256", "X25519", 0,
     "TLS_AES_128_GCM_SHA256"},
    {"1.3 psk_dhe_ke P-256", kTls13, nullptr, "TLS_AES_128_GCM_SHA256", "P-256", 0,
     "TLS_AES_128_GCM_SHA256"},
    {"1.3 psk_dhe_ke P-384", kTls13, nullptr, "TLS_CHACHA20_POLY1305_SHA256", "P-384", 0,
     "TLS_CHACHA20_POLY1305_SHA256"},
    {"1.3 psk_dhe_ke P-521", kTls13, nullptr, "TLS_AES_128_CCM_SHA256", "P-521", 0,
     "TLS_AES_128_CCM_SHA256"},
    {"1.3 psk_dhe_ke X448", kTls13, nullptr, "TLS_AES_128_CCM_8_SHA256", "X448", 0,
     "TLS_AES_128_CCM_8_SHA256"},
    {"1.3 psk_ke", kTls13, nullptr, "TLS_AES_128_GCM_SHA256", nullptr, SSL_OP_ALLOW_NO_DHE_KEX,
     "TLS_AES_128_GCM_SHA256"},
    {"1.2 PSK GCM", kTls12, "PSK-AES128-GCM-SHA256", nullptr, nullptr, 0, "PSK-AES128-GCM-SHA256"},
    {"1.2 PSK CBC", kTls12, "PSK-AES128-CBC-SHA", nullptr, nullptr, 0, "PSK-AES128-CBC-SHA"},
    {"1.2 ECDHE-PSK ChaCha20", kTls12, "ECDHE-PSK-CHACHA20-POLY1305", nullptr, nullptr, 0,
     "ECDHE-PSK-CHACHA20-POLY1305"},
    {"1.2 DHE-PSK CCM", kTls12, "DHE-PSK-AES256-CCM", nullptr, nullptr, 0, "DHE-PSK-AES256-CCM"},
    {"1.2 PSK Camellia", kTls12, "PSK-CAMELLIA128-SHA256", nullptr, nullptr, 0,
     "PSK-CAMELLIA128-SHA256"},
    {"1.2 PSK NULL", kTls12, "PSK-NULL-SHA256:@SECLEVEL=0", nullptr, nullptr, 0, "PSK-NULL-SHA256"},
    {"1.2 ADH", kTls12, "ADH-AES128-GCM-SHA256:@SECLEVEL=0", nullptr, nullptr, 0,
     "ADH-AES128-GCM-SHA256"},
    {"1.2 AECDH", kTls12, "AECDH-AES128-SHA:@SECLEVEL=0", nullptr, nullptr, 0, "AECDH-AES128-SHA"},
    {"1.1 PSK CBC", kTls11, "PSK-AES128-CBC-SHA:@SECLEVEL=0", nullptr, nullptr, 0,
     "PSK-AES128-CBC-SHA"},
    {"1.0 ECDHE-PSK CBC", kTls10, "ECDHE-PSK-AES128-CBC-SHA:@SECLEVEL=0", nullptr, nullptr, 0,
     "ECDHE-PSK-AES128-CBC-SHA"},
};

class PskPair : public qz_test::OpenerTest {
 protected:
  // Every queued error, one per line.
  static std::string errors() {
    std::string text;
    const char* file = nullptr;
    int line = 0;
    while (unsigned long e = ERR_get_error_line(&file, &line)) {
      text += std::string(ERR_error_string(e, nullptr)) + " at " + file + ":" + std::to_string(line) + "\n";
    }
    return text;
  }

  // A context of the role set up for the case.
  ctx_ptr context(const Case& c, bool server) {
    ctx_ptr ctx(SSL_CTX_new(server ? TLS_server_method() : TLS_client_method()));
    EXPECT_NE(ctx, nullptr);
    EXPECT_EQ(SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_MIN_PROTO_VERSION, c.version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_MAX_PROTO_VERSION, c.version, nullptr), 1);
    if (c.ciphers != nullptr) EXPECT_EQ(SSL_CTX_set_cipher_list(ctx.get(), c.ciphers), 1);
    if (c.suites != nullptr) EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx.get(), c.suites), 1);
    if (c.groups != nullptr) {
      EXPECT_EQ(SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_GROUPS_LIST, 0, const_cast<char*>(c.groups)),
                1);
    }
    SSL_CTX_set_options(ctx.get(), c.options);
    if (getenv("NOMB")) SSL_CTX_clear_options(ctx.get(), 0x100000);
    if (server) {
      EXPECT_EQ(SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_DH_AUTO, 1, nullptr), 1);  // DHE-PSK
      SSL_CTX_set_psk_server_callback(ctx.get(), server_psk);
    } else {
      SSL_CTX_set_psk_client_callback(ctx.get(), client_psk);
    }
    return ctx;
  }

  // Joins the two with a BIO pair.
  static void join(SSL* client, SSL* server) {
    BIO* a = nullptr;
    BIO* b = nullptr;
    ASSERT_EQ(BIO_new_bio_pair(&a, 0, &b, 0), 1);
    SSL_set_bio(client, a, a);
    SSL_set_bio(server, b, b);
    SSL_set_connect_state(client);
    SSL_set_accept_state(server);
  }

  // Runs both handshakes until both are done or one fails.
  static bool handshake(SSL* client, SSL* server) {
    for (int round = 0; round < 200; ++round) {
      const int rc = SSL_do_handshake(client);
      const int rs = SSL_do_handshake(server);
      if (rc == 1 && rs == 1) return true;
      for (auto [s, r] : {std::pair{client, rc}, std::pair{server, rs}}) {
        if (r <= 0 && SSL_get_error(s, r) != SSL_ERROR_WANT_READ &&
            SSL_get_error(s, r) != SSL_ERROR_WANT_WRITE) {
          return false;
        }
      }
    }
    return false;
  }

  // One message each way; the client's read also takes the tickets.
  static void exchange(SSL* client, SSL* server) {
    ASSERT_EQ(SSL_write(client, "ping", 4), 4);
    char buf[16] = {};
    const int n = SSL_read(server, buf, sizeof buf);
    ASSERT_EQ(n, 4) << SSL_get_error(server, n) << " " << errors();
    EXPECT_EQ(std::string(buf, 4), "ping");
    ASSERT_EQ(SSL_write(server, "pong", 4), 4);
    ASSERT_EQ(SSL_read(client, buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf, 4), "pong");
  }
};

TEST_F(PskPair, EveryVersionAndKeyExchangeCompletesAndResumes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ctx_ptr client_ctx = context(c, false);
    ctx_ptr server_ctx = context(c, true);
    ssl_ptr client(SSL_new(client_ctx.get()));
    ssl_ptr server(SSL_new(server_ctx.get()));
    join(client.get(), server.get());
    ASSERT_TRUE(handshake(client.get(), server.get())) << errors();
    EXPECT_EQ(SSL_version(client.get()), c.version);
    EXPECT_EQ(SSL_version(server.get()), c.version);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(client.get())), c.negotiated);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(server.get())), c.negotiated);
    exchange(client.get(), server.get());
    // A TLS 1.3 handshake on an external key resumes that key's session.
    EXPECT_EQ(SSL_session_reused(client.get()), c.version == kTls13 ? 1 : 0);

    SSL_SESSION* session = SSL_get1_session(client.get());
    ASSERT_NE(session, nullptr);
    ssl_ptr again(SSL_new(client_ctx.get()));
    ssl_ptr again_server(SSL_new(server_ctx.get()));
    ASSERT_EQ(SSL_set_session(again.get(), session), 1);
    SSL_SESSION_free(session);
    join(again.get(), again_server.get());
    ASSERT_TRUE(handshake(again.get(), again_server.get()))
        << errors();
    EXPECT_EQ(SSL_session_reused(again.get()), 1);
    EXPECT_EQ(SSL_session_reused(again_server.get()), 1);
    exchange(again.get(), again_server.get());
    ERR_clear_error();
  }
}

}  // namespace
