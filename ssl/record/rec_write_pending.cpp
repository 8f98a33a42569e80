// Writing out what the write buffers hold, pipeline by pipeline, so that a
// write the BIO could not take at once resumes where it stopped.
#include "frame/task_context.h"
#include "ssl/record/rec_write.h"
#include "ssl/ssl_fatal.h"

namespace {

constexpr const char* source_path = "ssl/record/rec_write_pending";

}  // namespace

int ssl3_write_pending(SSL* s, int type, const unsigned char* buf, std::size_t len,
                       std::size_t* written) {
  RECORD_LAYER* rl = &s->rlayer;
  // The caller must repeat the write that built the records.
  if (rl->wpend_tot > len ||
      (!(s->mode & SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER) && rl->wpend_buf != buf) ||
      rl->wpend_type != type) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_SSL3_WRITE_PENDING, SSL_R_BAD_WRITE_RETRY,
              source_path);
    return -1;
  }
  std::size_t currbuf = 0;
  for (;;) {
    while (rl->wbuf[currbuf].left == 0 && currbuf + 1 < rl->numwpipes) ++currbuf;
    SSL3_BUFFER* wb = &rl->wbuf[currbuf];
    task_errno_set(0);
    if (s->wbio == nullptr) {
      ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_SSL3_WRITE_PENDING, SSL_R_BIO_NOT_SET, source_path);
      return -1;
    }
    s->rwstate = SSL_WRITING;
    const int ret = BIO_write(s->wbio, wb->buf + wb->offset, static_cast<int>(wb->left));
    if (ret <= 0 && wb->left != 0) {
      // A datagram that could not be sent is lost, not retried.
      if (SSL_IS_DTLS(s)) wb->left = 0;
      return ret;
    }
    const std::size_t sent = ret > 0 ? static_cast<std::size_t>(ret) : 0;
    wb->offset += sent;
    wb->left -= sent;
    if (wb->left != 0) continue;
    if (currbuf + 1 < rl->numwpipes) continue;
    s->rwstate = SSL_NOTHING;
    *written = rl->wpend_ret;
    return 1;
  }
}
