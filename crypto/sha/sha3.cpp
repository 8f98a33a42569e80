// SHA-3 and SHAKE over the Keccak sponge.
#include <cstring>

#include "crypto/sha/keccak1600.h"

namespace {

int init_with(KECCAK1600_CTX* ctx, std::size_t block_size, std::size_t md_size,
              unsigned char pad) {
  if (block_size > KECCAK1600_MAX_RATE) return 0;
  std::memset(ctx->A, 0, sizeof ctx->A);
  ctx->num = 0;
  ctx->block_size = static_cast<std::uint32_t>(block_size);
  ctx->md_size = static_cast<std::uint32_t>(md_size);
  ctx->pad = pad;
  return 1;
}

}  // namespace

int sha3_init(KECCAK1600_CTX* ctx, std::size_t block_size, std::size_t md_size) {
  return init_with(ctx, block_size, md_size, 0x06);
}

int shake_init(KECCAK1600_CTX* ctx, std::size_t block_size, std::size_t md_size) {
  return init_with(ctx, block_size, md_size, 0x1f);
}

int sha3_update(KECCAK1600_CTX* ctx, const void* data_, std::size_t len) {
  auto* data = static_cast<const unsigned char*>(data_);
  const std::size_t bsz = ctx->block_size;
  if (len == 0) return 1;
  if (std::size_t num = ctx->num; num != 0) {
    std::size_t rem = bsz - num;
    if (len < rem) {
      std::memcpy(ctx->buf + num, data, len);
      ctx->num += static_cast<std::uint32_t>(len);
      return 1;
    }
    std::memcpy(ctx->buf + num, data, rem);
    SHA3_absorb(ctx->A, ctx->buf, bsz, bsz);
    ctx->num = 0;
    data += rem;
    len -= rem;
  }
  std::size_t rem = len >= bsz ? SHA3_absorb(ctx->A, data, len, bsz) : len;
  if (rem != 0) std::memcpy(ctx->buf, data + len - rem, rem);
  ctx->num = static_cast<std::uint32_t>(rem);
  return 1;
}

int sha3_final(KECCAK1600_CTX* ctx, unsigned char* md) {
  const std::size_t bsz = ctx->block_size, num = ctx->num;
  if (ctx->md_size == 0) return 1;
  std::memset(ctx->buf + num, 0, bsz - num);
  ctx->buf[num] = ctx->pad;
  ctx->buf[bsz - 1] |= 0x80;
  SHA3_absorb(ctx->A, ctx->buf, bsz, bsz);
  SHA3_squeeze(ctx->A, md, ctx->md_size, bsz);
  return 1;
}

int shake_ctrl(KECCAK1600_CTX* ctx, int command, int p1, void*) {
  constexpr int xof_len = 3;  // EVP_MD_CTRL_XOF_LEN
  if (command != xof_len) return 0;
  ctx->md_size = static_cast<std::uint32_t>(p1);
  return 1;
}
