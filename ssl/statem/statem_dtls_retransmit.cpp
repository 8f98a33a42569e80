// Resending the current flight after a timeout or the peer's repeated
// Finished: each message goes out again under the keys and epoch of its
// first send, and never enters the transcript a second time.
#include <cstring>

#include "ssl/d1_local.h"
#include "ssl/pqueue.h"
#include "ssl/record/record_dtls.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_dtls.h"
#include "ssl/statem/statem_local.h"
#include "tolvane/bio.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_dtls_retransmit";

constexpr int content_change_cipher_spec = 20;
constexpr int content_handshake = 22;

// The write state a resend swaps in and back out.
struct write_state {
  EVP_CIPHER_CTX* enc_write_ctx;
  EVP_MD_CTX* write_hash;
  COMP_CTX* compress;
  SSL_SESSION* session;
  std::uint16_t epoch;
};

write_state current_write_state(const SSL* s) {
  return {s->enc_write_ctx, s->write_hash, s->compress, s->session, s->rlayer.d->w_epoch};
}

void install_write_state(SSL* s, const write_state& w) {
  s->enc_write_ctx = w.enc_write_ctx;
  s->write_hash = w.write_hash;
  s->compress = w.compress;
  s->session = w.session;
  DTLS_RECORD_LAYER_set_saved_w_epoch(&s->rlayer, w.epoch);
}

// The bytes kept of a message: its header (or the ChangeCipherSpec byte,
// with the sequence number under the pre-standard version) and body.
std::size_t stored_length(const SSL* s, const hm_header& h) {
  if (!h.is_ccs) return h.msg_len + DTLS1_HM_HEADER_LENGTH;
  return h.msg_len +
         (s->version == DTLS1_BAD_VER ? DTLS1_BAD_VER_CCS_LENGTH : DTLS1_CCS_HEADER_LENGTH);
}

}  // namespace

extern "C" int dtls1_retransmit_buffered_messages(SSL* s) {
  piterator iter = pqueue_iterator(s->d1->sent_messages);
  for (pitem* item = pqueue_next(&iter); item != nullptr; item = pqueue_next(&iter)) {
    const hm_header& h = static_cast<hm_fragment*>(item->data)->msg_header;
    int found = 0;
    if (dtls1_retransmit_message(s, dtls1_get_queue_priority(h.seq, h.is_ccs), &found) <= 0) {
      return -1;
    }
  }
  return 1;
}

extern "C" int dtls1_retransmit_message(SSL* s, std::uint16_t seq, int* found) {
  unsigned char key[8];
  dtls1_queue_key(seq, key);
  pitem* item = pqueue_find(s->d1->sent_messages, key);
  if (item == nullptr) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_DTLS1_RETRANSMIT_MESSAGE, ERR_R_INTERNAL_ERROR,
              source_path);
    *found = 0;
    return 0;
  }
  *found = 1;
  const hm_fragment* frag = static_cast<hm_fragment*>(item->data);
  const hm_header& h = frag->msg_header;
  const std::size_t len = stored_length(s, h);
  // The buffer held the message when it was built; it grows only if needed.
  if (s->init_buf->max < len && BUF_MEM_grow_clean(s->init_buf, len) == 0) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_DTLS1_RETRANSMIT_MESSAGE, ERR_R_BUF_LIB, source_path);
    return 0;
  }
  std::memcpy(s->init_buf->data, frag->fragment, len);
  s->init_num = len;
  s->init_off = 0;
  hm_header& w = s->d1->w_msg_hdr;
  w.type = h.type;
  w.msg_len = h.msg_len;
  w.seq = h.seq;
  w.frag_off = 0;
  w.frag_len = h.frag_len;

  const write_state saved = current_write_state(s);
  s->d1->retransmitting = 1;
  install_write_state(s, {h.saved_retransmit_state.enc_write_ctx,
                          h.saved_retransmit_state.write_hash, h.saved_retransmit_state.compress,
                          h.saved_retransmit_state.session, h.saved_retransmit_state.epoch});
  const int ret = dtls1_do_write(s, h.is_ccs ? content_change_cipher_spec : content_handshake);
  install_write_state(s, saved);
  s->d1->retransmitting = 0;
  (void)BIO_flush(s->wbio);
  return ret;
}

extern "C" int dtls1_read_failed(SSL* s, int code) {
  if (code > 0) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_DTLS1_READ_FAILED, ERR_R_INTERNAL_ERROR, source_path);
    return 0;
  }
  if (!dtls1_is_timer_expired(s) || tolv_statem_in_error(s)) return code;
  // Outside a handshake the application asked for data: it reads again.
  if (!SSL_in_init_flag(s)) {
    BIO_set_flags(s->rbio, BIO_FLAGS_READ);
    return code;
  }
  return dtls1_handle_timeout(s);
}
