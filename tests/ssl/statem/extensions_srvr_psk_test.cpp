// pre_shared_key on the server: which identity resumes, the binder that
// must cover the ClientHello, single use under anti-replay and the ticket
// age that early data needs.
#include <cstring>
#include <ctime>
#include <string>

#include "tests/ssl/statem/ext_srvr_fixture.h"
#include "tolvane/evp.h"
#include "tolvane/hmac.h"

namespace ext_srvr_test {
namespace {

// Bytes that stand in for the ClientHello fields before pre_shared_key. The handler is called
// directly, so they are never parsed, but the binder covers them.
constexpr std::size_t filler_len = 40;
const unsigned char suite_aes128_gcm[2] = {0x13, 0x01};
// The bytes of "client1", which the callback in OldStylePskCallback compares as a C string.
const bytes external_identity = {'c', 'l', 'i', 'e', 'n', 't', '1'};

// Appends v in network byte order. Only the low 16 bits are written, so lengths must stay below
// 65536.
void put16(bytes& b, std::size_t v) {
  b.push_back(static_cast<unsigned char>(v >> 8));
  b.push_back(static_cast<unsigned char>(v));
}

// A TLS 1.3 session with a 32-byte key for TLS_AES_128_GCM_SHA256.
SSL_SESSION* psk_session(SSL* s) {
  // The caller owns the result and has to free it. If any step fails, the half-built session is
  // freed and null comes back.
  SSL_SESSION* sess = SSL_SESSION_new();
  // The bytes not listed are zero. A test can recognise this key by its second byte, 0x22.
  const unsigned char key[32] = {0x11, 0x22, 0x33};
  if (sess == nullptr || !SSL_SESSION_set_master_key_bytes(sess, key, sizeof key) ||
      !SSL_SESSION_set_cipher_record(sess, SSL_find_cipher_by_bytes(s, suite_aes128_gcm)) ||
      !SSL_SESSION_set_protocol_version(sess, 0x304)) {
    SSL_SESSION_free(sess);
    return nullptr;
  }
  return sess;
}

class ServerPskTest : public ExtSrvrTest {
 protected:
  // The suite is fixed because a PSK is only usable with a suite of the same digest, and
  // psk_kex_mode is set by hand because the handler ignores the extension while it is 0. Tests
  // that call SetUpConnection have to put back the settings they need.
  void SetUp() override {
    ExtSrvrTest::SetUp();
    use_tls13();
    choose_suite(0x13, 0x01);
    s()->ext.psk_kex_mode = 2;
  }

  struct offer {
    bytes identity;
    // The age as sent: the client's age in milliseconds plus the session's tick_age_add, modulo
    // 2^32.
    std::uint32_t age;
  };

  // Puts a ClientHello ending in pre_shared_key into the message buffer
  // and parses the extension from there. The binder of binder_for is made
  // for sign_with (external or resumption), then flip_at changes one byte
  // of the message before the binders.
  int offer_and_parse(const std::vector<offer>& offers, std::size_t binder_for,
                      SSL_SESSION* sign_with, bool external, std::size_t binder_len = 32,
                      long flip_at = -1) {
    // First half of the extension: for each identity a two-byte length, the identity and the
    // four-byte age, highest byte first.
    bytes ids;
    for (const offer& o : offers) {
      put16(ids, o.identity.size());
      ids.insert(ids.end(), o.identity.begin(), o.identity.end());
      for (int shift = 24; shift >= 0; shift -= 8)
        ids.push_back(static_cast<unsigned char>(o.age >> shift));
    }
    // Binders start as zeros, because the message needs its final length before the real binder
    // can be computed over its beginning. Only the entry at binder_for can have another length
    // than 32.
    bytes binders;
    for (std::size_t i = 0; i < offers.size(); i++) {
      const std::size_t len = i == binder_for ? binder_len : 32;
      binders.push_back(static_cast<unsigned char>(len));
      binders.insert(binders.end(), len, 0);
    }
    bytes body;
    put16(body, ids.size());
    body.insert(body.end(), ids.begin(), ids.end());
    put16(body, binders.size());
    body.insert(body.end(), binders.begin(), binders.end());

    // The header counts the whole message including the binders, although these are not hashed.
    // For one identity of 7 bytes, ids has 13 bytes and body 50, so total is 90.
    const std::size_t total = filler_len + body.size();
    bytes msg = {1, static_cast<unsigned char>(total >> 16), static_cast<unsigned char>(total >> 8),
                 static_cast<unsigned char>(total)};
    msg.insert(msg.end(), filler_len, 0x42);
    const std::size_t body_at = msg.size();
    msg.insert(msg.end(), body.begin(), body.end());
    // End of the identities, and the point up to which the binder covers the message; the two-byte
    // length of the binder list already lies outside. With one 7-byte identity this is 44 + 2 + 13
    // = 59.
    const std::size_t binder_offset = body_at + 2 + ids.size();

    // Without a signer, or with a binder of another length, the zeros stay. That suits cases which
    // have to end before a binder is compared.
    if (sign_with != nullptr && binder_len == 32) {
      std::size_t at = binder_offset + 2;
      // Skips the list's length and the earlier binders, each 33 bytes with its length byte. The
      // further + 1 in the call steps over the length byte of the binder being written.
      for (std::size_t i = 0; i < binder_for; i++) at += 1 + 32;
      EXPECT_EQ(tls_psk_do_binder(s(), EVP_sha256(), msg.data(), binder_offset, nullptr,
                                  msg.data() + at + 1, sign_with, 1, external ? 1 : 0),
                1);
    }
    // Has to come after signing: the binder then belongs to a message that differs from the parsed
    // one by one bit.
    if (flip_at >= 0) msg[static_cast<std::size_t>(flip_at)] ^= 0x01;

    // A test may call this several times on one connection, so the previous message buffer is
    // released first. The packet points into the new init_buf rather than into body, so the bytes
    // covered by the binder lie in the same buffer right before it.
    BUF_MEM_free(s()->init_buf);
    s()->init_buf = BUF_MEM_new();
    if (s()->init_buf == nullptr || !BUF_MEM_grow(s()->init_buf, msg.size())) return -1;
    std::memcpy(s()->init_buf->data, msg.data(), msg.size());
    PACKET pkt;
    PACKET_buf_init(&pkt, reinterpret_cast<unsigned char*>(s()->init_buf->data) + body_at,
                    body.size());
    return tls_parse_ctos_psk(s(), &pkt, ctx_client_hello, nullptr, 0);
  }

  // The application's PSK for external_identity, through the find-session
  // callback.
  void external_psk() {
    // An unknown identity yields a null session and still returns 1, which means "no such PSK" and
    // not a failed callback. Each match creates a new session, so the caller can own it.
    SSL_set_psk_find_session_callback(s(), [](SSL* conn, const unsigned char* id, std::size_t len,
                                              SSL_SESSION** sess) {
      *sess = len == external_identity.size() && std::memcmp(id, external_identity.data(), len) == 0
                  ? psk_session(conn)
                  : nullptr;
      return 1;
    });
  }

  // A session of the cache with a 32-byte id, issued age_sec ago.
  SSL_SESSION* cached_session(unsigned char id_byte, long age_sec) {
    SSL_SESSION* sess = psk_session(s());
    if (sess == nullptr) return nullptr;
    const bytes id(32, id_byte);
    SSL_SESSION_set1_id(sess, id.data(), static_cast<unsigned int>(id.size()));
    // Moves the issue time back, so that the server counts an age of age_sec. The timeout of 7200
    // seconds is far above the ages in use, so no session expires.
    SSL_SESSION_set_time(sess, static_cast<long>(std::time(nullptr)) - age_sec);
    SSL_SESSION_set_timeout(sess, 7200);
    sess->ext.tick_age_add = 0x01020304;
    // The cache takes a reference of its own; the caller still has to free the one returned.
    EXPECT_EQ(SSL_CTX_add_session(ctx_.get(), sess), 1);
    return sess;
  }
};

TEST_F(ServerPskTest, ExternalPskResumesWithItsBinder) {
  external_psk();
  SSL_SESSION* signer = psk_session(s());
  ASSERT_NE(signer, nullptr);
  // The first identity is unknown to the callback and passed over, so the second resumes and
  // tick_identity becomes 1. The signer is a separate session with the same key as the one the
  // callback makes.
  EXPECT_EQ(
      offer_and_parse({{{'o', 't', 'h', 'e', 'r'}, 0}, {external_identity, 0}}, 1, signer, true),
      1);
  SSL_SESSION_free(signer);
  expect_no_error();
  EXPECT_EQ(s()->ext.tick_identity, 1);
  EXPECT_EQ(s()->ext.ticket_expected, 1);
  // Only the first identity may carry early data.
  EXPECT_EQ(s()->ext.early_data_ok, 0);
  ASSERT_NE(s()->session, nullptr);
  EXPECT_EQ(s()->session->master_key[1], 0x22);
  EXPECT_EQ(s()->session->sid_ctx_length, s()->sid_ctx_length);
}

TEST_F(ServerPskTest, BinderOfAnotherMessageFails) {
  external_psk();
  SSL_SESSION* signer = psk_session(s());
  ASSERT_NE(signer, nullptr);
  SSL_SESSION* kept = s()->session;
  // Byte 10 lies in the filler, so the framing stays intact and nothing but the binder can fail.
  EXPECT_EQ(offer_and_parse({{external_identity, 0}}, 0, signer, true, 32, 10), 0);
  expect_fatal(alert_illegal_parameter, SSL_R_BINDER_DOES_NOT_VERIFY);
  EXPECT_EQ(s()->session, kept);
  // A resumption binder does not stand for an external PSK.
  SetUpConnection();
  use_tls13();
  s()->ext.psk_kex_mode = 2;
  // The key is the right one, but TLS 1.3 derives the binder key with different labels for
  // external and resumption PSKs, so the binder comes out different.
  EXPECT_EQ(offer_and_parse({{external_identity, 0}}, 0, signer, false), 0);
  expect_fatal(alert_illegal_parameter, SSL_R_BINDER_DOES_NOT_VERIFY);
  SSL_SESSION_free(signer);
}

// The identity is known and the framing is right, but SHA-256 needs a binder of 32 bytes. The
// length is refused before any comparison, which is why no signer is needed.
TEST_F(ServerPskTest, BinderOfTheWrongLength) {
  external_psk();
  EXPECT_EQ(offer_and_parse({{external_identity, 0}}, 0, nullptr, true, 31), 0);
  expect_fatal(alert_decode_error, SSL_R_BAD_EXTENSION);
}

// Without a known identity the parse succeeds and leaves the session alone. The binder of zeros
// shows that it is not verified in this case.
TEST_F(ServerPskTest, UnknownIdentitiesDoNotResume) {
  external_psk();
  SSL_SESSION* kept = s()->session;
  EXPECT_EQ(offer_and_parse({{{'n', 'o'}, 0}}, 0, nullptr, true), 1);
  expect_no_error();
  EXPECT_EQ(s()->session, kept);
}

TEST_F(ServerPskTest, BadFraming) {
  s()->init_buf = BUF_MEM_new();
  // The first body announces 9 bytes of identities and has 2. In the second, the list of 3 bytes
  // holds the identity "x" but no room for its four-byte age.
  for (const bytes& body : {bytes{0, 9, 0, 1}, bytes{0, 3, 0, 1, 'x'}}) {
    EXPECT_EQ(parse(tls_parse_ctos_psk, body), 0);
    expect_fatal(alert_decode_error, SSL_R_BAD_EXTENSION);
    SetUpConnection();
    use_tls13();
    choose_suite(0x13, 0x01);
    s()->ext.psk_kex_mode = 2;
  }
}

// With early data and anti-replay the identity is a session id, and a
// session resumes once only.
TEST_F(ServerPskTest, AntiReplayResumesOnce) {
  s()->max_early_data = 16384;
  SSL_SESSION* sess = cached_session(0xA1, 2);
  ASSERT_NE(sess, nullptr);
  // Issued 2 seconds ago makes 2000 ms, plus the tick_age_add that cached_session sets.
  const std::uint32_t age = 2000 + 0x01020304;
  EXPECT_EQ(offer_and_parse({{bytes(32, 0xA1), age}}, 0, sess, false), 1);
  expect_no_error();
  EXPECT_EQ(s()->ext.early_data_ok, 1);
  EXPECT_EQ(s()->ext.ticket_expected, 1);
  EXPECT_EQ(s()->ext.tick_identity, 0);
  EXPECT_EQ(SSL_SESSION_get_time(s()->session), SSL_SESSION_get_time(sess));

  SSL_SESSION* resumed = s()->session;
  // A replay is no error: the call returns 1, but the session pointer must not change, since the
  // first use has spent the cached session.
  EXPECT_EQ(offer_and_parse({{bytes(32, 0xA1), age}}, 0, sess, false), 1);
  EXPECT_EQ(s()->session, resumed) << "the second use resumed again";
  SSL_SESSION_free(sess);
  // An empty identity is no session id.
  EXPECT_EQ(offer_and_parse({{{}, 0}}, 0, nullptr, false), 0);
  expect_fatal(alert_decode_error, SSL_R_BAD_EXTENSION);
}

TEST_F(ServerPskTest, TicketAgeDecidesEarlyData) {
  // The rows give the server's age in seconds and the client's in milliseconds. A client 0.9 s
  // ahead passes and one 2.5 s ahead does not; 8 s behind passes, 10.5 s behind does not. The
  // distance to each limit allows for one tick of the clock between creating the session and
  // parsing.
  s()->max_early_data = 16384;
  struct {
    long server_age_sec;
    std::uint32_t client_age_ms;
    int early_data_ok;
  } cases[] = {// Each case keeps its answer when the clock ticks on by a second.
               {10, 10000, 1},
               {10, 10900, 1},
               {10, 12500, 0},
               {20, 9500, 0},
               {20, 12000, 1}};
  unsigned char id = 0xB0;
  for (const auto& c : cases) {
    // Every case needs a session id of its own, as each cached session resumes only once.
    SSL_SESSION* sess = cached_session(++id, c.server_age_sec);
    ASSERT_NE(sess, nullptr);
    s()->ext.early_data_ok = 0;
    // Expected to be 1 in every row: a wrong age costs the early data, not the resumption.
    EXPECT_EQ(offer_and_parse({{bytes(32, id), c.client_age_ms + 0x01020304}}, 0, sess, false), 1);
    EXPECT_EQ(s()->ext.early_data_ok, c.early_data_ok)
        << c.server_age_sec << " " << c.client_age_ms;
    SSL_SESSION_free(sess);
  }
  expect_no_error();
}

// A ticket of this context's keys for sess: key name, IV, the encoded
// session under AES-256-CBC, HMAC-SHA-256 over all that.
bytes seal_ticket(SSL_CTX* ctx, SSL_SESSION* sess) {
  // The 80 bytes are used as 16 of key name, 32 of HMAC key and 32 of AES key, in that order.
  unsigned char keys[80];
  if (SSL_CTX_ctrl(ctx, SSL_CTRL_GET_TLSEXT_TICKET_KEYS, sizeof keys, keys) != 1) return {};
  const int der_len = i2d_SSL_SESSION(sess, nullptr);
  if (der_len <= 0) return {};
  bytes der(static_cast<std::size_t>(der_len));
  unsigned char* p = der.data();
  // The second call does the writing and moves p to the end, hence a pointer separate from
  // der.data().
  i2d_SSL_SESSION(sess, &p);
  bytes ticket(keys, keys + 16);
  const bytes iv(16, 0x3C);
  ticket.insert(ticket.end(), iv.begin(), iv.end());
  // CBC padding adds 1 to 16 bytes, so one extra block is always enough; only len + last bytes are
  // copied into the ticket.
  bytes ct(der.size() + 16);
  int len = 0;
  int last = 0;
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  const bool ok = c != nullptr &&
                  EVP_EncryptInit_ex(c, EVP_aes_256_cbc(), nullptr, keys + 48, iv.data()) == 1 &&
                  EVP_EncryptUpdate(c, ct.data(), &len, der.data(), der_len) == 1 &&
                  EVP_EncryptFinal_ex(c, ct.data() + len, &last) == 1;
  EVP_CIPHER_CTX_free(c);
  if (!ok) return {};
  ticket.insert(ticket.end(), ct.begin(), ct.begin() + len + last);
  unsigned char mac[32];
  unsigned int mac_len = 0;
  // Computed when name, IV and ciphertext are complete and before the MAC itself is appended.
  HMAC(EVP_sha256(), keys + 16, 32, ticket.data(), ticket.size(), mac, &mac_len);
  ticket.insert(ticket.end(), mac, mac + mac_len);
  return ticket;
}

// A ticket whose client age runs 11 seconds ahead of the server's count
// still resumes, but without early data.
TEST_F(ServerPskTest, TicketResumesAndItsAgeDecidesEarlyData) {
  SSL_SESSION* sess = psk_session(s());
  ASSERT_NE(sess, nullptr);
  SSL_SESSION_set_time(sess, static_cast<long>(std::time(nullptr)) - 10);
  SSL_SESSION_set_timeout(sess, 7200);
  sess->ext.tick_age_add = 0x0A0B0C0D;
  const bytes ticket = seal_ticket(ctx_.get(), sess);
  ASSERT_FALSE(ticket.empty());
  for (const auto& [client_age_ms, early_data_ok] : {std::pair{10000u, 1}, std::pair{21500u, 0}}) {
    // Each round starts on a new connection, while the ticket opens on all of them because its
    // keys belong to the context.
    SetUpConnection();
    use_tls13();
    choose_suite(0x13, 0x01);
    s()->ext.psk_kex_mode = 2;
    s()->ext.early_data_ok = 0;
    EXPECT_EQ(offer_and_parse({{{'?'}, 0}, {ticket, client_age_ms + 0x0A0B0C0D}}, 1, sess, false),
              1);
    expect_no_error();
    EXPECT_EQ(s()->ext.tick_identity, 1);
    EXPECT_EQ(SSL_SESSION_get_time(s()->session), SSL_SESSION_get_time(sess));
    // Only the first identity is checked for its age.
    EXPECT_EQ(s()->ext.early_data_ok, 0);
    // Same ticket, now as the first identity, so its age counts: 10000 ms fits the server's 10
    // seconds, 21500 ms is 11.5 seconds ahead.
    EXPECT_EQ(offer_and_parse({{ticket, client_age_ms + 0x0A0B0C0D}}, 0, sess, false), 1);
    EXPECT_EQ(s()->ext.tick_identity, 0);
    EXPECT_EQ(s()->ext.early_data_ok, early_data_ok) << client_age_ms;
  }
  SSL_SESSION_free(sess);
}

// The chosen suite uses SHA-384, the callback's session SHA-256. Such a PSK is skipped like an
// unknown identity, so the binder of 48 zeros is never verified.
TEST_F(ServerPskTest, OtherHandshakeDigestIsPassedOver) {
  choose_suite(0x13, 0x02);
  external_psk();
  SSL_SESSION* kept = s()->session;
  EXPECT_EQ(offer_and_parse({{external_identity, 0}}, 0, nullptr, true, 48), 1);
  expect_no_error();
  EXPECT_EQ(s()->session, kept);
  EXPECT_EQ(s()->ext.ticket_expected, 0);
}

TEST_F(ServerPskTest, OldStylePskCallback) {
  SSL_set_psk_server_callback(
      s(), [](SSL*, const char* identity, unsigned char* psk, unsigned int max) -> unsigned int {
        // The identity arrives as a C string. Returning 0 means there is no key; any other value
        // is the key's length.
        if (std::strcmp(identity, "client1") != 0 || max < 16) return 0;
        std::memset(psk, 0x77, 16);
        return 16;
      });
  bytes key(16, 0x77);
  // Needs only the key: tls_psk_do_binder is given the digest as an argument, so the signer has no
  // cipher or version.
  SSL_SESSION* signer = SSL_SESSION_new();
  ASSERT_NE(signer, nullptr);
  ASSERT_TRUE(SSL_SESSION_set_master_key_bytes(signer, key.data(), key.size()));
  EXPECT_EQ(offer_and_parse({{external_identity, 0}}, 0, signer, true), 1);
  SSL_SESSION_free(signer);
  expect_no_error();
  ASSERT_NE(s()->session, nullptr);
  EXPECT_EQ(s()->session->master_key_length, 16u);
  // The callback supplies only key bytes, so the handler has to build the TLS 1.3 session around
  // them itself.
  EXPECT_EQ(SSL_SESSION_get_protocol_version(s()->session), 0x304);
}

}  // namespace
}  // namespace ext_srvr_test
