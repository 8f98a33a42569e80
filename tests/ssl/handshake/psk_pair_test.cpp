// Our client against our server over a BIO pair, with the key exchanges
// that need no certificate: each version and suite completes, both ends
// agree on what was negotiated, data travels both ways, and a second
// connection resumes the first one's session.
#include <gtest/gtest.h>

#include <string>

#include "tests/ssl/handshake/pair_fixture.h"

namespace {

using namespace pair_test;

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

class PskPair : public PairTest {
 protected:
  static ctx_ptr context(const Case& c, bool server) {
    return PairTest::context({c.version, c.ciphers, c.suites, c.groups, c.options}, server);
  }
};

// Each case runs over the plain pair and through the filter that splits
// and refuses reads and writes at random.
TEST_F(PskPair, EveryVersionAndKeyExchangeCompletesAndResumes) {
  for (const bool nbio : {false, true})
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (nbio ? " through nbio" : ""));
      ctx_ptr client_ctx = context(c, false);
      ctx_ptr server_ctx = context(c, true);
      ssl_ptr client(SSL_new(client_ctx.get()));
      ssl_ptr server(SSL_new(server_ctx.get()));
      join(client.get(), server.get(), nbio);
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
      join(again.get(), again_server.get(), nbio);
      ASSERT_TRUE(handshake(again.get(), again_server.get())) << errors();
      EXPECT_EQ(SSL_session_reused(again.get()), 1);
      EXPECT_EQ(SSL_session_reused(again_server.get()), 1);
      exchange(again.get(), again_server.get());
      ERR_clear_error();
    }
}

}  // namespace
