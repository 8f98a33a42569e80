// The random generator's public source, as the paddings draw from it. The
// generator is not part of the library yet: it is referenced weakly and
// binds once built; until then a draw fails with "called a function that
// was disabled".
#pragma once

#include "crypto/rsa/rsa_local.h"

extern "C" int RAND_bytes(unsigned char* buf, int num) __attribute__((weak));

inline int rsa_rand_bytes(unsigned char* buf, int num, int func, const char* path) {
  if (RAND_bytes == nullptr) {
    rsa_raise(func, ERR_R_DISABLED, path);
    return 0;
  }
  return RAND_bytes(buf, num);
}
