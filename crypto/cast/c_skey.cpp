// The CAST-128 key schedule (RFC 2144, section 2.4).
#include <cstring>

#include "crypto/cast/cast_s.h"
#include "tolvane/cast.h"
#include "tolvane/crypto.h"

namespace {

using namespace tolv::cast;

// Four bytes of the 16-byte array, as a word.
std::uint32_t word(const unsigned char* b, int at) {
  // The bytes are widened first: as a plain int, a byte of 0x80 or more shifted by 24 would reach
  // the sign bit.
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

void put(unsigned char* b, int at, std::uint32_t w) {
  b[at] = static_cast<unsigned char>(w >> 24);
  b[at + 1] = static_cast<unsigned char>(w >> 16);
  b[at + 2] = static_cast<unsigned char>(w >> 8);
  b[at + 3] = static_cast<unsigned char>(w);
}

// One half of the schedule: z from x, four subkeys from z, x from z, four
// subkeys from x. Both halves run twice; the second run picks other bytes.
void half(unsigned char* x, unsigned char* z, std::uint32_t* k, bool second) {
  put(z, 0, word(x, 0) ^ s5[x[13]] ^ s6[x[15]] ^ s7[x[12]] ^ s8[x[14]] ^ s7[x[8]]);
  // Each line from here to the fourth word reads the z bytes written just before it, so the four
  // cannot be reordered.
  put(z, 4, word(x, 8) ^ s5[z[0]] ^ s6[z[2]] ^ s7[z[1]] ^ s8[z[3]] ^ s8[x[10]]);
  put(z, 8, word(x, 12) ^ s5[z[7]] ^ s6[z[6]] ^ s7[z[5]] ^ s8[z[4]] ^ s5[x[9]]);
  put(z, 12, word(x, 4) ^ s5[z[10]] ^ s6[z[9]] ^ s7[z[11]] ^ s8[z[8]] ^ s6[x[11]]);
  if (!second) {
    k[0] = s5[z[8]] ^ s6[z[9]] ^ s7[z[7]] ^ s8[z[6]] ^ s5[z[2]];
    k[1] = s5[z[10]] ^ s6[z[11]] ^ s7[z[5]] ^ s8[z[4]] ^ s6[z[6]];
    k[2] = s5[z[12]] ^ s6[z[13]] ^ s7[z[3]] ^ s8[z[2]] ^ s7[z[9]];
    k[3] = s5[z[14]] ^ s6[z[15]] ^ s7[z[1]] ^ s8[z[0]] ^ s8[z[12]];
  } else {
    k[0] = s5[z[3]] ^ s6[z[2]] ^ s7[z[12]] ^ s8[z[13]] ^ s5[z[9]];
    k[1] = s5[z[1]] ^ s6[z[0]] ^ s7[z[14]] ^ s8[z[15]] ^ s6[z[12]];
    k[2] = s5[z[7]] ^ s6[z[6]] ^ s7[z[8]] ^ s8[z[9]] ^ s7[z[2]];
    k[3] = s5[z[5]] ^ s6[z[4]] ^ s7[z[10]] ^ s8[z[11]] ^ s8[z[6]];
  }
  // From here x is replaced; the new x is also the input of the next call, which links all four
  // runs.
  put(x, 0, word(z, 8) ^ s5[z[5]] ^ s6[z[7]] ^ s7[z[4]] ^ s8[z[6]] ^ s7[z[0]]);
  put(x, 4, word(z, 0) ^ s5[x[0]] ^ s6[x[2]] ^ s7[x[1]] ^ s8[x[3]] ^ s8[z[2]]);
  put(x, 8, word(z, 4) ^ s5[x[7]] ^ s6[x[6]] ^ s7[x[5]] ^ s8[x[4]] ^ s5[z[1]]);
  put(x, 12, word(z, 12) ^ s5[x[10]] ^ s6[x[9]] ^ s7[x[11]] ^ s8[x[8]] ^ s6[z[3]]);
  if (!second) {
    k[4] = s5[x[3]] ^ s6[x[2]] ^ s7[x[12]] ^ s8[x[13]] ^ s5[x[8]];
    k[5] = s5[x[1]] ^ s6[x[0]] ^ s7[x[14]] ^ s8[x[15]] ^ s6[x[13]];
    k[6] = s5[x[7]] ^ s6[x[6]] ^ s7[x[8]] ^ s8[x[9]] ^ s7[x[3]];
    k[7] = s5[x[5]] ^ s6[x[4]] ^ s7[x[10]] ^ s8[x[11]] ^ s8[x[7]];
  } else {
    k[4] = s5[x[8]] ^ s6[x[9]] ^ s7[x[7]] ^ s8[x[6]] ^ s5[x[3]];
    k[5] = s5[x[10]] ^ s6[x[11]] ^ s7[x[5]] ^ s8[x[4]] ^ s6[x[7]];
    k[6] = s5[x[12]] ^ s6[x[13]] ^ s7[x[3]] ^ s8[x[2]] ^ s7[x[8]];
    k[7] = s5[x[14]] ^ s6[x[15]] ^ s7[x[1]] ^ s8[x[0]] ^ s8[x[13]];
  }
}

}  // namespace

extern "C" void CAST_set_key(CAST_KEY* key, int len, const unsigned char* data) {
  // Missing key bytes stay zero, so a 5-byte key is followed by 11 zero bytes. z needs no start
  // value, as half writes its bytes before reading them.
  unsigned char x[16] = {}, z[16];
  if (len > 16) len = 16;
  if (len > 0) std::memcpy(x, data, static_cast<std::size_t>(len));
  // Keys of up to 10 bytes, 80 bits, run 12 rounds instead of 16; all 16 subkey pairs are stored
  // all the same.
  key->short_key = len <= 10 ? 1 : 0;
  std::uint32_t k[32];
  for (int pass = 0; pass < 2; ++pass) {
    half(x, z, k + 16 * pass, false);
    // Each call yields eight subkeys: in pass 1 this one fills k[24] to k[31].
    half(x, z, k + 16 * pass + 8, true);
  }
  for (int i = 0; i < 16; ++i) {
    key->data[2 * i] = k[i];
    // The first 16 subkeys mask and the last 16 rotate, stored in pairs so that round i finds its
    // own at 2 * i. Adding 16 modulo 32 turns a rotation of 5 into 21 and one of 20 into 4.
    key->data[2 * i + 1] = (k[16 + i] + 16) & 31;
  }
  TOLVANE_cleanse(x, sizeof x);
  TOLVANE_cleanse(z, sizeof z);
  TOLVANE_cleanse(k, sizeof k);
}
