// SM2 (GB/T 32918) over EC keys: encryption with its DER ciphertext, the
// signature with the Z digest, reached through the SM2 key method.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/err/err_raise.h"
#include "tolvane/bn.h"
#include "tolvane/ec.h"
#include "tolvane/evp.h"
#include "tolvane/sm2.h"

#include <memory>

// Owners of the scratch objects of the SM2 operations.
struct sm2_md_ctx_release {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct sm2_bn_ctx_release {
  void operator()(BN_CTX* c) const {
    BN_CTX_end(c);
    BN_CTX_free(c);
  }
};
struct sm2_point_release {
  void operator()(EC_POINT* p) const { EC_POINT_free(p); }
};
using sm2_md_ctx_ptr = std::unique_ptr<EVP_MD_CTX, sm2_md_ctx_release>;
using sm2_bn_ctx_ptr = std::unique_ptr<BN_CTX, sm2_bn_ctx_release>;
using sm2_point_ptr = std::unique_ptr<EC_POINT, sm2_point_release>;

// A scratch context already started, or null.
inline sm2_bn_ctx_ptr sm2_started_ctx() {
  BN_CTX* ctx = BN_CTX_new();
  if (ctx != nullptr) BN_CTX_start(ctx);
  return sm2_bn_ctx_ptr(ctx);
}

inline void sm2_raise(int func, int reason, const char* path, int line) {
  err_raise_at(ERR_LIB_SM2, func, reason, path, line);
}

// (bits of the field prime + 7)/8, or 0.
std::size_t sm2_field_size(const EC_GROUP* group);

int sm2_encrypted_size(const EC_KEY* key, const EVP_MD* digest, std::size_t msg_len, std::size_t* ct_size);
int sm2_decrypted_size(const std::uint8_t* ct, std::size_t ct_size, std::size_t* pt_size);
int sm2_encrypt(const EC_KEY* key, const EVP_MD* digest, const std::uint8_t* msg, std::size_t msg_len,
                std::uint8_t* ciphertext_buf, std::size_t* ciphertext_len);
int sm2_decrypt(const EC_KEY* key, const EVP_MD* digest, const std::uint8_t* ciphertext, std::size_t ciphertext_len,
                std::uint8_t* ptext_buf, std::size_t* ptext_len);

// The identifier may hold at most this many bytes: ENTL counts bits in
// 16 bits.
constexpr std::size_t sm2_max_id_len = 8190;

int sm2_z_digest(std::uint8_t* out, const EVP_MD* digest, const std::uint8_t* id, std::size_t id_len,
                 const EC_KEY* key);
BIGNUM* sm2_message_digest(const EVP_MD* digest, const EC_KEY* key, const std::uint8_t* id, std::size_t id_len,
                           const std::uint8_t* msg, std::size_t msg_len);
ECDSA_SIG* sm2_sign_raw(const EC_KEY* key, const BIGNUM* e);
int sm2_verify_raw(const EC_KEY* key, const ECDSA_SIG* sig, const BIGNUM* e);
ECDSA_SIG* sm2_sign_message(const EC_KEY* key, const EVP_MD* digest, const std::uint8_t* id, std::size_t id_len,
                            const std::uint8_t* msg, std::size_t msg_len);
int sm2_verify_message(const EC_KEY* key, const EVP_MD* digest, const ECDSA_SIG* sig, const std::uint8_t* id,
                       std::size_t id_len, const std::uint8_t* msg, std::size_t msg_len);
int sm2_sign_der(const std::uint8_t* dgst, int dgstlen, std::uint8_t* sig, unsigned int* siglen, EC_KEY* key);
int sm2_verify_der(const std::uint8_t* dgst, int dgstlen, const std::uint8_t* sig, int siglen, EC_KEY* key);
