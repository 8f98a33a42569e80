// The RC5-32 key expansion (RFC 2040).
#include <algorithm>
#include <bit>

#include "tolvane/crypto.h"
#include "tolvane/rc5.h"

extern "C" void RC5_32_set_key(RC5_32_KEY* key, int len, const unsigned char* data, int rounds) {
  // The key words hold at most 255 bytes, the most the cipher defines.
  if (len < 0 || len > 255) return;
  // A count other than 8 or 12 becomes 16, so s needs room for up to 34 words.
  if (rounds != RC5_8_ROUNDS && rounds != RC5_12_ROUNDS) rounds = RC5_16_ROUNDS;
  key->rounds = rounds;
  RC5_32_INT l[64] = {};
  // Bytes fill the words from the low end: a five-byte key fills l[0] and puts its last byte in
  // the low byte of l[1].
  for (int i = 0; i < len; ++i) l[i / 4] |= RC5_32_INT{data[i]} << (8 * (i % 4));
  // An empty key still cycles over one zero word.
  const int c = len == 0 ? 1 : (len + 3) / 4, t = 2 * (rounds + 1);
  RC5_32_INT* s = key->data;
  s[0] = 0xB7E15163;
  for (int i = 1; i < t; ++i) s[i] = s[i - 1] + 0x9E3779B9;
  RC5_32_INT a = 0, b = 0;
  // The longer array gets three passes: 12 rounds give t = 26 and so at least 78 steps.
  for (int n = 0, i = 0, j = 0; n < 3 * std::max(t, c); ++n) {
    a = s[i] = std::rotl(s[i] + a + b, 3);
    b = l[j] = std::rotl(l[j] + a + b, static_cast<int>((a + b) & 31));
    i = i + 1 == t ? 0 : i + 1;
    j = j + 1 == c ? 0 : j + 1;
  }
  TOLVANE_cleanse(l, sizeof l);
}
