// Hellos rewritten on their way between our client and our server: the
// receiving side ends the handshake with the reason of the fault and the
// other side gets the matching alert; a harmless change lets it complete.
#include <gtest/gtest.h>

#include <string>

#include "tests/ssl/handshake/pair_fixture.h"
#include "tests/ssl/handshake/rewriting_link.h"

namespace {

using namespace pair_test;

constexpr int kClientHello = 1;
constexpr int kServerHello = 2;  // also HelloRetryRequest
constexpr unsigned kServerName = 0;
constexpr unsigned kGroups = 10;
constexpr unsigned kAlpn = 16;
constexpr unsigned kPsk = 41;
constexpr unsigned kKeyShare = 51;

constexpr Config kTls13Psk{kTls13, nullptr, "TLS_AES_128_GCM_SHA256", "X25519", 0};
constexpr Config kTls12Psk{kTls12, "PSK-AES128-GCM-SHA256", nullptr, nullptr, SSL_OP_NO_TICKET};
// The client's key share is for X25519, the server only takes P-256.
constexpr Config kTls13Retry{kTls13, nullptr, "TLS_AES_128_GCM_SHA256", "X25519:P-256", 0};

// Splits the body into its parts, lets change edit them and joins them into a new body. The
// callbacks below edit the extension list and adjust no length by hand. change is a plain function
// pointer, so a lambda passed here cannot capture anything.
void rewrite_hello(Bytes& body, bool client_hello, void (*change)(Hello&)) {
  Hello h = Hello::split(body, client_hello);
  change(h);
  body = h.join();
}

// Offset of a ClientHello's suite list (its 2-byte length) in the body.
size_t suites_at(const Bytes& body) { return 2 + 32 + 1 + body[34]; }

struct Case {
  const char* name;
  Config config;
  const char* server_groups;  // null: those of the config
  bool to_server;             // the client's message is rewritten
  int message_type;
  // Edits the message body in place and may change its size.
  RewritingLink::Rewrite rewrite;
  // What the receiver must report. The sender is checked only against the alert field, which the
  // receiver sends back.
  int reason;  // of the side that receives the message
  int alert;
};

const Case kCases[] = {
    {"ClientHello: duplicate extension", kTls13Psk, nullptr, true, kClientHello,
     [](Bytes& b) {
       rewrite_hello(b, true, [](Hello& h) {
         // The copy goes to the front so that pre_shared_key stays last; at the back it would
         // break the ordering rule that the next case tests.
         h.extensions.insert(h.extensions.begin(), {kGroups, *h.find(kGroups)});
       });
     },
     SSL_R_BAD_EXTENSION, SSL_AD_ILLEGAL_PARAMETER},
    {"ClientHello: pre_shared_key not last", kTls13Psk, nullptr, true, kClientHello,
     [](Bytes& b) {
       rewrite_hello(b, true, [](Hello& h) {
         // TLS 1.3 requires pre_shared_key to be the last extension of a ClientHello. The swap
         // needs at least two extensions, as size() - 2 would wrap around with fewer.
         std::swap(h.extensions.back(), h.extensions[h.extensions.size() - 2]);
       });
     },
     SSL_R_BAD_EXTENSION, SSL_AD_ILLEGAL_PARAMETER},
    {"ClientHello: bad binder", kTls13Psk, nullptr, true, kClientHello,
     [](Bytes& b) { b.back() ^= 1; }, SSL_R_BINDER_DOES_NOT_VERIFY, SSL_AD_ILLEGAL_PARAMETER},
    {"ClientHello: only a suite the server lacks", kTls13Psk, nullptr, true, kClientHello,
     [](Bytes& b) {
       // With a 32-byte session id the suite list's length is at 2 + 32 + 1 + 32 = 67.
       const size_t at = suites_at(b);
       const size_t len = b[at] << 8 | b[at + 1];
       // Takes out the 2-byte length along with the suites, and the insertion puts both back:
       // length 2, then suite 0x1302, while the server is configured for TLS_AES_128_GCM_SHA256
       // (0x1301). The edit spoils the PSK binder as well, so the expected reason also shows that
       // the missing suite is what gets reported.
       b.erase(b.begin() + at, b.begin() + at + 2 + len);
       b.insert(b.begin() + at, {0x00, 0x02, 0x13, 0x02});
     },
     SSL_R_NO_SHARED_CIPHER, SSL_AD_HANDSHAKE_FAILURE},
    {"ClientHello: a byte after the extension block", kTls13Psk, nullptr, true, kClientHello,
     [](Bytes& b) { b.push_back(0); }, SSL_R_LENGTH_MISMATCH, SSL_AD_DECODE_ERROR},
    {"ClientHello: last extension cut short", kTls12Psk, nullptr, true, kClientHello,
     [](Bytes& b) { b.pop_back(); }, SSL_R_LENGTH_MISMATCH, SSL_AD_DECODE_ERROR},
    {"ClientHello: no null compression", kTls12Psk, nullptr, true, kClientHello,
     [](Bytes& b) {
       const size_t at = suites_at(b);
       // Skips the suite list to the length byte of the compression methods. That byte is also the
       // distance to the last method: with one method it is 1, and comp + 1 is the byte to change.
       const size_t comp = at + 2 + (b[at] << 8 | b[at + 1]);
       b[comp + b[comp]] = 1;  // the null method comes last
     },
     SSL_R_NO_COMPRESSION_SPECIFIED, SSL_AD_DECODE_ERROR},
    // The hello is taken; only the changed transcript (in the extended
    // master secret) ends the handshake, at the client's first protected record.
    {"ClientHello: unknown extension is skipped", kTls12Psk, nullptr, true, kClientHello,
     [](Bytes& b) {
       // A TLS 1.2 hello carries no PSK binder, so nothing in the hello itself gives the addition
       // away; under TLS 1.3 the binder would no longer match.
       rewrite_hello(b, true, [](Hello& h) { h.extensions.push_back({0x7a7a, {1, 2, 3}}); });
     },
     SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC, SSL_AD_BAD_RECORD_MAC},
    {"ServerHello: supported_groups, which belongs elsewhere", kTls13Psk, nullptr, false,
     kServerHello,
     [](Bytes& b) {
       rewrite_hello(b, false, [](Hello& h) {
         // The body is well formed, a list length of 2 and then group 0x001d (X25519), so only the
         // extension's place in a ServerHello is wrong.
         h.extensions.push_back({kGroups, {0, 2, 0, 0x1d}});
       });
     },
     SSL_R_BAD_EXTENSION, SSL_AD_ILLEGAL_PARAMETER},
    {"ServerHello: server_name never asked for", kTls13Psk, nullptr, false, kServerHello,
     [](Bytes& b) {
       // An empty body is what a server sends to acknowledge server_name, so the fault is only
       // that the client did not ask.
       rewrite_hello(b, false, [](Hello& h) { h.extensions.push_back({kServerName, {}}); });
     },
     SSL_R_UNSOLICITED_EXTENSION, SSL_AD_UNSUPPORTED_EXTENSION},
    {"ServerHello: duplicate key_share", kTls13Psk, nullptr, false, kServerHello,
     [](Bytes& b) {
       rewrite_hello(b, false, [](Hello& h) {
         // The second key_share equals the first, so repetition is the only fault; its contents
         // would be accepted.
         h.extensions.push_back({kKeyShare, *h.find(kKeyShare)});
       });
     },
     SSL_R_BAD_EXTENSION, SSL_AD_ILLEGAL_PARAMETER},
    {"ServerHello: suite not offered", kTls13Psk, nullptr, false, kServerHello,
     [](Bytes& b) { b[2 + 32 + 1 + b[34] + 1] = 0x02; }, SSL_R_WRONG_CIPHER_RETURNED,
     SSL_AD_ILLEGAL_PARAMETER},
    {"ServerHello: session id not echoed", kTls13Psk, nullptr, false, kServerHello,
     [](Bytes& b) { b[35] ^= 1; }, SSL_R_INVALID_SESSION_ID, SSL_AD_ILLEGAL_PARAMETER},
    {"ServerHello: unsolicited ALPN", kTls12Psk, nullptr, false, kServerHello,
     [](Bytes& b) {
       rewrite_hello(b, false, [](Hello& h) {
         // A well-formed answer: list length 3, name length 2, then the name h2.
         h.extensions.push_back({kAlpn, {0, 3, 2, 'h', '2'}});
       });
     },
     SSL_R_UNSOLICITED_EXTENSION, SSL_AD_UNSUPPORTED_EXTENSION},
    {"ServerHello: a byte after the extension block", kTls12Psk, nullptr, false, kServerHello,
     [](Bytes& b) { b.push_back(0); }, SSL_R_BAD_LENGTH, SSL_AD_DECODE_ERROR},
    {"HelloRetryRequest: changes nothing", kTls13Retry, "P-256", false, kServerHello,
     [](Bytes& b) {
       rewrite_hello(b, false, [](Hello& h) {
         // The key_share of a HelloRetryRequest names the group to retry with. Without it the
         // client has no reason to send a different second hello, which TLS 1.3 treats as an
         // error.
         std::erase_if(h.extensions, [](const auto& e) { return e.first == kKeyShare; });
       });
     },
     SSL_R_NO_CHANGE_FOLLOWING_HRR, SSL_AD_ILLEGAL_PARAMETER},
    {"HelloRetryRequest: asks for the group already sent", kTls13Retry, "P-256", false,
     kServerHello,
     [](Bytes& b) { rewrite_hello(b, false, [](Hello& h) {
                      *h.find(kKeyShare) = {0x00, 0x1d};
                    }); },
     SSL_R_BAD_KEY_SHARE, SSL_AD_ILLEGAL_PARAMETER},
};

// How each side's handshake ended: 1 done, else the reason of its first
// error (an alert received shows as its offset reason).
struct Ends {
  // 0 means still running, and -1 a failure that queued no reason.
  int client = 0;
  int server = 0;
};

class BadHello : public PairTest {
 protected:
  // Advances one side by one call and records its end the first time it has one. Wanting to read
  // or write leaves end at 0, so the side is called again in the next round.
  static int step(SSL* s, int& end) {
    if (end != 0) return end;
    // Both sides run on one thread and share its error queue, so errors of the other side must go
    // before this call.
    ERR_clear_error();
    const int r = SSL_do_handshake(s);
    if (r == 1) {
      end = 1;
    } else if (const int e = SSL_get_error(s, r);
               e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
      end = ERR_GET_REASON(ERR_peek_error());
      // A reason of 0 would read as still running, and run would step the failed side again.
      if (end == 0) end = -1;
    }
    return end;
  }

  // Goes on after one side has failed, because the other still has to read the alert. A side that
  // never ends keeps 0 after 50 rounds, which matches no expected value, so a stall fails the test
  // instead of hanging it.
  static Ends run(SSL* client, SSL* server, RewritingLink& link) {
    Ends ends;
    for (int round = 0; round < 50 && (ends.client == 0 || ends.server == 0); ++round) {
      step(client, ends.client);
      // Pumping after each step gets this side's output, rewritten if it is the chosen message, to
      // the peer before the peer's turn.
      link.pump();
      step(server, ends.server);
      link.pump();
    }
    ERR_clear_error();
    return ends;
  }
};

TEST_F(BadHello, EachFaultEndsWithItsReasonAndAlert) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ctx_ptr client_ctx = context(c.config, false);
    ctx_ptr server_ctx = context(c.config, true);
    if (c.server_groups != nullptr) {
      // Both contexts are made from the same config, so a difference in groups has to be set here,
      // and before SSL_new, since an SSL takes its settings from the context when it is created.
      ASSERT_EQ(SSL_CTX_ctrl(server_ctx.get(), SSL_CTRL_SET_GROUPS_LIST, 0,
                             const_cast<char*>(c.server_groups)),
                1);
    }
    ssl_ptr client(SSL_new(client_ctx.get()));
    ssl_ptr server(SSL_new(server_ctx.get()));
    RewritingLink link(client.get(), server.get());
    // Has to be in place before the first step, which already produces the ClientHello.
    link.rewrite(c.to_server, c.message_type, c.rewrite);
    const Ends ends = run(client.get(), server.get(), link);
    const int receiver = c.to_server ? ends.server : ends.client;
    const int sender = c.to_server ? ends.client : ends.server;
    EXPECT_EQ(receiver, c.reason);
    // An alert received is reported as the offset plus its number: illegal_parameter, alert 47,
    // gives SSL_AD_REASON_OFFSET + 47.
    EXPECT_EQ(sender, SSL_AD_REASON_OFFSET + c.alert);
  }
}

}  // namespace
