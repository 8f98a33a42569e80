// The four formatted-output operations over the formatting engine.
#include <climits>

#include "crypto/bio/b_print_local.h"
#include "frame/arglist_operations.h"
#include "tolvane/bio.h"

namespace {

constexpr const char* source_path = "crypto/bio/b_print";

// The engine reads its own copy: the caller's list is not advanced.
class arglist_copy {
 public:
  explicit arglist_copy(ArgListRecord* from) {
    record_.mode = from->mode;
    if (from->mode == ARGLIST_NATIVE) {
      // A va_list may be an array type, which assignment cannot copy; va_copy works for either
      // kind and must be paired with the va_end in the destructor.
      va_copy(record_.list.native, from->list.native);
    } else {
      record_.list.array = from->list.array;
    }
  }
  ~arglist_copy() {
    if (record_.mode == ARGLIST_NATIVE) va_end(record_.list.native);
  }
  // A bitwise copy would run va_end twice on one list.
  arglist_copy(const arglist_copy&) = delete;
  arglist_copy& operator=(const arglist_copy&) = delete;

  ArgListRecord* get() { return &record_; }

 private:
  ArgListRecord record_{};
};

}  // namespace

extern "C" int BIO_vprintf_arglist(BIO* bio, const char* format, ArgListRecord* args) {
  if (format == nullptr) return -1;
  char stack_buffer[2048];
  char* heap = nullptr;
  // Output starts in the stack buffer. Passing &heap makes the run growable: past 2048 bytes the
  // engine moves the text to a heap block and stores its address there.
  bio_print::output out{stack_buffer, &heap, 0, sizeof(stack_buffer)};
  bool truncated;
  std::size_t length;
  arglist_copy copy(args);
  if (!bio_print::bio_format_engine(out, truncated, length, format, copy.get())) {
    // The run can fail after the text has moved to the heap, so this path frees the block too.
    CRYPTO_free(heap, source_path, __LINE__);
    return -1;
  }
  // A non-null heap means that the whole text lives there, not just the overflow. The cast holds
  // because the engine's buffer stops growing at INT_MAX bytes.
  int ret = BIO_write(bio, heap != nullptr ? heap : stack_buffer, static_cast<int>(length));
  CRYPTO_free(heap, source_path, __LINE__);
  return ret;
}

extern "C" int BIO_printf(BIO* bio, const char* format, ...) {
  ArgListRecord args{};
  args.mode = ARGLIST_NATIVE;
  va_start(args.list.native, format);
  int ret = BIO_vprintf_arglist(bio, format, &args);
  va_end(args.list.native);
  return ret;
}

extern "C" int BIO_vsnprintf_arglist(char* buf, size_t n, const char* format, ArgListRecord* args) {
  if (format == nullptr) {
    if (buf != nullptr && n > 0) buf[0] = '\0';
    return -1;
  }
  // No heap pointer means that the run cannot grow: it stops when n characters are stored.
  bio_print::output out{buf, nullptr, 0, n};
  bool truncated;
  std::size_t length;
  arglist_copy copy(args);
  bool ok = bio_print::bio_format_engine(out, truncated, length, format, copy.get());
  if (!ok) {
    // Callers print the buffer even after a failure: keep it a text.
    if (buf != nullptr && n > 0) buf[out.length < n ? out.length : n - 1] = '\0';
    return -1;
  }
  // A cut text is reported as -1, not as the length it needed. With n = 4, "hello" leaves "hel"
  // and a NUL in the buffer and returns -1.
  if (truncated || length > INT_MAX) return -1;
  return static_cast<int>(length);
}

extern "C" int BIO_snprintf(char* buf, size_t n, const char* format, ...) {
  ArgListRecord args{};
  args.mode = ARGLIST_NATIVE;
  va_start(args.list.native, format);
  int ret = BIO_vsnprintf_arglist(buf, n, format, &args);
  va_end(args.list.native);
  return ret;
}
