// The TLS 1.3 session callbacks for external keys between our client and
// our server: the client's use-session callback offers a session, the
// server's find-session callback looks it up by identity; a key that does
// not match fails on the binder, an unknown identity falls back to the old
// callback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ssl/ssl_ciph_ctx.h"
#include "tests/ssl/handshake/pair_fixture.h"

namespace {

using namespace pair_test;

constexpr Config kTls13{pair_test::kTls13, nullptr, "TLS_AES_128_GCM_SHA256", "X25519", 0};
constexpr unsigned char kAes128GcmSha256[2] = {0x13, 0x01};
constexpr char kIdentity[] = "session-key";

// A session holding an external key for TLS_AES_128_GCM_SHA256.
SSL_SESSION* key_session(const unsigned char* key, size_t len) {
  SSL_SESSION* s = SSL_SESSION_new();
  if (s == nullptr || SSL_SESSION_set_master_key_bytes(s, key, len) != 1 ||
      SSL_SESSION_set_cipher_record(s, ssl3_get_cipher_by_char(kAes128GcmSha256)) != 1 ||
      SSL_SESSION_set_protocol_version(s, pair_test::kTls13) != 1) {
    SSL_SESSION_free(s);
    return nullptr;
  }
  return s;
}

struct SessionKeys {
  unsigned char client_key[32];
  unsigned char server_key[32];
  int uses = 0;
  int finds = 0;
  bool md_given = false;
  std::string identity_seen;
};
SessionKeys* keys;

int use_session(SSL*, const EVP_MD* md, const unsigned char** id, size_t* idlen,
                SSL_SESSION** sess) {
  ++keys->uses;
  keys->md_given = md != nullptr;
  *sess = key_session(keys->client_key, sizeof keys->client_key);
  *id = reinterpret_cast<const unsigned char*>(kIdentity);
  *idlen = sizeof kIdentity - 1;
  return *sess != nullptr;
}

int find_session(SSL*, const unsigned char* identity, size_t len, SSL_SESSION** sess) {
  ++keys->finds;
  keys->identity_seen.assign(reinterpret_cast<const char*>(identity), len);
  *sess = nullptr;
  if (keys->identity_seen != kIdentity) return 1;
  *sess = key_session(keys->server_key, sizeof keys->server_key);
  return *sess != nullptr;
}

class PskSessionCb : public PairTest {
 protected:
  void SetUp() override {
    PairTest::SetUp();
    keys = &keys_;
    std::memset(keys_.client_key, 0x61, sizeof keys_.client_key);
    std::memset(keys_.server_key, 0x61, sizeof keys_.server_key);
    client_ctx_ = context(kTls13, false);
    server_ctx_ = context(kTls13, true);
    SSL_CTX_set_psk_use_session_callback(client_ctx_.get(), use_session);
    SSL_CTX_set_psk_find_session_callback(server_ctx_.get(), find_session);
  }
  void TearDown() override {
    client_ctx_.reset();
    server_ctx_.reset();
    PairTest::TearDown();
  }
  SessionKeys keys_;
  ctx_ptr client_ctx_;
  ctx_ptr server_ctx_;
};

TEST_F(PskSessionCb, OfferedSessionIsFoundAndResumed) {
  Pair p = pair(client_ctx_.get(), server_ctx_.get());
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  EXPECT_EQ(keys_.uses, 1);
  EXPECT_FALSE(keys_.md_given);  // no suite is chosen yet
  EXPECT_EQ(keys_.finds, 1);
  EXPECT_EQ(keys_.identity_seen, kIdentity);
  EXPECT_EQ(SSL_session_reused(p.client.get()), 1);
  EXPECT_EQ(SSL_session_reused(p.server.get()), 1);
  exchange(p.client.get(), p.server.get());
}

TEST_F(PskSessionCb, MismatchedKeyFailsOnTheBinder) {
  keys_.server_key[0] ^= 1;
  Pair p = pair(client_ctx_.get(), server_ctx_.get());
  ASSERT_EQ(SSL_do_handshake(p.client.get()), -1);
  ERR_clear_error();
  ASSERT_EQ(SSL_do_handshake(p.server.get()), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_R_BINDER_DOES_NOT_VERIFY) << errors();
  ERR_clear_error();
  ASSERT_EQ(SSL_do_handshake(p.client.get()), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_AD_REASON_OFFSET + SSL_AD_ILLEGAL_PARAMETER)
      << errors();
  ERR_clear_error();
}

// The server's find callback knows nothing of the old callback's identity
// "client1": the old server callback then supplies the key.
TEST_F(PskSessionCb, UnknownIdentityFallsBackToTheOldCallback) {
  SSL_CTX_set_psk_use_session_callback(client_ctx_.get(), nullptr);
  Pair p = pair(client_ctx_.get(), server_ctx_.get());
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  EXPECT_EQ(keys_.finds, 1);
  EXPECT_EQ(keys_.identity_seen, "client1");
  EXPECT_EQ(SSL_session_reused(p.server.get()), 1);
  exchange(p.client.get(), p.server.get());
}

}  // namespace
