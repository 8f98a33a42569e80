// The block buffering shared by the digests with 32-bit words and 64-byte
// blocks (SHA-1, SHA-224/256, SM3, MD4, MD5, RIPEMD-160).
//
// A state record has the fields h (chaining words), bits_low, bits_high,
// data[64] and num; its block function takes (chaining words, input, number
// of blocks), reads the input at any alignment and touches nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "crypto/byte_order.h"
#include "tolvane/crypto.h"

namespace tolv {

using md32_block_fn = void (*)(std::uint32_t* h, const void* in, std::size_t blocks);

// Byte order of the message words, of the length field and of the output.
enum class md32_order { big, little };

inline constexpr std::size_t md32_block = 64;

// A compression function over the chaining words and one block's sixteen
// message words, which it may overwrite.
using md32_compress_fn = void (*)(std::uint32_t* h, std::uint32_t* x);

// The block function of a compression function: each block's words loaded
// in the digest's byte order, and wiped afterwards.
template <md32_order Order, md32_compress_fn Compress>
void md32_blocks(std::uint32_t* h, const void* in, std::size_t blocks) {
  auto* p = static_cast<const unsigned char*>(in);
  std::uint32_t x[16];
  for (; blocks != 0; --blocks, p += md32_block) {
    for (int i = 0; i < 16; ++i) {
      if constexpr (Order == md32_order::big) {
        x[i] = load_be32(p + 4 * i);
      } else {
        x[i] = load_le32(p + 4 * i);
      }
    }
    Compress(h, x);
  }
  TOLVANE_cleanse(x, sizeof x);
}

// Adds a length in bytes to the 64-bit bit count kept as two 32-bit words.
template <class Ctx>
inline void md32_count(Ctx* c, std::size_t len) {
  std::uint32_t low = c->bits_low + static_cast<std::uint32_t>(len << 3);
  if (low < c->bits_low) ++c->bits_high;
  c->bits_high += static_cast<std::uint32_t>(static_cast<std::uint64_t>(len) >> 29);
  c->bits_low = low;
}

template <class Ctx, md32_block_fn Block>
int md32_update(Ctx* c, const void* data_, std::size_t len) {
  auto* data = static_cast<const unsigned char*>(data_);
  if (len == 0) return 1;
  md32_count(c, len);

  std::size_t n = c->num;
  if (n != 0) {
    if (n + len < md32_block) {
      std::memcpy(c->data + n, data, len);
      c->num += static_cast<std::uint32_t>(len);
      return 1;
    }
    std::memcpy(c->data + n, data, md32_block - n);
    Block(c->h, c->data, 1);
    c->num = 0;
    std::memset(c->data, 0, md32_block);
    data += md32_block - n;
    len -= md32_block - n;
  }
  if (std::size_t blocks = len / md32_block; blocks != 0) {
    Block(c->h, data, blocks);
    data += blocks * md32_block;
    len -= blocks * md32_block;
  }
  if (len != 0) std::memcpy(c->data, data, len);
  c->num = static_cast<std::uint32_t>(len);
  return 1;
}

// Pads, appends the bit length and runs the last block or two; the buffer
// is wiped afterwards. The caller writes its chaining words out.
template <class Ctx, md32_block_fn Block, md32_order Order>
void md32_finish(Ctx* c) {
  std::size_t n = c->num;
  c->data[n++] = 0x80;
  if (n > md32_block - 8) {
    std::memset(c->data + n, 0, md32_block - n);
    Block(c->h, c->data, 1);
    n = 0;
  }
  std::memset(c->data + n, 0, md32_block - 8 - n);
  if constexpr (Order == md32_order::big) {
    store_be32(c->data + 56, c->bits_high);
    store_be32(c->data + 60, c->bits_low);
  } else {
    store_le32(c->data + 56, c->bits_low);
    store_le32(c->data + 60, c->bits_high);
  }
  Block(c->h, c->data, 1);
  c->num = 0;
  TOLVANE_cleanse(c->data, md32_block);
}

template <md32_order Order>
inline void md32_store_words(unsigned char* md, const std::uint32_t* h, std::size_t words) {
  for (std::size_t i = 0; i < words; ++i) {
    if constexpr (Order == md32_order::big) {
      store_be32(md + 4 * i, h[i]);
    } else {
      store_le32(md + 4 * i, h[i]);
    }
  }
}

// The final of a digest whose output is its first Words chaining words.
template <class Ctx, md32_block_fn Block, md32_order Order, std::size_t Words>
int md32_final(unsigned char* md, Ctx* c) {
  md32_finish<Ctx, Block, Order>(c);
  md32_store_words<Order>(md, c->h, Words);
  return 1;
}

}  // namespace tolv
