// The portable GHASH of GCM: Shoup's method with 4-bit tables.
#pragma once

#include <cstddef>

#include "tolvane/modes.h"

// Htable[i] is H times the nibble i read in GCM's reflected bit order.
void gcm_init_4bit(GCM128_HTABLE_ENTRY Htable[16], const unsigned char H[16]);
// Xi = Xi times H.
void gcm_gmult_4bit(unsigned char Xi[16], const GCM128_HTABLE_ENTRY Htable[16]);
// For each 16-byte block of in (len a multiple of 16): Xi = (Xi XOR block) times H.
void gcm_ghash_4bit(unsigned char Xi[16], const GCM128_HTABLE_ENTRY Htable[16],
                    const unsigned char* in, size_t len);
