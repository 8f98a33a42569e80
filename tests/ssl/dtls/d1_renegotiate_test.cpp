// Renegotiation and fragmented flights of our DTLS pair: a connection freed
// while its ChangeCipherSpec waits on a blocked write, and the message trace
// of a Finished that went out in fragments.
#include <cstring>
#include <string>
#include <vector>

#include "ssl/d1_local.h"
#include "ssl/pqueue.h"
#include "ssl/record/record_local.h"
#include "ssl/statem/statem_dtls.h"
#include "tests/ssl/handshake/pair_fixture.h"

namespace {

using pair_test::ctx_ptr;
using pair_test::ssl_ptr;

// The longest identity makes the ClientKeyExchange fill the smallest
// datagram, so that the ChangeCipherSpec after it needs a flush of its own.
unsigned int long_identity_psk(SSL*, const char*, char* identity, unsigned int max_identity,
                               unsigned char* psk, unsigned int max_psk) {
  if (max_identity < 128 || max_psk < sizeof pair_test::kKey) return 0;
  std::memset(identity, 105, 128);
  identity[128] = '\0';
  std::memcpy(psk, pair_test::kKey, sizeof pair_test::kKey);
  return sizeof pair_test::kKey;
}

unsigned int any_identity_psk(SSL*, const char*, unsigned char* psk, unsigned int max_psk) {
  if (max_psk < sizeof pair_test::kKey) return 0;
  std::memcpy(psk, pair_test::kKey, sizeof pair_test::kKey);
  return sizeof pair_test::kKey;
}

// A filter that refuses every write, asking to be called again, while its
// flag is set; everything else goes to the BIO after it.
int refusing_write(BIO* b, const char* data, int len) {
  BIO_clear_retry_flags(b);
  if (*static_cast<bool*>(BIO_get_data(b))) {
    BIO_set_retry_write(b);
    return -1;
  }
  return BIO_write(BIO_next(b), data, len);
}

int passing_read(BIO* b, char* data, int len) {
  BIO_clear_retry_flags(b);
  const int n = BIO_read(BIO_next(b), data, len);
  BIO_copy_next_retry(b);
  return n;
}

long passing_ctrl(BIO* b, int cmd, long num, void* ptr) {
  if (cmd == BIO_CTRL_FLUSH && *static_cast<bool*>(BIO_get_data(b))) {
    BIO_clear_retry_flags(b);
    BIO_set_retry_write(b);
    return 0;
  }
  return BIO_next(b) != nullptr ? BIO_ctrl(BIO_next(b), cmd, num, ptr) : 0;
}

class DtlsRenegotiationTest : public pair_test::PairTest {
 protected:
  static ctx_ptr dtls_context(int version, const char* ciphers, bool server) {
    ctx_ptr ctx(SSL_CTX_new(server ? DTLS_server_method() : DTLS_client_method()));
    EXPECT_EQ(SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_MIN_PROTO_VERSION, version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_MAX_PROTO_VERSION, version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_set_cipher_list(ctx.get(), ciphers), 1);
    if (server) {
      SSL_CTX_set_psk_server_callback(ctx.get(), any_identity_psk);
    } else {
      SSL_CTX_set_psk_client_callback(ctx.get(), long_identity_psk);
    }
    return ctx;
  }
};

// The renegotiating client's ChangeCipherSpec is built (its queued copy
// saved the write contexts in force) but its write blocks before the key
// change: freeing the connection then frees those contexts once.
TEST_F(DtlsRenegotiationTest, ConnectionFreedWhileChangeCipherSpecWriteBlocks) {
  ctx_ptr client_ctx = dtls_context(0xfefd, "PSK-AES128-CBC-SHA256", false);
  ctx_ptr server_ctx = dtls_context(0xfefd, "PSK-AES128-CBC-SHA256", true);
  ssl_ptr client(SSL_new(client_ctx.get())), server(SSL_new(server_ctx.get()));
  BIO_METHOD* method = BIO_meth_new(BIO_TYPE_FILTER | 130, "refusing");
  BIO_meth_set_write(method, refusing_write);
  BIO_meth_set_read(method, passing_read);
  BIO_meth_set_ctrl(method, passing_ctrl);
  bool refusing = false;
  BIO* a = nullptr;
  BIO* b = nullptr;
  ASSERT_EQ(BIO_new_bio_pair(&a, 0, &b, 0), 1);
  BIO* filter = BIO_new(method);
  BIO_set_data(filter, &refusing);
  BIO_set_init(filter, 1);
  a = BIO_push(filter, a);
  SSL_set_bio(client.get(), a, a);
  SSL_set_bio(server.get(), b, b);
  SSL_set_connect_state(client.get());
  SSL_set_accept_state(server.get());
  SSL_set_options(client.get(), SSL_OP_NO_QUERY_MTU);
  // A BIO pair adds no datagram overhead: the smallest MTU is 256.
  ASSERT_EQ(SSL_set_mtu(client.get(), 256), 256);
  ASSERT_TRUE(handshake(client.get(), server.get())) << errors();

  ASSERT_EQ(SSL_renegotiate(client.get()), 1);
  ASSERT_EQ(SSL_do_handshake(client.get()), -1);  // ClientHello out
  char buf[16];
  ASSERT_EQ(SSL_read(server.get(), buf, sizeof buf), -1);  // its flight out
  ASSERT_EQ(SSL_get_error(server.get(), -1), SSL_ERROR_WANT_READ) << errors();
  refusing = true;
  ASSERT_EQ(SSL_do_handshake(client.get()), -1);
  ASSERT_EQ(SSL_get_error(client.get(), -1), SSL_ERROR_WANT_WRITE) << errors();
  // The ChangeCipherSpec waits with the contexts still installed.
  bool saved_installed = false;
  piterator it = pqueue_iterator(client->d1->sent_messages);
  while (pitem* item = pqueue_next(&it)) {
    const hm_header& h = static_cast<hm_fragment*>(item->data)->msg_header;
    saved_installed = saved_installed || (h.is_ccs && h.saved_retransmit_state.enc_write_ctx ==
                                                          client->enc_write_ctx &&
                                          client->enc_write_ctx != nullptr);
  }
  ASSERT_TRUE(saved_installed);
  client.reset();
  BIO_meth_free(method);
}

// What a side's trace showed of its own Finished, and how many epoch-1
// handshake records it wrote (two or more: the Finished went in fragments).
struct WrittenFinished {
  std::vector<std::string> messages;
  int epoch1_records = 0;
};

void trace_written_finished(int write_p, int, int content_type, const void* buf, std::size_t len,
                            SSL*, void* arg) {
  auto* seen = static_cast<WrittenFinished*>(arg);
  const auto* p = static_cast<const unsigned char*>(buf);
  if (write_p != 1 || len == 0) return;
  if (content_type == SSL3_RT_HEADER && len >= 5 && p[0] == 22 && p[3] == 0 && p[4] == 1) {
    seen->epoch1_records++;
  } else if (content_type == 22 && p[0] == 20) {
    seen->messages.emplace_back(static_cast<const char*>(buf), len);
  }
}

// The whole message as the peer reassembles it: the header of an
// unfragmented Finished and its verify data.
std::string whole_finished(SSL* s) {
  unsigned char verify[64];
  const std::size_t n = SSL_get_finished(s, verify, sizeof verify);
  const std::uint16_t seq = static_cast<std::uint16_t>(s->d1->w_msg_hdr.seq);
  const unsigned char header[12] = {20,
                                    0,
                                    0,
                                    static_cast<unsigned char>(n),
                                    static_cast<unsigned char>(seq >> 8),
                                    static_cast<unsigned char>(seq),
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    static_cast<unsigned char>(n)};
  return std::string(reinterpret_cast<const char*>(header), sizeof header) +
         std::string(reinterpret_cast<const char*>(verify), n);
}

// Over a range of MTUs each side's Finished lands at every offset of its
// last datagram; where it is split, the trace still shows it whole.
TEST_F(DtlsRenegotiationTest, FinishedInFragmentsIsTracedWhole) {
  ctx_ptr client_ctx = dtls_context(0xfefd, "PSK-AES128-GCM-SHA256", false);
  ctx_ptr server_ctx = dtls_context(0xfefd, "PSK-AES128-GCM-SHA256", true);
  int split = 0;
  for (long mtu = 256; mtu < 460; ++mtu) {
    SCOPED_TRACE(mtu);
    Pair p = pair(client_ctx.get(), server_ctx.get());
    WrittenFinished seen[2];
    SSL* sides[2] = {p.client.get(), p.server.get()};
    for (int i = 0; i < 2; ++i) {
      SSL_set_options(sides[i], SSL_OP_NO_QUERY_MTU);
      ASSERT_EQ(SSL_set_mtu(sides[i], mtu), mtu);
      SSL_set_msg_callback(sides[i], trace_written_finished);
      SSL_ctrl(sides[i], SSL_CTRL_SET_MSG_CALLBACK_ARG, 0, &seen[i]);
    }
    ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(seen[i].messages.size(), 1u);
      EXPECT_EQ(seen[i].messages[0], whole_finished(sides[i])) << (i == 0 ? "client" : "server");
      if (seen[i].epoch1_records > 1) split++;
    }
  }
  EXPECT_GT(split, 0);
}

}  // namespace
