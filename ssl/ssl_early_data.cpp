// TLS 1.3 early data: the server reading it while it accepts, the client
// writing it while it connects, and a server writing before the client is
// authenticated.
#include "crypto/err/err_raise.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_io.h"
#include "ssl/statem/statem_local.h"

namespace {

constexpr const char* source_path = "ssl/ssl_early_data";

bool before_first_message(const SSL* s) {
  return s->statem.hand_state == TLS_ST_BEFORE && s->statem.state == 0;
}

int refuse(int func) {
  err_raise(ERR_LIB_SSL, func, SSL_R_CALLED_A_FUNCTION_YOU_SHOULD_NOT_CALL, source_path);
  return 0;
}

// The session to resume allows early data, or the application brings a
// PSK session for it.
bool may_send_early_data(const SSL* s) {
  return (s->session != nullptr && s->session->ext.max_early_data != 0) ||
         s->psk_use_session_cb != nullptr;
}

// Reads early data once the handshake let it in: 1 with data, 0 failed,
// 2 when there is no (more) early data.
int read_accepted(SSL* s, void* buf, std::size_t num, std::size_t* readbytes) {
  if (s->ext.early_data == SSL_EARLY_DATA_ACCEPTED) {
    s->early_data_state = SSL_EARLY_DATA_READING;
    const int ret = SSL_read_ex(s, buf, num, readbytes);
    // The driver moves to finished-reading when EndOfEarlyData arrives.
    if (ret > 0 || s->early_data_state != SSL_EARLY_DATA_FINISHED_READING) {
      s->early_data_state = SSL_EARLY_DATA_READ_RETRY;
      return ret > 0 ? SSL_READ_EARLY_DATA_SUCCESS : SSL_READ_EARLY_DATA_ERROR;
    }
  } else {
    s->early_data_state = SSL_EARLY_DATA_FINISHED_READING;
  }
  *readbytes = 0;
  return SSL_READ_EARLY_DATA_FINISH;
}

int flush_early_data(SSL* s, std::size_t num, std::size_t* written) {
  if (statem_flush(s) != 1) return 0;
  *written = num;
  s->early_data_state = SSL_EARLY_DATA_WRITE_RETRY;
  return 1;
}

// Early data goes out whole: partial writes are off for it.
int write_early(SSL* s, const void* buf, std::size_t num, std::size_t* written) {
  s->early_data_state = SSL_EARLY_DATA_WRITING;
  const std::uint32_t partial = s->mode & SSL_MODE_ENABLE_PARTIAL_WRITE;
  s->mode &= ~SSL_MODE_ENABLE_PARTIAL_WRITE;
  std::size_t writtmp = 0;
  const int ret = SSL_write_ex(s, buf, num, &writtmp);
  s->mode |= partial;
  if (!ret) {
    s->early_data_state = SSL_EARLY_DATA_WRITE_RETRY;
    return 0;
  }
  s->early_data_state = SSL_EARLY_DATA_WRITE_FLUSH;
  return flush_early_data(s, num, written);
}

int connect_then_write(SSL* s, const void* buf, std::size_t num, std::size_t* written) {
  s->early_data_state = SSL_EARLY_DATA_CONNECTING;
  if (SSL_connect(s) <= 0) {
    s->early_data_state = SSL_EARLY_DATA_CONNECT_RETRY;
    return 0;
  }
  return write_early(s, buf, num, written);
}

}  // namespace

extern "C" int SSL_read_early_data(SSL* s, void* buf, std::size_t num, std::size_t* readbytes) {
  if (!s->server) return refuse(SSL_F_SSL_READ_EARLY_DATA);
  switch (s->early_data_state) {
    case SSL_EARLY_DATA_NONE:
      if (!before_first_message(s)) return refuse(SSL_F_SSL_READ_EARLY_DATA);
      [[fallthrough]];
    case SSL_EARLY_DATA_ACCEPT_RETRY:
      s->early_data_state = SSL_EARLY_DATA_ACCEPTING;
      if (SSL_accept(s) <= 0) {
        s->early_data_state = SSL_EARLY_DATA_ACCEPT_RETRY;
        return SSL_READ_EARLY_DATA_ERROR;
      }
      return read_accepted(s, buf, num, readbytes);
    case SSL_EARLY_DATA_READ_RETRY:
      return read_accepted(s, buf, num, readbytes);
    default:
      return refuse(SSL_F_SSL_READ_EARLY_DATA);
  }
}

extern "C" int SSL_write_early_data(SSL* s, const void* buf, std::size_t num,
                                    std::size_t* written) {
  switch (s->early_data_state) {
    case SSL_EARLY_DATA_NONE:
      if (s->server || !before_first_message(s) || !may_send_early_data(s)) {
        return refuse(SSL_F_SSL_WRITE_EARLY_DATA);
      }
      return connect_then_write(s, buf, num, written);
    case SSL_EARLY_DATA_CONNECT_RETRY:
      return connect_then_write(s, buf, num, written);
    case SSL_EARLY_DATA_WRITE_RETRY:
      return write_early(s, buf, num, written);
    case SSL_EARLY_DATA_WRITE_FLUSH:
      return flush_early_data(s, num, written);
    case SSL_EARLY_DATA_FINISHED_READING:
    case SSL_EARLY_DATA_READ_RETRY: {
      // A server writing to a client that is not authenticated yet.
      const std::int32_t early_data_state = s->early_data_state;
      s->early_data_state = SSL_EARLY_DATA_UNAUTH_WRITING;
      const int ret = SSL_write_ex(s, buf, num, written);
      if (ret) static_cast<void>(BIO_flush(s->wbio));
      s->early_data_state = early_data_state;
      return ret;
    }
    default:
      return refuse(SSL_F_SSL_WRITE_EARLY_DATA);
  }
}

extern "C" int SSL_get_early_data_status(const SSL* s) { return s->ext.early_data; }
