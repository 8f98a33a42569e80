// The record layer embedded in a connection: set-up, reset and release, the
// queries the connection code asks of it, its sequence numbers and the
// reader-state texts.
#include <cstring>

#include "ssl/record/record_dtls.h"
#include "ssl/record/record_local.h"
#include "ssl/record/record_seq.h"

extern "C" {

// Keeps the state a connection's reader and writer share: decoded records, both sequence numbers
// and the leftovers of an unfinished write. Set-up stores the connection pointer that clearing and
// release pass on to the buffer functions, so it has to run before them. Clearing returns reader
// and writer to their start, while release gives up buffers and record storage. The pending
// queries tell raw bytes still in the read buffer from records that are decoded but not yet
// consumed.
void RECORD_LAYER_init(RECORD_LAYER* rl, SSL* s) {
  rl->s = s;
  rl->is_first_record = 1;
  TLS_RECORD_clear(rl->rrec, SSL_MAX_PIPELINES);
}

void RECORD_LAYER_clear(RECORD_LAYER* rl) {
  rl->rstate = SSL_ST_READ_HEADER;
  rl->packet = nullptr;
  rl->packet_length = 0;
  rl->wnum = 0;
  std::memset(rl->handshake_fragment, 0, sizeof(rl->handshake_fragment));
  rl->handshake_fragment_len = 0;
  rl->wpend_tot = 0;
  rl->wpend_type = 0;
  rl->wpend_ret = 0;
  rl->wpend_buf = nullptr;
  RECORD_BUFFER_clear(&rl->rbuf);
  ssl3_release_write_buffer(rl->s);
  rl->numrpipes = 0;
  TLS_RECORD_clear(rl->rrec, SSL_MAX_PIPELINES);
  RECORD_LAYER_reset_read_sequence(rl);
  RECORD_LAYER_reset_write_sequence(rl);
  // DTLS_RECORD_LAYER_clear dereferences d unchecked, and d is set only where
  // DTLS_RECORD_LAYER_new succeeded.
  if (rl->d != nullptr) DTLS_RECORD_LAYER_clear(rl);
}

void RECORD_LAYER_release(RECORD_LAYER* rl) {
  if (rl->rbuf.buf != nullptr) ssl3_release_read_buffer(rl->s);
  if (rl->numwpipes > 0) ssl3_release_write_buffer(rl->s);
  TLS_RECORD_release(rl->rrec, SSL_MAX_PIPELINES);
}

int RECORD_LAYER_read_pending(const RECORD_LAYER* rl) { return rl->rbuf.left != 0; }

int RECORD_LAYER_processed_read_pending(const RECORD_LAYER* rl) {
  // Skips consumed records from the front. With three records whose read flags are 1, 1, 0, curr
  // stops at 2 and the result is 1; had all been read, curr would reach 3 and the result be 0.
  std::size_t curr = 0;
  while (curr < rl->numrpipes && rl->rrec[curr].read) ++curr;
  return curr < rl->numrpipes;
}

int RECORD_LAYER_write_pending(const RECORD_LAYER* rl) {
  // Testing numwpipes first keeps the index from falling below the array when no pipe is set up.
  return rl->numwpipes > 0 && rl->wbuf[rl->numwpipes - 1].left != 0;
}

void RECORD_LAYER_reset_read_sequence(RECORD_LAYER* rl) {
  std::memset(rl->read_sequence, 0, sizeof(rl->read_sequence));
}

void RECORD_LAYER_reset_write_sequence(RECORD_LAYER* rl) {
  std::memset(rl->write_sequence, 0, sizeof(rl->write_sequence));
}

int RECORD_LAYER_is_sslv2_record(const RECORD_LAYER* rl) {
  return rl->rrec[0].rec_version == SSL2_VERSION_MARK;
}

std::size_t RECORD_LAYER_get_rrec_length(const RECORD_LAYER* rl) { return rl->rrec[0].length; }

std::size_t ssl3_pending(const SSL* s) {
  if (s->rlayer.rstate == SSL_ST_READ_BODY) return 0;
  std::size_t num = 0;
  for (std::size_t i = 0; i < s->rlayer.numrpipes; ++i) {
    // One record of another type makes the whole answer 0: application records of 100 and 50 bytes
    // give 150, but with an alert behind them nothing is reported.
    if (s->rlayer.rrec[i].type != SSL3_RT_APPLICATION_DATA) return 0;
    num += s->rlayer.rrec[i].length;
  }
  return num;
}

void ssl3_record_sequence_update(unsigned char* seq) { record_sequence_increment(seq); }

void RECORD_BUFFER_clear(SSL3_BUFFER* b) {
  // Forgets the content only; the memory and its length stay for reuse.
  b->offset = 0;
  b->left = 0;
}

void TLS_RECORD_clear(SSL3_RECORD* r, std::size_t num_recs) {
  for (std::size_t i = 0; i < num_recs; ++i) {
    // The memset would wipe the comp pointer as well, so it is carried over and the record keeps
    // its buffer.
    unsigned char* comp = r[i].comp;
    std::memset(&r[i], 0, sizeof(r[i]));
    r[i].comp = comp;
  }
}

void TLS_RECORD_set_seq_num(SSL3_RECORD* r, const unsigned char* seq_num) {
  std::memcpy(r->seq_num, seq_num, sizeof(r->seq_num));
}

void SSL_CTX_set_default_read_buffer_len(SSL_CTX* ctx, std::size_t len) {
  ctx->default_read_buf_len = static_cast<std::uint32_t>(len);
}

void SSL_set_default_read_buffer_len(SSL* s, std::size_t len) { s->rlayer.rbuf.default_len = len; }

const char* SSL_rstate_string_long(const SSL* s) {
  switch (s->rlayer.rstate) {
    case SSL_ST_READ_HEADER:
      return "read header";
    case SSL_ST_READ_BODY:
      return "read body";
    case SSL_ST_READ_DONE:
      return "read done";
    default:
      return "unknown";
  }
}

const char* SSL_rstate_string(const SSL* s) {
  switch (s->rlayer.rstate) {
    case SSL_ST_READ_HEADER:
      return "RH";
    case SSL_ST_READ_BODY:
      return "RB";
    case SSL_ST_READ_DONE:
      return "RD";
    default:
      return "unknown";
  }
}

}  // extern "C"
