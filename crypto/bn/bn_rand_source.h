// The random generator's two sources, as the bignum code draws from them.
//
// The generator is not part of the library yet: its operations are
// referenced weakly, so that the library file links without them and
// binds them once they are built. Until then every draw fails with
// "called a function that was disabled" under the drawing function.
#pragma once

#include "crypto/bn/bn_local.h"

extern "C" {
int RAND_bytes(unsigned char* buf, int num) __attribute__((weak));
int RAND_priv_bytes(unsigned char* buf, int num) __attribute__((weak));
}

enum class bn_rand_choice { normal, testing, priv };

// The generator's result (1 on success, 0 or less on failure).
inline int bn_draw_bytes(unsigned char* buf, int num, bool priv, int func, const char* path) {
  auto* source = priv ? RAND_priv_bytes : RAND_bytes;
  if (source == nullptr) {
    bn_raise(func, ERR_R_DISABLED, path);
    return 0;
  }
  return source(buf, num);
}
