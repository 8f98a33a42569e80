// The random generator's two sources, as the bignum code draws from them.
#pragma once

#include "crypto/bn/bn_local.h"
#include "tolvane/rand.h"

enum class bn_rand_choice { normal, testing, priv };

// The generator's result (1 on success, 0 or less on failure).
inline int bn_draw_bytes(unsigned char* buf, int num, bool priv) {
  return priv ? RAND_priv_bytes(buf, num) : RAND_bytes(buf, num);
}
