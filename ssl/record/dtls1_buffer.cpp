// Records held back: a record moves into a queue together with the read
// buffer it lies in (a fresh read buffer takes its place), and comes back
// the same way. Records of the next epoch are opened once the epoch
// changes.
#include <cstring>

#include "ssl/record/record_dtls_local.h"
#include "ssl/record/record_local.h"
#include "ssl/ssl_fatal.h"
#include "tolvane/err.h"

namespace {

constexpr const char* source_path = "ssl/record/dtls1_buffer";

// Bytes 5-10 of a record header: its 48-bit sequence number.
constexpr std::size_t header_sequence_offset = 5;
constexpr std::size_t sequence_length = 6;

void release_held(DTLS_BUFFERED_RECORD* rdata, pitem* item) {
  CRYPTO_free(rdata->rbuf.buf, source_path, __LINE__);
  CRYPTO_free(rdata, source_path, __LINE__);
  pitem_free(item);
}

}  // namespace

extern "C" {

int dtls1_buffer_record(SSL* s, DTLS_RECORD_QUEUE* queue, unsigned char* priority) {
  if (pqueue_size(queue->q) >= DTLS_RECORD_QUEUE_LIMIT) return 0;
  auto* rdata = static_cast<DTLS_BUFFERED_RECORD*>(
      CRYPTO_malloc(sizeof(DTLS_BUFFERED_RECORD), source_path, __LINE__));
  pitem* item = rdata != nullptr ? pitem_new(priority, rdata) : nullptr;
  if (item == nullptr) {
    CRYPTO_free(rdata, source_path, __LINE__);
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_DTLS1_BUFFER_RECORD, ERR_R_INTERNAL_ERROR,
              source_path);
    return -1;
  }
  RECORD_LAYER* rl = &s->rlayer;
  rdata->packet = rl->packet;
  rdata->packet_length = rl->packet_length;
  rdata->rbuf = rl->rbuf;
  rdata->rrec = rl->rrec[0];
  // The decompression buffer stays with the read path.
  rdata->rrec.comp = nullptr;
  rl->packet = nullptr;
  rl->packet_length = 0;
  std::memset(&rl->rbuf, 0, sizeof(rl->rbuf));
  rl->rbuf.default_len = rdata->rbuf.default_len;
  TLS_RECORD_clear(rl->rrec, SSL_MAX_PIPELINES);
  if (!ssl3_setup_buffers(s)) {
    // The fatal path has run.
    release_held(rdata, item);
    return -1;
  }
  if (pqueue_insert(queue->q, item) == nullptr) release_held(rdata, item);
  return 1;
}

int dtls1_retrieve_buffered_record(SSL* s, DTLS_RECORD_QUEUE* queue) {
  pitem* item = pqueue_pop(queue->q);
  if (item == nullptr) return 0;
  auto* rdata = static_cast<DTLS_BUFFERED_RECORD*>(item->data);
  RECORD_LAYER* rl = &s->rlayer;
  CRYPTO_free(rl->rbuf.buf, source_path, __LINE__);
  rl->packet = rdata->packet;
  rl->packet_length = rdata->packet_length;
  rl->rbuf = rdata->rbuf;
  unsigned char* comp = rl->rrec[0].comp;
  rl->rrec[0] = rdata->rrec;
  rl->rrec[0].comp = comp;
  // The MAC of the record covers its own sequence number.
  std::memcpy(rl->read_sequence + 2, rl->packet + header_sequence_offset, sequence_length);
  CRYPTO_free(rdata, source_path, __LINE__);
  pitem_free(item);
  return 1;
}

int dtls1_process_buffered_records(SSL* s) {
  DTLS_RECORD_LAYER* d = s->rlayer.d;
  if (pqueue_peek(d->unprocessed_rcds.q) != nullptr) {
    // A record of the new epoch may still lie in the current datagram.
    if (d->unprocessed_rcds.epoch != d->r_epoch || s->rlayer.rbuf.left > 0) return 1;
    while (pqueue_peek(d->unprocessed_rcds.q) != nullptr) {
      dtls1_retrieve_buffered_record(s, &d->unprocessed_rcds);
      SSL3_RECORD* rr = &s->rlayer.rrec[0];
      unsigned int is_next_epoch = 0;
      DTLS_BITMAP* bitmap = dtls1_get_bitmap(s, rr, &is_next_epoch);
      if (bitmap == nullptr) {
        ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_DTLS1_PROCESS_BUFFERED_RECORDS,
                  ERR_R_INTERNAL_ERROR, source_path);
        return 0;
      }
      const bool accepted = dtls1_record_replay_check(s, bitmap) && dtls1_process_record(s, bitmap);
      if (!accepted) {
        if (tolv_statem_in_error(s)) return 0;
        dtls1_drop_record(s);
        continue;
      }
      if (dtls1_buffer_record(s, &d->processed_rcds, rr->seq_num) < 0) return 0;
    }
  }
  d->processed_rcds.epoch = d->r_epoch;
  d->unprocessed_rcds.epoch = static_cast<std::uint16_t>(d->r_epoch + 1);
  return 1;
}

int dtls_buffer_listen_record(SSL* s, std::size_t len, unsigned char* seq, std::size_t off) {
  RECORD_LAYER* rl = &s->rlayer;
  SSL3_RECORD* rr = &rl->rrec[0];
  TLS_RECORD_clear(rr, 1);
  rr->length = len;
  rr->type = SSL3_RT_HANDSHAKE;
  std::memcpy(rr->seq_num, seq, sizeof(rr->seq_num));
  rr->off = off;
  rl->packet = rl->rbuf.buf;
  rl->packet_length = len + DTLS1_RT_HEADER_LENGTH;
  rr->data = rl->packet + DTLS1_RT_HEADER_LENGTH;
  return dtls1_buffer_record(s, &rl->d->processed_rcds, rr->seq_num) > 0;
}

}  // extern "C"
