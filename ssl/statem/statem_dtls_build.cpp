// Building DTLS handshake messages: the 12-byte header is reserved at the
// start and filled in per fragment when the message is sent, and every
// message but HelloVerifyRequest is kept for retransmission of its flight.
#include <climits>
#include <cstring>

#include "ssl/pqueue.h"
#include "ssl/record/record_dtls.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_dtls.h"
#include "ssl/statem/statem_local.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_dtls_build";

constexpr int content_handshake = 22;
constexpr int mt_hello_verify_request = 3;

}  // namespace

extern "C" int dtls1_set_handshake_header(SSL* s, WPACKET* pkt, int htype) {
  if (htype == SSL3_MT_CHANGE_CIPHER_SPEC) {
    // It shares the sequence number of the Finished that follows it.
    s->d1->handshake_write_seq = s->d1->next_handshake_write_seq;
    s->d1->w_msg_hdr = hm_header{};
    s->d1->w_msg_hdr.type = 1;
    s->d1->w_msg_hdr.seq = s->d1->handshake_write_seq;
    return WPACKET_put_bytes_u8(pkt, 1);
  }
  dtls1_set_message_header(s, static_cast<unsigned char>(htype), 0, 0, 0);
  // The header is written per fragment at send time.
  return WPACKET_allocate_bytes(pkt, DTLS1_HM_HEADER_LENGTH, nullptr) &&
         WPACKET_start_sub_packet(pkt);
}

extern "C" int dtls_construct_change_cipher_spec(SSL* s, WPACKET* pkt) {
  if (s->version != DTLS1_BAD_VER) return 1;
  s->d1->next_handshake_write_seq++;
  if (!WPACKET_put_bytes_u16(pkt, s->d1->handshake_write_seq)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_DTLS_CONSTRUCT_CHANGE_CIPHER_SPEC,
              ERR_R_INTERNAL_ERROR, source_path);
    return 0;
  }
  return 1;
}

extern "C" int dtls1_close_construct_packet(SSL* s, WPACKET* pkt, int htype) {
  const bool ccs = htype == SSL3_MT_CHANGE_CIPHER_SPEC;
  std::size_t msglen = 0;
  if ((!ccs && !WPACKET_close(pkt)) || !WPACKET_get_length(pkt, &msglen) ||
      msglen > static_cast<std::size_t>(INT_MAX)) {
    return 0;
  }
  if (!ccs) {
    s->d1->w_msg_hdr.msg_len = msglen - DTLS1_HM_HEADER_LENGTH;
    s->d1->w_msg_hdr.frag_len = msglen - DTLS1_HM_HEADER_LENGTH;
  }
  s->init_num = msglen;
  s->init_off = 0;
  // The client answers a lost HelloVerifyRequest by repeating its
  // ClientHello, so it is never resent.
  return htype == mt_hello_verify_request || dtls1_buffer_message(s, ccs ? 1 : 0);
}

extern "C" int dtls1_buffer_message(SSL* s, int is_ccs) {
  if (s->init_off != 0) return 0;
  const hm_header& w = s->d1->w_msg_hdr;
  const std::size_t header_len =
      is_ccs ? (s->version == DTLS1_BAD_VER ? DTLS1_BAD_VER_CCS_LENGTH : DTLS1_CCS_HEADER_LENGTH)
             : DTLS1_HM_HEADER_LENGTH;
  if (s->init_num != w.msg_len + header_len) return 0;
  hm_fragment* frag = dtls1_hm_fragment_new(s->init_num, 0);
  if (frag == nullptr) return 0;
  std::memcpy(frag->fragment, s->init_buf->data, s->init_num);

  hm_header& h = frag->msg_header;
  h.type = w.type;
  h.msg_len = w.msg_len;
  h.seq = w.seq;
  h.frag_off = 0;
  h.frag_len = w.msg_len;
  h.is_ccs = is_ccs ? 1 : 0;
  // A resend goes out under the keys and epoch of the first send.
  h.saved_retransmit_state.enc_write_ctx = s->enc_write_ctx;
  h.saved_retransmit_state.write_hash = s->write_hash;
  h.saved_retransmit_state.compress = s->compress;
  h.saved_retransmit_state.session = s->session;
  h.saved_retransmit_state.epoch = s->rlayer.d->w_epoch;

  unsigned char key[8];
  dtls1_queue_key(dtls1_get_queue_priority(h.seq, is_ccs), key);
  pitem* item = pitem_new(key, frag);
  if (item == nullptr || pqueue_insert(s->d1->sent_messages, item) == nullptr) {
    pitem_free(item);
    // Not queued: the contexts still belong to the connection.
    h.is_ccs = 0;
    dtls1_hm_fragment_free(frag);
    return 0;
  }
  return 1;
}

extern "C" int dtls1_handshake_write(SSL* s) { return dtls1_do_write(s, content_handshake); }
