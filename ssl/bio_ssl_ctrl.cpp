// The control commands of the TLS filter BIO.
#include "crypto/err/err_raise.h"
#include "ssl/bio_ssl_local.h"
#include "ssl/ssl_local.h"

namespace {

// Below 512 bytes renegotiation would run all the time.
constexpr long min_renegotiate_bytes = 512;
// A shorter period is taken as a request for the shortest one.
constexpr long min_renegotiate_seconds = 60;
// Used for any period under 60: a request for 30 gives 5, while 60 stays 60.
constexpr long short_renegotiate_seconds = 5;

BIO_SSL* state_of(BIO* b) { return static_cast<BIO_SSL*>(BIO_get_data(b)); }

// The transport under the connection's handshake buffer.
BIO* write_bio(const SSL* s) { return s->bbio != nullptr ? BIO_next(s->bbio) : s->wbio; }

// Restores the role the connection had, client or server, before clearing it; if the handshake
// function matches neither, the role is left alone. The reset then travels on to the next BIO, or
// to the read transport when the filter has no successor.
long reset(BIO* b, SSL* s, int cmd, long num, void* ptr) {
  SSL_shutdown(s);
  if (s->handshake_func == s->method->ssl_connect) {
    SSL_set_connect_state(s);
  } else if (s->handshake_func == s->method->ssl_accept) {
    SSL_set_accept_state(s);
  }
  if (!SSL_clear(s)) return 0;
  if (BIO* next = BIO_next(b); next != nullptr) return BIO_ctrl(next, cmd, num, ptr);
  if (s->rbio != nullptr) return BIO_ctrl(s->rbio, cmd, num, ptr);
  return 1;
}

long handshake(BIO* b, SSL* s) {
  BIO_clear_retry_flags(b);
  BIO_set_retry_reason(b, 0);
  const int ret = SSL_do_handshake(s);
  const int error = SSL_get_error(s, ret);
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ||
      error == SSL_ERROR_WANT_X509_LOOKUP || error == SSL_ERROR_WANT_CONNECT) {
    BIO* next = BIO_next(b);
    // A connection still being made is reported with the next BIO's own reason, or 0 without one,
    // where reads and writes report a fixed connect reason.
    bio_ssl_set_retry(b, error, false, next != nullptr ? BIO_get_retry_reason(next) : 0);
  }
  return ret;
}

// num becomes the shutdown flag, which decides whether this filter frees the connection later.
long attach(BIO* b, long num, void* ptr) {
  if (state_of(b)->ssl != nullptr) {
    // Replacing a connection discards the whole state, so renegotiation budgets and counters start
    // again from zero.
    bio_ssl_free(b);
    if (!bio_ssl_new(b)) return 0;
  }
  // Fetched only now because the step above may have replaced the record.
  BIO_SSL* bs = state_of(b);
  BIO_set_shutdown(b, static_cast<int>(num));
  bs->ssl = static_cast<SSL*>(ptr);
  if (BIO* rbio = bs->ssl->rbio; rbio != nullptr) {
    // The old successor moves behind the transport: filter, next becomes filter, rbio, next.
    if (BIO* next = BIO_next(b); next != nullptr) BIO_push(rbio, next);
    BIO_set_next(b, rbio);
    // The chain now refers to the transport as well as the connection does, so it needs a
    // reference of its own.
    BIO_up_ref(rbio);
  }
  BIO_set_init(b, 1);
  return 1;
}

// The copy's previous connection is released first. Budgets and counters are carried over even if
// duplicating fails, which the result 0 reports.
long duplicate(BIO_SSL* bs, BIO* copy) {
  BIO_SSL* to = state_of(copy);
  SSL_free(to->ssl);
  to->ssl = SSL_duplicate(bs->ssl);
  to->renegotiations_started = bs->renegotiations_started;
  to->renegotiate_bytes = bs->renegotiate_bytes;
  to->bytes_since_renegotiation = bs->bytes_since_renegotiation;
  to->renegotiate_seconds = bs->renegotiate_seconds;
  to->last_renegotiation_time = bs->last_renegotiation_time;
  return to->ssl != nullptr ? 1 : 0;
}

}  // namespace

long bio_ssl_ctrl(BIO* b, int cmd, long num, void* ptr) {
  BIO_SSL* bs = state_of(b);
  // Handled before the null check because this command is what supplies the connection; other
  // commands return 0 without one.
  if (cmd == BIO_C_SET_SSL) return attach(b, num, ptr);
  SSL* s = bs->ssl;
  if (s == nullptr) return 0;
  switch (cmd) {
    case BIO_CTRL_RESET:
      return reset(b, s, cmd, num, ptr);
    case BIO_CTRL_INFO:
      return 0;
    case BIO_CTRL_PUSH:
      // A successor that is already the read transport needs no second attachment or reference.
      if (BIO* next = BIO_next(b); next != nullptr && next != s->rbio) {
        BIO_up_ref(next);
        SSL_set_bio(s, next, next);
      }
      return 1;
    case BIO_CTRL_POP:
      // Transports are detached only when this filter itself is being removed, not when another
      // BIO of the chain is.
      if (ptr == b) SSL_set_bio(s, nullptr, nullptr);
      return 1;
    case BIO_CTRL_GET_CLOSE:
      return BIO_get_shutdown(b);
    case BIO_CTRL_SET_CLOSE:
      BIO_set_shutdown(b, static_cast<int>(num));
      return 1;
    case BIO_CTRL_PENDING: {
      const long pending = SSL_pending(s);
      // Bytes already decrypted are reported first; only when there are none does the transport's
      // own count stand in.
      return pending != 0 ? pending : BIO_pending(s->rbio);
    }
    case BIO_CTRL_FLUSH: {
      BIO_clear_retry_flags(b);
      const long ret = BIO_ctrl(write_bio(s), cmd, num, ptr);
      // The flush ran on the transport, so its retry state is copied up for the caller to see.
      BIO_copy_next_retry(b);
      return ret;
    }
    case BIO_CTRL_DUP:
      return duplicate(bs, static_cast<BIO*>(ptr));
    case BIO_CTRL_WPENDING:
      return BIO_ctrl(write_bio(s), cmd, num, ptr);
    case BIO_CTRL_SET_CALLBACK:
      return 0;
    case BIO_C_DO_STATE_MACHINE:
      return handshake(b, s);
    case BIO_C_GET_FD:
      return BIO_ctrl(s->rbio, cmd, num, ptr);
    case BIO_C_GET_SSL:
      if (ptr == nullptr) return 0;
      *static_cast<SSL**>(ptr) = s;
      return 1;
    case BIO_C_SSL_MODE:
      if (num != 0) {
        SSL_set_connect_state(s);
      } else {
        SSL_set_accept_state(s);
      }
      return 1;
    case BIO_C_SET_SSL_RENEGOTIATE_BYTES: {
      const long old = static_cast<long>(bs->renegotiate_bytes);
      // Smaller values change nothing but still return the current budget, so passing 0 serves as
      // a query.
      if (num >= min_renegotiate_bytes) bs->renegotiate_bytes = static_cast<std::size_t>(num);
      return old;
    }
    case BIO_C_GET_SSL_NUM_RENEGOTIATES:
      return static_cast<long>(bs->renegotiations_started);
    case BIO_C_SET_SSL_RENEGOTIATE_TIMEOUT: {
      const long old = static_cast<long>(bs->renegotiate_seconds);
      bs->renegotiate_seconds = num < min_renegotiate_seconds ? short_renegotiate_seconds : num;
      // The period counts from this call, not from an earlier renegotiation.
      bs->last_renegotiation_time = std::time(nullptr);
      return old;
    }
    default:
      // Commands unknown here are answered by the read transport.
      return BIO_ctrl(s->rbio, cmd, num, ptr);
  }
}
