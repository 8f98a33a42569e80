// The TLS filter BIO: data written into it is sent over its connection,
// data read from it is the connection's application data, and it
// renegotiates on its own after a number of bytes or seconds.
#include <cstring>

#include "crypto/bio/bio_local.h"
#include "crypto/err/err_raise.h"
#include "ssl/bio_ssl_local.h"
#include "ssl/ssl_io.h"
#include "ssl/ssl_local.h"

namespace {

// Moves application data through the attached connection and turns each result into the BIO's
// retry state, which tells the caller whether to repeat the call and what to wait for. Reads and
// writes share one renegotiation budget kept in the BIO_SSL state. That state exists from
// bio_ssl_new to bio_ssl_free, but the BIO counts as initialised only once the control code has
// attached a connection.
constexpr const char* source_path = "ssl/bio_ssl";

BIO_SSL* state_of(BIO* b) { return static_cast<BIO_SSL*>(BIO_get_data(b)); }

// After bytes moved without error: renegotiate when the byte or the time
// budget is spent.
void count_and_renegotiate(BIO_SSL* bs, std::size_t moved) {
  if (bs->renegotiate_bytes != 0) {
    bs->bytes_since_renegotiation += moved;
    // The budget must be exceeded, not just reached: with 512, moves of 300 and 212 bytes start
    // nothing, and the next byte does.
    if (bs->bytes_since_renegotiation > bs->renegotiate_bytes) {
      bs->bytes_since_renegotiation = 0;
      ++bs->renegotiations_started;
      SSL_renegotiate(bs->ssl);
      // Leaving here keeps one call from starting a second renegotiation on the time budget.
      return;
    }
  }
  if (bs->renegotiate_seconds != 0) {
    const std::time_t now = std::time(nullptr);
    // Strictly later as well: a period of 60 seconds counted from 1000 first fires at 1061, and
    // only when data moves, as no timer runs.
    if (now > bs->last_renegotiation_time + bs->renegotiate_seconds) {
      bs->last_renegotiation_time = now;
      ++bs->renegotiations_started;
      SSL_renegotiate(bs->ssl);
    }
  }
}

int ssl_bio_read(BIO* b, char* buffer, std::size_t size, std::size_t* readbytes) {
  if (buffer == nullptr) return 0;
  BIO_SSL* bs = state_of(b);
  BIO_clear_retry_flags(b);
  const int ret = ssl_read_internal(bs->ssl, buffer, size, readbytes);
  // The error is taken straight after the read, before a renegotiation can change the connection's
  // state.
  const int error = SSL_get_error(bs->ssl, ret);
  if (error == SSL_ERROR_NONE) count_and_renegotiate(bs, *readbytes);
  bio_ssl_set_retry(b, error, true, BIO_RR_CONNECT);
  return ret;
}

// Mirrors the read path, but passes reading as false, so a wait for an accept sets no retry flag
// here.
int ssl_bio_write(BIO* b, const char* data, std::size_t size, std::size_t* written) {
  if (data == nullptr) return 0;
  BIO_SSL* bs = state_of(b);
  BIO_clear_retry_flags(b);
  const int ret = ssl_write_internal(bs->ssl, data, size, written);
  const int error = SSL_get_error(bs->ssl, ret);
  if (error == SSL_ERROR_NONE) count_and_renegotiate(bs, *written);
  bio_ssl_set_retry(b, error, false, BIO_RR_CONNECT);
  return ret;
}

int ssl_bio_puts(BIO* b, const char* text) {
  return BIO_write(b, text, static_cast<int>(std::strlen(text)));
}

long ssl_bio_callback_ctrl(BIO* b, int cmd, BIO_info_cb* fp) {
  const BIO_SSL* bs = state_of(b);
  // Only the callback setter is passed on, and it goes to the connection's read transport rather
  // than to this filter.
  if (cmd != BIO_CTRL_SET_CALLBACK || bs == nullptr || bs->ssl == nullptr) return 0;
  return BIO_callback_ctrl(bs->ssl->rbio, cmd, fp);
}

constexpr BIO_METHOD ssl_filter_method = {
    BIO_TYPE_SSL, "ssl",   ssl_bio_write, nullptr,     ssl_bio_read, nullptr,
    ssl_bio_puts, nullptr, bio_ssl_ctrl,  bio_ssl_new, bio_ssl_free, ssl_bio_callback_ctrl,
};

}  // namespace

// Callers clear the old retry flags first, since this only adds flags. The reason is written in
// every case, so one left from an earlier call is reset to 0 for plain read or write waits and for
// errors that allow no retry.
void bio_ssl_set_retry(BIO* b, int ssl_error, bool reading, int connect_reason) {
  int reason = 0;
  switch (ssl_error) {
    case SSL_ERROR_WANT_READ:
      BIO_set_retry_read(b);
      break;
    case SSL_ERROR_WANT_WRITE:
      BIO_set_retry_write(b);
      break;
    case SSL_ERROR_WANT_X509_LOOKUP:
      BIO_set_retry_special(b);
      reason = BIO_RR_SSL_X509_LOOKUP;
      break;
    case SSL_ERROR_WANT_CONNECT:
      BIO_set_retry_special(b);
      reason = connect_reason;
      break;
    case SSL_ERROR_WANT_ACCEPT:
      if (reading) {
        BIO_set_retry_special(b);
        reason = BIO_RR_ACCEPT;
      }
      break;
    default:
      break;
  }
  BIO_set_retry_reason(b, reason);
}

// The zeroed state means no connection and both renegotiation budgets off. Init stays 0 until a
// connection is attached.
int bio_ssl_new(BIO* b) {
  auto* bs = static_cast<BIO_SSL*>(CRYPTO_zalloc(sizeof(BIO_SSL), source_path, __LINE__));
  if (bs == nullptr) {
    err_raise(ERR_LIB_BIO, BIO_F_SSL_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  BIO_set_init(b, 0);
  BIO_set_data(b, bs);
  BIO_clear_flags(b, ~0);
  return 1;
}

int bio_ssl_free(BIO* b) {
  if (b == nullptr) return 0;
  BIO_SSL* bs = state_of(b);
  if (bs != nullptr && bs->ssl != nullptr) SSL_shutdown(bs->ssl);
  // The shutdown flag records ownership: the connection is freed only when it is set, while the
  // state record is released either way.
  if (BIO_get_shutdown(b)) {
    if (BIO_get_init(b) && bs != nullptr) SSL_free(bs->ssl);
    BIO_clear_flags(b, ~0);
    BIO_set_init(b, 0);
  }
  CRYPTO_free(bs, source_path, __LINE__);
  // Clearing the pointer lets attach build a fresh state on the same BIO.
  BIO_set_data(b, nullptr);
  return 1;
}

extern "C" const BIO_METHOD* BIO_ssl_filter_method(void) { return &ssl_filter_method; }
