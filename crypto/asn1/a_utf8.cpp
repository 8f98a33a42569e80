// UTF-8 sequences of up to six bytes (31-bit values).
#include "crypto/asn1/asn1_local.h"

// Converts one code point at a time between its number and its UTF-8 bytes. UTF8_getc takes the
// length and the first payload bits from the lead byte, then folds in six bits per continuation
// byte; it returns the bytes consumed, 0 for empty input or a negative code, and writes val only
// on success. UTF8_putc chooses the shortest length for the value and returns it, or -1 when the
// buffer is too small.
extern "C" int UTF8_getc(const unsigned char* str, int len, unsigned long* val) {
  if (len <= 0) return 0;
  const unsigned char* p = str;
  unsigned long value;
  int n;
  unsigned long minimum;
  if ((*p & 0x80) == 0) {
    *val = *p;
    return 1;
  } else if ((*p & 0xE0) == 0xC0) {
    n = 2;
    value = *p & 0x1F;
    minimum = 0x80;
  } else if ((*p & 0xF0) == 0xE0) {
    n = 3;
    value = *p & 0x0F;
    minimum = 0x800;
  } else if ((*p & 0xF8) == 0xF0) {
    n = 4;
    value = *p & 0x07;
    minimum = 0x10000;
  } else if ((*p & 0xFC) == 0xF8) {
    n = 5;
    value = *p & 0x03;
    minimum = 0x200000;
  } else if ((*p & 0xFE) == 0xFC) {
    n = 6;
    value = *p & 0x01;
    minimum = 0x4000000;
  } else {
    return -2;
  }
  if (len < n) return -1;
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return -3;
    value = (value << 6) | (p[i] & 0x3F);
  }
  // Overlong forms are refused: C0 80 decodes to 0, below the two-byte minimum of 0x80, and gives
  // -4.
  if (value < minimum) return -4;
  *val = value;
  return n;
}

extern "C" int UTF8_putc(unsigned char* str, int len, unsigned long value) {
  // A null str only asks for the length, so len is raised to the longest form to pass the size
  // check.
  if (str == nullptr) len = 6;
  int n;
  if (value < 0x80) {
    n = 1;
  } else if (value < 0x800) {
    n = 2;
  } else if (value < 0x10000) {
    n = 3;
  } else if (value < 0x200000) {
    n = 4;
  } else if (value < 0x4000000) {
    n = 5;
  } else {
    n = 6;
  }
  if (len < n) return -1;
  if (str == nullptr) return n;
  if (n == 1) {
    str[0] = static_cast<unsigned char>(value);
    return 1;
  }
  static constexpr unsigned char lead[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  for (int i = n - 1; i > 0; --i) {
    str[i] = static_cast<unsigned char>(0x80 | (value & 0x3F));
    value >>= 6;
  }
  // For 0xE9, n is 2: the loop stores A9 and leaves 3, then 0xC0 | (3 & 0x1F) gives C3.
  str[0] = static_cast<unsigned char>(lead[n] | (value & (0xFFu >> (n + 1))));
  return n;
}
