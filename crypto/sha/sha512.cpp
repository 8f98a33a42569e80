/*
 * Four digests, SHA-384, SHA-512 and the two truncated SHA-512 forms, run over one context and one
 * 128-byte block function. Each init function sets its own starting words and an output length in
 * md_len, and every later step is common. Update compresses full blocks straight from the caller's
 * memory where it can and keeps the remainder in the context; Final pads that remainder,
 * compresses it and writes as much of the chaining value as md_len asks for.
 */
#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/digest_oneshot.h"
#include "crypto/sha/sha_local.h"
#include "frame/opener_data.h"

namespace {

OPENER_GLOBAL(unsigned char[SHA384_DIGEST_LENGTH], sha384_result);
OPENER_GLOBAL(unsigned char[SHA512_DIGEST_LENGTH], sha512_result);

constexpr std::uint64_t sha384_iv[8] = {
    0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
    0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
constexpr std::uint64_t sha512_iv[8] = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
constexpr std::uint64_t sha512_224_iv[8] = {
    0x8c3d37c819544da2, 0x73e1996689dcd4d6, 0x1dfab7ae32ff9c82, 0x679dd514582f9fcf,
    0x0f6d2b697bd44da8, 0x77e36f7304c48942, 0x3f9d85a86a1d36c8, 0x1112e6ad91d692a1};
constexpr std::uint64_t sha512_256_iv[8] = {
    0x22312194fc2bf72c, 0x9f555fa3c84c64c2, 0x2393b86b6f53b151, 0x963877195940eabd,
    0x96283ee2a88effe3, 0xbe5e1e2553863992, 0x2b0199fc2c85b8aa, 0x0eb72ddc81c52ca2};

constexpr std::size_t block = SHA512_CBLOCK;

// The buffer is left as it is: only the count says what it holds.
int init_with(SHA512_CTX* c, const std::uint64_t (&iv)[8], std::uint32_t md_len) {
  for (int i = 0; i < 8; ++i) c->h[i] = iv[i];
  c->bits_low = 0;
  c->bits_high = 0;
  c->num = 0;
  c->md_len = md_len;
  return 1;
}

}  // namespace

// The two truncated forms have no update or final of their own here; md_len makes SHA512_Final cut
// the output.
int sha512_224_init(SHA512_CTX* c) { return init_with(c, sha512_224_iv, SHA224_DIGEST_LENGTH); }

int sha512_256_init(SHA512_CTX* c) { return init_with(c, sha512_256_iv, SHA256_DIGEST_LENGTH); }

extern "C" int SHA384_Init(SHA512_CTX* c) { return init_with(c, sha384_iv, SHA384_DIGEST_LENGTH); }

extern "C" int SHA512_Init(SHA512_CTX* c) { return init_with(c, sha512_iv, SHA512_DIGEST_LENGTH); }

extern "C" int SHA512_Update(SHA512_CTX* c, const void* data_, size_t len) {
  auto* data = static_cast<const unsigned char*>(data_);
  if (len == 0) return 1;
  // Must come before len is reduced below, since the count covers the whole input.
  sha512_count(c, len);

  std::size_t n = c->num;
  if (n != 0) {
    if (n + len < block) {
      std::memcpy(c->data + n, data, len);
      c->num += static_cast<std::uint32_t>(len);
      return 1;
    }
    // Completes the buffered block first, so that blocks are compressed in message order.
    std::memcpy(c->data + n, data, block - n);
    sha512_block_data_order(c->h, c->data, 1);
    c->num = 0;
    data += block - n;
    len -= block - n;
  }
  if (std::size_t blocks = len / block; blocks != 0) {
    sha512_block_data_order(c->h, data, blocks);
    data += blocks * block;
    len -= blocks * block;
  }
  // Fewer than 128 bytes remain, so num stays below the block size between calls; SHA512_Final
  // relies on that for its first padding byte.
  if (len != 0) std::memcpy(c->data, data, len);
  c->num = static_cast<std::uint32_t>(len);
  return 1;
}

extern "C" int SHA512_Final(unsigned char* md, SHA512_CTX* c) {
  std::size_t n = c->num;
  c->data[n++] = 0x80;
  // The last 16 bytes of the final block belong to the bit count. With 111 bytes buffered, n is
  // 112 and the count just fits; with 112, n is 113 and the padding spills into another block.
  if (n > block - 16) {
    std::memset(c->data + n, 0, block - n);
    sha512_block_data_order(c->h, c->data, 1);
    n = 0;
  }
  std::memset(c->data + n, 0, block - 16 - n);
  // The count is one 128-bit big-endian number, so the high word goes first.
  tolv::store_be64(c->data + block - 16, c->bits_high);
  tolv::store_be64(c->data + block - 8, c->bits_low);
  sha512_block_data_order(c->h, c->data, 1);

  // Tested only now, so a null md still leaves the context padded and compressed.
  if (md == nullptr) return 0;
  switch (c->md_len) {
    case SHA224_DIGEST_LENGTH:
      for (int i = 0; i < 3; ++i) tolv::store_be64(md + 8 * i, c->h[i]);
      // 28 bytes are not a multiple of 8: three words give 24, and the upper half of the fourth
      // gives the last 4.
      tolv::store_be32(md + 24, static_cast<std::uint32_t>(c->h[3] >> 32));
      return 1;
    case SHA256_DIGEST_LENGTH:
    case SHA384_DIGEST_LENGTH:
    case SHA512_DIGEST_LENGTH:
      // Writes 4, 6 or 8 words for 32, 48 or 64 bytes.
      for (std::uint32_t i = 0; i < c->md_len / 8; ++i) tolv::store_be64(md + 8 * i, c->h[i]);
      return 1;
    default:
      return 0;
  }
}

extern "C" int SHA384_Update(SHA512_CTX* c, const void* data, size_t len) {
  return SHA512_Update(c, data, len);
}

extern "C" int SHA384_Final(unsigned char* md, SHA512_CTX* c) { return SHA512_Final(md, c); }

extern "C" void SHA512_Transform(SHA512_CTX* c, const unsigned char* block) {
  sha512_block_data_order(c->h, block, 1);
}

extern "C" unsigned char* SHA384(const unsigned char* data, size_t len, unsigned char* md) {
  return tolv::digest_oneshot<SHA512_CTX>(SHA384_Init, SHA384_Update, SHA384_Final, data, len,
                                          md, *sha384_result);
}

extern "C" unsigned char* SHA512(const unsigned char* data, size_t len, unsigned char* md) {
  return tolv::digest_oneshot<SHA512_CTX>(SHA512_Init, SHA512_Update, SHA512_Final, data, len,
                                          md, *sha512_result);
}
