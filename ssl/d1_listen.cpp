// The stateless cookie exchange of a DTLS server: every ClientHello without
// a valid cookie gets a HelloVerifyRequest and leaves nothing behind; the
// first one with a valid cookie starts the connection's handshake.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "frame/task_context.h"
#include "ssl/d1_local.h"
#include "ssl/packet_local.h"
#include "ssl/record/record_dtls.h"
#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/statem/statem_local.h"
#include "ssl/statem/statem_srvr_local.h"
#include "ssl/statem/statem_version_local.h"
#include "ssl/wpacket.h"

namespace {

// Answers ClientHello datagrams until one brings a cookie the application accepts. Each pass reads
// one datagram into the record layer's read buffer, checks it in place, and either leaves the loop
// or builds a HelloVerifyRequest in the write buffer and sends it. The parsed results point into
// the read buffer, so they hold only until the next read. After the loop the message numbers and
// write sequence are set to follow on from the exchange, and the accepted record is queued for the
// handshake.
constexpr const char* source_path = "ssl/d1_listen";

constexpr std::size_t largest_datagram = 16384 + DTLS1_RT_HEADER_LENGTH;
constexpr unsigned int client_hello_type = 1;
constexpr unsigned int highest_client_hello_seq = 2;
constexpr std::size_t random_length = 32;
constexpr std::size_t seq_length = 8;

void listen_error(int reason) { err_raise(ERR_LIB_SSL, SSL_F_DTLSV1_LISTEN, reason, source_path); }

// What the checks of one datagram found.
struct client_hello {
  const unsigned char* seq;  // epoch and sequence number of the record
  std::size_t record_length;
  PACKET cookie;
};

// 1 when the datagram holds a ClientHello the exchange can answer, else 0
// with the reason raised.
int parse_datagram(SSL* s, const unsigned char* buf, std::size_t n, client_hello* hello) {
  if (n < DTLS1_RT_HEADER_LENGTH) {
    listen_error(SSL_R_RECORD_TOO_SMALL);
    return 0;
  }
  statem_trace(s, 0, 0, SSL3_RT_HEADER, buf, DTLS1_RT_HEADER_LENGTH);
  PACKET pkt;
  PACKET_buf_init(&pkt, buf, n);
  unsigned int type = 0, version = 0, epoch = 0;
  // The length check above covers all 13 header bytes (1 type, 2 version, 8 epoch and sequence, 2
  // length), so these reads cannot run short.
  PACKET_get_1(&pkt, &type);
  if (type != SSL3_RT_HANDSHAKE) {
    listen_error(SSL_R_UNEXPECTED_MESSAGE);
    return 0;
  }
  PACKET_get_net_2(&pkt, &version);
  if ((version >> 8) != 0xfe) {
    listen_error(SSL_R_BAD_PROTOCOL_VERSION_NUMBER);
    return 0;
  }
  hello->seq = PACKET_data(&pkt);
  PACKET record;
  if (!PACKET_forward(&pkt, seq_length) || !PACKET_get_length_prefixed_2(&pkt, &record)) {
    listen_error(SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  epoch = (static_cast<unsigned int>(hello->seq[0]) << 8) | hello->seq[1];
  if (epoch != 0) {
    listen_error(SSL_R_UNEXPECTED_MESSAGE);
    return 0;
  }
  hello->record_length = PACKET_remaining(&record);
  const unsigned char* message = PACKET_data(&record);
  unsigned int msg_type = 0, msg_seq = 0;
  unsigned long msg_len = 0, frag_off = 0, frag_len = 0;
  // The 12-byte message header must be followed by exactly one fragment that fills the record: a
  // record of 112 bytes needs a fragment length of 100.
  if (!PACKET_get_1(&record, &msg_type) || !PACKET_get_net_3(&record, &msg_len) ||
      !PACKET_get_net_2(&record, &msg_seq) || !PACKET_get_net_3(&record, &frag_off) ||
      !PACKET_get_net_3(&record, &frag_len) || PACKET_remaining(&record) != frag_len) {
    listen_error(SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  if (msg_type != client_hello_type) {
    listen_error(SSL_R_UNEXPECTED_MESSAGE);
    return 0;
  }
  if (msg_seq > highest_client_hello_seq) {
    listen_error(SSL_R_INVALID_SEQUENCE_NUMBER);
    return 0;
  }
  // Only a first fragment carries what the cookie check needs.
  if (frag_off != 0 || frag_len > msg_len) {
    listen_error(SSL_R_FRAGMENTED_CLIENT_HELLO);
    return 0;
  }
  statem_trace(s, 0, s->version, SSL3_RT_HANDSHAKE, message, DTLS1_HM_HEADER_LENGTH + frag_len);

  unsigned int client_version = 0;
  if (!PACKET_get_net_2(&record, &client_version)) {
    listen_error(SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  // DTLS versions count down on the wire, 0xfeff for 1.0 and 0xfefd for 1.2, so the comparison
  // needs the helper rather than a plain less-than.
  if (s->method->version != DTLS_ANY_VERSION &&
      ssl_version_cmp(s, static_cast<int>(client_version), s->method->version) < 0) {
    listen_error(SSL_R_WRONG_VERSION_NUMBER);
    return 0;
  }
  // The random and the session id are skipped to reach the cookie, which stays a view into the
  // datagram. A first fragment of 100 bytes out of 300 will do if it reaches the cookie's end.
  PACKET session_id;
  if (!PACKET_forward(&record, random_length) ||
      !PACKET_get_length_prefixed_1(&record, &session_id) ||
      !PACKET_get_length_prefixed_1(&record, &hello->cookie)) {
    listen_error(SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  return 1;
}

// The HelloVerifyRequest record in the write buffer; its length, 0 on
// failure.
std::size_t build_hello_verify(SSL* s, const unsigned char* seq, unsigned char* cookie,
                               std::size_t cookie_len) {
  SSL3_BUFFER* wbuf = &s->rlayer.wbuf[0];
  std::size_t room = ssl_get_max_send_fragment(s) + DTLS1_RT_HEADER_LENGTH;
  if (room > wbuf->len) room = wbuf->len;
  const int record_version = s->method->version == DTLS_ANY_VERSION ? DTLS1_VERSION : s->version;
  WPACKET pkt;
  unsigned char* msg_len = nullptr;
  unsigned char* frag_len = nullptr;
  std::size_t body_start = 0, written = 0;
  if (!WPACKET_init_static_len(&pkt, wbuf->buf, room, 0)) return 0;
  // The message and fragment lengths are not known yet, so three bytes are reserved for each and
  // filled in below. The record repeats the client's own epoch and sequence number, so no counter
  // is kept between datagrams.
  const bool ok = WPACKET_put_bytes_u8(&pkt, SSL3_RT_HANDSHAKE) &&
                  WPACKET_put_bytes_u16(&pkt, static_cast<std::uint32_t>(record_version)) &&
                  WPACKET_memcpy(&pkt, seq, seq_length) && WPACKET_start_sub_packet_u16(&pkt) &&
                  WPACKET_put_bytes_u8(&pkt, DTLS1_MT_HELLO_VERIFY_REQUEST) &&
                  WPACKET_allocate_bytes(&pkt, 3, &msg_len) && WPACKET_put_bytes_u16(&pkt, 0) &&
                  WPACKET_put_bytes_u24(&pkt, 0) && WPACKET_allocate_bytes(&pkt, 3, &frag_len) &&
                  WPACKET_get_total_written(&pkt, &body_start) &&
                  dtls_raw_hello_verify_request(&pkt, cookie, cookie_len) &&
                  WPACKET_get_total_written(&pkt, &written) && WPACKET_close(&pkt) &&
                  WPACKET_finish(&pkt);
  if (!ok) {
    WPACKET_cleanup(&pkt);
    return 0;
  }
  // The one fragment is the whole message.
  const std::size_t body_len = written - body_start;
  // Both lengths are big-endian. The body starts at 25, after 13 bytes of record header and 12 of
  // message header, so 48 bytes written means a body of 23, stored as 00 00 17.
  for (unsigned char* field : {msg_len, frag_len}) {
    field[0] = static_cast<unsigned char>(body_len >> 16);
    field[1] = static_cast<unsigned char>(body_len >> 8);
    field[2] = static_cast<unsigned char>(body_len);
  }
  return written;
}

// 0 with the answer sent or dropped, -1 on a fault of the write BIO.
int send_datagram(SSL* s, const unsigned char* buf, std::size_t len) {
  BIO* wbio = s->wbio;
  BIO* rbio = s->rbio;
  BIO_ADDR* peer = BIO_ADDR_new();
  if (peer == nullptr) {
    listen_error(ERR_R_MALLOC_FAILURE);
    return 0;
  }
  // The reply goes to the sender of the last datagram read; if the read BIO cannot name it, the
  // write BIO's peer is left alone.
  if (BIO_dgram_get_peer(rbio, peer) > 0) static_cast<void>(BIO_dgram_set_peer(wbio, peer));
  BIO_ADDR_free(peer);
  task_errno_set(0);
  int n = BIO_write(wbio, buf, static_cast<int>(len));
  // A short write counts as a failure. A retryable one just loses the answer, since a client that
  // hears nothing sends its ClientHello again.
  if (n <= 0 || static_cast<std::size_t>(n) < len || BIO_flush(wbio) <= 0) {
    return BIO_should_retry(wbio) ? 0 : -1;
  }
  return 0;
}

}  // namespace

// Returns 1 once a ClientHello brings an accepted cookie, 0 when there is nothing to read yet or
// the datagram was refused, and -1 on a fault. The connection is cleared on each call.
extern "C" int DTLSv1_listen(SSL* s, BIO_ADDR* client) {
  if (s->handshake_func == nullptr) SSL_set_accept_state(s);
  if (!SSL_clear(s)) return -1;
  ERR_clear_error();
  BIO* rbio = s->rbio;
  if (rbio == nullptr || s->wbio == nullptr) {
    listen_error(SSL_R_BIO_NOT_SET);
    return -1;
  }
  if ((s->version & 0xff00) != 0xfe00) {
    listen_error(SSL_R_UNSUPPORTED_SSL_VERSION);
    return -1;
  }
  if (!ssl3_setup_buffers(s)) return -1;
  unsigned char* buf = s->rlayer.rbuf.buf;
  const std::size_t capacity =
      s->rlayer.rbuf.len < largest_datagram ? s->rlayer.rbuf.len : largest_datagram;

  client_hello hello{};
  while (true) {
    task_errno_set(0);
    int n = BIO_read(rbio, buf, static_cast<int>(capacity));
    if (n <= 0) return BIO_should_retry(rbio) ? 0 : -1;
    int parsed = parse_datagram(s, buf, static_cast<std::size_t>(n), &hello);
    if (parsed <= 0) return parsed;

    const std::size_t cookie_len = PACKET_remaining(&hello.cookie);
    // An empty cookie marks a first ClientHello and goes straight to the answer. A rejected cookie
    // is answered with a fresh one too, not with an error.
    if (cookie_len > 0) {
      if (s->ctx->app_verify_cookie_cb == nullptr) {
        listen_error(SSL_R_NO_VERIFY_COOKIE_CALLBACK);
        return -1;
      }
      if (frame::invoke_callback(s->ctx->app_verify_cookie_cb, s, PACKET_data(&hello.cookie),
                                 static_cast<unsigned int>(cookie_len)) != 0) {
        break;
      }
    }

    // The buffer holds 256 bytes, but the cookie's length travels in one byte, so 255 is the
    // longest accepted. The callback is not told the size and must keep within it.
    unsigned char cookie[DTLS1_COOKIE_LENGTH];
    unsigned int new_len = 0;
    if (s->ctx->app_gen_cookie_cb == nullptr ||
        frame::invoke_callback(s->ctx->app_gen_cookie_cb, s, cookie, &new_len) == 0 ||
        new_len > DTLS1_COOKIE_LENGTH - 1) {
      listen_error(SSL_R_COOKIE_GEN_CALLBACK_FAILURE);
      return -1;
    }
    const std::size_t answer = build_hello_verify(s, hello.seq, cookie, new_len);
    if (answer == 0) {
      listen_error(ERR_R_INTERNAL_ERROR);
      return -1;
    }
    const unsigned char* out = s->rlayer.wbuf[0].buf;
    statem_trace(s, 1, 0, SSL3_RT_HEADER, out, DTLS1_RT_HEADER_LENGTH);
    if (send_datagram(s, out, answer) < 0) return -1;
  }

  // The HelloVerifyRequest exchange used up message number 0 in each direction, so the handshake
  // continues at 1.
  DTLS1_STATE* d1 = s->d1;
  d1->handshake_read_seq = 1;
  d1->handshake_write_seq = 1;
  d1->next_handshake_write_seq = 1;
  DTLS_RECORD_LAYER_set_write_sequence(&s->rlayer, hello.seq);
  s->options |= SSL_OP_COOKIE_EXCHANGE;
  tolv_statem_set_hello_verify_done(s);
  if (client != nullptr && BIO_dgram_get_peer(rbio, client) <= 0) BIO_ADDR_clear(client);
  // This datagram has already been taken from the BIO, so its record must be queued or the
  // handshake would never see the ClientHello.
  if (!dtls_buffer_listen_record(s, hello.record_length, const_cast<unsigned char*>(hello.seq),
                                 0)) {
    return -1;
  }
  return 1;
}
