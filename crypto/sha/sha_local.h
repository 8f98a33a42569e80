// Block functions and internal operations of the SHA family.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tolvane/sha.h"

void sha1_block_data_order(std::uint32_t* h, const void* in, std::size_t blocks);

// The dispatchers: every SHA-256 and SHA-512 block goes through them, to
// the form the selectors give.
using sha256_block_fn = void (*)(std::uint32_t* h, const void* in, std::size_t blocks);
using sha512_block_fn = void (*)(std::uint64_t* h, const void* in, std::size_t blocks);
sha256_block_fn sha256_select_block();
sha512_block_fn sha512_select_block();
void sha256_block_data_order(std::uint32_t* h, const void* in, std::size_t blocks);
void sha512_block_data_order(std::uint64_t* h, const void* in, std::size_t blocks);

// The portable forms, built on every target.
void sha256_block_portable(std::uint32_t* h, const void* in, std::size_t blocks);
void sha512_block_portable(std::uint64_t* h, const void* in, std::size_t blocks);

// The PowerPC forms: hand-written assembly when the PowerPC back end is
// built, the portable forms otherwise.
#ifdef QZ_PPC_ASM
extern "C" void sha256_block_ppc(std::uint32_t* h, const void* in, std::size_t blocks);
extern "C" void sha512_block_ppc(std::uint64_t* h, const void* in, std::size_t blocks);
#else
inline void sha256_block_ppc(std::uint32_t* h, const void* in, std::size_t blocks) {
  sha256_block_portable(h, in, blocks);
}
inline void sha512_block_ppc(std::uint64_t* h, const void* in, std::size_t blocks) {
  sha512_block_portable(h, in, blocks);
}
#endif

int sha512_224_init(SHA512_CTX* c);
int sha512_256_init(SHA512_CTX* c);

// Adds a length in bytes to the 128-bit bit count. A size_t may be 64 bits
// wide, so the bits shifted out of len << 3 go to the high word as well.
inline void sha512_count(SHA512_CTX* c, std::size_t len) {
  auto wide = static_cast<std::uint64_t>(len);
  std::uint64_t low = c->bits_low + (wide << 3);
  if (low < c->bits_low) ++c->bits_high;
  c->bits_high += wide >> 61;
  c->bits_low = low;
}
