// The random run of a type 2 block: random bytes with every zero redrawn.
#pragma once

#include "crypto/rsa/rsa_rand.h"

inline bool rsa_nonzero_random(unsigned char* p, int len, int func, const char* path) {
  if (len > 0 && rsa_rand_bytes(p, len, func, path) <= 0) return false;
  for (int i = 0; i < len; ++i) {
    while (p[i] == 0) {
      if (rsa_rand_bytes(p + i, 1, func, path) <= 0) return false;
    }
  }
  return true;
}
