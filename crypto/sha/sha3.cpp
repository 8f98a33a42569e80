// SHA-3 and SHAKE over the Keccak sponge.
#include <cstring>

#include "crypto/sha/keccak1600.h"

namespace {

KECCAK1600_CTX* state(EVP_MD_CTX* ctx) {
  return static_cast<KECCAK1600_CTX*>(EVP_MD_CTX_md_data(ctx));
}

int init_with(EVP_MD_CTX* evp_ctx, unsigned char pad) {
  const EVP_MD* md = EVP_MD_CTX_md(evp_ctx);
  const auto block_size = static_cast<std::size_t>(EVP_MD_block_size(md));
  // Checked before the state is touched; a larger rate would not fit in buf.
  if (block_size > KECCAK1600_MAX_RATE) return 0;
  KECCAK1600_CTX* ctx = state(evp_ctx);
  std::memset(ctx->A, 0, sizeof ctx->A);
  ctx->num = 0;
  ctx->block_size = static_cast<std::uint32_t>(block_size);
  ctx->md_size = static_cast<std::uint32_t>(EVP_MD_size(md));
  ctx->pad = pad;
  return 1;
}

}  // namespace

int sha3_init(EVP_MD_CTX* ctx) { return init_with(ctx, 0x06); }

int shake_init(EVP_MD_CTX* ctx) { return init_with(ctx, 0x1f); }

int sha3_update(EVP_MD_CTX* evp_ctx, const void* data_, std::size_t len) {
  KECCAK1600_CTX* ctx = state(evp_ctx);
  auto* data = static_cast<const unsigned char*>(data_);
  const std::size_t bsz = ctx->block_size;
  if (len == 0) return 1;
  // Between calls num stays below the rate, so rem is at least 1. With a rate of 136, 100 bytes
  // waiting and 200 arriving, 36 complete the block, 136 are absorbed directly and 28 are kept.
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
  // SHA3_absorb returns the length of the unabsorbed tail, which sits at the end of data.
  std::size_t rem = len >= bsz ? SHA3_absorb(ctx->A, data, len, bsz) : len;
  if (rem != 0) std::memcpy(ctx->buf, data + len - rem, rem);
  ctx->num = static_cast<std::uint32_t>(rem);
  return 1;
}

int sha3_final(EVP_MD_CTX* evp_ctx, unsigned char* md) {
  KECCAK1600_CTX* ctx = state(evp_ctx);
  const std::size_t bsz = ctx->block_size, num = ctx->num;
  // With a zero output length nothing is padded, absorbed or written.
  if (ctx->md_size == 0) return 1;
  std::memset(ctx->buf + num, 0, bsz - num);
  ctx->buf[num] = ctx->pad;
  // An OR, because with num = bsz - 1 both padding marks share one byte: 0x06 becomes 0x86.
  ctx->buf[bsz - 1] |= 0x80;
  SHA3_absorb(ctx->A, ctx->buf, bsz, bsz);
  SHA3_squeeze(ctx->A, md, ctx->md_size, bsz);
  return 1;
}

int shake_ctrl(EVP_MD_CTX* ctx, int command, int p1, void*) {
  if (command != EVP_MD_CTRL_XOF_LEN) return 0;
  // Read only by sha3_final, so it may be set at any point before that.
  state(ctx)->md_size = static_cast<std::uint32_t>(p1);
  return 1;
}
