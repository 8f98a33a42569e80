// The Blowfish block functions.
#include "tolvane/blowfish.h"

namespace {

inline BF_LONG f(const BF_KEY* key, BF_LONG x) {
  const BF_LONG* s = key->S;
  return ((s[x >> 24] + s[256 + ((x >> 16) & 0xff)]) ^ s[512 + ((x >> 8) & 0xff)]) +
         s[768 + (x & 0xff)];
}

}  // namespace

extern "C" void BF_encrypt(BF_LONG* data, const BF_KEY* key) {
  const BF_LONG* p = key->P;
  BF_LONG l = data[0] ^ p[0], r = data[1];
  for (int i = 1; i < BF_ROUNDS; i += 2) {
    r ^= f(key, l) ^ p[i];
    l ^= f(key, r) ^ p[i + 1];
  }
  r ^= p[BF_ROUNDS + 1];
  data[0] = r;
  data[1] = l;
}

extern "C" void BF_decrypt(BF_LONG* data, const BF_KEY* key) {
  const BF_LONG* p = key->P;
  BF_LONG l = data[0] ^ p[BF_ROUNDS + 1], r = data[1];
  for (int i = BF_ROUNDS; i > 1; i -= 2) {
    r ^= f(key, l) ^ p[i];
    l ^= f(key, r) ^ p[i - 1];
  }
  r ^= p[0];
  data[0] = r;
  data[1] = l;
}
