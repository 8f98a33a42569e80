// The cipher and digest records and their contexts, field by field in the
// order applications and engines that build records rely on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tolvane/evp.h"

struct evp_md_st {
  int type;
  int pkey_type;  // the signature algorithm that pairs the digest with RSA; 0 for none
  int md_size;
  unsigned long flags;
  int (*init)(EVP_MD_CTX* ctx);
  int (*update)(EVP_MD_CTX* ctx, const void* data, size_t count);
  int (*final)(EVP_MD_CTX* ctx, unsigned char* md);
  int (*copy)(EVP_MD_CTX* to, const EVP_MD_CTX* from);
  int (*cleanup)(EVP_MD_CTX* ctx);
  int block_size;
  int ctx_size;  // bytes of state in md_data; 0 for none
  int (*md_ctrl)(EVP_MD_CTX* ctx, int cmd, int p1, void* p2);
};

struct evp_md_ctx_st {
  const EVP_MD* digest;
  ENGINE* engine;  // one functional reference, released at reset
  unsigned long flags;
  void* md_data;
  EVP_PKEY_CTX* pctx;
  int (*update)(EVP_MD_CTX* ctx, const void* data, size_t count);
};

struct evp_cipher_st {
  int nid;
  int block_size;  // 1, 8 or 16
  int key_len;     // default key length
  int iv_len;
  std::uint32_t flags;
  int (*init)(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv, int enc);
  int (*do_cipher)(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t inl);
  int (*cleanup)(EVP_CIPHER_CTX* ctx);
  int ctx_size;  // bytes of state in cipher_data; 0 for none
  int (*set_asn1_parameters)(EVP_CIPHER_CTX* ctx, ASN1_TYPE* type);
  int (*get_asn1_parameters)(EVP_CIPHER_CTX* ctx, ASN1_TYPE* type);
  int (*ctrl)(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr);
  void* app_data;
};

struct evp_cipher_ctx_st {
  const EVP_CIPHER* cipher;
  ENGINE* engine;                        // one functional reference, released at reset
  int encrypt;                           // 1 encrypting, 0 decrypting
  int buf_len;                           // bytes waiting in buf
  unsigned char oiv[EVP_MAX_IV_LENGTH];  // the IV as last given to init
  unsigned char iv[EVP_MAX_IV_LENGTH];   // the working IV
  unsigned char buf[EVP_MAX_BLOCK_LENGTH];
  int num;  // position within the feedback block
  void* app_data;
  int key_len;
  std::uint32_t flags;
  void* cipher_data;
  int final_used;  // 1 when final holds a held-back decrypted block
  int block_mask;
  unsigned char final[EVP_MAX_BLOCK_LENGTH];
};

// The overlap test of an output and an input range of len bytes, shared by
// the update calls and the records that check their own buffers; identical
// ranges (in place) do not count.
bool is_partially_overlapping(const void* ptr1, const void* ptr2, int len);
