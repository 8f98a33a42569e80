/*
 * Duplicates, compares, measures, joins and hex-codes strings and byte buffers for C callers. The
 * duplicating and hex functions return memory from the CRYPTO allocator, which the caller then
 * owns, or null on failure. The bounded append finds the end of the target with the bounded length
 * and leaves the rest to the bounded copy. No state is kept between calls.
 */
#include <climits>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char* source_path = "crypto/o_str";

}  // namespace

extern "C" void* CRYPTO_memdup(const void* data, size_t size, const char* file, int line) {
  // Sizes from INT_MAX up are refused without raising an error, unlike a failed allocation.
  if (data == nullptr || size >= INT_MAX) return nullptr;
  void* copy = CRYPTO_malloc(size, file, line);
  if (copy == nullptr) {
    err_raise(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_MEMDUP, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  return std::memcpy(copy, data, size);
}

extern "C" char* CRYPTO_strdup(const char* text, const char* file, int line) {
  if (text == nullptr) return nullptr;
  size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(CRYPTO_malloc(size, file, line));
  if (copy == nullptr) return nullptr;
  return static_cast<char*>(std::memcpy(copy, text, size));
}

extern "C" char* CRYPTO_strndup(const char* text, size_t max_length, const char* file, int line) {
  if (text == nullptr) return nullptr;
  // The bounded scan lets text lack a terminator as long as max_length bytes can be read; the
  // extra byte holds the one added below.
  size_t length = TOLVANE_strnlen(text, max_length);
  auto* copy = static_cast<char*>(CRYPTO_malloc(length + 1, file, line));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

extern "C" int TOLVANE_memcmp(const void* a, const void* b, size_t count) {
  auto* x = static_cast<const unsigned char*>(a);
  auto* y = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < count; ++i) {
    if (x[i] != y[i]) return x[i] - y[i];
  }
  return 0;
}

extern "C" size_t TOLVANE_strnlen(const char* text, size_t max_length) {
  size_t length = 0;
  while (length < max_length && text[length] != '\0') ++length;
  return length;
}

extern "C" size_t TOLVANE_strlcpy(char* dst, const char* src, size_t size) {
  size_t copied = 0;
  // Stops one short of size to leave room for the terminator. With size 5, "abcdef" leaves "abcd"
  // and the result is 4 + 2 = 6, so a result of size or more means the text was cut.
  for (; copied + 1 < size && src[copied] != '\0'; ++copied) dst[copied] = src[copied];
  if (size != 0) dst[copied] = '\0';
  return copied + std::strlen(src + copied);
}

extern "C" size_t TOLVANE_strlcat(char* dst, const char* src, size_t size) {
  size_t length = TOLVANE_strnlen(dst, size);
  // No terminator within size: dst stays as it is, and the result is still at least size, which
  // reports the misfit.
  if (length == size) return size + std::strlen(src);
  return length + TOLVANE_strlcpy(dst + length, src, size - length);
}

extern "C" int TOLVANE_hexchar2int(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

extern "C" char* TOLVANE_buf2hexstr(const unsigned char* bytes, long count) {
  if (count == 0) return static_cast<char*>(CRYPTO_zalloc(1, source_path, __LINE__));
  // Each byte takes two digits and a colon, and the last colon becomes the terminator: AB 01 fills
  // 6 bytes as "AB:01".
  auto* text = static_cast<char*>(CRYPTO_malloc(static_cast<size_t>(count) * 3, source_path,
                                                __LINE__));
  if (text == nullptr) {
    err_raise(ERR_LIB_CRYPTO, CRYPTO_F_TOLVANE_BUF2HEXSTR, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  constexpr char digits[] = "0123456789ABCDEF";
  char* out = text;
  for (long i = 0; i < count; ++i) {
    *out++ = digits[bytes[i] >> 4];
    *out++ = digits[bytes[i] & 0x0F];
    *out++ = ':';
  }
  out[-1] = '\0';
  return text;
}

extern "C" unsigned char* TOLVANE_hexstr2buf(const char* text, long* count) {
  // Two digits make one byte and colons add none, so half the text length is enough: "0A:ff" gets
  // 5 / 2 = 2 bytes.
  auto* bytes = static_cast<unsigned char*>(CRYPTO_malloc(std::strlen(text) / 2, source_path,
                                                          __LINE__));
  if (bytes == nullptr) {
    err_raise(ERR_LIB_CRYPTO, CRYPTO_F_TOLVANE_HEXSTR2BUF, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  unsigned char* out = bytes;
  for (const char* p = text; *p != '\0';) {
    // Colons are skipped only between pairs; in "A:B" the colon is read as the low digit and
    // refused.
    if (*p == ':') {
      ++p;
      continue;
    }
    unsigned char high_char = static_cast<unsigned char>(p[0]);
    unsigned char low_char = static_cast<unsigned char>(p[1]);
    if (low_char == '\0') {
      err_raise(ERR_LIB_CRYPTO, CRYPTO_F_TOLVANE_HEXSTR2BUF, CRYPTO_R_ODD_NUMBER_OF_DIGITS,
                source_path);
      CRYPTO_free(bytes, source_path, __LINE__);
      return nullptr;
    }
    int high = TOLVANE_hexchar2int(high_char);
    int low = TOLVANE_hexchar2int(low_char);
    if (high < 0 || low < 0) {
      CRYPTO_free(bytes, source_path, __LINE__);
      err_raise(ERR_LIB_CRYPTO, CRYPTO_F_TOLVANE_HEXSTR2BUF, CRYPTO_R_ILLEGAL_HEX_DIGIT,
                source_path);
      return nullptr;
    }
    *out++ = static_cast<unsigned char>(high << 4 | low);
    p += 2;
  }
  if (count != nullptr) *count = out - bytes;
  return bytes;
}
