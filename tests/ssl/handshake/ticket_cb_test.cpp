// The server's ticket callbacks between our client and our server: the
// ticket-key callback that seals and opens tickets, the ticket-data
// callbacks that add to a ticket and judge it, and the not-resumable
// callback. Each answer shows in whether the next connection resumes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/ssl/handshake/pair_fixture.h"
#include "tolvane/evp.h"
#include "tolvane/hmac.h"

namespace {

using namespace pair_test;

constexpr Config kTls12Psk{kTls12, "PSK-AES128-GCM-SHA256", nullptr, nullptr, 0};
constexpr Config kTls13Psk{kTls13, nullptr, "TLS_AES_128_GCM_SHA256", "X25519", 0};

// ticket_key writes this name into a ticket it seals and compares all 16 bytes when it opens one,
// which is how it recognises its own tickets.
constexpr unsigned char kName[16] = {'t', 'e', 's', 't', '-', 't', 'i', 'c',
                                     'k', 'e', 't', '-', 'k', 'e', 'y', '1'};
constexpr unsigned char kAesKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr unsigned char kHmacKey[32] = {0x55};

// What the ticket-key callback answers, and how often it was asked.
struct TicketKeys {
  // Answers for the two directions: a positive value accepts, 2 on opening also asks for a fresh
  // ticket, 0 declines, and a negative value is an error.
  int seal = 1;
  int open = 1;
  int seals = 0;
  int opens = 0;
};
TicketKeys* keys;

// One callback serves both directions. When sealing (enc is 1) name and iv are outputs; when
// opening they come from the ticket. Both paths have to leave the cipher and the HMAC context
// initialised with the same keys, or the ticket would not open again. The configured answer is
// returned only after that set-up, except that an answer of 0 or less leaves at once with both
// contexts untouched.
int ticket_key(SSL*, unsigned char* name, unsigned char* iv, EVP_CIPHER_CTX* cipher, HMAC_CTX* hmac,
               int enc) {
  if (enc == 1) {
    ++keys->seals;
    if (keys->seal <= 0) return keys->seal;
    std::memcpy(name, kName, sizeof kName);
    std::memset(iv, 0x42, 16);
    if (!EVP_EncryptInit_ex(cipher, EVP_aes_128_cbc(), nullptr, kAesKey, iv)) return -1;
  } else {
    ++keys->opens;
    // A foreign name is answered with 0, so the ticket is passed over and the handshake goes on
    // without it, whatever keys->open says.
    if (std::memcmp(name, kName, sizeof kName) != 0) return 0;
    if (keys->open <= 0) return keys->open;
    if (!EVP_DecryptInit_ex(cipher, EVP_aes_128_cbc(), nullptr, kAesKey, iv)) return -1;
  }
  if (!HMAC_Init_ex(hmac, kHmacKey, sizeof kHmacKey, EVP_sha256(), nullptr)) return -1;
  return enc == 1 ? keys->seal : keys->open;
}

int count_session(SSL*, SSL_SESSION*);
int sessions_received;
// Returning 0 tells the library that the callback kept no reference to the session, so there is
// nothing to free here.
int count_session(SSL*, SSL_SESSION*) {
  ++sessions_received;
  return 0;
}

class TicketCb : public PairTest {
 protected:
  // Contexts whose server keeps no cache, so that only a ticket resumes.
  void SetUp() override {
    PairTest::SetUp();
    keys = &keys_;
    sessions_received = 0;
  }
  // The contexts go before the opener's data does.
  void TearDown() override {
    client_ctx_.reset();
    server_ctx_.reset();
    PairTest::TearDown();
  }
  // Replaces both contexts, so each case starts without callbacks or sessions of the case before.
  // The client's cache mode is switched on because the new-session callback is tied to client-side
  // caching.
  void contexts(const Config& c) {
    client_ctx_ = context(c, false);
    server_ctx_ = context(c, true);
    SSL_CTX_ctrl(server_ctx_.get(), SSL_CTRL_SET_SESS_CACHE_MODE, SSL_SESS_CACHE_OFF, nullptr);
    SSL_CTX_ctrl(client_ctx_.get(), SSL_CTRL_SET_SESS_CACHE_MODE, SSL_SESS_CACHE_CLIENT, nullptr);
    SSL_CTX_sess_set_new_cb(client_ctx_.get(), count_session);
  }
  void use_ticket_key_cb() {
    // The control takes a generic function pointer, hence the cast; the library casts it back to
    // the callback's real type before calling it.
    SSL_CTX_callback_ctrl(server_ctx_.get(), SSL_CTRL_SET_TLSEXT_TICKET_KEY_CB,
                          reinterpret_cast<void (*)(void)>(ticket_key));
  }
  TicketKeys keys_;
  ctx_ptr client_ctx_;
  ctx_ptr server_ctx_;
};

// Each case makes one connection to obtain a ticket and a second one to present it. The answer for
// opening is changed only between the two, so the first handshake is the same in each case.
TEST_F(TicketCb, TicketKeyAnswersDecideResumptionAndRenewal) {
  struct Case {
    Config config;
    int open;
    bool completes;
    bool resumes;
    int seals;  // during the second handshake
  };
  // Read a row as: the answer to opening, then what the second handshake does. For TLS 1.2 an
  // answer of 2 resumes and seals one replacement, 0 falls back to a full handshake that seals one
  // new ticket, and -1 fails the handshake before anything is sealed.
  const Case cases[] = {
      {kTls12Psk, 1, true, true, 0},
      {kTls12Psk, 2, true, true, 1},
      {kTls12Psk, 0, true, false, 1},
      {kTls12Psk, -1, false, false, 0},
      // The external key still resumes its session; a resumption earns one ticket.
      {kTls13Psk, 1, true, true, 0},
      {kTls13Psk, 2, true, true, 1},
      {kTls13Psk, 0, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.config.version) + " open " + std::to_string(c.open));
    keys_ = {};
    contexts(c.config);
    use_ticket_key_cb();
    SSL_SESSION* session = first_session(client_ctx_.get(), server_ctx_.get());
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(keys_.seals, 1);
    keys_.open = c.open;
    // Dropping the first connection's seal makes the count below cover the second handshake alone;
    // opens needs no reset, as the first connection had no ticket to offer.
    keys_.seals = 0;
    Pair again = pair(client_ctx_.get(), server_ctx_.get(), session);
    SSL_SESSION_free(session);
    ASSERT_EQ(handshake(again.client.get(), again.server.get()), c.completes) << errors();
    EXPECT_EQ(keys_.opens, 1);
    if (c.completes) {
      exchange(again.client.get(), again.server.get());
      EXPECT_EQ(SSL_session_reused(again.server.get()), c.resumes ? 1 : 0);
      EXPECT_EQ(keys_.seals, c.seals);
    }
    // The failing case leaves entries in the error queue that would otherwise show up in the next
    // pass.
    ERR_clear_error();
  }
}

// Declining to seal: below TLS 1.3 the server sends an empty ticket, which
// resumes nothing; a TLS 1.3 server sends no ticket at all.
TEST_F(TicketCb, DecliningToSealLeavesTheClientWithoutTicket) {
  for (const Config& c : {kTls12Psk, kTls13Psk}) {
    SCOPED_TRACE(c.version);
    keys_ = {};
    keys_.seal = 0;
    sessions_received = 0;
    contexts(c);
    use_ticket_key_cb();
    SSL_SESSION* session = first_session(client_ctx_.get(), server_ctx_.get());
    // first_session still returns a session here, although the client's new-session callback is
    // never called, as the zero count below shows.
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(keys_.seals, 1);
    EXPECT_EQ(sessions_received, 0);
    Pair again = pair(client_ctx_.get(), server_ctx_.get(), session);
    SSL_SESSION_free(session);
    ASSERT_TRUE(handshake(again.client.get(), again.server.get())) << errors();
    // With no usable ticket the client has nothing to send back, so the opening side of the
    // callback is not reached.
    EXPECT_EQ(keys_.opens, 0);
    // Checked for TLS 1.2 only, because in TLS 1.3 the external key counts as a resumed session
    // even without a ticket.
    if (c.version == kTls12) EXPECT_EQ(SSL_session_reused(again.server.get()), 0);
  }
}

// What the ticket-data callbacks saw, and what the decryption one answers.
struct TicketData {
  int answer = SSL_TICKET_RETURN_USE;
  int generated = 0;
  int status = -1;
  std::string appdata;
};

// Runs when a ticket is about to be made, so its count tells how many tickets were issued. The 8
// is the length of the text without its terminating null, which is also what judge_data reads
// back.
int generate_data(SSL* s, void* arg) {
  ++static_cast<TicketData*>(arg)->generated;
  return SSL_SESSION_set1_ticket_appdata(SSL_get_session(s), "app-data", 8);
}

// Records the status and the data found in the ticket, then gives the verdict. The configured
// answer applies only when a ticket was opened. The session may be null when there was none, so it
// is tested before its data is read.
int judge_data(SSL*, SSL_SESSION* ss, const unsigned char*, size_t, int status, void* arg) {
  auto* data = static_cast<TicketData*>(arg);
  data->status = status;
  void* bytes = nullptr;
  size_t len = 0;
  if (ss != nullptr && SSL_SESSION_get0_ticket_appdata(ss, &bytes, &len) == 1) {
    data->appdata.assign(static_cast<const char*>(bytes), len);
  }
  // Without a ticket to judge, ask for a new one.
  if (status != SSL_TICKET_SUCCESS && status != SSL_TICKET_SUCCESS_RENEW) {
    return SSL_TICKET_RETURN_IGNORE_RENEW;
  }
  return data->answer;
}

TEST_F(TicketCb, TicketDataTravelsInTheTicketAndItsVerdictHolds) {
  struct Case {
    Config config;
    int answer;
    bool completes;
    bool resumes;
    int generated;  // during the second handshake
  };
  // The verdict sets both outcomes. With USE_RENEW the session resumes and one ticket is
  // generated; with IGNORE the full handshake issues none, while IGNORE_RENEW issues one; ABORT
  // fails the handshake. In TLS 1.3 a plain USE suppresses the renewal that the status proposes,
  // hence 0 there.
  const Case cases[] = {
      {kTls12Psk, SSL_TICKET_RETURN_USE, true, true, 0},
      {kTls12Psk, SSL_TICKET_RETURN_USE_RENEW, true, true, 1},
      {kTls12Psk, SSL_TICKET_RETURN_IGNORE, true, false, 0},
      {kTls12Psk, SSL_TICKET_RETURN_IGNORE_RENEW, true, false, 1},
      {kTls12Psk, SSL_TICKET_RETURN_ABORT, false, false, 0},
      {kTls13Psk, SSL_TICKET_RETURN_USE, true, true, 0},
      {kTls13Psk, SSL_TICKET_RETURN_USE_RENEW, true, true, 1},
      {kTls13Psk, SSL_TICKET_RETURN_ABORT, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.config.version) + " answer " + std::to_string(c.answer));
    // The server context is given the address of this local, so every pass builds new contexts
    // before it registers its own data.
    TicketData data;
    contexts(c.config);
    ASSERT_EQ(SSL_CTX_set_session_ticket_cb(server_ctx_.get(), generate_data, judge_data, &data),
              1);
    SSL_SESSION* session = first_session(client_ctx_.get(), server_ctx_.get());
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(data.generated, 1);
    // The verdict under test is set only now, when the first connection has already earned its
    // ticket.
    data.answer = c.answer;
    data.generated = 0;
    Pair again = pair(client_ctx_.get(), server_ctx_.get(), session);
    SSL_SESSION_free(session);
    ASSERT_EQ(handshake(again.client.get(), again.server.get()), c.completes) << errors();
    // The server's own keys always renew a TLS 1.3 ticket.
    EXPECT_EQ(data.status,
              c.config.version == kTls13 ? SSL_TICKET_SUCCESS_RENEW : SSL_TICKET_SUCCESS);
    EXPECT_EQ(data.appdata, "app-data");
    if (c.completes) {
      exchange(again.client.get(), again.server.get());
      EXPECT_EQ(SSL_session_reused(again.server.get()), c.resumes ? 1 : 0);
      EXPECT_EQ(data.generated, c.generated);
    }
    ERR_clear_error();
  }
}

int forward_secure_seen;
// Returning 1 marks the session as not resumable; the flag is kept so that the test can compare it
// for each key exchange.
int not_resumable(SSL*, int is_forward_secure) {
  forward_secure_seen = is_forward_secure;
  return 1;
}

TEST_F(TicketCb, NotResumableSessionIsNeitherTicketedNorCached) {
  // Only a DHE or ECDHE key exchange counts as forward secure, not ECDHE-PSK.
  for (const char* ciphers :
       {"PSK-AES128-GCM-SHA256", "ECDHE-PSK-AES128-CBC-SHA256", "AECDH-AES128-SHA:@SECLEVEL=0"}) {
    SCOPED_TRACE(ciphers);
    const Config c{kTls12, ciphers, nullptr, nullptr, 0};
    // The contexts are built directly rather than through contexts(), which would turn the
    // server's cache off and leave the cached half of the claim untested.
    client_ctx_ = context(c, false);
    server_ctx_ = context(c, true);
    SSL_CTX_set_not_resumable_session_callback(server_ctx_.get(), not_resumable);
    // The callback passes 0 or 1, so a value still at -1 afterwards would show that it was not
    // called.
    forward_secure_seen = -1;
    SSL_SESSION* session = first_session(client_ctx_.get(), server_ctx_.get());
    ASSERT_NE(session, nullptr);
    // The first five characters pick out the anonymous ECDH suite: "AECDH" matches and expects 1,
    // while "PSK-A" and "ECDHE" do not and expect 0.
    EXPECT_EQ(forward_secure_seen, std::strncmp(ciphers, "AECDH", 5) == 0 ? 1 : 0);
    Pair again = pair(client_ctx_.get(), server_ctx_.get(), session);
    SSL_SESSION_free(session);
    ASSERT_TRUE(handshake(again.client.get(), again.server.get())) << errors();
    EXPECT_EQ(SSL_session_reused(again.server.get()), 0);
    EXPECT_EQ(SSL_session_reused(again.client.get()), 0);
  }
}

}  // namespace
