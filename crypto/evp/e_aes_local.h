// What the AES cipher records share: their state records, the record
// builder, the choice of the AES implementation and the error raise of the
// family.
#pragma once

#include <cstddef>

#include "crypto/aes/aes_backend.h"
#include "crypto/evp/e_block128_modes.h"
#include "crypto/evp/evp_local.h"
#include "frame/callback.h"
#include "tolvane/aes.h"
#include "tolvane/modes.h"

// A key schedule kept 8-byte aligned.
union aes_schedule {
  double align;
  AES_KEY ks;
};

struct EVP_AES_KEY : block128_key<aes_schedule> {
  blocks128_f blocks;  // ECB runs; none when the implementation has no multi-block form
};

template <class State>
State* aes_state(EVP_CIPHER_CTX* ctx) {
  return static_cast<State*>(ctx->cipher_data);
}

inline int aes_key_bits(const EVP_CIPHER_CTX* ctx) { return ctx->key_len * 8; }

// Errors of the family are raised under "crypto/evp/e_aes".
void aes_raise(int func, int reason);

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
