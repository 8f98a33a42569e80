// SipHash with a 128-bit key, 64- or 128-bit output and chosen round
// counts (SipHash-2-4 by default). Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int SIPHASH_KEY_SIZE = 16;
inline constexpr int SIPHASH_MIN_DIGEST_SIZE = 8;
inline constexpr int SIPHASH_MAX_DIGEST_SIZE = 16;

struct siphash_st {
  std::uint64_t total_inlen;
  std::uint64_t v0, v1, v2, v3;
  unsigned int len;  // bytes held in leavings
  int hash_size;     // 0 (not set yet: 16), 8 or 16
  int crounds;
  int drounds;
  unsigned char leavings[8];
};
typedef siphash_st SIPHASH;

extern "C" {
int SipHash_hash_size(SIPHASH* ctx);
int SipHash_set_hash_size(SIPHASH* ctx, size_t hash_size);
int SipHash_Init(SIPHASH* ctx, const unsigned char* k, int crounds, int drounds);
void SipHash_Update(SIPHASH* ctx, const unsigned char* in, size_t inlen);
int SipHash_Final(SIPHASH* ctx, unsigned char* out, size_t outlen);
}
