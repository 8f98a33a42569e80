#include "crypto/getenv.h"

#include "frame/globals.h"
#include "frame/task_context.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char* source_path = "crypto/getenv";
constexpr int32 buffer_step = 1024;

}  // namespace

const char* tolv_safe_getenv(const char* name) {
  DOSIFace* dos = *frame::IDOS;
  // Grow the buffer until the value fits with room to spare: a value cut to
  // the buffer fills it to the last byte.
  for (int32 size = buffer_step;; size += buffer_step) {
    auto* buffer = static_cast<char*>(CRYPTO_malloc(static_cast<size_t>(size), source_path, __LINE__));
    if (buffer == nullptr) return nullptr;
    int32 length = dos->GetVar(dos, name, buffer, size, GVF_BINARY_VAR);
    if (length < 0) {
      CRYPTO_free(buffer, source_path, __LINE__);
      return nullptr;
    }
    if (size > length + 1) {
      const char* kept = task_env_buffer_set(buffer, static_cast<std::size_t>(length));
      CRYPTO_free(buffer, source_path, __LINE__);
      return kept;
    }
    CRYPTO_free(buffer, source_path, __LINE__);
  }
}
