// The socket BIO: reads and writes one connected stream socket.
#include <cstring>

#include "crypto/bio/bio_descriptor.h"
#include "crypto/bio/bio_local.h"
#include "frame/socket_calls.h"
#include "frame/task_context.h"

namespace {

int sock_new(BIO* b) {
  b->init = 0;
  b->num = 0;
  b->ptr = nullptr;
  b->flags = 0;
  return 1;
}

// With shutdown zero the descriptor is left open and the fields stay as they are. Otherwise init
// drops to 0, so a second release does not close the same number again.
void sock_release(BIO* b) {
  if (!b->shutdown) return;
  if (b->init) BIO_closesocket(b->num);
  b->init = 0;
  b->flags = 0;
}

int sock_free(BIO* b) {
  if (b == nullptr) return 0;
  sock_release(b);
  return 1;
}

int sock_read(BIO* b, char* out, int outl) {
  if (out == nullptr) return 0;
  // A stale error number must not be taken for this call's.
  task_errno_set(0);
  int ret = frame::net::recv(b->num, out, outl, 0);
  // Old retry bits go before the new result is judged. When a retry is not due, 0 bytes from a
  // stream socket means the peer has closed its side, and the mark set here is what BIO_CTRL_EOF
  // reports.
  BIO_clear_retry_flags(b);
  if (ret <= 0) {
    if (BIO_sock_should_retry(ret)) {
      BIO_set_retry_read(b);
    } else if (ret == 0) {
      b->flags |= BIO_FLAGS_IN_EOF;
    }
  }
  return ret;
}

int sock_write(BIO* b, const char* in, int inl) {
  task_errno_set(0);
  int ret = frame::net::send(b->num, in, inl, 0);
  BIO_clear_retry_flags(b);
  if (ret <= 0 && BIO_sock_should_retry(ret)) BIO_set_retry_write(b);
  return ret;
}

int sock_puts(BIO* b, const char* text) { return sock_write(b, text, static_cast<int>(std::strlen(text))); }

long sock_ctrl(BIO* b, int cmd, long num, void* ptr) {
  switch (cmd) {
    case BIO_C_SET_FD:
      // The old descriptor is released first, while b->num and shutdown still describe it;
      // bio_set_descriptor then gets the new values.
      sock_release(b);
      return bio_set_descriptor(b, num, ptr);
    case BIO_C_GET_FD:
      return bio_get_descriptor(b, ptr);
    case BIO_CTRL_GET_CLOSE:
      return b->shutdown;
    case BIO_CTRL_SET_CLOSE:
      b->shutdown = static_cast<int>(num);
      return 1;
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP:
      return 1;
    case BIO_CTRL_EOF:
      return (b->flags & BIO_FLAGS_IN_EOF) != 0;
    default:
      return 0;
  }
}

// The empty slot after sock_puts means that this BIO offers no line reads.
constexpr BIO_METHOD socket_method = {
    BIO_TYPE_SOCKET, "socket", bio_write_adapter, sock_write, bio_read_adapter, sock_read,
    sock_puts,       nullptr,  sock_ctrl,         sock_new,   sock_free,        nullptr,
};

}  // namespace

extern "C" const BIO_METHOD* BIO_s_socket(void) { return &socket_method; }

extern "C" BIO* BIO_new_socket(int sock, int close_flag) {
  return bio_new_on_descriptor(BIO_s_socket(), sock, close_flag);
}
