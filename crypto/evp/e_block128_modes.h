// The classic-mode data functions of the 16-byte block ciphers whose
// records keep a key schedule, a block function and, where the
// implementation has one, a whole-buffer CBC or CTR routine: ECB, CBC, CFB,
// CFB8, CFB1, OFB and CTR over the generic mode routines.
#pragma once

#include <cstddef>

#include "crypto/evp/evp_local.h"
#include "frame/callback.h"
#include "tolvane/modes.h"

template <class Schedule>
struct block128_key {
  Schedule ks;
  block128_f block;
  union {
    cbc128_f cbc;
    ctr128_f ctr;
  } stream;  // none when the implementation has no whole-buffer routine
};

namespace block128_modes {

template <class State>
const State* state(const EVP_CIPHER_CTX* ctx) {
  return static_cast<const State*>(ctx->cipher_data);
}

template <class State>
int ecb(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  const auto* dat = state<State>(ctx);
  for (size_t i = 0; len >= 16 && i <= len - 16; i += 16)
    frame::invoke_callback(dat->block, in + i, out + i, static_cast<const void*>(&dat->ks));
  return 1;
}

template <class State>
int cbc(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  const auto* dat = state<State>(ctx);
  if (dat->stream.cbc != nullptr) {
    frame::invoke_callback(dat->stream.cbc, in, out, len, static_cast<const void*>(&dat->ks),
                           ctx->iv, ctx->encrypt);
  } else if (ctx->encrypt) {
    CRYPTO_cbc128_encrypt(in, out, len, &dat->ks, ctx->iv, dat->block);
  } else {
    CRYPTO_cbc128_decrypt(in, out, len, &dat->ks, ctx->iv, dat->block);
  }
  return 1;
}

template <class State>
int cfb(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  const auto* dat = state<State>(ctx);
  CRYPTO_cfb128_encrypt(in, out, len, &dat->ks, ctx->iv, &ctx->num, ctx->encrypt, dat->block);
  return 1;
}

template <class State>
int cfb8(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  const auto* dat = state<State>(ctx);
  CRYPTO_cfb128_8_encrypt(in, out, len, &dat->ks, ctx->iv, &ctx->num, ctx->encrypt, dat->block);
  return 1;
}

// len counts bits with EVP_CIPH_FLAG_LENGTH_BITS, bytes otherwise; bytes
// go in chunks whose bit count still fits the length.
template <class State>
int cfb1(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  const auto* dat = state<State>(ctx);
  if (ctx->flags & EVP_CIPH_FLAG_LENGTH_BITS) {
    CRYPTO_cfb128_1_encrypt(in, out, len, &dat->ks, ctx->iv, &ctx->num, ctx->encrypt, dat->block);
    return 1;
  }
  constexpr size_t chunk = size_t{1} << 27;
  for (; len >= chunk; len -= chunk, in += chunk, out += chunk) {
    CRYPTO_cfb128_1_encrypt(in, out, chunk * 8, &dat->ks, ctx->iv, &ctx->num, ctx->encrypt,
                            dat->block);
  }
  if (len != 0) {
    CRYPTO_cfb128_1_encrypt(in, out, len * 8, &dat->ks, ctx->iv, &ctx->num, ctx->encrypt,
                            dat->block);
  }
  return 1;
}

template <class State>
int ofb(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  const auto* dat = state<State>(ctx);
  CRYPTO_ofb128_encrypt(in, out, len, &dat->ks, ctx->iv, &ctx->num, dat->block);
  return 1;
}

// The keystream position travels in num, the current keystream block in
// the context's buf.
template <class State>
int ctr(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  const auto* dat = state<State>(ctx);
  auto num = static_cast<unsigned int>(ctx->num);
  if (dat->stream.ctr != nullptr) {
    CRYPTO_ctr128_encrypt_ctr32(in, out, len, &dat->ks, ctx->iv, ctx->buf, &num, dat->stream.ctr);
  } else {
    CRYPTO_ctr128_encrypt(in, out, len, &dat->ks, ctx->iv, ctx->buf, &num, dat->block);
  }
  ctx->num = static_cast<int>(num);
  return 1;
}

}  // namespace block128_modes
