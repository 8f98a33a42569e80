// The triple-DES key wrap of RFC 3217 (CMS): the key and the first 8 bytes
// of its SHA-1 are CBC-encrypted under a random IV, reversed, and
// encrypted again under the fixed wrap IV. A context takes the record only
// with EVP_CIPHER_CTX_FLAG_WRAP_ALLOW.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/evp/e_des_local.h"
#include "crypto/evp/e_record.h"
#include "tolvane/buffer.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/rand.h"
#include "tolvane/sha.h"

namespace {

constexpr unsigned char wrap_iv[8] = {0x4a, 0xdd, 0xa2, 0x2c, 0x79, 0xe8, 0x21, 0x05};
constexpr size_t icv_len = 8;

// Triple-DES CBC in the context's direction with its working IV.
void ede3_cbc(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  auto* s = des_ede_state(ctx);
  DES_ede3_cbc_encrypt(in, out, static_cast<long>(len), &s->ks1, &s->ks2, &s->ks3,
                       as_cblock(ctx->iv), ctx->encrypt);
}

int des_ede3_wrap(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t inl) {
  if (out == nullptr) return static_cast<int>(inl + 16);
  unsigned char sha1[SHA_DIGEST_LENGTH];
  SHA1(in, inl, sha1);
  std::memmove(out + 8, in, inl);
  std::memcpy(out + 8 + inl, sha1, icv_len);
  TOLVANE_cleanse(sha1, sizeof sha1);
  if (RAND_bytes(ctx->iv, 8) <= 0) return -1;
  std::memcpy(out, ctx->iv, 8);
  ede3_cbc(ctx, out + 8, out + 8, inl + 8);
  BUF_reverse(out, nullptr, inl + 16);
  std::memcpy(ctx->iv, wrap_iv, 8);
  ede3_cbc(ctx, out, out, inl + 16);
  return static_cast<int>(inl + 16);
}

int des_ede3_unwrap(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t inl) {
  if (inl < 24) return -1;
  if (out == nullptr) return static_cast<int>(inl - 16);
  unsigned char icv[icv_len];
  unsigned char iv[8];
  unsigned char sha1[SHA_DIGEST_LENGTH];
  std::memcpy(ctx->iv, wrap_iv, 8);
  ede3_cbc(ctx, icv, in, 8);
  // In place the text moves to the front; in + 8 then reads it there.
  if (out == in) {
    std::memmove(out, out + 8, inl - 8);
    in -= 8;
  }
  ede3_cbc(ctx, out, in + 8, inl - 16);
  ede3_cbc(ctx, iv, in + inl - 8, 8);
  BUF_reverse(icv, nullptr, icv_len);
  BUF_reverse(out, nullptr, inl - 16);
  BUF_reverse(ctx->iv, iv, 8);
  ede3_cbc(ctx, out, out, inl - 16);
  ede3_cbc(ctx, icv, icv, icv_len);
  SHA1(out, inl - 16, sha1);
  const bool intact = CRYPTO_memcmp(sha1, icv, icv_len) == 0;
  if (!intact) TOLVANE_cleanse(out, inl - 16);
  TOLVANE_cleanse(icv, sizeof icv);
  TOLVANE_cleanse(sha1, sizeof sha1);
  TOLVANE_cleanse(iv, sizeof iv);
  TOLVANE_cleanse(ctx->iv, sizeof ctx->iv);
  return intact ? static_cast<int>(inl - 16) : -1;
}

int des_ede3_wrap_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in,
                         size_t inl) {
  if (inl >= (size_t{1} << 30) || inl % 8 != 0) return -1;
  if (is_partially_overlapping(out, in, static_cast<int>(inl))) {
    err_raise(ERR_LIB_EVP, EVP_F_DES_EDE3_WRAP_CIPHER, EVP_R_PARTIALLY_OVERLAPPING_BUFFERS,
              "crypto/evp/e_des3_wrap");
    return -1;
  }
  return ctx->encrypt ? des_ede3_wrap(ctx, out, in, inl) : des_ede3_unwrap(ctx, out, in, inl);
}

constexpr EVP_CIPHER des_ede3_wrap_record = evp_record::make(
    {246, 8, 24, 0,
     EVP_CIPH_WRAP_MODE | EVP_CIPH_CUSTOM_IV | EVP_CIPH_FLAG_DEFAULT_ASN1 |
         EVP_CIPH_FLAG_CUSTOM_CIPHER},
    {des_ede3_init_key, nullptr, nullptr, nullptr, sizeof(DES_EDE_KEY)}, des_ede3_wrap_cipher);

}  // namespace

extern "C" const EVP_CIPHER* EVP_des_ede3_wrap(void) { return &des_ede3_wrap_record; }
