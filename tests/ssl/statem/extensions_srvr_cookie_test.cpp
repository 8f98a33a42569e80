// The stateless cookie: what the HelloRetryRequest carries, and what the
// second ClientHello's cookie makes of the transcript.
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "ssl/t1_enc_local.h"
#include "support/hello_retry_random.h"
#include "tests/ssl/statem/ext_srvr_fixture.h"
#include "tolvane/evp.h"
#include "tolvane/hmac.h"

namespace ext_srvr_test {
namespace {

constexpr unsigned int x25519 = 0x1d;
// A complete handshake message: type 1, a three-byte length of 4, then four bytes of body. The
// body is arbitrary, as these tests only hash it.
const bytes first_hello = {1, 0, 0, 4, 0xC1, 0xC2, 0xC3, 0xC4};
const bytes second_hello = {1, 0, 0, 3, 0xD1, 0xD2, 0xD3};
const bytes app_cookie = {'a', 'p', 'p', '!'};
const bytes session_id = {0x5E, 0x55};

bytes sha256(const bytes& data) {
  bytes out(32);
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha256(), nullptr), 1);
  return out;
}
// High byte first, as on the wire; bits above the low 16 are dropped, so callers must stay below
// 65536.
void put16(bytes& b, std::size_t v) {
  b.push_back(static_cast<unsigned char>(v >> 8));
  b.push_back(static_cast<unsigned char>(v));
}
void append(bytes& b, const bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// Plays both halves of a stateless retry. make_cookie() runs on the first connection,
// second_connection() replaces it, and parse_cookie() hands the cookie to the new one. The two
// share only the context, which holds the MAC key and both callbacks, so whatever the second
// connection knows of the first must come from the cookie.
class ServerCookieTest : public ExtSrvrTest {
 protected:
  void SetUp() override {
    ExtSrvrTest::SetUp();
    SSL_CTX_set_stateless_cookie_generate_cb(
        ctx_.get(), [](SSL*, unsigned char* out, std::size_t* len) {
          std::memcpy(out, app_cookie.data(), app_cookie.size());
          *len = app_cookie.size();
          return 1;
        });
    SSL_CTX_set_stateless_cookie_verify_cb(
        ctx_.get(), [](SSL*, const unsigned char* c, std::size_t len) {
          // The length is compared first, which keeps memcmp within app_cookie.
          return len == app_cookie.size() && std::memcmp(c, app_cookie.data(), len) == 0 ? 1 : 0;
        });
    // A known key lets seal() compute the same MAC as the server.
    std::memset(ctx_->cookie_hmac_key, 0x4B, sizeof ctx_->cookie_hmac_key);
    stateless();
  }

  // A TLS 1.3 server without state that has chosen X25519 and
  // TLS_AES_128_GCM_SHA256.
  void stateless() {
    use_tls13();
    choose_suite(0x13, 0x01);
    // The bit that marks the server as stateless; StatefulServersSendNone clears it and then gets
    // no cookie.
    s()->s3->flags |= 0x800;
    s()->s3->group_id = x25519;
  }

  // The cookie body of a HelloRetryRequest after the first ClientHello.
  bytes make_cookie() {
    EXPECT_TRUE(ssl3_init_finished_mac(s()));
    // The transcript must hold the first ClientHello before the cookie is made, because the cookie
    // carries its hash.
    EXPECT_TRUE(ssl3_finish_mac(s(), first_hello.data(), first_hello.size()));
    const written w = construct(tls_construct_stoc_cookie, ctx_hello_retry);
    EXPECT_EQ(w.result, EXT_RETURN_SENT);
    if (w.out.size() < 6) return {};
    // Skips the extension's type, its length and the cookie's own length, two bytes each.
    return bytes(w.out.begin() + 6, w.out.end());
  }

  // The MAC appended to the fields, as this server computes it.
  bytes seal(bytes fields) {
    // Lets a test put a valid MAC on altered fields, so the parser gets past the MAC check and
    // reaches the check on the field itself.
    unsigned char mac[32];
    unsigned int len = 0;
    HMAC(EVP_sha256(), ctx_->cookie_hmac_key, 32, fields.data(), fields.size(), mac, &len);
    fields.insert(fields.end(), mac, mac + len);
    return fields;
  }
  // Lays out the cookie up to its MAC: format, version, group and suite (bytes 0 to 7), a flag
  // byte, the time (9 to 12), the hash length (13 and 14), the hash (15 to 46), then one length
  // byte and the application's cookie.
  bytes fields(unsigned int format, unsigned int version, std::uint32_t created,
               unsigned int group = x25519) {
    bytes f;
    put16(f, format);
    put16(f, version);
    put16(f, group);
    append(f, {0x13, 0x01, 1});
    // Writes the time high byte first; shift has to be signed, as the loop ends when it reaches
    // -8.
    for (int shift = 24; shift >= 0; shift -= 8)
      f.push_back(static_cast<unsigned char>(created >> shift));
    put16(f, 32);
    append(f, sha256(first_hello));
    f.push_back(static_cast<unsigned char>(app_cookie.size()));
    append(f, app_cookie);
    return f;
  }

  // A second connection of the context receives the second ClientHello.
  void second_connection() {
    s_.reset(SSL_new(ctx_.get()));
    ASSERT_NE(s_, nullptr);
    SetUpConnection();
    stateless();
    // The rebuilt HelloRetryRequest repeats this session id, so it has to be in place before the
    // cookie is parsed.
    std::memcpy(s()->tmp_session_id, session_id.data(), session_id.size());
    s()->tmp_session_id_len = session_id.size();
    s()->init_buf = BUF_MEM_new();
    ASSERT_NE(s()->init_buf, nullptr);
    ASSERT_TRUE(BUF_MEM_grow(s()->init_buf, second_hello.size()));
    std::memcpy(s()->init_buf->data, second_hello.data(), second_hello.size());
    // The buffer holds the message with its four-byte header, but message_size counts the body
    // alone: 7 - 4 = 3.
    s()->s3->tmp.message_size = second_hello.size() - 4;
  }

  int parse_cookie(const bytes& cookie) {
    bytes body;
    put16(body, cookie.size());
    append(body, cookie);
    return parse(tls_parse_ctos_cookie, body);
  }
};

TEST_F(ServerCookieTest, HoldsTheStateOfTheRetry) {
  const auto before = static_cast<std::uint32_t>(std::time(nullptr));
  const bytes cookie = make_cookie();
  expect_no_error();
  // 15 bytes up to the hash, 32 of hash, 1 + 4 for the application's cookie and 32 of MAC, 84 in
  // all.
  ASSERT_EQ(cookie.size(), 15u + 32 + 1 + app_cookie.size() + 32);
  EXPECT_EQ(bytes(cookie.begin(), cookie.begin() + 9),
            (bytes{0, 0, 3, 4, 0, x25519, 0x13, 0x01, 1}));
  const std::uint32_t created =
      (std::uint32_t{cookie[9]} << 24) | (cookie[10] << 16) | (cookie[11] << 8) | cookie[12];
  EXPECT_GE(created, before);
  EXPECT_LE(created, before + 5);
  // Everything up to the MAC is the fields this server would seal.
  EXPECT_EQ(cookie, seal(fields(0, 0x304, created)));
}

TEST_F(ServerCookieTest, NeedsTheGenerationCallback) {
  SSL_CTX_set_stateless_cookie_generate_cb(ctx_.get(), nullptr);
  EXPECT_EQ(construct(tls_construct_stoc_cookie, ctx_hello_retry).result, EXT_RETURN_FAIL);
  expect_fatal(alert_internal_error, SSL_R_NO_COOKIE_CALLBACK_SET);
}

TEST_F(ServerCookieTest, StatefulServersSendNone) {
  s()->s3->flags &= ~0x800;
  EXPECT_EQ(construct(tls_construct_stoc_cookie, ctx_hello_retry).result, EXT_RETURN_NOT_SENT);
}

// The transcript goes on from message_hash(first ClientHello) and the
// HelloRetryRequest the cookie stands for.
TEST_F(ServerCookieTest, AcceptedCookieRebuildsTheTranscript) {
  const bytes cookie = make_cookie();
  second_connection();
  ASSERT_EQ(parse_cookie(cookie), 1);
  expect_no_error();
  EXPECT_EQ(s()->hello_retry_request, 1);
  EXPECT_EQ(s()->ext.cookieok, 1);

  // supported_versions, key_share, then cookie: the order matters because the bytes are hashed.
  // With an 84-byte cookie the two lengths that follow are 86 and 84.
  bytes exts = {0, 43, 0, 2, 3, 4, 0, 51, 0, 2, 0, x25519, 0, 44};
  put16(exts, cookie.size() + 2);
  put16(exts, cookie.size());
  append(exts, cookie);
  bytes body = {3, 3};
  body.insert(body.end(), std::begin(qz_test::kHelloRetryRandom),
              std::end(qz_test::kHelloRetryRandom));
  body.push_back(2);
  append(body, session_id);
  append(body, {0x13, 0x01, 0});
  put16(body, exts.size());
  append(body, exts);
  // The first ClientHello is represented by a synthetic message of type 0xFE whose 32-byte body is
  // its hash, as TLS 1.3 prescribes after a retry.
  bytes transcript = {0xFE, 0, 0, 32};
  append(transcript, sha256(first_hello));
  // The type and the top byte of the three-byte length; put16 adds the other two, which is enough
  // for a body this short.
  append(transcript, {2, 0});
  put16(transcript, body.size());
  append(transcript, body);
  append(transcript, second_hello);

  ASSERT_TRUE(ssl3_digest_cached_records(s(), 1));
  bytes hash(64);
  std::size_t len = 0;
  ASSERT_TRUE(ssl_handshake_hash(s(), hash.data(), hash.size(), &len));
  hash.resize(len);
  EXPECT_EQ(hash, sha256(transcript));
}

TEST_F(ServerCookieTest, OneBitOffFailsTheMac) {
  bytes cookie = make_cookie();
  second_connection();
  // Byte 20 lies inside the stored hash, so format, version and lengths stay intact and the MAC is
  // what catches the change.
  cookie[20] ^= 0x01;
  EXPECT_EQ(parse_cookie(cookie), 0);
  expect_fatal(alert_illegal_parameter, SSL_R_COOKIE_MISMATCH);
}

// Cookies that are not taken: the ClientHello counts as a first one.
TEST_F(ServerCookieTest, IgnoredCookies) {
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  // All three carry a valid MAC and are passed over for their content: an unknown format, an age
  // of 601 seconds, and a creation time a minute ahead.
  for (const bytes& cookie : {seal(fields(1, 0x304, now)), seal(fields(0, 0x304, now - 601)),
                              seal(fields(0, 0x304, now + 60))}) {
    second_connection();
    EXPECT_EQ(parse_cookie(cookie), 1);
    EXPECT_EQ(s()->hello_retry_request, 0);
    EXPECT_EQ(s()->ext.cookieok, 0);
    expect_no_error();
  }
  // Without the verification callback no cookie is read at all.
  second_connection();
  SSL_CTX_set_stateless_cookie_verify_cb(ctx_.get(), nullptr);
  // A lone 0xFF can't even hold the length prefix, so success shows that the body was not read.
  EXPECT_EQ(parse(tls_parse_ctos_cookie, {0xFF}), 1);
}

struct bad_cookie {
  const char* what;
  int alert;
  int reason;
};

TEST_F(ServerCookieTest, RefusedCookies) {
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  bytes trailing = fields(0, 0x304, now);
  trailing.push_back(0);
  bytes other_app = fields(0, 0x304, now);
  // Changes the last byte of the application's cookie before sealing: the MAC holds, and the
  // verification callback is what refuses it.
  other_app[other_app.size() - 1] = '?';
  const std::pair<bytes, bad_cookie> cases[] = {
      {bytes(31, 0), {"short", alert_decode_error, SSL_R_LENGTH_MISMATCH}},
      {seal(fields(0, 0x303, now)),
       {"version", alert_illegal_parameter, SSL_R_BAD_PROTOCOL_VERSION_NUMBER}},
      {seal(fields(0, 0x304, now, 0x17)), {"group", alert_illegal_parameter, SSL_R_BAD_CIPHER}},
      {seal(trailing), {"trailing", alert_decode_error, SSL_R_LENGTH_MISMATCH}},
      {seal(other_app), {"app_cookie", alert_illegal_parameter, SSL_R_COOKIE_MISMATCH}},
  };
  for (const auto& [cookie, c] : cases) {
    // Each case needs a new connection, since the one before ended in a fatal alert.
    second_connection();
    EXPECT_EQ(parse_cookie(cookie), 0) << c.what;
    expect_fatal(c.alert, c.reason);
  }
  second_connection();
  EXPECT_EQ(parse(tls_parse_ctos_cookie, {0, 40, 1}), 0);
  expect_fatal(alert_decode_error, SSL_R_LENGTH_MISMATCH);
}

}  // namespace
}  // namespace ext_srvr_test
