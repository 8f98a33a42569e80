#include <cstdint>

#include "tolvane/crypto.h"

extern "C" void TOLVANE_cleanse(void* ptr, size_t len) {
  // Volatile stores: the compiler may not drop them even when the memory is
  // released right after.
  auto* p = static_cast<volatile unsigned char*>(ptr);
  if (len < 7) {
    while (len-- > 0) *p++ = 0;
    return;
  }
  while (reinterpret_cast<std::uintptr_t>(p) % 4 != 0) {
    *p++ = 0;
    --len;
  }
  auto* words = reinterpret_cast<volatile std::uint32_t*>(p);
  for (size_t n = len / 4; n > 0; --n) *words++ = 0;
  p = reinterpret_cast<volatile unsigned char*>(words);
  for (len %= 4; len > 0; --len) *p++ = 0;
}

extern "C" int CRYPTO_memcmp(const void* a, const void* b, size_t len) {
  auto* x = static_cast<const volatile unsigned char*>(a);
  auto* y = static_cast<const volatile unsigned char*>(b);
  unsigned char acc = 0;
  for (size_t i = 0; i < len; ++i) acc |= x[i] ^ y[i];
  return acc != 0;
}
