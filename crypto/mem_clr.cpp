#include <cstring>

#include "tolvane/crypto.h"

extern "C" void TOLVANE_cleanse(void* ptr, size_t len) {
  if (len == 0) return;
  std::memset(ptr, 0, len);
  // The empty statement that may read and write all memory through ptr
  // keeps the compiler from dropping the stores, even when the memory is
  // released right after.
  __asm__ __volatile__("" : : "r"(ptr) : "memory");
}

extern "C" int CRYPTO_memcmp(const void* a, const void* b, size_t len) {
  auto* x = static_cast<const volatile unsigned char*>(a);
  auto* y = static_cast<const volatile unsigned char*>(b);
  unsigned char acc = 0;
  for (size_t i = 0; i < len; ++i) acc |= x[i] ^ y[i];
  return acc != 0;
}
