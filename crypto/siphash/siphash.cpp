// SipHash: the 128-bit form differs from the 64-bit one only by a constant
// XORed into v1 at initialisation, so the size may change after keying.
#include "crypto/siphash/siphash.h"

#include <bit>
#include <cstring>

#include "crypto/byte_order.h"

namespace {

constexpr int default_crounds = 2;
constexpr int default_drounds = 4;

std::uint64_t rotl(std::uint64_t x, int b) { return std::rotl(x, b); }

// The order matters: each line uses values that the lines before it have just changed.
void sipround(SIPHASH* c) {
  c->v0 += c->v1;
  c->v1 = rotl(c->v1, 13);
  c->v1 ^= c->v0;
  c->v0 = rotl(c->v0, 32);
  c->v2 += c->v3;
  c->v3 = rotl(c->v3, 16);
  c->v3 ^= c->v2;
  c->v0 += c->v3;
  c->v3 = rotl(c->v3, 21);
  c->v3 ^= c->v0;
  c->v2 += c->v1;
  c->v1 = rotl(c->v1, 17);
  c->v1 ^= c->v2;
  c->v2 = rotl(c->v2, 32);
}

// The message word enters v3 before the rounds and v0 after them.
void absorb(SIPHASH* c, std::uint64_t m) {
  c->v3 ^= m;
  for (int i = 0; i < c->crounds; ++i) sipround(c);
  c->v0 ^= m;
}

int normalised(int size) { return size == 0 ? SIPHASH_MAX_DIGEST_SIZE : size; }

}  // namespace

extern "C" int SipHash_hash_size(SIPHASH* ctx) { return ctx->hash_size; }

extern "C" int SipHash_set_hash_size(SIPHASH* ctx, size_t hash_size) {
  const int size = normalised(static_cast<int>(hash_size));
  // The original size_t is tested as well because the cast to int can lose high bits: 2^32 + 8
  // would otherwise pass as 8.
  if (hash_size > SIPHASH_MAX_DIGEST_SIZE ||
      (size != SIPHASH_MIN_DIGEST_SIZE && size != SIPHASH_MAX_DIGEST_SIZE))
    return 0;
  // An unset size counts as 16, as in SipHash_Init, so the comparison below sees the size v1 was
  // keyed for.
  ctx->hash_size = normalised(ctx->hash_size);
  if (ctx->hash_size != size) {
    // XOR undoes itself, so switching from 16 to 8 and back restores v1.
    ctx->v1 ^= 0xee;
    ctx->hash_size = size;
  }
  return 1;
}

extern "C" int SipHash_Init(SIPHASH* ctx, const unsigned char* k, int crounds, int drounds) {
  const std::uint64_t k0 = tolv::load_le64(k), k1 = tolv::load_le64(k + 8);
  // Reads the size already in the context, so a size chosen before keying is kept; the field must
  // hold a valid value or 0 on entry.
  ctx->hash_size = normalised(ctx->hash_size);
  ctx->crounds = crounds == 0 ? default_crounds : crounds;
  ctx->drounds = drounds == 0 ? default_drounds : drounds;
  ctx->v0 = 0x736f6d6570736575ULL ^ k0;
  ctx->v1 = 0x646f72616e646f6dULL ^ k1;
  ctx->v2 = 0x6c7967656e657261ULL ^ k0;
  ctx->v3 = 0x7465646279746573ULL ^ k1;
  if (ctx->hash_size == SIPHASH_MAX_DIGEST_SIZE) ctx->v1 ^= 0xee;
  ctx->len = 0;
  ctx->total_inlen = 0;
  return 1;
}

extern "C" void SipHash_Update(SIPHASH* ctx, const unsigned char* in, size_t inlen) {
  ctx->total_inlen += inlen;
  if (ctx->len > 0) {
    // With 5 bytes held and 10 arriving, 3 complete a word and the other 7 are kept.
    const size_t available = 8 - ctx->len;
    if (inlen < available) {
      std::memcpy(ctx->leavings + ctx->len, in, inlen);
      ctx->len += static_cast<unsigned int>(inlen);
      return;
    }
    std::memcpy(ctx->leavings + ctx->len, in, available);
    absorb(ctx, tolv::load_le64(ctx->leavings));
    in += available;
    inlen -= available;
  }
  for (; inlen >= 8; in += 8, inlen -= 8) absorb(ctx, tolv::load_le64(in));
  std::memcpy(ctx->leavings, in, inlen);
  ctx->len = static_cast<unsigned int>(inlen);
}

extern "C" int SipHash_Final(SIPHASH* ctx, unsigned char* out, size_t outlen) {
  if (static_cast<int>(outlen) != ctx->hash_size || outlen > SIPHASH_MAX_DIGEST_SIZE) return 0;
  // The top byte carries the total length modulo 256; at most 7 leftover bytes fill the lower
  // ones.
  std::uint64_t b = ctx->total_inlen << 56;
  for (unsigned int i = 0; i < ctx->len; ++i) b |= std::uint64_t{ctx->leavings[i]} << (8 * i);
  absorb(ctx, b);
  ctx->v2 ^= ctx->hash_size == SIPHASH_MAX_DIGEST_SIZE ? 0xee : 0xff;
  for (int i = 0; i < ctx->drounds; ++i) sipround(ctx);
  tolv::store_le64(out, ctx->v0 ^ ctx->v1 ^ ctx->v2 ^ ctx->v3);
  if (ctx->hash_size == SIPHASH_MIN_DIGEST_SIZE) return 1;
  // The second half continues from the state that gave the first. Finishing changes the state, so
  // another message needs SipHash_Init first.
  ctx->v1 ^= 0xdd;
  for (int i = 0; i < ctx->drounds; ++i) sipround(ctx);
  tolv::store_le64(out + 8, ctx->v0 ^ ctx->v1 ^ ctx->v2 ^ ctx->v3);
  return 1;
}
