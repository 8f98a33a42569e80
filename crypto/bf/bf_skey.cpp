// The Blowfish key schedule: the key cycled into P, then 521 encryptions
// of a running block replace P and the S-boxes two words at a time.
#include <algorithm>
#include <iterator>

#include "crypto/bf/bf_pi.h"
#include "tolvane/blowfish.h"

extern "C" void BF_set_key(BF_KEY* key, int len, const unsigned char* data) {
  // There is no key to cycle through.
  if (len <= 0) return;
  std::copy(std::begin(tolv::bf::initial_p), std::end(tolv::bf::initial_p), key->P);
  std::copy(std::begin(tolv::bf::initial_s), std::end(tolv::bf::initial_s), key->S);
  if (len > 4 * (BF_ROUNDS + 2)) len = 4 * (BF_ROUNDS + 2);
  for (int i = 0, k = 0; i < BF_ROUNDS + 2; ++i) {
    BF_LONG w = 0;
    for (int b = 0; b < 4; ++b) {
      w = w << 8 | data[k];
      k = k + 1 == len ? 0 : k + 1;
    }
    key->P[i] ^= w;
  }
  BF_LONG block[2] = {0, 0};
  for (int i = 0; i < BF_ROUNDS + 2; i += 2) {
    BF_encrypt(block, key);
    key->P[i] = block[0];
    key->P[i + 1] = block[1];
  }
  for (int i = 0; i < 4 * 256; i += 2) {
    BF_encrypt(block, key);
    key->S[i] = block[0];
    key->S[i + 1] = block[1];
  }
}

extern "C" const char* BF_options(void) { return "blowfish(ptr)"; }
