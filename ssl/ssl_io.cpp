// The connection entry points: the handshake, reads, peeks, writes and
// shutdown, with their state checks, inside an async job in async mode.
#include "ssl/ssl_io.h"

#include <cstdint>

#include "crypto/err/err_raise.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_io_async.h"
#include "ssl/statem/statem_local.h"

namespace {

// Checks whether a connection may handshake, read, peek, write or shut down, then calls the
// protocol method's function, directly or inside an async job. The public int and _ex forms are
// thin wrappers: the internal functions do the checks and return the method's raw result, which
// the wrappers turn into a count or into 1 and 0. A handshake function must be set first, which
// SSL_connect and SSL_accept do themselves. Early data shares these paths, so early_data_state
// decides which calls are let through.
constexpr const char* source_path = "ssl/ssl_io";

constexpr std::int32_t tls1_flags_stateless = 0x800;

// Both fields must agree: a non-zero state means the machine has moved on, even if hand_state is
// still TLS_ST_BEFORE.
bool before_first_message(const SSL* s) {
  return s->statem.hand_state == TLS_ST_BEFORE && s->statem.state == 0;
}

bool in_init_or_before(const SSL* s) { return s->statem.in_init || before_first_message(s); }


// Uses only the connection from the arguments, which is why SSL_do_handshake fills in nothing
// else.
int ssl_do_handshake_intern(void* vargs) {
  SSL* s = static_cast<ssl_async_args*>(vargs)->s;
  return s->handshake_func(s);
}

// Serves reads and peeks alike, as both have the same signature. In a job the byte count comes
// back through s->asyncrw, because readbytes itself is not among the arguments.
int run_read(SSL* s, void* buf, std::size_t num, std::size_t* readbytes,
             int (*op)(SSL*, void*, std::size_t, std::size_t*)) {
  if (!ssl_wants_async_job(s)) return op(s, buf, num, readbytes);
  ssl_async_args args{};
  args.s = s;
  args.buf = buf;
  args.num = num;
  // The type and the member of f go together: READFUNC with func_read, WRITEFUNC with func_write,
  // OTHERFUNC with func_other.
  args.type = ssl_async_args::READFUNC;
  args.f.func_read = op;
  const int ret = ssl_start_async_job(s, &args, ssl_io_intern);
  *readbytes = s->asyncrw;
  return ret;
}

// The int forms: a count that fits an int, or the failure as it is.
int count_or_result(int ret, std::size_t count) { return ret > 0 ? static_cast<int>(count) : ret; }

}  // namespace

extern "C" int SSL_do_handshake(SSL* s) {
  if (s->handshake_func == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_DO_HANDSHAKE, SSL_R_CONNECTION_TYPE_NOT_SET, source_path);
    return -1;
  }
  tolv_statem_check_finish_init(s, -1);
  s->method->ssl_renegotiate_check(s, 0);
  // Tested after the two hooks above, so it sees the state they leave. A finished handshake
  // returns 1 here, which makes a repeated SSL_connect harmless.
  if (!in_init_or_before(s)) return 1;
  if (ssl_wants_async_job(s)) {
    ssl_async_args args{};
    args.s = s;
    return ssl_start_async_job(s, &args, ssl_do_handshake_intern);
  }
  return s->handshake_func(s);
}

extern "C" int SSL_connect(SSL* s) {
  if (s->handshake_func == nullptr) SSL_set_connect_state(s);
  return SSL_do_handshake(s);
}

extern "C" int SSL_accept(SSL* s) {
  // The role is chosen only if none is set: on a connection already prepared as a client, this
  // runs the client handshake.
  if (s->handshake_func == nullptr) SSL_set_accept_state(s);
  return SSL_do_handshake(s);
}

int ssl_read_internal(SSL* s, void* buf, std::size_t num, std::size_t* readbytes) {
  if (s->handshake_func == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_READ_INTERNAL, SSL_R_UNINITIALIZED, source_path);
    return -1;
  }
  if (s->shutdown & SSL_RECEIVED_SHUTDOWN) {
    // Clears an old wait reason, so that SSL_get_error does not report it. With an empty error
    // queue and a close_notify received, it then answers SSL_ERROR_ZERO_RETURN.
    s->rwstate = SSL_NOTHING;
    return 0;
  }
  if (s->early_data_state == SSL_EARLY_DATA_CONNECT_RETRY ||
      s->early_data_state == SSL_EARLY_DATA_ACCEPT_RETRY) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_READ_INTERNAL, SSL_R_CALLED_A_FUNCTION_YOU_SHOULD_NOT_CALL,
              source_path);
    return 0;
  }
  // The state machine leaves early data here when the handshake is done.
  tolv_statem_check_finish_init(s, 0);
  return run_read(s, buf, num, readbytes, s->method->ssl_read);
}

int ssl_peek_internal(SSL* s, void* buf, std::size_t num, std::size_t* readbytes) {
  if (s->handshake_func == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_PEEK_INTERNAL, SSL_R_UNINITIALIZED, source_path);
    return -1;
  }
  if (s->shutdown & SSL_RECEIVED_SHUTDOWN) return 0;
  return run_read(s, buf, num, readbytes, s->method->ssl_peek);
}

int ssl_write_internal(SSL* s, const void* buf, std::size_t num, std::size_t* written) {
  if (s->handshake_func == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_WRITE_INTERNAL, SSL_R_UNINITIALIZED, source_path);
    return -1;
  }
  if (s->shutdown & SSL_SENT_SHUTDOWN) {
    s->rwstate = SSL_NOTHING;
    err_raise(ERR_LIB_SSL, SSL_F_SSL_WRITE_INTERNAL, SSL_R_PROTOCOL_IS_SHUTDOWN, source_path);
    return -1;
  }
  // SSL_write_early_data may write after READ_RETRY because it switches to UNAUTH_WRITING before
  // coming here; a plain SSL_write in that state is refused.
  if (s->early_data_state == SSL_EARLY_DATA_CONNECT_RETRY ||
      s->early_data_state == SSL_EARLY_DATA_ACCEPT_RETRY ||
      s->early_data_state == SSL_EARLY_DATA_READ_RETRY) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_WRITE_INTERNAL, SSL_R_CALLED_A_FUNCTION_YOU_SHOULD_NOT_CALL,
              source_path);
    return 0;
  }
  tolv_statem_check_finish_init(s, 1);
  if (!ssl_wants_async_job(s)) return s->method->ssl_write(s, buf, num, written);
  ssl_async_args args{};
  args.s = s;
  args.buf = const_cast<void*>(buf);
  args.num = num;
  args.type = ssl_async_args::WRITEFUNC;
  args.f.func_write = s->method->ssl_write;
  const int ret = ssl_start_async_job(s, &args, ssl_io_intern);
  *written = s->asyncrw;
  return ret;
}

extern "C" int SSL_read(SSL* s, void* buf, int num) {
  // Must precede the cast, which would turn -1 into the largest size_t.
  if (num < 0) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_READ, SSL_R_BAD_LENGTH, source_path);
    return -1;
  }
  std::size_t readbytes = 0;
  const int ret = ssl_read_internal(s, buf, static_cast<std::size_t>(num), &readbytes);
  return count_or_result(ret, readbytes);
}

extern "C" int SSL_read_ex(SSL* s, void* buf, std::size_t num, std::size_t* readbytes) {
  // Folds 0 and -1 into 0; SSL_get_error tells the cause.
  return ssl_read_internal(s, buf, num, readbytes) > 0 ? 1 : 0;
}

extern "C" int SSL_peek(SSL* s, void* buf, int num) {
  if (num < 0) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_PEEK, SSL_R_BAD_LENGTH, source_path);
    return -1;
  }
  std::size_t readbytes = 0;
  const int ret = ssl_peek_internal(s, buf, static_cast<std::size_t>(num), &readbytes);
  return count_or_result(ret, readbytes);
}

extern "C" int SSL_peek_ex(SSL* s, void* buf, std::size_t num, std::size_t* readbytes) {
  return ssl_peek_internal(s, buf, num, readbytes) > 0 ? 1 : 0;
}

extern "C" int SSL_write(SSL* s, const void* buf, int num) {
  if (num < 0) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_WRITE, SSL_R_BAD_LENGTH, source_path);
    return -1;
  }
  std::size_t written = 0;
  const int ret = ssl_write_internal(s, buf, static_cast<std::size_t>(num), &written);
  return count_or_result(ret, written);
}

extern "C" int SSL_write_ex(SSL* s, const void* buf, std::size_t num, std::size_t* written) {
  return ssl_write_internal(s, buf, num, written) > 0 ? 1 : 0;
}

extern "C" int SSL_shutdown(SSL* s) {
  if (s->handshake_func == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_SHUTDOWN, SSL_R_UNINITIALIZED, source_path);
    return -1;
  }
  // Only a running handshake is refused; a connection that has not started one goes on to the
  // method's shutdown.
  if (s->statem.in_init) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_SHUTDOWN, SSL_R_SHUTDOWN_WHILE_IN_INIT, source_path);
    return -1;
  }
  if (!ssl_wants_async_job(s)) return s->method->ssl_shutdown(s);
  ssl_async_args args{};
  args.s = s;
  args.type = ssl_async_args::OTHERFUNC;
  args.f.func_other = s->method->ssl_shutdown;
  return ssl_start_async_job(s, &args, ssl_io_intern);
}

extern "C" int SSL_accept_stateless(SSL* s) {
  if (!SSL_clear(s)) return 0;
  ERR_clear_error();
  s->s3->flags |= tls1_flags_stateless;
  const int ret = SSL_accept(s);
  // Cleared whatever the result, so a later handshake on this connection is not run as stateless.
  s->s3->flags &= ~tls1_flags_stateless;
  // Success needs a verified cookie as well: a handshake step that succeeds without one, and
  // without a pending retry request, ends in -1.
  if (ret > 0 && s->ext.cookieok) return 1;
  // A HelloRetryRequest with a cookie went out: the client is to come back.
  if (s->hello_retry_request == 1 && s->statem.state != FLOW_ERROR) return 0;
  return -1;
}
