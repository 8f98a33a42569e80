/*
 * Keeps a growable byte buffer whose record holds a data pointer, the length in use, the allocated
 * size max and the flags. Both growth calls run through grow, which shrinks in place, extends
 * within max, or moves to a larger block and zeroes the bytes it adds. The secure flag picks the
 * heap at growth and again at release, so it must be set before the first growth and then stay
 * unchanged.
 */
#include <cstring>

#include "crypto/err/err_raise.h"
#include "tolvane/buffer.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char* source_path = "crypto/buffer/buffer";
// Sizes from here on would overflow the growth by a third.
constexpr size_t limit_before_expansion = 0x5FFFFFFC;

// The block of s bytes holding the first length bytes of the old one,
// taken from the secure heap; the old block is wiped and released.
char* sec_alloc_realloc(BUF_MEM* buffer, size_t size) {
  auto* block = static_cast<char*>(CRYPTO_secure_malloc(size, source_path, __LINE__));
  if (block != nullptr && buffer->data != nullptr) {
    std::memcpy(block, buffer->data, buffer->length);
    CRYPTO_secure_clear_free(buffer->data, buffer->length, source_path, __LINE__);
  }
  return block;
}

// With kept, a shrink only lowers length and the cut bytes stay in the block; with wiped they are
// zeroed at once.
enum class old_bytes { kept, wiped };

size_t grow(BUF_MEM* buffer, size_t length, old_bytes mode, int func) {
  if (length <= buffer->length) {
    if (mode == old_bytes::wiped && buffer->data != nullptr) {
      std::memset(buffer->data + length, 0, buffer->length - length);
    }
    buffer->length = length;
    return length;
  }
  if (length <= buffer->max) {
    // Bytes left by an earlier shrink may lie here: going from 10 to 4 and then to 8 zeroes bytes
    // 4 to 7.
    if (buffer->data != nullptr) std::memset(buffer->data + buffer->length, 0, length - buffer->length);
    buffer->length = length;
    return length;
  }
  if (length > limit_before_expansion) {
    err_raise(ERR_LIB_BUF, func, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // The result exceeds length by about a third: 100 gives 103 / 3 * 4 = 136, and the limit itself
  // gives 0x7FFFFFFC.
  size_t size = (length + 3) / 3 * 4;
  char* block;
  if (buffer->flags & BUF_MEM_FLAG_SECURE) {
    block = sec_alloc_realloc(buffer, size);
  } else if (mode == old_bytes::wiped) {
    block = static_cast<char*>(
        CRYPTO_clear_realloc(buffer->data, buffer->max, size, source_path, __LINE__));
  } else {
    block = static_cast<char*>(CRYPTO_realloc(buffer->data, size, source_path, __LINE__));
  }
  if (block == nullptr) {
    err_raise(ERR_LIB_BUF, func, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // The record changes only past the null check, so a failed allocation leaves data, max and
  // length as they were.
  buffer->data = block;
  buffer->max = size;
  std::memset(buffer->data + buffer->length, 0, length - buffer->length);
  buffer->length = length;
  return length;
}

}  // namespace

extern "C" BUF_MEM* BUF_MEM_new_ex(unsigned long flags) {
  BUF_MEM* buffer = BUF_MEM_new();
  if (buffer != nullptr) buffer->flags = flags;
  return buffer;
}

extern "C" BUF_MEM* BUF_MEM_new(void) {
  auto* buffer = static_cast<BUF_MEM*>(CRYPTO_zalloc(sizeof(BUF_MEM), source_path, __LINE__));
  if (buffer == nullptr) {
    err_raise(ERR_LIB_BUF, BUF_F_BUF_MEM_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  return buffer;
}

extern "C" void BUF_MEM_free(BUF_MEM* buffer) {
  if (buffer == nullptr) return;
  if (buffer->data != nullptr) {
    if (buffer->flags & BUF_MEM_FLAG_SECURE) {
      // Wiping goes by max, not length, to cover bytes that a shrink cut off.
      CRYPTO_secure_clear_free(buffer->data, buffer->max, source_path, __LINE__);
    } else {
      CRYPTO_clear_free(buffer->data, buffer->max, source_path, __LINE__);
    }
  }
  CRYPTO_free(buffer, source_path, __LINE__);
}

extern "C" size_t BUF_MEM_grow(BUF_MEM* buffer, size_t length) {
  return grow(buffer, length, old_bytes::kept, BUF_F_BUF_MEM_GROW);
}

extern "C" size_t BUF_MEM_grow_clean(BUF_MEM* buffer, size_t length) {
  return grow(buffer, length, old_bytes::wiped, BUF_F_BUF_MEM_GROW_CLEAN);
}

extern "C" void BUF_reverse(unsigned char* dst, const unsigned char* src, size_t size) {
  if (src != nullptr) {
    // The two ranges must not overlap, or bytes are overwritten before they are read.
    for (size_t i = 0; i < size; ++i) dst[size - 1 - i] = src[i];
    return;
  }
  // A null src reverses dst in place; with an odd size the middle byte stays, as size 5 makes two
  // swaps.
  for (size_t i = 0; i < size / 2; ++i) {
    unsigned char c = dst[i];
    dst[i] = dst[size - 1 - i];
    dst[size - 1 - i] = c;
  }
}
