// The two text forms of a packed code and the printing of a task's queue.
#include <array>
#include <cstring>

#include "crypto/err/err_local.h"
#include "frame/callback.h"
#include "frame/opener_data.h"
#include "tolvane/bio.h"

namespace {

using error_text_buffer = std::array<char, 256>;
// Used by ERR_error_string without a buffer; shared by the opener's tasks.
OPENER_GLOBAL(error_text_buffer, shared_error_text, {});

// The text of a part of the code, or its number in the fallback form.
const char* part_text(const char* text, const char* fallback_format, unsigned long number,
                      std::array<char, 64>& local) {
  if (text != nullptr) return text;
  BIO_snprintf(local.data(), local.size(), fallback_format, number);
  return local.data();
}

}  // namespace

extern "C" void ERR_error_string_n(unsigned long code, char* buf, size_t len) {
  if (len == 0) return;
  unsigned long lib = ERR_GET_LIB(code);
  unsigned long func = ERR_GET_FUNC(code);
  unsigned long reason = ERR_GET_REASON(code);
  std::array<char, 64> lib_buf, func_buf, reason_buf;
  const char* lib_text = part_text(ERR_lib_error_string(code), "lib(%lu)", lib, lib_buf);
  const char* func_text = part_text(ERR_func_error_string(code), "func(%lu)", func, func_buf);
  const char* reason_text =
      part_text(ERR_reason_error_string(code), "reason(%lu)", reason, reason_buf);

  BIO_snprintf(buf, len, "error:%08lX:%s:%s:%s", code, lib_text, func_text, reason_text);
  // A text that filled the buffer may have been cut: the short form then.
  if (std::strlen(buf) == len - 1) {
    BIO_snprintf(buf, len, "err:%lx:%lx:%lx:%lx", code, lib, func, reason);
  }
}

extern "C" char* ERR_error_string(unsigned long code, char* buf) {
  char* out = buf != nullptr ? buf : shared_error_text->data();
  ERR_error_string_n(code, out, 256);
  return out;
}

extern "C" void ERR_print_errors_cb(int (*cb)(const char* text, size_t len, void* u), void* u) {
  CRYPTO_THREAD_ID task = CRYPTO_THREAD_get_current_id();
  const char* file;
  int line;
  const char* data;
  int flags;
  unsigned long code;
  while ((code = ERR_get_error_line_data(&file, &line, &data, &flags)) != 0) {
    std::array<char, 256> error_text;
    ERR_error_string_n(code, error_text.data(), error_text.size());
    std::array<char, 4096> out;
    // The task's address in full: 64 bits wide on the host.
    BIO_snprintf(out.data(), out.size(), "%llu:%s:%s:%d:%s\n", static_cast<unsigned long long>(task),
                 error_text.data(), file, line, (flags & ERR_TXT_STRING) ? data : "");
    if (frame::invoke_callback(cb, static_cast<const char*>(out.data()), std::strlen(out.data()),
                               u) <= 0) {
      break;
    }
  }
}

namespace {

int print_bio(const char* text, size_t len, void* bio) {
  return BIO_write(static_cast<BIO*>(bio), text, static_cast<int>(len));
}

}  // namespace

extern "C" void ERR_print_errors(BIO* bio) { ERR_print_errors_cb(print_bio, bio); }
