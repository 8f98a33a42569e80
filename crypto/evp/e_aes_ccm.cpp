// The AES-CCM records, with the TLS record shortcut: a 4-byte fixed nonce
// part set once, then per record the 13-byte header and one in-place call
// over explicit nonce, payload and tag.
#include <cstring>

#include "crypto/evp/e_aes_local.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"

namespace {

constexpr int tls_explicit_iv = 8;
constexpr int tls_fixed_iv = 4;

struct EVP_AES_CCM_CTX {
  aes_schedule ks;
  int key_set;
  int iv_set;
  int tag_set;
  int len_set;
  int L;  // bytes of the length field; the nonce has 15 - L
  int M;  // tag bytes
  int tls_aad_len;
  CCM128_CONTEXT ccm;
  ccm128_f str;  // none in this build
};

EVP_AES_CCM_CTX* ccm_state(EVP_CIPHER_CTX* ctx) { return aes_state<EVP_AES_CCM_CTX>(ctx); }

int set_length_field(EVP_AES_CCM_CTX* cc, int L) {
  if (L < 2 || L > 8) return 0;
  cc->L = L;
  return 1;
}

int aes_ccm_ctrl(EVP_CIPHER_CTX* c, int type, int arg, void* ptr) {
  auto* cc = ccm_state(c);
  switch (type) {
    case EVP_CTRL_INIT:
      cc->key_set = 0;
      cc->iv_set = 0;
      cc->tag_set = 0;
      cc->len_set = 0;
      cc->L = 8;
      cc->M = 12;
      cc->tls_aad_len = -1;
      return 1;

    case EVP_CTRL_GET_IVLEN:
      *static_cast<int*>(ptr) = 15 - cc->L;
      return 1;

    case EVP_CTRL_AEAD_SET_IVLEN:
      return set_length_field(cc, 15 - arg);

    case EVP_CTRL_CCM_SET_L:
      return set_length_field(cc, arg);

    case EVP_CTRL_AEAD_SET_TAG:
      if ((arg & 1) != 0 || arg < 4 || arg > 16) return 0;
      if (c->encrypt && ptr != nullptr) return 0;
      if (ptr != nullptr) {
        cc->tag_set = 1;
        std::memcpy(c->buf, ptr, static_cast<size_t>(arg));
      }
      cc->M = arg;
      return 1;

    case EVP_CTRL_AEAD_GET_TAG:
      if (!c->encrypt || !cc->tag_set) return 0;
      if (CRYPTO_ccm128_tag(&cc->ccm, static_cast<unsigned char*>(ptr), static_cast<size_t>(arg)) ==
          0)
        return 0;
      cc->tag_set = 0;
      cc->iv_set = 0;
      cc->len_set = 0;
      return 1;

    case EVP_CTRL_AEAD_SET_IV_FIXED:
      if (arg != tls_fixed_iv) return 0;
      std::memcpy(c->iv, ptr, tls_fixed_iv);
      return 1;

    case EVP_CTRL_AEAD_TLS1_AAD:
      return aes_tls_header(c, arg, ptr, cc->M, &cc->tls_aad_len);

    case EVP_CTRL_COPY: {
      auto* out = static_cast<EVP_CIPHER_CTX*>(ptr);
      auto* cc_out = ccm_state(out);
      if (cc->ccm.key != nullptr) {
        if (cc->ccm.key != &cc->ks) return 0;
        cc_out->ccm.key = &cc_out->ks;
      }
      return 1;
    }

    default:
      return -1;
  }
}

int aes_ccm_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv, int) {
  auto* cc = ccm_state(ctx);
  if (key == nullptr && iv == nullptr) return 1;
  if (key != nullptr) {
    const aes_backend& impl = aes_select_backend();
    impl.set_encrypt_key(key, aes_key_bits(ctx), &cc->ks.ks);
    CRYPTO_ccm128_init(&cc->ccm, static_cast<unsigned>(cc->M), static_cast<unsigned>(cc->L),
                       &cc->ks, impl.encrypt);
    cc->str = nullptr;
    cc->key_set = 1;
  }
  if (iv != nullptr) {
    std::memcpy(ctx->iv, iv, static_cast<size_t>(15 - cc->L));
    cc->iv_set = 1;
  }
  return 1;
}

int ccm_crypt(const EVP_AES_CCM_CTX* cc, CCM128_CONTEXT* ccm, const unsigned char* in,
              unsigned char* out, size_t len, bool encrypting) {
  if (cc->str != nullptr) {
    return encrypting ? CRYPTO_ccm128_encrypt_ccm64(ccm, in, out, len, cc->str)
                      : CRYPTO_ccm128_decrypt_ccm64(ccm, in, out, len, cc->str);
  }
  return encrypting ? CRYPTO_ccm128_encrypt(ccm, in, out, len)
                    : CRYPTO_ccm128_decrypt(ccm, in, out, len);
}

// One whole TLS record in place; a failed tag check leaves no plaintext.
int aes_ccm_tls_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in,
                       size_t len) {
  auto* cc = ccm_state(ctx);
  const auto tag_len = static_cast<size_t>(cc->M);
  if (out != in || len < tls_explicit_iv + tag_len) return -1;
  // The record sequence number in the header is the explicit nonce.
  if (ctx->encrypt) std::memcpy(out, ctx->buf, tls_explicit_iv);
  std::memcpy(ctx->iv + tls_fixed_iv, in, tls_explicit_iv);
  len -= tls_explicit_iv + tag_len;
  if (CRYPTO_ccm128_setiv(&cc->ccm, ctx->iv, static_cast<size_t>(15 - cc->L), len) != 0) return -1;
  CRYPTO_ccm128_aad(&cc->ccm, ctx->buf, static_cast<size_t>(cc->tls_aad_len));
  unsigned char* data = out + tls_explicit_iv;
  if (ctx->encrypt) {
    if (ccm_crypt(cc, &cc->ccm, data, data, len, true) != 0) return -1;
    if (CRYPTO_ccm128_tag(&cc->ccm, data + len, tag_len) == 0) return -1;
    return static_cast<int>(len + tls_explicit_iv + tag_len);
  }
  if (ccm_crypt(cc, &cc->ccm, data, data, len, false) == 0) {
    unsigned char tag[16];
    if (CRYPTO_ccm128_tag(&cc->ccm, tag, tag_len) != 0 &&
        CRYPTO_memcmp(tag, data + len, tag_len) == 0) {
      return static_cast<int>(len);
    }
  }
  TOLVANE_cleanse(data, len);
  return -1;
}

int aes_ccm_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  auto* cc = ccm_state(ctx);
  CCM128_CONTEXT* ccm = &cc->ccm;
  if (!cc->key_set) return -1;
  if (cc->tls_aad_len >= 0) return aes_ccm_tls_cipher(ctx, out, in, len);
  // Final: the tag was made with the data.
  if (in == nullptr && out != nullptr) return 0;
  if (!cc->iv_set) return -1;
  const auto nonce_len = static_cast<size_t>(15 - cc->L);
  if (out == nullptr) {
    if (in == nullptr) {
      // The total message length.
      if (CRYPTO_ccm128_setiv(ccm, ctx->iv, nonce_len, len) != 0) return -1;
      cc->len_set = 1;
      return static_cast<int>(len);
    }
    // Additional data needs the message length first.
    if (!cc->len_set && len != 0) return -1;
    CRYPTO_ccm128_aad(ccm, in, len);
    return static_cast<int>(len);
  }
  if (!ctx->encrypt && !cc->tag_set) return -1;
  if (!cc->len_set) {
    if (CRYPTO_ccm128_setiv(ccm, ctx->iv, nonce_len, len) != 0) return -1;
    cc->len_set = 1;
  }
  if (ctx->encrypt) {
    if (ccm_crypt(cc, ccm, in, out, len, true) != 0) return -1;
    cc->tag_set = 1;
    return static_cast<int>(len);
  }
  int result = -1;
  if (ccm_crypt(cc, ccm, in, out, len, false) == 0) {
    unsigned char tag[16];
    if (CRYPTO_ccm128_tag(ccm, tag, static_cast<size_t>(cc->M)) != 0 &&
        CRYPTO_memcmp(tag, ctx->buf, static_cast<size_t>(cc->M)) == 0) {
      result = static_cast<int>(len);
    }
  }
  if (result == -1) TOLVANE_cleanse(out, len);
  cc->iv_set = 0;
  cc->tag_set = 0;
  cc->len_set = 0;
  return result;
}

constexpr std::uint32_t ccm_flags =
    EVP_CIPH_CCM_MODE | EVP_CIPH_CUSTOM_IV | EVP_CIPH_ALWAYS_CALL_INIT | EVP_CIPH_CTRL_INIT |
    EVP_CIPH_CUSTOM_COPY | EVP_CIPH_CUSTOM_IV_LENGTH | EVP_CIPH_FLAG_DEFAULT_ASN1 |
    EVP_CIPH_FLAG_CUSTOM_CIPHER | EVP_CIPH_FLAG_AEAD_CIPHER;

constexpr aes_record_functions ccm_functions = {aes_ccm_init_key, aes_ccm_cipher, nullptr,
                                                aes_ccm_ctrl};

constexpr EVP_CIPHER aes_128_ccm =
    aes_record(896, 1, 16, 12, ccm_flags, ccm_functions, sizeof(EVP_AES_CCM_CTX));
constexpr EVP_CIPHER aes_192_ccm =
    aes_record(899, 1, 24, 12, ccm_flags, ccm_functions, sizeof(EVP_AES_CCM_CTX));
constexpr EVP_CIPHER aes_256_ccm =
    aes_record(902, 1, 32, 12, ccm_flags, ccm_functions, sizeof(EVP_AES_CCM_CTX));

}  // namespace

extern "C" const EVP_CIPHER* EVP_aes_128_ccm(void) { return &aes_128_ccm; }
extern "C" const EVP_CIPHER* EVP_aes_192_ccm(void) { return &aes_192_ccm; }
extern "C" const EVP_CIPHER* EVP_aes_256_ccm(void) { return &aes_256_ccm; }
