// Counter with CBC-MAC. The context's nonce is B0 while a message is set
// up and becomes the counter block once it is processed; encryption under
// one key is limited to 2^61 block-cipher calls.
#include "crypto/modes/modes_local.h"

using modes::encrypt_block;

namespace {

// Encrypts or decrypts a message in counter mode while chaining a CBC-MAC over its plaintext, with
// all state in one context. The order of calls is init for a key, then for a message setiv, at
// most one aad, one encrypt or decrypt that takes the whole message, and tag. FLAG_AAD in the
// flags byte tells the message routines that aad has already started the CBC-MAC from B0. They put
// the flags byte back when they finish, because tag reads the tag length from it.
constexpr unsigned char FLAG_AAD = 0x40;
constexpr std::uint64_t BLOCK_BUDGET = std::uint64_t{1} << 61;

// The low three bits hold L - 1 both before and after start_counter, so this works in either
// state.
unsigned length_size(const CCM128_CONTEXT* ctx) { return (ctx->nonce[0] & 7u) + 1; }

// The 64-bit big-endian counter in bytes 8 to 15.
void counter_add(unsigned char nonce[16], std::uint64_t n) {
  // No carry reaches the nonce bytes in front of the counter, since start_counter has checked that
  // the message length fits in L bytes.
  modes::store_be64(nonce + 8, modes::load_be64(nonce + 8) + n);
}

// Turns B0 into counter block 1 and checks that len is the message length
// it carried. The flags byte is left as L - 1.
bool start_counter(CCM128_CONTEXT* ctx, size_t len) {
  const unsigned char flags0 = ctx->nonce[0];
  // Without additional data the CBC-MAC starts here. It must run before the flags and length
  // bytes, which are part of B0, are overwritten below.
  if (!(flags0 & FLAG_AAD)) encrypt_block(ctx->block, ctx->nonce, ctx->cmac, ctx->key);
  ctx->nonce[0] = flags0 & 7;
  const unsigned L = (flags0 & 7u) + 1;
  std::uint64_t stored = 0;
  // With L = 3 the length sits in bytes 13 to 15, so 00 01 00 reads back as 256. A length too
  // large for L bytes was cut short by setiv and fails the comparison.
  for (unsigned i = 16 - L; i < 16; ++i) {
    stored = stored << 8 | ctx->nonce[i];
    ctx->nonce[i] = 0;
  }
  ctx->nonce[15] = 1;
  return stored == len;
}

// Counter block 0 encrypts the CBC-MAC into the tag.
void finish_tag(CCM128_CONTEXT* ctx, unsigned char flags0) {
  const unsigned L = length_size(ctx);
  std::memset(ctx->nonce + 16 - L, 0, L);
  unsigned char s[16];
  encrypt_block(ctx->block, ctx->nonce, s, ctx->key);
  modes::xor_block_bytes(ctx->cmac, ctx->cmac, s);
  ctx->nonce[0] = flags0;
}

// Two cipher calls per block and one for the tag, counted before any is
// made; the count stays stored when it runs over.
bool spend_budget(CCM128_CONTEXT* ctx, size_t len) {
  // 17 bytes are two blocks: 32 >> 3 is 4, and the low bit makes it 5, four calls plus the tag's.
  ctx->blocks += ((std::uint64_t{len} + 15) >> 3) | 1;
  return ctx->blocks <= BLOCK_BUDGET;
}

// Takes the last 1 to 15 bytes. XORing only len bytes into cmac equals padding the plaintext with
// zeros.
void encrypt_tail(CCM128_CONTEXT* ctx, const unsigned char* in, unsigned char* out, size_t len) {
  for (size_t i = 0; i < len; ++i) ctx->cmac[i] ^= in[i];
  encrypt_block(ctx->block, ctx->cmac, ctx->cmac, ctx->key);
  unsigned char s[16];
  encrypt_block(ctx->block, ctx->nonce, s, ctx->key);
  for (size_t i = 0; i < len; ++i) out[i] = s[i] ^ in[i];
}

// The plaintext is known only once the keystream is applied, so the CBC-MAC step comes last, the
// reverse of encrypt_tail.
void decrypt_tail(CCM128_CONTEXT* ctx, const unsigned char* in, unsigned char* out, size_t len) {
  unsigned char s[16];
  encrypt_block(ctx->block, ctx->nonce, s, ctx->key);
  for (size_t i = 0; i < len; ++i) {
    const unsigned char p = in[i] ^ s[i];
    out[i] = p;
    ctx->cmac[i] ^= p;
  }
  encrypt_block(ctx->block, ctx->cmac, ctx->cmac, ctx->key);
}

}  // namespace

extern "C" void CRYPTO_ccm128_init(CCM128_CONTEXT* ctx, unsigned int M, unsigned int L,
                                   const void* key, block128_f block) {
  std::memset(ctx->nonce, 0, sizeof ctx->nonce);
  // M = 16 and L = 3 give 0x38 | 2 = 0x3A.
  ctx->nonce[0] = static_cast<unsigned char>(((L - 1) & 7) | (((M - 2) * 4) & 0x38));
  ctx->blocks = 0;
  ctx->block = block;
  ctx->key = key;
}

extern "C" int CRYPTO_ccm128_setiv(CCM128_CONTEXT* ctx, const unsigned char* nonce, size_t nlen,
                                   size_t mlen) {
  const unsigned L = length_size(ctx);
  if (nlen < 15 - L) return -1;
  // A flag left from the previous message would make start_counter skip B0.
  ctx->nonce[0] &= static_cast<unsigned char>(~FLAG_AAD);
  modes::store_be64(ctx->nonce + 8, mlen);
  // Copied after the length so that the nonce wins where they overlap: with L = 3 it fills bytes 1
  // to 12 and leaves the three low length bytes.
  std::memcpy(ctx->nonce + 1, nonce, 15 - L);
  return 0;
}

// Takes all additional data in one call, after setiv, because each call with data restarts cmac
// from B0.
extern "C" void CRYPTO_ccm128_aad(CCM128_CONTEXT* ctx, const unsigned char* aad, size_t alen) {
  if (alen == 0) return;
  ctx->nonce[0] |= FLAG_AAD;
  encrypt_block(ctx->block, ctx->nonce, ctx->cmac, ctx->key);
  ++ctx->blocks;

  unsigned i;
  // The length is XORed in ahead of the data, and i is left at the first byte after it: 0x0123
  // puts 01 and 23 in bytes 0 and 1.
  if (alen < 0xFF00) {
    ctx->cmac[0] ^= static_cast<unsigned char>(alen >> 8);
    ctx->cmac[1] ^= static_cast<unsigned char>(alen);
    i = 2;
  } else if (std::uint64_t{alen} >> 32 == 0) {
    unsigned char prefix[6] = {0xFF, 0xFE};
    modes::store_be32(prefix + 2, static_cast<std::uint32_t>(alen));
    for (i = 0; i < 6; ++i) ctx->cmac[i] ^= prefix[i];
  } else {
    // Only a 64-bit host can pass this much.
    unsigned char prefix[10] = {0xFF, 0xFF};
    modes::store_be64(prefix + 2, alen);
    for (i = 0; i < 10; ++i) ctx->cmac[i] ^= prefix[i];
  }
  do {
    // 20 bytes behind a two-byte length fill 14 places, then 6 of the next block; untouched bytes
    // count as zero padding.
    for (; i < 16 && alen != 0; ++i, --alen) ctx->cmac[i] ^= *aad++;
    encrypt_block(ctx->block, ctx->cmac, ctx->cmac, ctx->key);
    ++ctx->blocks;
    i = 0;
  } while (alen != 0);
}

extern "C" int CRYPTO_ccm128_encrypt(CCM128_CONTEXT* ctx, const unsigned char* in,
                                     unsigned char* out, size_t len) {
  const unsigned char flags0 = ctx->nonce[0];
  if (!(flags0 & FLAG_AAD)) ++ctx->blocks;
  if (!start_counter(ctx, len)) return -1;
  if (!spend_budget(ctx, len)) return -2;

  const block128_f block = ctx->block;
  const void* key = ctx->key;
  for (; len >= 16; len -= 16, in += 16, out += 16) {
    unsigned char t[16], s[16];
    // The copy keeps the plaintext available when out overwrites in.
    std::memcpy(t, in, 16);
    modes::xor_block_bytes(ctx->cmac, ctx->cmac, t);
    encrypt_block(block, ctx->cmac, ctx->cmac, key);
    encrypt_block(block, ctx->nonce, s, key);
    counter_add(ctx->nonce, 1);
    modes::xor_block_bytes(out, t, s);
  }
  if (len != 0) encrypt_tail(ctx, in, out, len);
  finish_tag(ctx, flags0);
  return 0;
}

// A return of 0 means only that the length matched; the caller still has to compare the result of
// CRYPTO_ccm128_tag.
extern "C" int CRYPTO_ccm128_decrypt(CCM128_CONTEXT* ctx, const unsigned char* in,
                                     unsigned char* out, size_t len) {
  const unsigned char flags0 = ctx->nonce[0];
  if (!start_counter(ctx, len)) return -1;

  const block128_f block = ctx->block;
  const void* key = ctx->key;
  for (; len >= 16; len -= 16, in += 16, out += 16) {
    unsigned char t[16];
    encrypt_block(block, ctx->nonce, t, key);
    counter_add(ctx->nonce, 1);
    modes::xor_block_bytes(t, t, in);
    modes::xor_block_bytes(ctx->cmac, ctx->cmac, t);
    std::memcpy(out, t, 16);
    encrypt_block(block, ctx->cmac, ctx->cmac, key);
  }
  if (len != 0) decrypt_tail(ctx, in, out, len);
  finish_tag(ctx, flags0);
  return 0;
}

extern "C" int CRYPTO_ccm128_encrypt_ccm64(CCM128_CONTEXT* ctx, const unsigned char* in,
                                           unsigned char* out, size_t len, ccm128_f stream) {
  const unsigned char flags0 = ctx->nonce[0];
  if (!(flags0 & FLAG_AAD)) ++ctx->blocks;
  if (!start_counter(ctx, len)) return -1;
  if (!spend_budget(ctx, len)) return -2;

  if (const size_t blocks = len / 16; blocks != 0) {
    frame::invoke_callback(stream, in, out, blocks, ctx->key, ctx->nonce, ctx->cmac);
    len -= blocks * 16, in += blocks * 16, out += blocks * 16;
    // Only a tail needs the new counter, as finish_tag clears it: 40 bytes run two blocks in
    // stream, and the tail uses counter 3.
    if (len != 0) counter_add(ctx->nonce, blocks);
  }
  if (len != 0) encrypt_tail(ctx, in, out, len);
  finish_tag(ctx, flags0);
  return 0;
}

extern "C" int CRYPTO_ccm128_decrypt_ccm64(CCM128_CONTEXT* ctx, const unsigned char* in,
                                           unsigned char* out, size_t len, ccm128_f stream) {
  const unsigned char flags0 = ctx->nonce[0];
  if (!start_counter(ctx, len)) return -1;

  if (const size_t blocks = len / 16; blocks != 0) {
    frame::invoke_callback(stream, in, out, blocks, ctx->key, ctx->nonce, ctx->cmac);
    len -= blocks * 16, in += blocks * 16, out += blocks * 16;
    if (len != 0) counter_add(ctx->nonce, blocks);
  }
  if (len != 0) decrypt_tail(ctx, in, out, len);
  finish_tag(ctx, flags0);
  return 0;
}

extern "C" size_t CRYPTO_ccm128_tag(CCM128_CONTEXT* ctx, unsigned char* tag, size_t len) {
  // Reverses the coding in init: 0x3A >> 2 is 14, plus 2 is 16.
  const unsigned M = ((ctx->nonce[0] >> 2) & 0x0Eu) + 2;
  if (len != M) return 0;
  std::memcpy(tag, ctx->cmac, M);
  return M;
}
