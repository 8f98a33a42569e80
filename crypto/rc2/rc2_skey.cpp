// The RC2 key expansion with its effective key length (RFC 2268).
#include "crypto/rc2/rc2_pitable.h"
#include "tolvane/crypto.h"
#include "tolvane/rc2.h"

extern "C" void RC2_set_key(RC2_KEY* key, int len, const unsigned char* data, int bits) {
  using tolv::rc2::pitable;
  // There is no key byte to expand from.
  if (len <= 0) return;
  if (len > 128) len = 128;
  if (bits <= 0 || bits > 1024) bits = 1024;
  unsigned char l[128];
  for (int i = 0; i < len; ++i) l[i] = data[i];
  for (int i = len; i < 128; ++i) l[i] = pitable[(l[i - len] + l[i - 1]) & 0xff];
  const int t8 = (bits + 7) / 8;
  const unsigned tm = 255u >> ((-bits) & 7);
  l[128 - t8] = pitable[l[128 - t8] & tm];
  for (int i = 127 - t8; i >= 0; --i) l[i] = pitable[l[i + 1] ^ l[i + t8]];
  for (int i = 0; i < 64; ++i) key->data[i] = l[2 * i] | RC2_INT{l[2 * i + 1]} << 8;
  TOLVANE_cleanse(l, sizeof l);
}
