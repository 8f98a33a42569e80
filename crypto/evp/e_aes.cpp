// The AES records of the classic modes (ECB, CBC, CFB, CFB1, CFB8, OFB,
// CTR) over the implementation the capability word selects at key set-up,
// and the family's error raise.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/evp/e_aes_local.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

void aes_raise(int func, int reason) { err_raise(ERR_LIB_EVP, func, reason, "crypto/evp/e_aes"); }

int aes_tls_header(EVP_CIPHER_CTX* ctx, int arg, const void* ptr, int tag_len, int* tls_aad_len) {
  constexpr int header_len = 13, explicit_iv = 8;
  if (arg != header_len) return 0;
  const auto* header = static_cast<const unsigned char*>(ptr);
  int len = header[header_len - 2] << 8 | header[header_len - 1];
  len -= explicit_iv;
  if (!ctx->encrypt) len -= tag_len;
  if (len < 0) return 0;
  std::memcpy(ctx->buf, header, header_len);
  ctx->buf[header_len - 2] = static_cast<unsigned char>(len >> 8);
  ctx->buf[header_len - 1] = static_cast<unsigned char>(len);
  *tls_aad_len = header_len;
  return tag_len;
}

namespace {

std::uint32_t mode_of(const EVP_CIPHER_CTX* ctx) { return ctx->cipher->flags & EVP_CIPH_MODE; }

// Runs only with a key: these records do not ask to be called without one.
int aes_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int enc) {
  auto* dat = aes_state<EVP_AES_KEY>(ctx);
  const std::uint32_t mode = mode_of(ctx);
  const aes_backend& impl = aes_select_backend();
  int status;
  if ((mode == EVP_CIPH_ECB_MODE || mode == EVP_CIPH_CBC_MODE) && !enc) {
    status = impl.set_decrypt_key(key, aes_key_bits(ctx), &dat->ks.ks);
    dat->block = impl.decrypt;
  } else {
    status = impl.set_encrypt_key(key, aes_key_bits(ctx), &dat->ks.ks);
    dat->block = impl.encrypt;
  }
  dat->stream.cbc = mode == EVP_CIPH_CBC_MODE ? impl.cbc : nullptr;
  if (status < 0) {
    aes_raise(EVP_F_AES_INIT_KEY, EVP_R_AES_KEY_SETUP_FAILED);
    return 0;
  }
  return 1;
}

int aes_ecb_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  const auto* dat = aes_state<EVP_AES_KEY>(ctx);
  for (size_t i = 0; len >= 16 && i <= len - 16; i += 16)
    aes_block(dat->block, in + i, out + i, &dat->ks);
  return 1;
}

int aes_cbc_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  const auto* dat = aes_state<EVP_AES_KEY>(ctx);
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

int aes_cfb_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  const auto* dat = aes_state<EVP_AES_KEY>(ctx);
  CRYPTO_cfb128_encrypt(in, out, len, &dat->ks, ctx->iv, &ctx->num, ctx->encrypt, dat->block);
  return 1;
}

int aes_cfb8_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  const auto* dat = aes_state<EVP_AES_KEY>(ctx);
  CRYPTO_cfb128_8_encrypt(in, out, len, &dat->ks, ctx->iv, &ctx->num, ctx->encrypt, dat->block);
  return 1;
}

// len counts bits with EVP_CIPH_FLAG_LENGTH_BITS, bytes otherwise; bytes
// go in chunks whose bit count still fits the length.
int aes_cfb1_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  const auto* dat = aes_state<EVP_AES_KEY>(ctx);
  if (ctx->flags & EVP_CIPH_FLAG_LENGTH_BITS) {
    CRYPTO_cfb128_1_encrypt(in, out, len, &dat->ks, ctx->iv, &ctx->num, ctx->encrypt, dat->block);
    return 1;
  }
  constexpr size_t chunk = size_t{1} << 28;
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

int aes_ofb_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  const auto* dat = aes_state<EVP_AES_KEY>(ctx);
  CRYPTO_ofb128_encrypt(in, out, len, &dat->ks, ctx->iv, &ctx->num, dat->block);
  return 1;
}

// The keystream position travels in num, the current keystream block in
// the context's buf.
int aes_ctr_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  const auto* dat = aes_state<EVP_AES_KEY>(ctx);
  auto num = static_cast<unsigned int>(ctx->num);
  if (dat->stream.ctr != nullptr) {
    CRYPTO_ctr128_encrypt_ctr32(in, out, len, &dat->ks, ctx->iv, ctx->buf, &num, dat->stream.ctr);
  } else {
    CRYPTO_ctr128_encrypt(in, out, len, &dat->ks, ctx->iv, ctx->buf, &num, dat->block);
  }
  ctx->num = static_cast<int>(num);
  return 1;
}

constexpr std::uint32_t asn1 = EVP_CIPH_FLAG_DEFAULT_ASN1;

template <int (*cipher)(EVP_CIPHER_CTX*, unsigned char*, const unsigned char*, size_t)>
constexpr EVP_CIPHER classic(int nid, int block_size, int key_len, int iv_len,
                             std::uint32_t flags) {
  return aes_record(nid, block_size, key_len, iv_len, flags,
                    {aes_init_key, cipher, nullptr, nullptr}, sizeof(EVP_AES_KEY));
}

constexpr EVP_CIPHER aes_128_ecb =
    classic<aes_ecb_cipher>(418, 16, 16, 0, EVP_CIPH_ECB_MODE | asn1);
constexpr EVP_CIPHER aes_192_ecb =
    classic<aes_ecb_cipher>(422, 16, 24, 0, EVP_CIPH_ECB_MODE | asn1);
constexpr EVP_CIPHER aes_256_ecb =
    classic<aes_ecb_cipher>(426, 16, 32, 0, EVP_CIPH_ECB_MODE | asn1);
constexpr EVP_CIPHER aes_128_cbc =
    classic<aes_cbc_cipher>(419, 16, 16, 16, EVP_CIPH_CBC_MODE | asn1);
constexpr EVP_CIPHER aes_192_cbc =
    classic<aes_cbc_cipher>(423, 16, 24, 16, EVP_CIPH_CBC_MODE | asn1);
constexpr EVP_CIPHER aes_256_cbc =
    classic<aes_cbc_cipher>(427, 16, 32, 16, EVP_CIPH_CBC_MODE | asn1);
constexpr EVP_CIPHER aes_128_ofb =
    classic<aes_ofb_cipher>(420, 1, 16, 16, EVP_CIPH_OFB_MODE | asn1);
constexpr EVP_CIPHER aes_192_ofb =
    classic<aes_ofb_cipher>(424, 1, 24, 16, EVP_CIPH_OFB_MODE | asn1);
constexpr EVP_CIPHER aes_256_ofb =
    classic<aes_ofb_cipher>(428, 1, 32, 16, EVP_CIPH_OFB_MODE | asn1);
constexpr EVP_CIPHER aes_128_cfb =
    classic<aes_cfb_cipher>(421, 1, 16, 16, EVP_CIPH_CFB_MODE | asn1);
constexpr EVP_CIPHER aes_192_cfb =
    classic<aes_cfb_cipher>(425, 1, 24, 16, EVP_CIPH_CFB_MODE | asn1);
constexpr EVP_CIPHER aes_256_cfb =
    classic<aes_cfb_cipher>(429, 1, 32, 16, EVP_CIPH_CFB_MODE | asn1);
constexpr EVP_CIPHER aes_128_cfb1 = classic<aes_cfb1_cipher>(650, 1, 16, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER aes_192_cfb1 = classic<aes_cfb1_cipher>(651, 1, 24, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER aes_256_cfb1 = classic<aes_cfb1_cipher>(652, 1, 32, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER aes_128_cfb8 = classic<aes_cfb8_cipher>(653, 1, 16, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER aes_192_cfb8 = classic<aes_cfb8_cipher>(654, 1, 24, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER aes_256_cfb8 = classic<aes_cfb8_cipher>(655, 1, 32, 16, EVP_CIPH_CFB_MODE);
constexpr EVP_CIPHER aes_128_ctr = classic<aes_ctr_cipher>(904, 1, 16, 16, EVP_CIPH_CTR_MODE);
constexpr EVP_CIPHER aes_192_ctr = classic<aes_ctr_cipher>(905, 1, 24, 16, EVP_CIPH_CTR_MODE);
constexpr EVP_CIPHER aes_256_ctr = classic<aes_ctr_cipher>(906, 1, 32, 16, EVP_CIPH_CTR_MODE);

}  // namespace

extern "C" const EVP_CIPHER* EVP_aes_128_ecb(void) { return &aes_128_ecb; }
extern "C" const EVP_CIPHER* EVP_aes_192_ecb(void) { return &aes_192_ecb; }
extern "C" const EVP_CIPHER* EVP_aes_256_ecb(void) { return &aes_256_ecb; }
extern "C" const EVP_CIPHER* EVP_aes_128_cbc(void) { return &aes_128_cbc; }
extern "C" const EVP_CIPHER* EVP_aes_192_cbc(void) { return &aes_192_cbc; }
extern "C" const EVP_CIPHER* EVP_aes_256_cbc(void) { return &aes_256_cbc; }
extern "C" const EVP_CIPHER* EVP_aes_128_ofb(void) { return &aes_128_ofb; }
extern "C" const EVP_CIPHER* EVP_aes_192_ofb(void) { return &aes_192_ofb; }
extern "C" const EVP_CIPHER* EVP_aes_256_ofb(void) { return &aes_256_ofb; }
extern "C" const EVP_CIPHER* EVP_aes_128_cfb(void) { return &aes_128_cfb; }
extern "C" const EVP_CIPHER* EVP_aes_192_cfb(void) { return &aes_192_cfb; }
extern "C" const EVP_CIPHER* EVP_aes_256_cfb(void) { return &aes_256_cfb; }
extern "C" const EVP_CIPHER* EVP_aes_128_cfb1(void) { return &aes_128_cfb1; }
extern "C" const EVP_CIPHER* EVP_aes_192_cfb1(void) { return &aes_192_cfb1; }
extern "C" const EVP_CIPHER* EVP_aes_256_cfb1(void) { return &aes_256_cfb1; }
extern "C" const EVP_CIPHER* EVP_aes_128_cfb8(void) { return &aes_128_cfb8; }
extern "C" const EVP_CIPHER* EVP_aes_192_cfb8(void) { return &aes_192_cfb8; }
extern "C" const EVP_CIPHER* EVP_aes_256_cfb8(void) { return &aes_256_cfb8; }
extern "C" const EVP_CIPHER* EVP_aes_128_ctr(void) { return &aes_128_ctr; }
extern "C" const EVP_CIPHER* EVP_aes_192_ctr(void) { return &aes_192_ctr; }
extern "C" const EVP_CIPHER* EVP_aes_256_ctr(void) { return &aes_256_ctr; }
