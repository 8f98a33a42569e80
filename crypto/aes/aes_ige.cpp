// Infinite garble extension: C = E(P XOR c) XOR p, where c is the previous
// ciphertext block and p the previous plaintext block; and bi-IGE, a
// forward and a backward IGE pass. Each input block is copied before its
// output is written, so a pass may run in place.
#include <cstdint>
#include <cstring>

#include "crypto/modes/modes_local.h"
#include "tolvane/aes.h"

namespace {

struct chain {
  unsigned char c[16];  // previous ciphertext block
  unsigned char p[16];  // previous plaintext block
};

using modes::xor_block_bytes;

// One IGE pass over blocks whole blocks, first to last or last to first.
void ige_pass(const unsigned char* in, unsigned char* out, size_t blocks, const AES_KEY* key,
              chain& state, bool encrypting, bool backward) {
  for (size_t k = 0; k < blocks; ++k) {
    const size_t at = 16 * (backward ? blocks - 1 - k : k);
    unsigned char x[16], y[16];
    std::memcpy(x, in + at, 16);
    if (encrypting) {
      xor_block_bytes(y, x, state.c);
      AES_encrypt(y, y, key);
      xor_block_bytes(y, y, state.p);
      std::memcpy(state.c, y, 16);
      std::memcpy(state.p, x, 16);
    } else {
      xor_block_bytes(y, x, state.p);
      AES_decrypt(y, y, key);
      xor_block_bytes(y, y, state.c);
      std::memcpy(state.c, x, 16);
      std::memcpy(state.p, y, 16);
    }
    std::memcpy(out + at, y, 16);
  }
}

// The function has no result to report a refusal with; a call that breaks
// a precondition leaves out and ivec as they are.
bool acceptable(const unsigned char* in, const unsigned char* out, size_t length,
                const AES_KEY* key, const unsigned char* ivec, int enc) {
  return in != nullptr && out != nullptr && key != nullptr && ivec != nullptr &&
         (enc == AES_ENCRYPT || enc == AES_DECRYPT) && length % 16 == 0;
}

bool overlapping(const unsigned char* a, const unsigned char* b, size_t length) {
  const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
  return x < y + length && y < x + length;
}

}  // namespace

extern "C" void AES_ige_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                const AES_KEY* key, unsigned char* ivec, const int enc) {
  if (length == 0 || !acceptable(in, out, length, key, ivec, enc)) return;
  chain state;
  std::memcpy(&state, ivec, 32);
  ige_pass(in, out, length / 16, key, state, enc == AES_ENCRYPT, false);
  std::memcpy(ivec, &state, 32);
}

// The forward encryption pass writes each output block before it keeps the
// input block, so in and out must be apart.
extern "C" void AES_bi_ige_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                   const AES_KEY* key, const AES_KEY* /*key2*/,
                                   const unsigned char* ivec, const int enc) {
  if (!acceptable(in, out, length, key, ivec, enc) || overlapping(in, out, length)) return;
  const size_t blocks = length / 16;
  chain forward, backward;
  std::memcpy(&forward, ivec, 32);
  std::memcpy(&backward, ivec + 32, 32);
  if (enc == AES_ENCRYPT) {
    ige_pass(in, out, blocks, key, forward, true, false);
    ige_pass(out, out, blocks, key, backward, true, true);
  } else {
    ige_pass(in, out, blocks, key, backward, false, true);
    ige_pass(out, out, blocks, key, forward, false, false);
  }
}
