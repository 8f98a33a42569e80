// The random run of a type 2 block: random bytes with every zero redrawn.
#pragma once

#include "tolvane/rand.h"

inline bool rsa_nonzero_random(unsigned char* p, int len) {
  if (len > 0 && RAND_bytes(p, len) <= 0) return false;
  for (int i = 0; i < len; ++i) {
    while (p[i] == 0) {
      if (RAND_bytes(p + i, 1) <= 0) return false;
    }
  }
  return true;
}
