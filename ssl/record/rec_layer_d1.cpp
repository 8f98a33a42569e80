// The DTLS part of the record layer: its life, the queues it owns and the
// epochs and sequence numbers of both directions.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/d1_local.h"
#include "ssl/record/record_dtls.h"
#include "ssl/record/record_local.h"
#include "ssl/t1_enc_local.h"
#include "tolvane/err.h"

namespace {

// Builds, empties and frees the DTLS state hung on rl->d: three queues of stored records, the
// epochs, the replay bitmaps and the saved write sequences. Creation must come before clearing or
// an epoch change, since those dereference d unchecked. A key change advances the epoch of one
// direction and restarts its sequence at zero, after which the writer can be switched between
// neighbouring epochs without losing either counter.
constexpr const char* source_path = "ssl/record/rec_layer_d1";

// Ownership is nested: the item holds the record and the record holds its read buffer, so they are
// freed from the inside out. The queue itself stays usable.
void empty_record_queue(pqueue* q) {
  while (pitem* item = pqueue_pop(q)) {
    auto* rdata = static_cast<DTLS_BUFFERED_RECORD*>(item->data);
    CRYPTO_free(rdata->rbuf.buf, source_path, __LINE__);
    CRYPTO_free(rdata, source_path, __LINE__);
    pitem_free(item);
  }
}

}  // namespace

extern "C" {

int DTLS_RECORD_LAYER_new(RECORD_LAYER* rl) {
  auto* d = static_cast<DTLS_RECORD_LAYER*>(
      CRYPTO_zalloc(sizeof(DTLS_RECORD_LAYER), source_path, __LINE__));
  if (d == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_DTLS_RECORD_LAYER_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  d->unprocessed_rcds.q = pqueue_new();
  d->processed_rcds.q = pqueue_new();
  d->buffered_app_data.q = pqueue_new();
  // One failed queue undoes the whole set, so d is published either complete or not at all.
  if (d->unprocessed_rcds.q == nullptr || d->processed_rcds.q == nullptr ||
      d->buffered_app_data.q == nullptr) {
    pqueue_free(d->unprocessed_rcds.q);
    pqueue_free(d->processed_rcds.q);
    pqueue_free(d->buffered_app_data.q);
    CRYPTO_free(d, source_path, __LINE__);
    rl->d = nullptr;
    return 0;
  }
  rl->d = d;
  return 1;
}

void DTLS_RECORD_LAYER_free(RECORD_LAYER* rl) {
  if (rl->d == nullptr) return;
  // Frees the queued records and their buffers; the queue pointers survive it for the calls below.
  DTLS_RECORD_LAYER_clear(rl);
  pqueue_free(rl->d->unprocessed_rcds.q);
  pqueue_free(rl->d->processed_rcds.q);
  pqueue_free(rl->d->buffered_app_data.q);
  CRYPTO_free(rl->d, source_path, __LINE__);
  rl->d = nullptr;
}

void DTLS_RECORD_LAYER_clear(RECORD_LAYER* rl) {
  DTLS_RECORD_LAYER* d = rl->d;
  pqueue* unprocessed = d->unprocessed_rcds.q;
  pqueue* processed = d->processed_rcds.q;
  pqueue* app_data = d->buffered_app_data.q;
  empty_record_queue(unprocessed);
  empty_record_queue(processed);
  empty_record_queue(app_data);
  // The queue pointers lie inside *d, so they are saved before this and put back after it. Epochs,
  // bitmaps and saved sequences become zero.
  std::memset(d, 0, sizeof(*d));
  d->unprocessed_rcds.q = unprocessed;
  d->processed_rcds.q = processed;
  d->buffered_app_data.q = app_data;
}

void DTLS_RECORD_LAYER_set_saved_w_epoch(RECORD_LAYER* rl, std::uint16_t e) {
  DTLS_RECORD_LAYER* d = rl->d;
  // Going back one epoch, say from 1 to 0, parks the live counter in curr_write_sequence and
  // revives the older one. The casts wrap at 16 bits, so the epoch before 0 is 65535. A jump of
  // any other distance changes w_epoch alone.
  if (e == static_cast<std::uint16_t>(d->w_epoch - 1)) {
    std::memcpy(d->curr_write_sequence, rl->write_sequence, sizeof(rl->write_sequence));
    std::memcpy(rl->write_sequence, d->last_write_sequence, sizeof(rl->write_sequence));
  } else if (e == static_cast<std::uint16_t>(d->w_epoch + 1)) {
    // The mirror step, say from 0 to 1: the parked counter resumes where it stopped, so its
    // numbers are not used again.
    std::memcpy(d->last_write_sequence, rl->write_sequence, sizeof(rl->write_sequence));
    std::memcpy(rl->write_sequence, d->curr_write_sequence, sizeof(rl->write_sequence));
  }
  d->w_epoch = e;
}

void DTLS_RECORD_LAYER_set_write_sequence(RECORD_LAYER* rl, const unsigned char* seq) {
  std::memcpy(rl->write_sequence, seq, sizeof(rl->write_sequence));
}

void dtls1_reset_seq_numbers(SSL* s, int rw) {
  DTLS_RECORD_LAYER* d = s->rlayer.d;
  if (rw & SSL3_CC_READ) {
    ++d->r_epoch;
    // What was gathered for the next epoch becomes current before next_bitmap is emptied; the
    // other order would lose it.
    d->bitmap = d->next_bitmap;
    std::memset(&d->next_bitmap, 0, sizeof(d->next_bitmap));
    // Handshake messages of the old epoch can no longer be completed.
    dtls1_clear_received_buffer(s);
    RECORD_LAYER_reset_read_sequence(&s->rlayer);
  } else {
    // Must precede the reset, as DTLS_RECORD_LAYER_set_saved_w_epoch later takes the old epoch's
    // counter from here.
    std::memcpy(d->last_write_sequence, s->rlayer.write_sequence, sizeof(d->last_write_sequence));
    ++d->w_epoch;
    RECORD_LAYER_reset_write_sequence(&s->rlayer);
  }
}

}  // extern "C"
