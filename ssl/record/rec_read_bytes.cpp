// The record-type dispatcher: hands application or handshake data from the
// decoded records to the caller, staging handshake message headers, and
// passes every other record to the unexpected-record handling.
#include <cstring>

#include "frame/callback.h"
#include "ssl/record/rec_read_bytes_local.h"
#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"

namespace {

// Serves a read by looping until a record yields bytes, the peer has closed or an error ends it.
// Staged handshake bytes are given out first, then a pending handshake is run, and only then are
// records fetched. Each record's length, off and read fields carry the progress between calls, so
// a partly read record resumes where it stopped. Records the caller did not ask for go to
// ssl3_read_unexpected_record, whose restart flag decides whether the loop goes on.
constexpr const char* source_path = "ssl/record/rec_read_bytes";

void read_fatal(SSL* s, int alert, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert, SSL_F_SSL3_READ_BYTES, reason, source_path, line);
}

// Staged handshake bytes first: the message reader wants its header whole.
std::size_t take_staged_handshake(RECORD_LAYER* rl, unsigned char* buf, std::size_t len) {
  // With 4 bytes staged and len 1, one byte is copied and the other three move to the front for
  // the next call.
  std::size_t n = len < rl->handshake_fragment_len ? len : rl->handshake_fragment_len;
  std::memcpy(buf, rl->handshake_fragment, n);
  rl->handshake_fragment_len -= n;
  // The ranges can overlap, hence memmove; the length was reduced just before and now counts only
  // the rest.
  std::memmove(rl->handshake_fragment, rl->handshake_fragment + n, rl->handshake_fragment_len);
  return n;
}

// The first record not yet consumed, reading new ones when all are; null
// with *ret set when reading gave nothing.
SSL3_RECORD* next_record(SSL* s, int* ret) {
  RECORD_LAYER* rl = &s->rlayer;
  for (;;) {
    if (rl->numrpipes == 0) {
      *ret = ssl3_get_record(s);
      if (*ret <= 0) return nullptr;
      // Success without a record is an internal error; trying again could loop for ever.
      if (rl->numrpipes == 0) {
        read_fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
        *ret = -1;
        return nullptr;
      }
    }
    for (std::size_t curr = 0; curr < rl->numrpipes; ++curr) {
      if (!rl->rrec[curr].read) return &rl->rrec[curr];
    }
    // The whole batch is consumed, and zero makes the next turn read a new one.
    rl->numrpipes = 0;
  }
}

// Copies from rr and the records behind it; the bytes copied.
std::size_t copy_out(SSL* s, SSL3_RECORD* rr, int type, unsigned char* buf, std::size_t len,
                     int peek) {
  RECORD_LAYER* rl = &s->rlayer;
  SSL3_RECORD* end = rl->rrec + rl->numrpipes;
  std::size_t total = 0;
  // Only application data runs on into the following records. With len 100 and records of 60 and
  // 70 bytes, the second gives 40 and keeps length 30 at off 40.
  do {
    std::size_t n = len - total < rr->length ? len - total : rr->length;
    std::memcpy(buf + total, rr->data + rr->off, n);
    if (peek) {
      // Peeking leaves length and off alone, but an empty record is still used up, or it would be
      // found again on every pass.
      if (rr->length == 0) rr->read = 1;
    } else {
      rr->length -= n;
      rr->off += n;
      if (rr->length == 0) {
        rl->rstate = SSL_ST_READ_HEADER;
        rr->off = 0;
        rr->read = 1;
      }
    }
    // A peek does not shrink length, so a fully copied record is recognised by n instead.
    if (rr->length == 0 || (peek && n == rr->length)) ++rr;
    total += n;
  } while (type == SSL3_RT_APPLICATION_DATA && rr < end && total < len);
  return total;
}

}  // namespace

// Without the in_handshake test, reads made by the handshake code would start the handshake again.
bool ssl3_handshake_pending_outside_driver(const SSL* s) {
  return s->statem.in_init && !s->statem.in_handshake;
}

// Makes the -1 look like a read that would block, so that the caller comes back later.
int ssl3_read_retry(SSL* s) {
  s->rwstate = SSL_READING;
  BIO_clear_retry_flags(s->rbio);
  BIO_set_retry_read(s->rbio);
  return -1;
}

extern "C" int ssl3_read_bytes(SSL* s, int type, int* recvd_type, unsigned char* buf,
                               std::size_t len, int peek, std::size_t* readbytes) {
  RECORD_LAYER* rl = &s->rlayer;
  // The buffer may be absent because an earlier read released it at the end of this function.
  if (rl->rbuf.buf == nullptr && !ssl3_setup_read_buffer(s)) return -1;
  // Peeking is limited to application data; staged handshake bytes are always consumed when read.
  if ((type != 0 && type != SSL3_RT_APPLICATION_DATA && type != SSL3_RT_HANDSHAKE) ||
      (peek && type != SSL3_RT_APPLICATION_DATA)) {
    read_fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  if (type == SSL3_RT_HANDSHAKE && rl->handshake_fragment_len > 0) {
    if (recvd_type != nullptr) *recvd_type = SSL3_RT_HANDSHAKE;
    *readbytes = take_staged_handshake(rl, buf, len);
    return 1;
  }
  if (ssl3_handshake_pending_outside_driver(s)) {
    if (s->handshake_func == nullptr) {
      read_fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return -1;
    }
    int i = frame::invoke_callback(s->handshake_func, s);
    if (i < 0) return i;
    // Zero is turned into -1 because a zero from this function also stands for a received close.
    if (i == 0) return -1;
  }

  for (;;) {
    s->rwstate = SSL_NOTHING;
    int ret = 0;
    SSL3_RECORD* rr = next_record(s, &ret);
    if (rr == nullptr) return ret;

    // In TLS 1.3 a handshake message split over records may not have other record types between
    // its parts.
    if (rl->handshake_fragment_len > 0 && rr->type != SSL3_RT_HANDSHAKE && SSL_IS_TLS13(s)) {
      read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_MIXED_HANDSHAKE_AND_NON_HANDSHAKE_DATA);
      return -1;
    }
    // Only a record with content ends a run of alerts; an empty one leaves the count standing.
    if (rr->type != SSL3_RT_ALERT && rr->length != 0) rl->alert_count = 0;
    // Once the peer has changed its keys, only handshake records may come until its Finished is
    // taken.
    if (s->s3->change_cipher_spec && rr->type != SSL3_RT_HANDSHAKE) {
      read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_DATA_BETWEEN_CCS_AND_FINISHED);
      return -1;
    }
    // After the peer's close_notify everything is dropped, also when peeking.
    if (s->shutdown & SSL_RECEIVED_SHUTDOWN) {
      rr->length = 0;
      s->rwstate = SSL_NOTHING;
      return 0;
    }

    // A ChangeCipherSpec reaches a handshake reader only if recvd_type is there to tell the two
    // apart.
    if (type == rr->type || (rr->type == SSL3_RT_CHANGE_CIPHER_SPEC && type == SSL3_RT_HANDSHAKE &&
                             recvd_type != nullptr && !SSL_IS_TLS13(s))) {
      if (s->statem.in_init && type == SSL3_RT_APPLICATION_DATA && s->enc_read_ctx == nullptr) {
        read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_APP_DATA_IN_HANDSHAKE);
        return -1;
      }
      // The staged bytes belong to an unfinished message, which a ChangeCipherSpec must not cut in
      // two.
      if (type == SSL3_RT_HANDSHAKE && rr->type == SSL3_RT_CHANGE_CIPHER_SPEC &&
          rl->handshake_fragment_len > 0) {
        read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_CCS_RECEIVED_EARLY);
        return -1;
      }
      if (recvd_type != nullptr) *recvd_type = rr->type;
      if (len == 0) {
        // Zero-length reads consume empty records, so that they cannot pile up.
        if (rr->length == 0) rr->read = 1;
        return 0;
      }
      std::size_t total = copy_out(s, rr, type, buf, len, peek);
      // Only empty records were met; copy_out has marked them read, so the loop moves on instead
      // of returning success with no bytes.
      if (total == 0) continue;
      // The buffer is given up only when neither decoded records nor raw bytes are waiting.
      if (!peek && !RECORD_LAYER_processed_read_pending(rl) &&
          (s->mode & SSL_MODE_RELEASE_BUFFERS) && rl->rbuf.left == 0) {
        ssl3_release_read_buffer(s);
      }
      *readbytes = total;
      return 1;
    }

    bool restart = false;
    ret = ssl3_read_unexpected_record(s, rr, &restart);
    if (!restart) return ret;
  }
}
