// The AES-XTS records: the key is the data key followed by the tweak key,
// and each call is one data unit with the context's IV as its tweak.
#include <cstring>

#include "crypto/evp/e_aes_local.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"

namespace {

struct EVP_AES_XTS_CTX {
  aes_schedule ks1;  // data key
  aes_schedule ks2;  // tweak key
  XTS128_CONTEXT xts;
  blocks128_f run;  // the data key's cipher over runs of blocks; none without a multi-block form
  int (*stream)(const unsigned char* in, unsigned char* out, size_t len, const AES_KEY* key1,
                const AES_KEY* key2, const unsigned char iv[16]);  // none in this build
};

EVP_AES_XTS_CTX* xts_state(EVP_CIPHER_CTX* ctx) { return aes_state<EVP_AES_XTS_CTX>(ctx); }

int aes_xts_ctrl(EVP_CIPHER_CTX* c, int type, int, void* ptr) {
  auto* x = xts_state(c);
  if (type == EVP_CTRL_INIT) {
    x->xts.key1 = nullptr;
    x->xts.key2 = nullptr;
    return 1;
  }
  if (type != EVP_CTRL_COPY) return -1;
  auto* out = xts_state(static_cast<EVP_CIPHER_CTX*>(ptr));
  if (x->xts.key1 != nullptr) {
    if (x->xts.key1 != &x->ks1) return 0;
    out->xts.key1 = &out->ks1;
  }
  if (x->xts.key2 != nullptr) {
    if (x->xts.key2 != &x->ks2) return 0;
    out->xts.key2 = &out->ks2;
  }
  return 1;
}

int aes_xts_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv,
                     int enc) {
  auto* x = xts_state(ctx);
  if (key == nullptr && iv == nullptr) return 1;
  if (key != nullptr) {
    const size_t half = static_cast<size_t>(ctx->key_len) / 2;
    // Equal halves would make the tweak encryption the data encryption;
    // refused for new ciphertext, tolerated to read old.
    if (enc && CRYPTO_memcmp(key, key + half, half) == 0) {
      aes_raise(EVP_F_AES_XTS_INIT_KEY, EVP_R_XTS_DUPLICATED_KEYS);
      return 0;
    }
    const aes_backend& impl = aes_select_backend();
    const int bits = ctx->key_len * 4;
    x->stream = nullptr;
    if (enc) {
      impl.set_encrypt_key(key, bits, &x->ks1.ks);
      x->xts.block1 = impl.encrypt;
      x->run = impl.encrypt_blocks;
    } else {
      impl.set_decrypt_key(key, bits, &x->ks1.ks);
      x->xts.block1 = impl.decrypt;
      x->run = impl.decrypt_blocks;
    }
    impl.set_encrypt_key(key + half, bits, &x->ks2.ks);
    x->xts.block2 = impl.encrypt;
    x->xts.key1 = &x->ks1;
  }
  if (iv != nullptr) {
    x->xts.key2 = &x->ks2;
    std::memcpy(ctx->iv, iv, 16);
  }
  return 1;
}

int aes_xts_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  auto* x = xts_state(ctx);
  if (x->xts.key1 == nullptr || x->xts.key2 == nullptr || out == nullptr || in == nullptr ||
      len < 16) {
    return 0;
  }
  return xts128_crypt(&x->xts, x->run, ctx->iv, in, out, len, ctx->encrypt) == 0 ? 1 : 0;
}

constexpr std::uint32_t xts_flags = EVP_CIPH_XTS_MODE | EVP_CIPH_CUSTOM_IV |
                                    EVP_CIPH_ALWAYS_CALL_INIT | EVP_CIPH_CTRL_INIT |
                                    EVP_CIPH_CUSTOM_COPY | EVP_CIPH_FLAG_DEFAULT_ASN1;

constexpr aes_record_functions xts_functions = {aes_xts_init_key, aes_xts_cipher, nullptr,
                                                aes_xts_ctrl};

constexpr EVP_CIPHER aes_128_xts =
    aes_record(913, 1, 32, 16, xts_flags, xts_functions, sizeof(EVP_AES_XTS_CTX));
constexpr EVP_CIPHER aes_256_xts =
    aes_record(914, 1, 64, 16, xts_flags, xts_functions, sizeof(EVP_AES_XTS_CTX));

}  // namespace

extern "C" const EVP_CIPHER* EVP_aes_128_xts(void) { return &aes_128_xts; }
extern "C" const EVP_CIPHER* EVP_aes_256_xts(void) { return &aes_256_xts; }
