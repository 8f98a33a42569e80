// Galois/Counter Mode over any 16-byte block function. Hashing is deferred:
// ciphertext of the word path is hashed in chunks of GHASH_CHUNK bytes, and
// partial data collects in Xn so that GHASH always sees whole blocks.
#include "crypto/modes/ghash.h"
#include "crypto/modes/modes_local.h"
#include "tolvane/crypto.h"

using modes::encrypt_block;

namespace {

// Encrypts with a 32-bit counter and hashes additional data and ciphertext into Xi, from which the
// tag is made. The order of calls is init for a key, then setiv for a message, aad in as many
// pieces as needed, encrypt or decrypt likewise, and finish or tag once. Between calls ares counts
// the bytes of an unfinished block of additional data already XORed into Xi, and mres the
// ciphertext bytes waiting in Xn. The remainder of mres modulo 16 is also how much of the
// keystream block EKi is used up.
constexpr size_t GHASH_CHUNK = 3 * 1024;
constexpr std::uint64_t AAD_MAX = std::uint64_t{1} << 61;
// This is 2^32 - 2 blocks: with a 12-byte IV the message counters run from 2 to 2^32 - 1 and never
// return to the tag's counter 1.
constexpr std::uint64_t MESSAGE_MAX = (std::uint64_t{1} << 36) - 32;

void gmult(GCM128_CONTEXT* ctx) { frame::invoke_callback(ctx->gmult, ctx->Xi, ctx->Htable); }

void ghash(GCM128_CONTEXT* ctx, const unsigned char* in, size_t len) {
  frame::invoke_callback(ctx->ghash, ctx->Xi, ctx->Htable, in, len);
}

// The keystream block for the current counter, which then moves on by one
// modulo 2^32 in the last four bytes of Yi.
void next_keystream(GCM128_CONTEXT* ctx, block128_f block, const void* key) {
  encrypt_block(block, ctx->Yi, ctx->EKi, key);
  modes::store_be32(ctx->Yi + 12, modes::load_be32(ctx->Yi + 12) + 1);
}

// Adds len bytes to the message total unless that passes the limit.
bool count_message(GCM128_CONTEXT* ctx, size_t len) {
  const std::uint64_t total = ctx->len[1] + len;
  // The second test catches a sum that wrapped past 64 bits.
  if (total > MESSAGE_MAX || total < len) return false;
  ctx->len[1] = total;
  return true;
}

// A partial block of additional data is hashed together with the first
// message bytes: Xi moves to Xn, where GHASH of a zero Xi multiplies it.
// Returns false when the call has nothing more to do.
bool finish_aad(GCM128_CONTEXT* ctx, size_t len) {
  if (ctx->ares == 0) return true;
  ctx->ares = 0;
  if (len == 0) {
    // No message bytes came to share a GHASH call, so the block is multiplied alone, its untouched
    // bytes counting as zero padding.
    gmult(ctx);
    return false;
  }
  std::memcpy(ctx->Xn, ctx->Xi, 16);
  std::memset(ctx->Xi, 0, 16);
  ctx->mres = 16;
  return true;
}

// Uses up the rest of the keystream block in progress; returns false when
// the input ended first. The ciphertext that goes to Xn is the output when
// encrypting and the input when decrypting, which lets in equal out.
bool finish_partial(GCM128_CONTEXT* ctx, const unsigned char*& in, unsigned char*& out, size_t& len,
                    bool encrypting) {
  unsigned mres = ctx->mres;
  unsigned n = mres % 16;
  if (n == 0) return true;
  for (; n != 0 && len != 0; --len, n = (n + 1) % 16) {
    const unsigned char x = *in++;
    const unsigned char y = x ^ ctx->EKi[n];
    *out++ = y;
    ctx->Xn[mres++] = encrypting ? y : x;
  }
  if (n != 0) {
    ctx->mres = mres;
    return false;
  }
  ghash(ctx, ctx->Xn, mres);
  ctx->mres = 0;
  return true;
}

// Whole blocks are hashed straight from the caller's buffers, so older bytes in Xn must go first
// to keep the ciphertext in order. A shorter input is appended to Xn by start_tail and needs no
// flush.
void flush_pending(GCM128_CONTEXT* ctx, size_t len) {
  if (len >= 16 && ctx->mres != 0) {
    ghash(ctx, ctx->Xn, ctx->mres);
    ctx->mres = 0;
  }
}

// A final partial block: its ciphertext waits in Xn.
void start_tail(GCM128_CONTEXT* ctx, const unsigned char* in, unsigned char* out, size_t len,
                bool encrypting) {
  // The unused rest of EKi stays for finish_partial in the next call.
  next_keystream(ctx, ctx->block, ctx->key);
  unsigned mres = ctx->mres;
  for (size_t n = 0; n < len; ++n) {
    const unsigned char x = in[n];
    const unsigned char y = x ^ ctx->EKi[n];
    out[n] = y;
    ctx->Xn[mres++] = encrypting ? y : x;
  }
  ctx->mres = mres;
}

// len must be a multiple of 16, or the countdown would step past zero.
void crypt_blocks_words(GCM128_CONTEXT* ctx, const unsigned char* in, unsigned char* out,
                        size_t len) {
  const block128_f block = ctx->block;
  const void* key = ctx->key;
  for (; len != 0; len -= 16, in += 16, out += 16) {
    next_keystream(ctx, block, key);
    modes::xor_block_words(out, in, ctx->EKi);
  }
}

int gcm_crypt(GCM128_CONTEXT* ctx, const unsigned char* in, unsigned char* out, size_t len,
              bool encrypting) {
  if (!count_message(ctx, len)) return -1;
  if (!finish_aad(ctx, len)) return 0;
  if (!finish_partial(ctx, in, out, len, encrypting)) return 0;

  if (modes::aligned4(in, out)) {
    flush_pending(ctx, len);
    for (; len >= GHASH_CHUNK; len -= GHASH_CHUNK, in += GHASH_CHUNK, out += GHASH_CHUNK) {
      // Decryption hashes its input before the plaintext may overwrite it; encryption can hash
      // only after the ciphertext exists.
      if (!encrypting) ghash(ctx, in, GHASH_CHUNK);
      crypt_blocks_words(ctx, in, out, GHASH_CHUNK);
      if (encrypting) ghash(ctx, out, GHASH_CHUNK);
    }
    if (const size_t whole = len & ~size_t{15}; whole != 0) {
      if (!encrypting) ghash(ctx, in, whole);
      crypt_blocks_words(ctx, in, out, whole);
      if (encrypting) ghash(ctx, out, whole);
      len -= whole, in += whole, out += whole;
    }
    if (len != 0) start_tail(ctx, in, out, len, encrypting);
    return 0;
  }

  const block128_f block = ctx->block;
  const void* key = ctx->key;
  unsigned mres = ctx->mres;
  // finish_partial left mres at a multiple of 16, so keystream position n and the position within
  // the Xn block stay in step.
  for (size_t i = 0; i < len; ++i) {
    const unsigned n = i % 16;
    if (n == 0) next_keystream(ctx, block, key);
    const unsigned char x = in[i];
    const unsigned char y = x ^ ctx->EKi[n];
    out[i] = y;
    ctx->Xn[mres++] = encrypting ? y : x;
    if (mres == sizeof ctx->Xn) {
      ghash(ctx, ctx->Xn, mres);
      mres = 0;
    }
  }
  ctx->mres = mres;
  return 0;
}

int gcm_crypt_ctr32(GCM128_CONTEXT* ctx, const unsigned char* in, unsigned char* out, size_t len,
                    ctr128_f stream, bool encrypting) {
  if (!count_message(ctx, len)) return -1;
  if (!finish_aad(ctx, len)) return 0;
  if (!finish_partial(ctx, in, out, len, encrypting)) return 0;

  flush_pending(ctx, len);
  const void* key = ctx->key;
  std::uint32_t counter = modes::load_be32(ctx->Yi + 12);
  while (len >= 16) {
    // 5000 bytes go as 3072, then 1928 rounded down to 1920, and the last 8 are left to
    // start_tail.
    const size_t bytes = len >= GHASH_CHUNK ? GHASH_CHUNK : len & ~size_t{15};
    const size_t blocks = bytes / 16;
    if (!encrypting) ghash(ctx, in, bytes);
    frame::invoke_callback(stream, in, out, blocks, key, ctx->Yi);
    counter += static_cast<std::uint32_t>(blocks);
    // The counter is stored after each run, for the next run and for start_tail, which reads it
    // from Yi.
    modes::store_be32(ctx->Yi + 12, counter);
    if (encrypting) ghash(ctx, out, bytes);
    len -= bytes, in += bytes, out += bytes;
  }
  if (len != 0) start_tail(ctx, in, out, len, encrypting);
  return 0;
}

}  // namespace

// H is the encryption of the zero block that memset leaves. Only the key pointer is stored, so the
// key must outlive the use of the context.
extern "C" void CRYPTO_gcm128_init(GCM128_CONTEXT* ctx, const void* key, block128_f block) {
  std::memset(ctx, 0, sizeof *ctx);
  ctx->block = block;
  ctx->key = key;
  encrypt_block(block, ctx->H, ctx->H, key);
  gcm_init_4bit(ctx->Htable, ctx->H);
  ctx->gmult = gcm_gmult_4bit;
  ctx->ghash = gcm_ghash_4bit;
}

extern "C" void CRYPTO_gcm128_setiv(GCM128_CONTEXT* ctx, const unsigned char* iv, size_t len) {
  ctx->len[0] = ctx->len[1] = 0;
  ctx->ares = ctx->mres = 0;
  std::uint32_t counter;
  if (len == 12) {
    std::memcpy(ctx->Yi, iv, 12);
    modes::store_be32(ctx->Yi + 12, 1);
    counter = 2;
  } else {
    // Other lengths are hashed: Y0 = GHASH(IV padded, 64-bit bit length).
    std::memset(ctx->Xi, 0, 16);
    // Taken now because the loop below counts len down.
    const std::uint64_t bits = std::uint64_t{len} * 8;
    for (; len >= 16; len -= 16, iv += 16) {
      modes::xor_block_bytes(ctx->Xi, ctx->Xi, iv);
      gmult(ctx);
    }
    if (len != 0) {
      for (size_t i = 0; i < len; ++i) ctx->Xi[i] ^= iv[i];
      gmult(ctx);
    }
    unsigned char length[8];
    modes::store_be64(length, bits);
    // The length block has eight zero bytes in front, so only the second half of Xi changes.
    for (int i = 0; i < 8; ++i) ctx->Xi[8 + i] ^= length[i];
    gmult(ctx);
    std::memcpy(ctx->Yi, ctx->Xi, 16);
    counter = modes::load_be32(ctx->Yi + 12) + 1;
  }
  std::memset(ctx->Xi, 0, 16);
  // EK0 has to be made while Yi still holds the starting block; finish XORs it into the hash to
  // form the tag.
  encrypt_block(ctx->block, ctx->Yi, ctx->EK0, ctx->key);
  modes::store_be32(ctx->Yi + 12, counter);
}

extern "C" int CRYPTO_gcm128_aad(GCM128_CONTEXT* ctx, const unsigned char* aad, size_t len) {
  // Additional data is hashed ahead of the message, so none is accepted once message bytes were
  // counted.
  if (ctx->len[1] != 0) return -2;
  const std::uint64_t total = ctx->len[0] + len;
  if (total > AAD_MAX || total < len) return -1;
  ctx->len[0] = total;

  unsigned n = ctx->ares;
  if (n != 0) {
    // With ares at 10 and 20 new bytes, 6 complete the block and the other 14 become the new ares.
    for (; n != 0 && len != 0; --len, n = (n + 1) % 16) ctx->Xi[n] ^= *aad++;
    if (n != 0) {
      ctx->ares = n;
      return 0;
    }
    gmult(ctx);
  }
  if (const size_t whole = len & ~size_t{15}; whole != 0) {
    ghash(ctx, aad, whole);
    aad += whole;
    len -= whole;
  }
  for (size_t i = 0; i < len; ++i) ctx->Xi[i] ^= aad[i];
  ctx->ares = static_cast<unsigned>(len);
  return 0;
}

extern "C" int CRYPTO_gcm128_encrypt(GCM128_CONTEXT* ctx, const unsigned char* in,
                                     unsigned char* out, size_t len) {
  return gcm_crypt(ctx, in, out, len, true);
}

// Plaintext is written before the tag is checked, so the caller must not rely on it until
// CRYPTO_gcm128_finish returns 0.
extern "C" int CRYPTO_gcm128_decrypt(GCM128_CONTEXT* ctx, const unsigned char* in,
                                     unsigned char* out, size_t len) {
  return gcm_crypt(ctx, in, out, len, false);
}

extern "C" int CRYPTO_gcm128_encrypt_ctr32(GCM128_CONTEXT* ctx, const unsigned char* in,
                                           unsigned char* out, size_t len, ctr128_f stream) {
  return gcm_crypt_ctr32(ctx, in, out, len, stream, true);
}

extern "C" int CRYPTO_gcm128_decrypt_ctr32(GCM128_CONTEXT* ctx, const unsigned char* in,
                                           unsigned char* out, size_t len, ctr128_f stream) {
  return gcm_crypt_ctr32(ctx, in, out, len, stream, false);
}

// Returns 0 when the first len bytes of the tag match. Xi is turned into the tag on the way, so
// this runs once for a message.
extern "C" int CRYPTO_gcm128_finish(GCM128_CONTEXT* ctx, const unsigned char* tag, size_t len) {
  unsigned mres = ctx->mres;
  if (mres != 0) {
    // 21 waiting bytes are padded with 11 zeros to 32.
    const unsigned padded = (mres + 15) & ~15u;
    std::memset(ctx->Xn + mres, 0, padded - mres);
    mres = padded;
    // A full Xn has no room for the length block, so it is hashed first.
    if (mres == sizeof ctx->Xn) {
      ghash(ctx, ctx->Xn, mres);
      mres = 0;
    }
  } else if (ctx->ares != 0) {
    gmult(ctx);
  }

  modes::store_be64(ctx->Xn + mres, ctx->len[0] * 8);
  modes::store_be64(ctx->Xn + mres + 8, ctx->len[1] * 8);
  ghash(ctx, ctx->Xn, mres + 16);
  modes::xor_block_bytes(ctx->Xi, ctx->Xi, ctx->EK0);

  if (tag == nullptr || len > 16) return -1;
  return CRYPTO_memcmp(ctx->Xi, tag, len);
}

extern "C" void CRYPTO_gcm128_tag(GCM128_CONTEXT* ctx, unsigned char* tag, size_t len) {
  // The null tag makes this return -1, but by then Xi holds the tag.
  CRYPTO_gcm128_finish(ctx, nullptr, 0);
  std::memcpy(tag, ctx->Xi, len <= 16 ? len : 16);
}

// Returns null when the allocation fails; otherwise the caller frees the context with
// CRYPTO_gcm128_release.
extern "C" GCM128_CONTEXT* CRYPTO_gcm128_new(void* key, block128_f block) {
  auto* ctx = static_cast<GCM128_CONTEXT*>(CRYPTO_malloc(sizeof(GCM128_CONTEXT), "crypto/modes/gcm128", __LINE__));
  if (ctx != nullptr) CRYPTO_gcm128_init(ctx, key, block);
  return ctx;
}

extern "C" void CRYPTO_gcm128_release(GCM128_CONTEXT* ctx) {
  // The context holds the hash key and keystream, so it is wiped before it is freed.
  CRYPTO_clear_free(ctx, sizeof(GCM128_CONTEXT), "crypto/modes/gcm128", __LINE__);
}
