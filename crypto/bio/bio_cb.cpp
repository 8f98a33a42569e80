// The ready-made debug callback: one trace line per operation, written to
// the BIO named by the callback argument.
#include <cstring>

#include "crypto/bio/bio_local.h"

// Builds one line of text for the operation in a local buffer and writes it to the BIO stored in
// cb_arg. The line starts with the BIO's address, followed by a text chosen by cmd. The same
// function serves the calls before and after an operation, told apart by the BIO_CB_RETURN bit.
extern "C" long BIO_debug_callback(BIO* bio, int cmd, const char* argp, int argi, long argl, long ret) {
  (void)argp;
  (void)argl;
  char buf[256];
  int len = BIO_snprintf(buf, sizeof(buf), "BIO[%p]: ", static_cast<void*>(bio));
  // If the prefix fails, the operation text starts at the front of the buffer instead.
  if (len < 0) len = 0;
  char* p = buf + len;
  // The text shares the buffer with the prefix, so a 20-character prefix leaves 236 of the 256
  // bytes.
  const size_t left = sizeof(buf) - static_cast<size_t>(len);
  const char* name = bio->method->name;
  const bool descriptor = (bio->method->type & BIO_TYPE_DESCRIPTOR) != 0;
  const auto count = static_cast<unsigned>(argi);
  const int result = static_cast<int>(ret);
  switch (cmd) {
    case BIO_CB_FREE:
      BIO_snprintf(p, left, "Free - %s\n", name);
      break;
    case BIO_CB_READ:
      if (descriptor) {
        BIO_snprintf(p, left, "read(%d,%lu) - %s fd=%d\n", bio->num, count, name, bio->num);
      } else {
        BIO_snprintf(p, left, "read(%d,%lu) - %s\n", bio->num, count, name);
      }
      break;
    case BIO_CB_WRITE:
      if (descriptor) {
        BIO_snprintf(p, left, "write(%d,%lu) - %s fd=%d\n", bio->num, count, name, bio->num);
      } else {
        BIO_snprintf(p, left, "write(%d,%lu) - %s\n", bio->num, count, name);
      }
      break;
    case BIO_CB_PUTS:
      BIO_snprintf(p, left, "puts() - %s\n", name);
      break;
    case BIO_CB_GETS:
      BIO_snprintf(p, left, "gets(%lu) - %s\n", count, name);
      break;
    case BIO_CB_CTRL:
      BIO_snprintf(p, left, "ctrl(%lu) - %s\n", count, name);
      break;
    case BIO_CB_RETURN | BIO_CB_READ:
      BIO_snprintf(p, left, "read return %ld\n", result);
      break;
    case BIO_CB_RETURN | BIO_CB_WRITE:
      BIO_snprintf(p, left, "write return %ld\n", result);
      break;
    case BIO_CB_RETURN | BIO_CB_PUTS:
      BIO_snprintf(p, left, "puts return %ld\n", result);
      break;
    case BIO_CB_RETURN | BIO_CB_GETS:
      BIO_snprintf(p, left, "gets return %ld\n", result);
      break;
    case BIO_CB_RETURN | BIO_CB_CTRL:
      BIO_snprintf(p, left, "ctrl return %ld\n", result);
      break;
    default:
      BIO_snprintf(p, left, "bio callback - unknown type (%d)\n", cmd);
      break;
  }
  auto* out = reinterpret_cast<BIO*>(bio->cb_arg);
  // Without a target BIO the line is dropped, but the return value below still applies.
  if (out != nullptr) BIO_write(out, buf, static_cast<int>(std::strlen(buf)));
  // Before an operation, 1 lets it go ahead; afterwards the operation's own result is passed back
  // unchanged, so tracing does not alter the outcome.
  return (cmd & BIO_CB_RETURN) != 0 ? ret : 1;
}
