// The AES implementations a cipher record can run on, and the choice among
// them by the capability word. A schedule made by one implementation's
// key set-up serves only that implementation's routines.
#pragma once

#include "crypto/modes/blocks128.h"
#include "tolvane/aes.h"
#include "tolvane/modes.h"

struct aes_backend {
  const char* name;
  int (*set_encrypt_key)(const unsigned char* userKey, int bits, AES_KEY* key);
  int (*set_decrypt_key)(const unsigned char* userKey, int bits, AES_KEY* key);
  block128_f encrypt;
  block128_f decrypt;
  cbc128_f cbc;  // whole-buffer CBC in both directions
  // Several blocks per call, for the implementations that gain from it;
  // null where the implementation works one block at a time.
  blocks128_f encrypt_blocks;
  blocks128_f decrypt_blocks;
  ctr128_f ctr32;
};

// AltiVec (capability bit 2, in builds with the PowerPC back ends) selects
// the vector-permutation form; otherwise the portable one. The POWER8 form
// is not built: no processor of this platform reports its bit.
const aes_backend& aes_select_backend();
