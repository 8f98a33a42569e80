// The IDEA key schedules: 16-bit windows of the key rotated by 25 bits per
// eight subkeys, and their inverses for decryption.
#include <initializer_list>

#include "tolvane/idea.h"

namespace {

// The inverse modulo 65537, 0 standing for 65536 (its own inverse).
IDEA_INT inverse(IDEA_INT x) {
  if (x <= 1) return x;
  long n1 = 0x10001, n2 = x, b1 = 0, b2 = 1;
  while (n2 != 1) {
    const long q = n1 / n2, r = n1 % n2;
    n1 = n2;
    n2 = r;
    const long b = b1 - q * b2;
    b1 = b2;
    b2 = b;
  }
  if (b2 < 0) b2 += 0x10001;
  return static_cast<IDEA_INT>(b2);
}

IDEA_INT negate(IDEA_INT x) { return (0x10000 - x) & 0xffff; }

}  // namespace

extern "C" void IDEA_set_encrypt_key(const unsigned char* key, IDEA_KEY_SCHEDULE* ks) {
  IDEA_INT* k = &ks->data[0][0];
  for (int j = 0; j < 54; ++j) {
    // Subkey j starts at bit 25 * (j / 8) + 16 * (j % 8) of the key.
    const int bit = (25 * (j / 8) + 16 * (j % 8)) % 128, at = bit / 8, shift = bit % 8;
    const unsigned window = unsigned{key[at]} << 16 | unsigned{key[(at + 1) % 16]} << 8 |
                            key[(at + 2) % 16];
    k[j] = (window >> (8 - shift)) & 0xffff;
  }
}

extern "C" void IDEA_set_decrypt_key(IDEA_KEY_SCHEDULE* ek, IDEA_KEY_SCHEDULE* dk) {
  for (int r = 0; r < 9; ++r) {
    const IDEA_INT* e = ek->data[8 - r];
    IDEA_INT* d = dk->data[r];
    d[0] = inverse(e[0]);
    d[1] = negate(e[2]);
    d[2] = negate(e[1]);
    d[3] = inverse(e[3]);
    if (r < 8) {
      d[4] = ek->data[7 - r][4];
      d[5] = ek->data[7 - r][5];
    }
  }
  // The first and the output step do not exchange the inner words.
  for (int r : {0, 8}) {
    const IDEA_INT t = dk->data[r][1];
    dk->data[r][1] = dk->data[r][2];
    dk->data[r][2] = t;
  }
}

extern "C" const char* IDEA_options(void) { return "idea(int)"; }
