// The SM3 digest (GB/T 32905-2016), reached through its digest record.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t SM3_DIGEST_LENGTH = 32;
inline constexpr std::size_t SM3_CBLOCK = 64;

struct SM3_CTX {
  std::uint32_t h[8];  // A to H
  std::uint32_t bits_low;
  std::uint32_t bits_high;
  unsigned char data[SM3_CBLOCK];
  std::uint32_t num;
};

int sm3_init(SM3_CTX* c);
int sm3_update(SM3_CTX* c, const void* data, std::size_t len);
int sm3_final(unsigned char* md, SM3_CTX* c);
void sm3_block_data_order(std::uint32_t* h, const void* in, std::size_t blocks);
