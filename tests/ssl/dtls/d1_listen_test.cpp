// The stateless cookie exchange: a HelloVerifyRequest for a ClientHello
// without a valid cookie and nothing kept, the handshake set up from the
// one with a valid cookie, and every malformed datagram dropped with its
// reason.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "ssl/d1_local.h"
#include "ssl/record/record_dtls.h"
#include "ssl/statem/statem_local.h"
#include "tests/ssl/connection_fixture.h"
#include "tests/ssl/dtls/client_hello_datagram.h"
#include "tolvane/err.h"

namespace {

using dtls_test::bytes;
using dtls_test::client_hello_datagram;

// Feeds handmade and recorded ClientHello datagrams to DTLSv1_listen through memory BIOs and
// checks the return value, the bytes sent back and the newest error reason. A result of 0 means
// keep listening, whether the datagram was answered or dropped, 1 means the handshake can start,
// and -1 reports a fault in the set-up. One connection can take many datagrams in turn because a
// result of 0 leaves nothing of the client in it. The callbacks share this one fixed cookie, so a
// whole reply can be written out in advance.
const bytes the_cookie = {'c', 'o', 'o', 'k', 'i', 'e', '-', '4', '2'};

// Reports the length through len and success through the return value; the listener has to check
// both, as the fault test shows with a length that is too large.
int generate_cookie(SSL*, unsigned char* cookie, unsigned int* len) {
  std::memcpy(cookie, the_cookie.data(), the_cookie.size());
  *len = static_cast<unsigned int>(the_cookie.size());
  return 1;
}

// The length is compared first, so memcmp never reads past the nine bytes of the expected cookie.
int verify_cookie(SSL*, const unsigned char* cookie, unsigned int len) {
  return len == the_cookie.size() && std::memcmp(cookie, the_cookie.data(), len) == 0;
}

class DtlsListenTest : public ssl_test::ConnectionTest {
 protected:
  DtlsListenTest() : ConnectionTest(DTLS_server_method) {}

  void SetUp() override {
    ConnectionTest::SetUp();
    // Set on the context after the connection was made and still effective, so replacing a
    // callback on the context in mid-test also changes what s_ does.
    SSL_CTX_set_cookie_generate_cb(ctx_.get(), generate_cookie);
    SSL_CTX_set_cookie_verify_cb(ctx_.get(), verify_cookie);
    attach_bios(s_.get());
    ERR_clear_error();
  }

  // SSL_set_bio takes over both BIOs, so in_ and out_ are only borrowed. They follow the latest
  // connection given here: after a call for another one, sent() reads that connection's output,
  // and the pointers are valid only as long as it lives.
  void attach_bios(SSL* s) {
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    SSL_set_bio(s, in_, out_);
  }

  // A memory BIO keeps no datagram boundaries, so bytes left unread from one call would run into
  // the next datagram. The peer address is required by the call but not looked at here.
  int listen(const bytes& datagram, SSL* s = nullptr) {
    if (s == nullptr) s = s_.get();
    BIO_write(s->rbio, datagram.data(), static_cast<int>(datagram.size()));
    BIO_ADDR* peer = BIO_ADDR_new();
    int result = DTLSv1_listen(s, peer);
    BIO_ADDR_free(peer);
    return result;
  }

  // The data pointer leads into the BIO's own buffer, so the bytes are copied before the reset.
  // The reset makes each call return only what was written since the last one.
  bytes sent() {
    char* data = nullptr;
    long n = BIO_get_mem_data(out_, &data);
    bytes out(data, data + n);
    static_cast<void>(BIO_reset(out_));
    return out;
  }

  static int last_reason() {
    int reason = ERR_GET_REASON(ERR_peek_last_error());
    ERR_clear_error();
    return reason;
  }

  BIO* in_ = nullptr;
  BIO* out_ = nullptr;
};

TEST_F(DtlsListenTest, ClientHelloWithoutCookieGetsHelloVerifyRequest) {
  client_hello_datagram hello;
  // Six different bytes, so that a dropped or swapped byte of the sequence number shows in the
  // reply.
  hello.record_seq = 0x0000010203040506;
  EXPECT_EQ(listen(hello.datagram()), 0);
  // Version, cookie length byte and nine cookie bytes make 12. With the 12-byte message header the
  // record length is 24, and the whole reply takes 37 bytes.
  const std::size_t body_len = 2 + 1 + the_cookie.size();
  const auto n = static_cast<unsigned char>(body_len);
  const auto cookie_n = static_cast<unsigned char>(the_cookie.size());
  // Record header (the client's sequence number), then the message header
  // with one whole fragment, version 0xFEFF and the cookie.
  bytes expected = {22, 0xfe, 0xff, 0, 0, 1, 2, 3, 4, 5, 6, 0, static_cast<unsigned char>(12 + n)};
  const bytes message = {3, 0, 0, n, 0, 0, 0, 0, 0, 0, 0, n, 0xfe, 0xff, cookie_n};
  expected.insert(expected.end(), message.begin(), message.end());
  expected.insert(expected.end(), the_cookie.begin(), the_cookie.end());
  EXPECT_EQ(sent(), expected);
  // Nothing about the client is kept.
  EXPECT_EQ(s_->d1->handshake_read_seq, 0u);
  EXPECT_EQ(s_->options & SSL_OP_COOKIE_EXCHANGE, 0u);

  // A wrong cookie is no error: it gets the same reply as a missing one, byte for byte.
  hello.cookie = {'s', 't', 'a', 'l', 'e'};
  EXPECT_EQ(listen(hello.datagram()), 0);
  EXPECT_EQ(sent(), expected);
}

TEST_F(DtlsListenTest, FixedVersionServerAnswersInItsVersion) {
  ssl_test::ctx_ptr ctx(SSL_CTX_new(dtlsv1_server_method()));
  SSL_CTX_set_cookie_generate_cb(ctx.get(), generate_cookie);
  // No verify callback is needed here, because a ClientHello without a cookie gets only as far as
  // the generator.
  ssl_test::ssl_ptr s(SSL_new(ctx.get()));
  attach_bios(s.get());
  client_hello_datagram hello;
  hello.client_version = 0xfeff;
  EXPECT_EQ(listen(hello.datagram(), s.get()), 0);
  bytes out = sent();
  ASSERT_GT(out.size(), 3u);
  EXPECT_EQ(out[1], 0xfe);
  EXPECT_EQ(out[2], 0xff);

  // A DTLS 1.0 server refuses a client older than itself only; DTLS 1.2
  // refuses DTLS 1.0.
  ssl_test::ctx_ptr ctx12(SSL_CTX_new(dtlsv1_2_server_method()));
  SSL_CTX_set_cookie_generate_cb(ctx12.get(), generate_cookie);
  ssl_test::ssl_ptr s12(SSL_new(ctx12.get()));
  attach_bios(s12.get());
  // DTLS version numbers count downwards, so the older 1.0 (0xfeff) is numerically above 1.2
  // (0xfefd). The datagram is dropped with a reason, which is why the result is 0 and not -1.
  EXPECT_EQ(listen(hello.datagram(), s12.get()), 0);
  EXPECT_EQ(last_reason(), SSL_R_WRONG_VERSION_NUMBER);
  EXPECT_TRUE(sent().empty());
}

TEST_F(DtlsListenTest, ClientHelloWithValidCookieStartsTheHandshake) {
  client_hello_datagram hello;
  hello.cookie = the_cookie;
  hello.record_seq = 0x0000aabbccddeeff;
  // The client's first ClientHello was message 0 and the one returning the cookie is message 1.
  // The server's message 0 was the HelloVerifyRequest, so both directions go on from 1.
  hello.msg_seq = 1;
  const bytes datagram = hello.datagram();
  ASSERT_EQ(listen(datagram), 1) << last_reason();
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(s_->d1->handshake_read_seq, 1u);
  EXPECT_EQ(s_->d1->handshake_write_seq, 1u);
  EXPECT_EQ(s_->d1->next_handshake_write_seq, 1u);
  // All eight bytes are compared, the two of the epoch and the six of the sequence number, so the
  // server's records continue from the client's number.
  EXPECT_EQ(bytes(s_->rlayer.write_sequence, s_->rlayer.write_sequence + 8), hello.sequence());
  EXPECT_NE(s_->options & SSL_OP_COOKIE_EXCHANGE, 0u);
  EXPECT_EQ(s_->statem.hand_state, HS_READ_CLIENT_HELLO);
  EXPECT_EQ(s_->server, 1);
}

// First datagrams of gnutls-cli -u (DTLS 1.2, DTLS 1.0, PSK offering both),
// with the fuzz target's method byte in front.
TEST_F(DtlsListenTest, GnutlsClientHellosGetHelloVerifyRequests) {
  for (const char* name :
       {"gnutls_client_hello_0", "gnutls_client_hello_1", "gnutls_client_hello_2"}) {
    std::ifstream file(std::string(QZ_TESTS_DIR) + "/fuzz/seeds_dtls_listen/" + name,
                       std::ios::binary);
    bytes seed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // One method byte and a 13-byte record header make 14, so a seed must hold more than that. A
    // file that could not be opened reads as empty and stops here too.
    ASSERT_GT(seed.size(), 14u) << name;
    EXPECT_EQ(listen(bytes(seed.begin() + 1, seed.end())), 0) << name;
    EXPECT_EQ(ERR_peek_error(), 0u) << name;
    bytes out = sent();
    // Record header, message header, version with cookie length, and the cookie: 37 bytes. Epoch
    // and sequence number start at offset 3 of a datagram, hence at 4 in the seed with its extra
    // leading byte.
    ASSERT_EQ(out.size(), 13 + 12 + 3 + the_cookie.size()) << name;
    // The record sequence number is the client's.
    EXPECT_TRUE(std::equal(out.begin() + 3, out.begin() + 11, seed.begin() + 4)) << name;
  }
}

TEST_F(DtlsListenTest, FirstFragmentOfALongerClientHelloIsEnough) {
  client_hello_datagram hello;
  // The message claims 40 bytes more than the fragment carries. That is accepted because the
  // fragment starts at offset 0 and reaches past the cookie.
  hello.msg_len_extra = 40;
  EXPECT_EQ(listen(hello.datagram()), 0);
  EXPECT_FALSE(sent().empty());
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(DtlsListenTest, MalformedDatagramsAreDroppedWithTheirReason) {
  struct malformed {
    const char* what;
    bytes datagram;
    int reason;
  };
  // Changes one field before the datagram is built, so the enclosing lengths still agree and only
  // the intended check can fail.
  auto with = [](auto change) {
    client_hello_datagram h;
    change(h);
    return h.datagram();
  };
  bytes hello = client_hello_datagram().datagram();
  // Cuts the finished datagram without touching its length fields, so the record then claims more
  // than is there.
  auto truncated = [&](std::size_t n) { return bytes(hello.begin(), hello.begin() + n); };
  // Overwrites one finished byte. Offset 13 + 11 is the low byte of the fragment length, and
  // lowering it from 42 to 41 makes it disagree with the record.
  auto patched = [&](std::size_t at, unsigned char v) {
    bytes d = hello;
    d[at] = v;
    return d;
  };
  // Keeps 11 of the 12 message header bytes and rewrites the record length to 11, so that the
  // record check passes and the header check is the one to fail.
  bytes short_record = truncated(13 + 11);
  short_record[11] = 0;
  short_record[12] = 11;
  const malformed cases[] = {
      {"shorter than a record header", truncated(12), SSL_R_RECORD_TOO_SMALL},
      {"application data", with([](auto& h) { h.record_type = 23; }), SSL_R_UNEXPECTED_MESSAGE},
      {"a TLS version", with([](auto& h) { h.record_version = 0x0303; }),
       SSL_R_BAD_PROTOCOL_VERSION_NUMBER},
      {"record longer than the datagram", truncated(hello.size() - 1), SSL_R_LENGTH_MISMATCH},
      {"epoch 1", with([](auto& h) { h.epoch = 1; }), SSL_R_UNEXPECTED_MESSAGE},
      {"incomplete handshake header", short_record, SSL_R_LENGTH_MISMATCH},
      {"fragment shorter than the record", patched(13 + 11, hello[13 + 11] - 1),
       SSL_R_LENGTH_MISMATCH},
      {"not a ClientHello", with([](auto& h) { h.msg_type = 2; }), SSL_R_UNEXPECTED_MESSAGE},
      {"message sequence 3", with([](auto& h) { h.msg_seq = 3; }), SSL_R_INVALID_SEQUENCE_NUMBER},
      {"fragment offset 1", with([](auto& h) { h.frag_off = 1; }), SSL_R_FRAGMENTED_CLIENT_HELLO},
      {"fragment longer than the message", with([](auto& h) { h.msg_len_extra = -1; }),
       SSL_R_FRAGMENTED_CLIENT_HELLO},
      {"no client version", with([](auto& h) { h.body_cut = 41; }), SSL_R_LENGTH_MISMATCH},
      {"cookie beyond the fragment", with([](auto& h) {
         // The last 6 bytes of the body are suites and compression, so the cut also takes 15 bytes
         // of the cookie: 5 remain where the length byte promises 20.
         h.cookie = bytes(20, 1);
         h.body_cut = 6 + 15;
       }),
       SSL_R_LENGTH_MISMATCH},
  };
  // The input is emptied after each row, so what a dropped datagram left behind cannot become the
  // start of the next one.
  for (const auto& c : cases) {
    EXPECT_EQ(listen(c.datagram), 0) << c.what;
    EXPECT_EQ(last_reason(), c.reason) << c.what;
    EXPECT_TRUE(sent().empty()) << c.what;
    static_cast<void>(BIO_reset(in_));
  }
  // Message sequence 2 is a retried ClientHello and still answered.
  EXPECT_EQ(listen(with([](auto& h) { h.msg_seq = 2; })), 0);
  EXPECT_FALSE(sent().empty());
}

TEST_F(DtlsListenTest, ConfigurationFaultsAreFatal) {
  client_hello_datagram hello;
  hello.cookie = the_cookie;
  SSL_CTX_set_cookie_verify_cb(ctx_.get(), nullptr);
  EXPECT_EQ(listen(hello.datagram()), -1);
  EXPECT_EQ(last_reason(), SSL_R_NO_VERIFY_COOKIE_CALLBACK);

  SSL_CTX_set_cookie_generate_cb(ctx_.get(), nullptr);
  // Sent without a cookie, because the verify callback is still missing and a cookie would fail
  // there before reaching the generator.
  EXPECT_EQ(listen(client_hello_datagram().datagram()), -1);
  EXPECT_EQ(last_reason(), SSL_R_COOKIE_GEN_CALLBACK_FAILURE);
  // The cookie length travels in one byte, so 256 is the first value that cannot be sent. It
  // counts as a generator failure even though the callback returns 1.
  SSL_CTX_set_cookie_generate_cb(ctx_.get(), [](SSL*, unsigned char*, unsigned int* len) {
    *len = 256;
    return 1;
  });
  EXPECT_EQ(listen(client_hello_datagram().datagram()), -1);
  EXPECT_EQ(last_reason(), SSL_R_COOKIE_GEN_CALLBACK_FAILURE);
  EXPECT_TRUE(sent().empty());

  ssl_test::ssl_ptr unconnected(SSL_new(ctx_.get()));
  EXPECT_EQ(DTLSv1_listen(unconnected.get(), nullptr), -1);
  EXPECT_EQ(last_reason(), SSL_R_BIO_NOT_SET);

  ssl_test::ctx_ptr ctx10(SSL_CTX_new(dtlsv1_server_method()));
  ssl_test::ssl_ptr pre_standard(SSL_new(ctx10.get()));
  attach_bios(pre_standard.get());
  SSL_set_options(pre_standard.get(), SSL_OP_CISCO_ANYCONNECT);
  // The input is empty, which alone would give 0, so -1 shows that the version is refused before
  // anything is read.
  EXPECT_EQ(DTLSv1_listen(pre_standard.get(), nullptr), -1);
  EXPECT_EQ(last_reason(), SSL_R_UNSUPPORTED_SSL_VERSION);
}

// An empty memory BIO asks for a retry, and the listener turns that into 0, the same answer as for
// a dropped datagram, so a caller can simply loop.
TEST_F(DtlsListenTest, NothingToReadAsksForAnotherCall) {
  BIO_ADDR* peer = BIO_ADDR_new();
  EXPECT_EQ(DTLSv1_listen(s_.get(), peer), 0);
  BIO_ADDR_free(peer);
  EXPECT_TRUE(sent().empty());
}

}  // namespace
