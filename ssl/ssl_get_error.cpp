// Why the last call on a connection did not complete.
#include "ssl/s3_local.h"
#include "tolvane/err.h"

namespace {

constexpr int alert_close_notify = 0;

int from_special_retry(BIO* bio) {
  switch (BIO_get_retry_reason(bio)) {
    case BIO_RR_CONNECT:
      return SSL_ERROR_WANT_CONNECT;
    case BIO_RR_ACCEPT:
      return SSL_ERROR_WANT_ACCEPT;
    default:
      return SSL_ERROR_SYSCALL;
  }
}

// What the BIO the call stopped on waits for; none when it set no retry
// flag.
int from_bio(BIO* bio) {
  if (bio == nullptr) return SSL_ERROR_NONE;
  if (BIO_should_read(bio)) return SSL_ERROR_WANT_READ;
  if (BIO_should_write(bio)) return SSL_ERROR_WANT_WRITE;
  if (BIO_should_io_special(bio)) return from_special_retry(bio);
  return SSL_ERROR_NONE;
}

}  // namespace

extern "C" int SSL_get_error(const SSL* s, int ret_code) {
  if (ret_code > 0) return SSL_ERROR_NONE;
  const unsigned long err = ERR_peek_error();
  if (err != 0) return ERR_GET_LIB(err) == ERR_LIB_SYS ? SSL_ERROR_SYSCALL : SSL_ERROR_SSL;
  if (s->rwstate == SSL_READING) {
    const int want = from_bio(s->rbio);
    if (want != SSL_ERROR_NONE) return want;
  }
  if (s->rwstate == SSL_WRITING) {
    // The write BIO as stored: the buffering BIO while one is pushed.
    const int want = from_bio(s->wbio);
    if (want != SSL_ERROR_NONE) return want;
  }
  switch (s->rwstate) {
    case SSL_X509_LOOKUP:
      return SSL_ERROR_WANT_X509_LOOKUP;
    case SSL_ASYNC_PAUSED:
      return SSL_ERROR_WANT_ASYNC;
    case SSL_ASYNC_NO_JOBS:
      return SSL_ERROR_WANT_ASYNC_JOB;
    case SSL_CLIENT_HELLO_CB:
      return SSL_ERROR_WANT_CLIENT_HELLO_CB;
    default:
      break;
  }
  if ((s->shutdown & SSL_RECEIVED_SHUTDOWN) && s->s3 != nullptr &&
      s->s3->warn_alert == alert_close_notify) {
    return SSL_ERROR_ZERO_RETURN;
  }
  return SSL_ERROR_SYSCALL;
}
