/* An application that forwards its own variable arguments to the array
   forms of the variadic operations, as docs/application.md shows: it reads
   them with va_arg into an array of pointer-wide words (a double and a
   64-bit integer take two words on the 32-bit platform, high word first)
   and compares what the library formats with the C library's snprintf. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "platform/standin_app.h"
#define __USE_INLINE__
#include "proto/quorza.h"

struct Library* QuorzaBase;
struct QuorzaIFace* IQuorza;

static size_t put_u64(uintptr_t* words, uint64_t value) {
  if (sizeof(uintptr_t) == 4) {
    words[0] = (uintptr_t)(value >> 32);
    words[1] = (uintptr_t)value;
    return 2;
  }
  words[0] = (uintptr_t)value;
  return 1;
}

static size_t put_double(uintptr_t* words, double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  return put_u64(words, bits);
}

/* The application's own log line: a count and a name. */
static int log_line(BIO* out, const char* format, ...) {
  uintptr_t words[2];
  va_list ap;
  va_start(ap, format);
  words[0] = (uintptr_t)va_arg(ap, int);
  words[1] = (uintptr_t)va_arg(ap, const char*);
  va_end(ap);
  return BIO_vprintf(out, format, words);
}

/* A measurement: a double, a 64-bit integer and an int. */
static int measurement(char* buf, size_t n, const char* format, ...) {
  uintptr_t words[5];
  size_t used = 0;
  va_list ap;
  va_start(ap, format);
  used += put_double(words + used, va_arg(ap, double));
  used += put_u64(words + used, (uint64_t)va_arg(ap, int64_t));
  words[used] = (uintptr_t)va_arg(ap, int);
  va_end(ap);
  return BIO_vsnprintf(buf, n, format, words);
}

int main(int argc, char** argv) {
  char ours[64];
  char theirs[64];
  char* written = NULL;
  int length;
  int failures = 0;
  BIO* out;

  if (argc > 1) standin_assign_libs(argv[1]);
  QuorzaBase = standin_OpenLibrary("quorza_v111e.library", 4);
  if (QuorzaBase == NULL) {
    printf("FAILED: cannot open quorza_v111e.library 4\n");
    return 20;
  }
  IQuorza = (struct QuorzaIFace*)standin_GetInterface(QuorzaBase, "main", 1);
  if (IQuorza == NULL) {
    printf("FAILED: no interface \"main\"\n");
    standin_CloseLibrary(QuorzaBase);
    return 20;
  }

  out = BIO_new(BIO_s_mem());
  length = snprintf(theirs, sizeof theirs, "%d %s|", -7, "entries");
  if (out == NULL || log_line(out, "%d %s|", -7, "entries") != length ||
      BIO_get_mem_data(out, &written) != length || memcmp(written, theirs, (size_t)length) != 0) {
    printf("FAILED: BIO_vprintf of forwarded arguments\n");
    failures++;
  }
  BIO_free(out);

  snprintf(theirs, sizeof theirs, "%.3f %lld %d", -2.5, (long long)-9000000000LL, 42);
  if (measurement(ours, sizeof ours, "%.3f %lld %d", -2.5, (int64_t)-9000000000LL, 42) != (int)strlen(theirs) ||
      strcmp(ours, theirs) != 0) {
    printf("FAILED: BIO_vsnprintf of forwarded arguments: \"%s\", not \"%s\"\n", ours, theirs);
    failures++;
  }

  standin_DropInterface((struct Interface*)IQuorza);
  standin_CloseLibrary(QuorzaBase);
  printf("%d failed\n", failures);
  return failures == 0 ? 0 : 10;
}
