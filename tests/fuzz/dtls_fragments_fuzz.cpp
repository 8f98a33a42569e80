// Fuzz target of DTLS handshake reassembly. The first byte picks the role,
// whether the handshake is finished, the pre-standard version and the
// expected message sequence number; then every 10 bytes describe one
// record: a kind byte (bit 0 a ChangeCipherSpec record, bit 1 a body cut
// short by the high nibble, else bit 2 as many trailing bytes), the message
// type, then sequence number, message length, fragment offset and fragment
// length (16 bits each). Body byte i of message n is (n * 31 + i) mod 256, so a
// delivered message is checked byte for byte: it lies inside the message
// buffer, holds what its fragments carried, and each message is delivered
// once, in sequence.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "ssl/d1_local.h"
#include "ssl/pqueue.h"
#include "ssl/s3_local.h"
#include "ssl/statem/statem_dtls.h"
#include "ssl/t1_enc_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

namespace {

using bytes = std::vector<unsigned char>;

struct record {
  int type;
  bytes body;
};

std::deque<record> records;
bytes in_hand;
int in_hand_type = 0;
int alerts_sent = 0;

unsigned char pattern(std::size_t seq, std::size_t i) {
  return static_cast<unsigned char>(seq * 31 + i);
}

int count_alert(SSL* s) {
  ++alerts_sent;
  s->s3->alert_dispatch = 0;
  return 1;
}

// One record at a time, never more than the record in hand.
int scripted_read(SSL* s, int, int* recvd_type, unsigned char* buf, std::size_t len, int,
                  std::size_t* readbytes) {
  if (in_hand.empty()) {
    while (!records.empty() && records.front().body.empty()) records.pop_front();
    if (records.empty()) {
      s->rwstate = SSL_READING;
      return -1;
    }
    in_hand_type = records.front().type;
    in_hand = std::move(records.front().body);
    records.pop_front();
  }
  if (in_hand_type == 20 && recvd_type == nullptr) return -1;
  const std::size_t n = std::min(len, in_hand.size());
  if (n > 0) std::memcpy(buf, in_hand.data(), n);
  in_hand.erase(in_hand.begin(), in_hand.begin() + n);
  s->rlayer.rrec[0].length = in_hand.size();
  if (recvd_type != nullptr) *recvd_type = in_hand_type;
  *readbytes = n;
  return 1;
}

const SSL_METHOD* fuzz_method() {
  static SSL_METHOD method = [] {
    SSL_METHOD m = *tlsv1_2_method();
    m.ssl_read_bytes = scripted_read;
    m.ssl_dispatch_alert = count_alert;
    return m;
  }();
  return &method;
}

unsigned get16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

void script(const uint8_t* data, size_t size) {
  records.clear();
  in_hand.clear();
  for (; size >= 10; data += 10, size -= 10) {
    const unsigned kind = data[0];
    if (kind & 1) {
      records.push_back({20, {static_cast<unsigned char>(data[1] & 3)}});
      continue;
    }
    const unsigned seq = get16(data + 2), msg_len = get16(data + 4), off = get16(data + 6),
                   len = get16(data + 8);
    record r{
        22,
        {data[1], 0, static_cast<unsigned char>(msg_len >> 8), static_cast<unsigned char>(msg_len),
         static_cast<unsigned char>(seq >> 8), static_cast<unsigned char>(seq), 0,
         static_cast<unsigned char>(off >> 8), static_cast<unsigned char>(off), 0,
         static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(len)}};
    std::size_t body = len;
    if (kind & 2) body -= std::min<std::size_t>(body, kind >> 4);
    for (std::size_t i = 0; i < body; ++i) r.body.push_back(pattern(seq, off + i));
    // Bytes behind a fragment cut short would stand in for its end.
    if ((kind & 6) == 4) r.body.insert(r.body.end(), kind >> 4, 0xEE);
    records.push_back(std::move(r));
  }
}

void drain(pqueue* q) {
  for (pitem* item = pqueue_pop(q); item != nullptr; item = pqueue_pop(q)) {
    dtls1_hm_fragment_free(static_cast<hm_fragment*>(item->data));
    pitem_free(item);
  }
  pqueue_free(q);
}

void check_delivered(SSL* s, int mt, std::size_t len, unsigned* next_seq) {
  if (mt == SSL3_MT_CHANGE_CIPHER_SPEC) return;
  const auto* base = reinterpret_cast<const unsigned char*>(s->init_buf->data);
  const auto* body = static_cast<const unsigned char*>(s->init_msg);
  if (body != base + DTLS1_HM_HEADER_LENGTH || body + len > base + s->init_buf->max) std::abort();
  if (len != s->s3->tmp.message_size) std::abort();
  const unsigned seq = get16(base + 4);
  if (seq != *next_seq) std::abort();
  for (std::size_t i = 0; i < len; ++i) {
    if (body[i] != pattern(seq, i)) std::abort();
  }
  ++*next_seq;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static SSL_CTX* ctx = SSL_CTX_new(fuzz_method());
  if (ctx == nullptr || size == 0) return 0;

  SSL* s = SSL_new(ctx);
  if (s == nullptr) std::abort();
  s->server = (data[0] & 1) != 0;
  s->statem.hand_state = (data[0] & 2) != 0 ? HS_OK : HS_READ_SERVER_HELLO;
  s->version = (data[0] & 4) != 0 ? DTLS1_BAD_VER : 0xFEFD;
  s->init_buf = BUF_MEM_new();
  s->d1 = static_cast<DTLS1_STATE*>(CRYPTO_zalloc(sizeof(DTLS1_STATE), "fuzz", 0));
  if (s->init_buf == nullptr || BUF_MEM_grow(s->init_buf, 16384) == 0 || s->d1 == nullptr ||
      !ssl3_init_finished_mac(s)) {
    std::abort();
  }
  s->d1->buffered_messages = pqueue_new();
  s->d1->sent_messages = pqueue_new();
  unsigned next_seq = data[0] >> 4;
  s->d1->handshake_read_seq = static_cast<std::uint16_t>(next_seq);
  script(data + 1, size - 1);
  alerts_sent = 0;
  ERR_clear_error();

  for (int n = 0; n < 256; ++n) {
    int mt = 0;
    std::size_t len = 0;
    if (!dtls_get_message(s, &mt, &len)) break;
    check_delivered(s, mt, len, &next_seq);
    s->init_num = 0;
  }
  if (s->statem.state == FLOW_ERROR && ERR_peek_error() == 0) std::abort();
  if (alerts_sent > 1) std::abort();

  drain(s->d1->buffered_messages);
  drain(s->d1->sent_messages);
  CRYPTO_free(s->d1, "fuzz", 0);
  s->d1 = nullptr;
  SSL_free(s);
  ERR_clear_error();
  return 0;
}
