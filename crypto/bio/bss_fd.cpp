// The descriptor BIO. The platform has no numeric descriptors: every
// descriptor call fails with "invalid argument", so transfers fail.
#include <cstring>

#include "crypto/bio/bio_descriptor.h"
#include "crypto/bio/bio_local.h"
#include "frame/task_context.h"

namespace {

// Offers the interface of a descriptor BIO, but every transfer, seek or close goes to
// descriptor_call, which sets errno and returns -1. Reads and writes still pass that result
// through the usual retry handling, and fd_gets is built on fd_read. The close flag can still be
// set and queried as on other BIOs.
constexpr int32 invalid_argument = 22;

int descriptor_call() {
  task_errno_set(invalid_argument);
  return -1;
}

int fd_new(BIO* b) {
  b->init = 0;
  b->num = -1;
  b->ptr = nullptr;
  b->flags = 0;
  return 1;
}

void fd_release(BIO* b) {
  if (!b->shutdown) return;
  // Nothing is closed and the result is dropped; clearing init below is what detaches the
  // descriptor number.
  if (b->init) descriptor_call();
  b->init = 0;
  b->flags = 0;
}

int fd_free(BIO* b) {
  if (b == nullptr) return 0;
  fd_release(b);
  return 1;
}

int fd_read(BIO* b, char* out, int) {
  if (out == nullptr) return 0;
  task_errno_set(0);
  int ret = descriptor_call();
  BIO_clear_retry_flags(b);
  if (ret <= 0) {
    if (BIO_fd_should_retry(ret)) {
      BIO_set_retry_read(b);
    } else if (ret == 0) {
      b->flags |= BIO_FLAGS_IN_EOF;
    }
  }
  return ret;
}

int fd_write(BIO* b, const char*, int) {
  task_errno_set(0);
  int ret = descriptor_call();
  BIO_clear_retry_flags(b);
  if (ret <= 0 && BIO_fd_should_retry(ret)) BIO_set_retry_write(b);
  return ret;
}

int fd_puts(BIO* b, const char* text) { return fd_write(b, text, static_cast<int>(std::strlen(text))); }

// size counts the terminator, so at most size - 1 characters are read, and a newline would be
// kept. As fd_read fails at once, the loop ends with n at 0: the buffer becomes an empty string
// and the result is 0, not -1.
int fd_gets(BIO* b, char* buf, int size) {
  if (size < 1) return 0;
  int n = 0;
  while (n < size - 1) {
    if (fd_read(b, buf + n, 1) <= 0) break;
    if (buf[n++] == '\n') break;
  }
  buf[n] = '\0';
  return static_cast<int>(std::strlen(buf));
}

long fd_ctrl(BIO* b, int cmd, long num, void* ptr) {
  switch (cmd) {
    case BIO_CTRL_RESET:
    case BIO_C_FILE_SEEK:
    case BIO_C_FILE_TELL:
    case BIO_CTRL_INFO:
      return descriptor_call();
    case BIO_C_SET_FD:
      fd_release(b);
      return bio_set_descriptor(b, num, ptr);
    case BIO_C_GET_FD:
      return bio_get_descriptor(b, ptr);
    case BIO_CTRL_GET_CLOSE:
      return b->shutdown;
    case BIO_CTRL_SET_CLOSE:
      b->shutdown = static_cast<int>(num);
      return 1;
    case BIO_CTRL_PENDING:
    case BIO_CTRL_WPENDING:
      return 0;
    case BIO_CTRL_DUP:
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_CTRL_EOF:
      return (b->flags & BIO_FLAGS_IN_EOF) != 0;
    default:
      return 0;
  }
}

constexpr BIO_METHOD fd_method = {
    BIO_TYPE_FD, "file descriptor", bio_write_adapter, fd_write, bio_read_adapter, fd_read,
    fd_puts,     fd_gets,           fd_ctrl,           fd_new,   fd_free,          nullptr,
};

}  // namespace

extern "C" const BIO_METHOD* BIO_s_fd(void) { return &fd_method; }

extern "C" BIO* BIO_new_fd(int fd, int close_flag) {
  return bio_new_on_descriptor(BIO_s_fd(), fd, close_flag);
}

extern "C" int BIO_fd_non_fatal_error(int error) { return BIO_sock_non_fatal_error(error); }

// Only 0 and -1 can mean a retry. errno must still be that of the failed call, so fd_read and
// fd_write clear it beforehand and check straight afterwards.
extern "C" int BIO_fd_should_retry(int i) {
  if (i == 0 || i == -1) return BIO_fd_non_fatal_error(task_errno_get());
  return 0;
}
