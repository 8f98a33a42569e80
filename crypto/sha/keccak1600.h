// The Keccak-f[1600] sponge under SHA-3 and SHAKE (FIPS 202).
//
// Lanes are kept bit-interleaved as two 32-bit words, so that a 32-bit
// processor rotates them with 32-bit rotations: the odd word (bits 1, 3,
// ..., 63 of the lane) first, the even word (bits 0, 2, ..., 62) second.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tolvane/evp.h"

using keccak_lane = std::uint32_t[2];
using keccak_state = keccak_lane[25];

struct KECCAK1600_CTX {
  keccak_state A;  // lane (x, y) at index 5y + x
  std::uint32_t block_size;  // the rate in bytes, at most 168
  std::uint32_t md_size;     // output length in bytes
  std::uint32_t num;         // bytes waiting in buf
  unsigned char buf[168];
  unsigned char pad;  // first padding byte: 0x06 SHA-3, 0x1f SHAKE
};

inline constexpr std::size_t KECCAK1600_MAX_RATE = 168;

// One round (theta, rho, pi, chi, iota with round constant i) from in to out.
void keccak_round(keccak_state out, const keccak_state in, int i);
// The 24 rounds, in place.
void KeccakF1600(keccak_state a);

// Absorbs the whole r-byte blocks of the input; returns len mod r.
std::size_t SHA3_absorb(keccak_state a, const unsigned char* in, std::size_t len, std::size_t r);
// Writes len bytes of output; cannot be continued.
void SHA3_squeeze(keccak_state a, unsigned char* out, std::size_t len, std::size_t r);

// The SHA-3 and SHAKE slots of the digest records: the state is the
// context's md_data, the rate and the default output length are the bound
// record's. Init returns 0 when the rate exceeds 168.
int sha3_init(EVP_MD_CTX* ctx);
int shake_init(EVP_MD_CTX* ctx);
int sha3_update(EVP_MD_CTX* ctx, const void* data, std::size_t len);
int sha3_final(EVP_MD_CTX* ctx, unsigned char* md);
// EVP_MD_CTRL_XOF_LEN sets the output length to p1; any other command
// returns 0.
int shake_ctrl(EVP_MD_CTX* ctx, int command, int p1, void* p2);
