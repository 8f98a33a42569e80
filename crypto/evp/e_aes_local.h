// What the AES cipher records share: their state records, the record
// builder, the choice of the AES implementation and the error raise of the
// family.
#pragma once

#include <cstddef>

#include "crypto/aes/aes_backend.h"
#include "crypto/evp/evp_local.h"
#include "frame/callback.h"
#include "tolvane/aes.h"
#include "tolvane/modes.h"

// A key schedule kept 8-byte aligned.
union aes_schedule {
  double align;
  AES_KEY ks;
};

struct EVP_AES_KEY {
  aes_schedule ks;
  block128_f block;
  union {
    cbc128_f cbc;
    ctr128_f ctr;
  } stream;  // none when the implementation has no whole-buffer routine
};

template <class State>
State* aes_state(EVP_CIPHER_CTX* ctx) {
  return static_cast<State*>(ctx->cipher_data);
}

inline int aes_key_bits(const EVP_CIPHER_CTX* ctx) { return ctx->key_len * 8; }

// Errors of the family are raised under "crypto/evp/e_aes".
void aes_raise(int func, int reason);

inline void aes_block(block128_f block, const unsigned char* in, unsigned char* out,
                      const void* key) {
  frame::invoke_callback(block, in, out, key);
}

// EVP_CTRL_AEAD_TLS1_AAD of the GCM and CCM records: the 13-byte record
// header goes to the context's buf with its length field shortened by the
// explicit nonce and, when decrypting, the tag; tls_aad_len is set. The
// result is tag_len, or 0 (nothing changed) for a wrong size or a record
// too short for nonce and tag.
int aes_tls_header(EVP_CIPHER_CTX* ctx, int arg, const void* ptr, int tag_len, int* tls_aad_len);

struct aes_record_functions {
  int (*init)(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv, int enc);
  int (*do_cipher)(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t inl);
  int (*cleanup)(EVP_CIPHER_CTX* ctx);
  int (*ctrl)(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr);
};

constexpr EVP_CIPHER aes_record(int nid, int block_size, int key_len, int iv_len,
                                std::uint32_t flags, const aes_record_functions& f, int ctx_size) {
  return EVP_CIPHER{nid,       block_size, key_len, iv_len,  flags,  f.init, f.do_cipher,
                    f.cleanup, ctx_size,   nullptr, nullptr, f.ctrl, nullptr};
}
