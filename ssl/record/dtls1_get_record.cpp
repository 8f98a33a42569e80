// Reading one datagram record: records already opened come first, then the
// network. Records that cannot be used (wrong version, too long, truncated,
// unknown epoch, replayed, failing authentication) are dropped without an
// alert and reading goes on; records of the next epoch are held back while
// a handshake runs.
#include "frame/callback.h"
#include "ssl/record/record_dtls_local.h"
#include "ssl/record/record_local.h"
#include "ssl/statem/statem_local.h"

namespace {

// Which way the loop goes on after a record was looked at.
enum class step { again, done };

// The 13-byte header in rl->packet into rr and the read sequence.
void parse_header(SSL* s, SSL3_RECORD* rr) {
  RECORD_LAYER* rl = &s->rlayer;
  const unsigned char* p = rl->packet;
  if (s->msg_callback != nullptr) {
    frame::invoke_callback(s->msg_callback, 0, 0, SSL3_RT_HEADER, static_cast<const void*>(p),
                           DTLS1_RT_HEADER_LENGTH, s, s->msg_callback_arg);
  }
  rr->type = p[0];
  rr->rec_version = p[1] << 8 | p[2];
  rr->epoch = static_cast<unsigned long>(p[3] << 8 | p[4]);
  for (int i = 0; i < 6; ++i) rl->read_sequence[2 + i] = p[5 + i];
  rr->length = static_cast<std::size_t>(p[11] << 8 | p[12]);
  rr->read = 0;
}

// Records the reader ignores by their header alone.
bool header_unusable(SSL* s, const SSL3_RECORD* rr) {
  if (!s->first_packet && rr->type != SSL3_RT_ALERT && rr->rec_version != s->version) return true;
  if ((rr->rec_version & 0xff00) != (s->version & 0xff00)) return true;
  if (rr->length > SSL3_RT_MAX_ENCRYPTED_LENGTH) return true;
  const std::size_t max_fragment = dtls1_max_fragment_length(s);
  return max_fragment != 0 && rr->length > max_fragment + SSL3_RT_MAX_ENCRYPTED_OVERHEAD;
}

}  // namespace

extern "C" int dtls1_get_record(SSL* s) {
  RECORD_LAYER* rl = &s->rlayer;
  DTLS_RECORD_LAYER* d = rl->d;
  SSL3_RECORD* rr = &rl->rrec[0];
  // A whole datagram is read at once: the buffer must exist to size the read.
  if (rl->rbuf.buf == nullptr && !ssl3_setup_read_buffer(s)) return -1;
  for (;;) {
    if (!dtls1_process_buffered_records(s)) return -1;
    if (dtls1_retrieve_buffered_record(s, &d->processed_rcds)) return 1;

    // A retry after a would-block resumes with the header in hand.
    if (rl->rstate != SSL_ST_READ_BODY || rl->packet_length < DTLS1_RT_HEADER_LENGTH) {
      std::size_t n = 0;
      const int ret = ssl3_read_n(s, DTLS1_RT_HEADER_LENGTH, rl->rbuf.len, 0, 1, &n);
      if (ret <= 0) return ret;
      // A datagram (or what is left of one) shorter than a header.
      if (rl->packet_length != DTLS1_RT_HEADER_LENGTH) {
        rl->packet_length = 0;
        continue;
      }
      rl->rstate = SSL_ST_READ_BODY;
      parse_header(s, rr);
      if (header_unusable(s, rr)) {
        rr->length = 0;
        rr->read = 1;
        rl->packet_length = 0;
        continue;
      }
    }

    if (rr->length > rl->packet_length - DTLS1_RT_HEADER_LENGTH) {
      const std::size_t more = rr->length;
      std::size_t n = 0;
      const int ret = ssl3_read_n(s, more, more, 1, 1, &n);
      // The datagram ended inside the record.
      if (ret <= 0 || n != more) {
        if (tolv_statem_in_error(s)) return -1;
        dtls1_drop_record(s);
        rl->rstate = SSL_ST_READ_HEADER;
        continue;
      }
    }
    rl->rstate = SSL_ST_READ_HEADER;

    unsigned int is_next_epoch = 0;
    DTLS_BITMAP* bitmap = dtls1_get_bitmap(s, rr, &is_next_epoch);
    if (bitmap == nullptr || !dtls1_record_replay_check(s, bitmap)) {
      dtls1_drop_record(s);
      continue;
    }
    if (rr->length == 0) {
      rr->read = 1;
      continue;
    }
    if (is_next_epoch) {
      if ((SSL_in_init_flag(s) || tolv_statem_get_in_handshake(s)) &&
          dtls1_buffer_record(s, &d->unprocessed_rcds, rr->seq_num) < 0) {
        return -1;
      }
      dtls1_drop_record(s);
      continue;
    }
    if (!dtls1_process_record(s, bitmap)) {
      if (tolv_statem_in_error(s)) return -1;
      dtls1_drop_record(s);
      continue;
    }
    return 1;
  }
}
