// Bytes from the read BIO into the read buffer: exactly what the record
// being assembled needs, or as much as fits with read-ahead.
#include <cstring>

#include "frame/task_context.h"
#include "ssl/record/record_local.h"
#include "ssl/ssl_fatal.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"

namespace {

constexpr const char* source_path = "ssl/record/ssl3_read_n";

void read_fatal(SSL* s, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_SSL3_READ_N, reason, source_path, line);
}

}  // namespace

extern "C" int ssl3_read_n(SSL* s, std::size_t n, std::size_t max, int extend, int clearold,
                           std::size_t* readbytes) {
  if (n == 0) return 0;
  RECORD_LAYER* rl = &s->rlayer;
  SSL3_BUFFER* rb = &rl->rbuf;
  if (rb->buf == nullptr && !ssl3_setup_read_buffer(s)) return -1;
  const bool dtls = SSL_IS_DTLS(s);
  std::size_t left = rb->left;
  std::size_t align = (0 - reinterpret_cast<std::uintptr_t>(rb->buf) - SSL3_RT_HEADER_LENGTH) &
                      (SSL3_ALIGN_PAYLOAD - 1);

  if (!extend) {
    // A new record starts: place it so that a large application-data
    // payload lands on an aligned address. Records gathered earlier in the
    // same read (clearold 0) still lie in front of it and must stay put.
    if (left == 0) {
      rb->offset = align;
    } else if (align != 0 && left >= SSL3_RT_HEADER_LENGTH && clearold == 1) {
      const unsigned char* pkt = rb->buf + rb->offset;
      if (pkt[0] == SSL3_RT_APPLICATION_DATA && (pkt[3] << 8 | pkt[4]) >= 128) {
        std::memmove(rb->buf + align, pkt, left);
        rb->offset = align;
      }
    }
    rl->packet = rb->buf + rb->offset;
    rl->packet_length = 0;
  }

  std::size_t len = rl->packet_length;
  unsigned char* pkt = rb->buf + align;
  if (rl->packet != pkt && clearold == 1) {
    std::memmove(pkt, rl->packet, len + left);
    rl->packet = pkt;
    rb->offset = len + align;
  }

  if (dtls) {
    if (left == 0 && extend) return 0;
    if (left > 0 && n > left) n = left;
  }

  if (left >= n) {
    rl->packet_length += n;
    rb->left = left - n;
    rb->offset += n;
    *readbytes = n;
    return 1;
  }

  if (n > rb->len - rb->offset) {
    read_fatal(s, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  if (!rl->read_ahead && !dtls) {
    max = n;
  } else {
    if (max < n) max = n;
    if (max > rb->len - rb->offset) max = rb->len - rb->offset;
  }

  while (left < n) {
    task_errno_set(0);
    if (s->rbio == nullptr) {
      read_fatal(s, SSL_R_READ_BIO_NOT_SET);
      return -1;
    }
    s->rwstate = SSL_READING;
    int ret = BIO_read(s->rbio, rl->packet + len + left, static_cast<int>(max - left));
    if (ret <= 0) {
      rb->left = left;
      if ((s->mode & SSL_MODE_RELEASE_BUFFERS) && !dtls && len + left == 0) {
        ssl3_release_read_buffer(s);
      }
      return ret;
    }
    left += static_cast<std::size_t>(ret);
    // One datagram ends the read.
    if (dtls && n > left) n = left;
  }

  rb->offset += n;
  rb->left = left - n;
  rl->packet_length += n;
  s->rwstate = SSL_NOTHING;
  *readbytes = n;
  return 1;
}
