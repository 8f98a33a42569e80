// BLAKE2b-512 and BLAKE2s-256 (RFC 7693), unkeyed and sequential, reached
// through their digest records.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t BLAKE2B_BLOCKBYTES = 128;
inline constexpr std::size_t BLAKE2B_OUTBYTES = 64;
inline constexpr std::size_t BLAKE2S_BLOCKBYTES = 64;
inline constexpr std::size_t BLAKE2S_OUTBYTES = 32;

struct BLAKE2B_CTX {
  std::uint64_t h[8];  // chaining value
  std::uint64_t t[2];  // byte counter, low word first
  std::uint64_t f[2];  // last-block and last-node flags
  unsigned char buf[BLAKE2B_BLOCKBYTES];
  std::uint32_t buflen;
};

struct BLAKE2S_CTX {
  std::uint32_t h[8];
  std::uint32_t t[2];
  std::uint32_t f[2];
  unsigned char buf[BLAKE2S_BLOCKBYTES];
  std::uint32_t buflen;
};

int BLAKE2b_Init(BLAKE2B_CTX* c);
int BLAKE2b_Update(BLAKE2B_CTX* c, const void* data, std::size_t len);
int BLAKE2b_Final(unsigned char* md, BLAKE2B_CTX* c);
int BLAKE2s_Init(BLAKE2S_CTX* c);
int BLAKE2s_Update(BLAKE2S_CTX* c, const void* data, std::size_t len);
int BLAKE2s_Final(unsigned char* md, BLAKE2S_CTX* c);

void blake2b_compress(BLAKE2B_CTX* c, const unsigned char* blocks, std::size_t len);
void blake2s_compress(BLAKE2S_CTX* c, const unsigned char* blocks, std::size_t len);
