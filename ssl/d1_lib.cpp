// The DTLS state record of a connection: creation, reset between uses and
// release, with the two handshake message queues it owns.
#include <cstring>

#include "ssl/d1_local.h"
#include "ssl/pqueue.h"
#include "ssl/record/record_dtls.h"
#include "ssl/s3_local.h"
#include "ssl/statem/statem_dtls.h"
#include "ssl/statem/statem_version_local.h"

namespace {

// Builds, resets and frees a connection's DTLS record together with its queues of received and
// sent handshake messages. Creation sets up the record layer, the SSL3 state and then this record;
// a failure after the first step unwinds through the ordinary release path, which copes with a
// half-built connection. Release and reset both empty the sent queue first, because deciding who
// owns its saved keys needs the write epoch held in the record layer.
constexpr const char* source_path = "ssl/d1_lib";

// Session lifetime of the DTLS method records, in seconds.
constexpr long dtls_default_session_timeout = 7200;

void drain(pqueue* q) {
  while (pitem* item = pqueue_pop(q)) {
    dtls1_hm_fragment_free(static_cast<hm_fragment*>(item->data));
    pitem_free(item);
  }
}

// A queued ChangeCipherSpec owns the write contexts it saved once the key
// change moved the write epoch past them. Before that (its write blocked)
// the connection still has them installed and frees them itself.
void drain_sent(SSL* s) {
  const std::uint16_t write_epoch = s->rlayer.d != nullptr ? s->rlayer.d->w_epoch : 0;
  while (pitem* item = pqueue_pop(s->d1->sent_messages)) {
    auto* frag = static_cast<hm_fragment*>(item->data);
    auto& saved = frag->msg_header.saved_retransmit_state;
    // With the write epoch at 1, a ChangeCipherSpec saved at epoch 0 takes its contexts with it.
    // If the write epoch is still 0, the pointers are cleared first, or the connection would later
    // free the same contexts again.
    if (frag->msg_header.is_ccs && saved.epoch == write_epoch) {
      saved.enc_write_ctx = nullptr;
      saved.write_hash = nullptr;
    }
    dtls1_hm_fragment_free(frag);
    pitem_free(item);
  }
}

// Expects the sent queue to be empty already: only the received queue is drained here, and either
// may be null after a failed creation.
void free_state(SSL* s) {
  DTLS1_STATE* d1 = s->d1;
  if (d1 == nullptr) return;
  if (d1->buffered_messages != nullptr) drain(d1->buffered_messages);
  pqueue_free(d1->buffered_messages);
  pqueue_free(d1->sent_messages);
  CRYPTO_free(d1, source_path, __LINE__);
  s->d1 = nullptr;
}

}  // namespace

void dtls1_clear_received_buffer(SSL* s) { drain(s->d1->buffered_messages); }

void dtls1_clear_sent_buffer(SSL* s) { drain_sent(s); }

int dtls1_new(SSL* s) {
  if (!DTLS_RECORD_LAYER_new(&s->rlayer)) return 0;
  if (!ssl3_new_state(s)) {
    dtls1_free(s);
    return 0;
  }
  auto* d1 = static_cast<DTLS1_STATE*>(CRYPTO_zalloc(sizeof(DTLS1_STATE), source_path, __LINE__));
  if (d1 == nullptr) {
    dtls1_free(s);
    return 0;
  }
  s->d1 = d1;
  d1->buffered_messages = pqueue_new();
  d1->sent_messages = pqueue_new();
  if (d1->buffered_messages == nullptr || d1->sent_messages == nullptr) {
    dtls1_free(s);
    return 0;
  }
  if (s->server) d1->cookie_len = DTLS1_COOKIE_LENGTH;
  if (!s->method->ssl_clear(s)) {
    dtls1_free(s);
    return 0;
  }
  return 1;
}

void dtls1_free(SSL* s) {
  if (s->d1 != nullptr && s->d1->sent_messages != nullptr) drain_sent(s);
  DTLS_RECORD_LAYER_free(&s->rlayer);
  ssl3_free_state(s);
  free_state(s);
}

int dtls1_clear(SSL* s) {
  if (s->d1 != nullptr) drain_sent(s);
  DTLS_RECORD_LAYER_clear(&s->rlayer);
  if (DTLS1_STATE* d1 = s->d1; d1 != nullptr) {
    const DTLS_timer_cb timer_cb = d1->timer_cb;
    pqueue* const buffered = d1->buffered_messages;
    pqueue* const sent = d1->sent_messages;
    const std::uint32_t mtu = d1->mtu;
    const std::uint32_t link_mtu = d1->link_mtu;
    drain(buffered);
    // Wipes the queue pointers too, so both are saved beforehand and put back after.
    std::memset(d1, 0, sizeof(*d1));
    d1->timer_cb = timer_cb;
    d1->buffered_messages = buffered;
    d1->sent_messages = sent;
    // Without this option the MTU stays 0 after the reset, which is below the minimum, so
    // dtls1_query_mtu asks the datagram BIO afresh. With it, a value set by the application, say
    // 1400, survives.
    if ((s->options & SSL_OP_NO_QUERY_MTU) != 0) {
      d1->mtu = mtu;
      d1->link_mtu = link_mtu;
    }
    if (s->server) d1->cookie_len = DTLS1_COOKIE_LENGTH;
  }
  if (!ssl3_clear_state(s)) return 0;
  if (s->method->version == DTLS_ANY_VERSION) {
    s->version = DTLS1_2_VERSION;
  } else if ((s->options & SSL_OP_CISCO_ANYCONNECT) != 0) {
    s->version = DTLS1_BAD_VER;
    s->client_version = DTLS1_BAD_VER;
  } else {
    s->version = s->method->version;
  }
  return 1;
}

long dtls1_default_timeout(void) { return dtls_default_session_timeout; }

int dtls1_shutdown(SSL* s) { return ssl3_shutdown_tls(s); }
