// NewSessionTicket: the stateless ticket as the ticket decryption reads it,
// the application declining a ticket, and the TLS 1.3 per-ticket sessions.
#include <cstring>

#include "ssl/t1_lib_local.h"
#include "tests/ssl/srvr_msg_fixture.h"
#include "tolvane/evp.h"
#include "tolvane/kdf.h"

namespace srvr_test {
namespace {

// Builds NewSessionTicket messages and checks them from the reader's side: a TLS 1.2 ticket is
// decrypted back into a session, and a TLS 1.3 ticket's key is derived again independently.
// NewTicketTest fills in a session by hand, and use_tls13_suite moves connection and session to
// TLS 1.3 together. Each build can change the connection's session, nonce and ticket count, so
// later checks in a test rest on the builds before them. The constant is the 17 bytes ahead of a
// TLS 1.3 ticket: lifetime, age add, nonce length and nonce.
constexpr std::size_t tls13_prequel = 4 + 4 + 1 + 8;

// Returning 0 declines the ticket without an error, while the negative result of the next callback
// is fatal.
int declining_key_cb(SSL*, unsigned char*, unsigned char*, EVP_CIPHER_CTX*, HMAC_CTX*, int) {
  return 0;
}
int failing_key_cb(SSL*, unsigned char*, unsigned char*, EVP_CIPHER_CTX*, HMAC_CTX*, int) {
  return -1;
}

class NewTicketTest : public ServerMsgTest {
 protected:
  void SetUp() override {
    ServerMsgTest::SetUp();
    use_suite("TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256");
    SSL_SESSION* ss = s_->session;
    ss->ssl_version = 0x0303;
    ss->cipher = s_->s3->tmp.new_cipher;
    ss->cipher_id = ss->cipher->id;
    ss->master_key_length = 48;
    std::memset(ss->master_key, 0x5A, 48);
    // 7200 seconds is 0x1C20, the lifetime seen at the start of the messages.
    ss->timeout = 7200;
  }

  void use_tls13_suite() {
    use_tls13();
    use_suite("TLS_AES_128_GCM_SHA256");
    // Cipher, cipher id and version change together, or the session would still describe the TLS
    // 1.2 suite.
    s_->session->cipher = s_->s3->tmp.new_cipher;
    s_->session->cipher_id = s_->session->cipher->id;
    s_->session->ssl_version = 0x0304;
    std::memset(s_->resumption_master_secret, 0x3C, 32);
  }

  // HKDF-Expand-Label(resumption_master_secret, "resumption", nonce, 32),
  // with the label built byte for byte.
  bytes resumption_psk(const bytes& nonce) {
    // The label length 16 is the six characters of "tls13 " plus the ten of "resumption". With an
    // eight-byte nonce the info is 2 + 1 + 16 + 1 + 8 = 28 bytes.
    const bytes info =
        cat({u16(32),
             {16},
             bytes{'t', 'l', 's', '1', '3', ' ', 'r', 'e', 's', 'u', 'm', 'p', 't', 'i', 'o', 'n'},
             {static_cast<unsigned char>(nonce.size())},
             nonce});
    EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
    bytes out(32);
    std::size_t len = out.size();
    EXPECT_GT(EVP_PKEY_derive_init(pctx), 0);
    // The secret is already a pseudorandom key, so the extract step is skipped.
    EXPECT_GT(EVP_PKEY_CTX_hkdf_mode(pctx, EVP_PKEY_HKDEF_MODE_EXPAND_ONLY), 0);
    EXPECT_GT(EVP_PKEY_CTX_set_hkdf_md(pctx, EVP_sha256()), 0);
    EXPECT_GT(EVP_PKEY_CTX_set1_hkdf_key(pctx, s_->resumption_master_secret, 32), 0);
    EXPECT_GT(EVP_PKEY_CTX_add1_hkdf_info(pctx, info.data(), static_cast<int>(info.size())), 0);
    EXPECT_GT(EVP_PKEY_derive(pctx, out.data(), &len), 0);
    EVP_PKEY_CTX_free(pctx);
    return out;
  }
};

TEST_F(NewTicketTest, Tls12StatelessTicketDecryptsToTheSession) {
  // With a null output this only measures the encoding, from which the ticket's size is predicted.
  const int der_len = i2d_SSL_SESSION(s_->session, nullptr);
  const bytes body = build(tls_construct_new_session_ticket);
  ASSERT_EQ(built_, 1);
  // CBC padding adds between 1 and 16 bytes, so a full extra block appears on an exact multiple:
  // 96 and 100 bytes both become 112.
  const std::size_t enc_len = (static_cast<std::size_t>(der_len) / 16 + 1) * 16;
  // Key name, IV, ciphertext and a 32-byte MAC.
  const std::size_t ticket_len = 16 + 16 + enc_len + 32;
  ASSERT_EQ(body.size(), 6 + ticket_len);
  EXPECT_EQ(bytes(body.begin(), body.begin() + 6), cat({{0, 0, 0x1c, 0x20}, u16(ticket_len)}));
  EXPECT_EQ(bytes(body.begin() + 6, body.begin() + 22),
            bytes(s_->session_ctx->tick_key_name, s_->session_ctx->tick_key_name + 16));

  SSL_SESSION* back = nullptr;
  const unsigned char id[32] = {9};
  // The six bytes skipped are the lifetime and the ticket length, which are not part of the ticket
  // itself.
  EXPECT_EQ(tls_decrypt_ticket(s_.get(), body.data() + 6, ticket_len, id, sizeof id, &back),
            SSL_TICKET_SUCCESS);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->master_key_length, 48u);
  EXPECT_EQ(bytes(back->master_key, back->master_key + 48), bytes(48, 0x5A));
  SSL_SESSION_free(back);

  // A resumption announces no lifetime.
  s_->hit = 1;
  const bytes resumed = build(tls_construct_new_session_ticket);
  ASSERT_EQ(built_, 1);
  EXPECT_EQ(bytes(resumed.begin(), resumed.begin() + 4), (bytes{0, 0, 0, 0}));
}

// Below TLS 1.3 the empty ticket of RFC 5077 says "no ticket this time"; a
// TLS 1.3 server sends nothing instead, and the ticket counts as sent.
TEST_F(NewTicketTest, KeyCallbackDecliningOrFailing) {
  s_->session_ctx->ticket_key_cb = declining_key_cb;
  // Four bytes of zero lifetime and a zero ticket length.
  EXPECT_EQ(build(tls_construct_new_session_ticket), (bytes{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(built_, 1);

  use_tls13_suite();
  EXPECT_EQ(build(tls_construct_new_session_ticket), bytes{});
  EXPECT_EQ(built_, CON_FUNC_DONT_SEND);
  // The count is 1 after two builds: the empty TLS 1.2 ticket did not add to it, but the declined
  // TLS 1.3 one did and also used up a nonce.
  EXPECT_EQ(s_->sent_tickets, 1u);
  EXPECT_EQ(s_->next_ticket_nonce, 1u);
  expect_no_error();

  // The failing callback comes last, since its fatal state would spoil the no-error check above.
  s_->session_ctx->ticket_key_cb = failing_key_cb;
  build(tls_construct_new_session_ticket);
  EXPECT_EQ(built_, 0);
  expect_fatal(SSL_AD_INTERNAL_ERROR, SSL_R_CALLBACK_FAILED);
}

TEST_F(NewTicketTest, Tls13TicketsEachHaveTheirNonceSessionAndMasterKey) {
  use_tls13_suite();
  SSL_SESSION* first_session = nullptr;
  bytes first_id;
  for (std::uint64_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const bytes body = build(tls_construct_new_session_ticket);
    ASSERT_EQ(built_, 1);
    // The nonce is the ticket counter as eight big-endian bytes.
    const bytes nonce = {0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(n)};
    SSL_SESSION* ss = s_->session;
    // The age add is not known beforehand, so it is read from the session after the build.
    const std::uint32_t age_add = ss->ext.tick_age_add;
    EXPECT_EQ(
        bytes(body.begin(), body.begin() + tls13_prequel),
        cat({{0, 0, 0x1c, 0x20},
             {static_cast<unsigned char>(age_add >> 24), static_cast<unsigned char>(age_add >> 16),
              static_cast<unsigned char>(age_add >> 8), static_cast<unsigned char>(age_add)},
             {8},
             nonce}));
    // Ticket, then the extension block: empty without early data.
    EXPECT_EQ(bytes(body.end() - 2, body.end()), (bytes{0, 0}));
    ASSERT_EQ(ss->master_key_length, 32u);
    EXPECT_EQ(bytes(ss->master_key, ss->master_key + 32), resumption_psk(nonce));
    const bytes id(ss->session_id, ss->session_id + ss->session_id_length);
    EXPECT_EQ(id.size(), 32u);
    if (n == 0) {
      first_session = ss;
      // The extra reference keeps the first session alive after the connection moves on, so its
      // address cannot be reused and the pointer comparison stays meaningful.
      SSL_SESSION_up_ref(first_session);
      first_id = id;
    } else {
      EXPECT_NE(ss, first_session) << "a later ticket starts from a copy";
      EXPECT_NE(id, first_id);
    }
  }
  EXPECT_EQ(s_->sent_tickets, 2u);
  EXPECT_EQ(s_->next_ticket_nonce, 2u);
  SSL_SESSION_free(first_session);
}

// Early data with anti-replay needs the session in the cache: the ticket
// is its id.
TEST_F(NewTicketTest, Tls13StatefulTicketIsTheSessionId) {
  use_tls13_suite();
  s_->max_early_data = 16384;
  const bytes body = build(tls_construct_new_session_ticket);
  ASSERT_EQ(built_, 1);
  const SSL_SESSION* ss = s_->session;
  // The 32-byte id is followed by eight extension bytes: type 0x002A, length 4 and 0x00004000,
  // which is 16384. Comparing to the end also rules out trailing data.
  EXPECT_EQ(bytes(body.begin() + tls13_prequel, body.end()),
            cat({u16(32),
                 bytes(ss->session_id, ss->session_id + 32),
                 {0x00, 0x08, 0x00, 0x2A, 0x00, 0x04, 0x00, 0x00, 0x40, 0x00}}));
  EXPECT_EQ(ss->ext.max_early_data, 16384u);
}

}  // namespace
}  // namespace srvr_test
