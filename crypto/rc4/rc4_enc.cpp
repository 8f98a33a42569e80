// The RC4 generator: the indexes stay in registers and are stored back once.
#include "tolvane/rc4.h"

extern "C" void RC4(RC4_KEY* key, size_t len, const unsigned char* indata,
                    unsigned char* outdata) {
  unsigned char x = key->x, y = key->y;
  unsigned char* d = key->data;
  // The keystream byte is read after the swap, and t + u wraps to 0..255 as an index. The input
  // byte is read before its output is written, so both pointers may name the same buffer.
  const auto step = [&](size_t i) {
    x = static_cast<unsigned char>(x + 1);
    const unsigned char t = d[x];
    y = static_cast<unsigned char>(y + t);
    const unsigned char u = d[y];
    d[x] = u;
    d[y] = t;
    outdata[i] = static_cast<unsigned char>(indata[i] ^ d[static_cast<unsigned char>(t + u)]);
  };
  size_t i = 0;
  for (; len - i >= 8; i += 8)
    for (size_t k = 0; k < 8; ++k) step(i + k);
  for (; i < len; ++i) step(i);
  key->x = x;
  key->y = y;
}
