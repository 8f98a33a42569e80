// The AES-GCM records, with the TLS record shortcuts: a fixed IV part set
// once, then per record the 13-byte header and one in-place call that
// writes or reads the 8-byte explicit nonce and the 16-byte tag.
#include <cstring>

#include "crypto/evp/e_aes_local.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/rand.h"


namespace {

constexpr const char* source_path = "crypto/evp/e_aes_gcm";
constexpr int tls_explicit_iv = 8;
constexpr int tls_tag = 16;

struct EVP_AES_GCM_CTX {
  aes_schedule ks;
  int key_set;
  int iv_set;
  GCM128_CONTEXT gcm;
  unsigned char* iv;  // the context's iv, or an allocation for IVs above 16 bytes
  int ivlen;
  int taglen;       // -1 while no tag is known
  int iv_gen;       // the fixed part is set: the invocation field may be incremented
  int tls_aad_len;  // -1 outside TLS mode
  ctr128_f ctr;
};

EVP_AES_GCM_CTX* gcm_state(EVP_CIPHER_CTX* ctx) { return aes_state<EVP_AES_GCM_CTX>(ctx); }

void free_own_iv(EVP_CIPHER_CTX* ctx, EVP_AES_GCM_CTX* g) {
  if (g->iv != ctx->iv) CRYPTO_free(g->iv, source_path, __LINE__);
  g->iv = ctx->iv;
}

// The last 8 bytes as a big-endian counter.
void increment_invocation(unsigned char* counter) {
  for (int i = 7; i >= 0; --i) {
    if (++counter[i] != 0) return;
  }
}

int gcm_encrypt(const EVP_AES_GCM_CTX* g, GCM128_CONTEXT* gcm, const unsigned char* in,
                unsigned char* out, size_t len, bool encrypting) {
  if (g->ctr != nullptr) {
    return encrypting ? CRYPTO_gcm128_encrypt_ctr32(gcm, in, out, len, g->ctr)
                      : CRYPTO_gcm128_decrypt_ctr32(gcm, in, out, len, g->ctr);
  }
  return encrypting ? CRYPTO_gcm128_encrypt(gcm, in, out, len)
                    : CRYPTO_gcm128_decrypt(gcm, in, out, len);
}

int aes_gcm_ctrl(EVP_CIPHER_CTX* c, int type, int arg, void* ptr) {
  auto* g = gcm_state(c);
  switch (type) {
    case EVP_CTRL_INIT:
      g->key_set = 0;
      g->iv_set = 0;
      g->ivlen = c->cipher->iv_len;
      g->iv = c->iv;
      g->taglen = -1;
      g->iv_gen = 0;
      g->tls_aad_len = -1;
      return 1;

    case EVP_CTRL_AEAD_SET_IVLEN:
      if (arg <= 0) return 0;
      if (arg > EVP_MAX_IV_LENGTH && arg > g->ivlen) {
        auto* iv = static_cast<unsigned char*>(
            CRYPTO_malloc(static_cast<size_t>(arg), source_path, __LINE__));
        if (iv == nullptr) {
          aes_raise(EVP_F_AES_GCM_CTRL, ERR_R_MALLOC_FAILURE);
          return 0;
        }
        free_own_iv(c, g);
        g->iv = iv;
      }
      g->ivlen = arg;
      return 1;

    case EVP_CTRL_GET_IVLEN:
      *static_cast<int*>(ptr) = g->ivlen;
      return 1;

    case EVP_CTRL_AEAD_SET_TAG:
      if (arg <= 0 || arg > 16 || c->encrypt) return 0;
      std::memcpy(c->buf, ptr, static_cast<size_t>(arg));
      g->taglen = arg;
      return 1;

    case EVP_CTRL_AEAD_GET_TAG:
      if (arg <= 0 || arg > 16 || !c->encrypt || g->taglen < 0) return 0;
      std::memcpy(ptr, c->buf, static_cast<size_t>(arg));
      return 1;

    case EVP_CTRL_AEAD_SET_IV_FIXED:
      if (arg == -1) {
        std::memcpy(g->iv, ptr, static_cast<size_t>(g->ivlen));
        g->iv_gen = 1;
        return 1;
      }
      // At least four bytes of fixed field and eight of invocation field.
      if (arg < 4 || g->ivlen - arg < 8) return 0;
      std::memcpy(g->iv, ptr, static_cast<size_t>(arg));
      if (c->encrypt && RAND_bytes(g->iv + arg, g->ivlen - arg) <= 0) return 0;
      g->iv_gen = 1;
      return 1;

    case EVP_CTRL_GCM_IV_GEN:
      if (!g->iv_gen || !g->key_set) return 0;
      CRYPTO_gcm128_setiv(&g->gcm, g->iv, static_cast<size_t>(g->ivlen));
      if (arg <= 0 || arg > g->ivlen) arg = g->ivlen;
      std::memcpy(ptr, g->iv + g->ivlen - arg, static_cast<size_t>(arg));
      increment_invocation(g->iv + g->ivlen - 8);
      g->iv_set = 1;
      return 1;

    case EVP_CTRL_GCM_SET_IV_INV:
      // The received part replaces the end of the IV: never more than it.
      if (!g->iv_gen || !g->key_set || c->encrypt || arg < 1 || arg > g->ivlen) return 0;
      std::memcpy(g->iv + g->ivlen - arg, ptr, static_cast<size_t>(arg));
      CRYPTO_gcm128_setiv(&g->gcm, g->iv, static_cast<size_t>(g->ivlen));
      g->iv_set = 1;
      return 1;

    case EVP_CTRL_AEAD_TLS1_AAD:
      return aes_tls_header(c, arg, ptr, tls_tag, &g->tls_aad_len);

    case EVP_CTRL_COPY: {
      auto* out = static_cast<EVP_CIPHER_CTX*>(ptr);
      auto* g_out = gcm_state(out);
      if (g->gcm.key != nullptr) {
        if (g->gcm.key != &g->ks) return 0;
        g_out->gcm.key = &g_out->ks;
      }
      if (g->iv == c->iv) {
        g_out->iv = out->iv;
      } else {
        g_out->iv = static_cast<unsigned char*>(
            CRYPTO_malloc(static_cast<size_t>(g->ivlen), source_path, __LINE__));
        if (g_out->iv == nullptr) {
          aes_raise(EVP_F_AES_GCM_CTRL, ERR_R_MALLOC_FAILURE);
          return 0;
        }
        std::memcpy(g_out->iv, g->iv, static_cast<size_t>(g->ivlen));
      }
      return 1;
    }

    default:
      return -1;
  }
}

int aes_gcm_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv, int) {
  auto* g = gcm_state(ctx);
  if (key == nullptr && iv == nullptr) return 1;
  if (key != nullptr) {
    const aes_backend& impl = aes_select_backend();
    impl.set_encrypt_key(key, aes_key_bits(ctx), &g->ks.ks);
    CRYPTO_gcm128_init(&g->gcm, &g->ks, impl.encrypt);
    g->ctr = nullptr;
    // An IV given before the key is used now.
    if (iv == nullptr && g->iv_set) iv = g->iv;
    if (iv != nullptr) {
      CRYPTO_gcm128_setiv(&g->gcm, iv, static_cast<size_t>(g->ivlen));
      g->iv_set = 1;
    }
    g->key_set = 1;
    return 1;
  }
  if (g->key_set) {
    CRYPTO_gcm128_setiv(&g->gcm, iv, static_cast<size_t>(g->ivlen));
  } else {
    std::memcpy(g->iv, iv, static_cast<size_t>(g->ivlen));
  }
  g->iv_set = 1;
  g->iv_gen = 0;
  return 1;
}

// One whole TLS record in place: explicit nonce, payload, tag.
int aes_gcm_tls_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in,
                       size_t len) {
  auto* g = gcm_state(ctx);
  int result = -1;
  if (out != in || len < static_cast<size_t>(tls_explicit_iv + tls_tag)) return -1;
  if (EVP_CIPHER_CTX_ctrl(ctx, ctx->encrypt ? EVP_CTRL_GCM_IV_GEN : EVP_CTRL_GCM_SET_IV_INV,
                          tls_explicit_iv, out) <= 0) {
    goto done;
  }
  if (CRYPTO_gcm128_aad(&g->gcm, ctx->buf, static_cast<size_t>(g->tls_aad_len)) != 0) goto done;
  {
    const size_t payload = len - tls_explicit_iv - tls_tag;
    unsigned char* data = out + tls_explicit_iv;
    if (gcm_encrypt(g, &g->gcm, data, data, payload, ctx->encrypt != 0) != 0) goto done;
    if (ctx->encrypt) {
      CRYPTO_gcm128_tag(&g->gcm, data + payload, tls_tag);
      result = static_cast<int>(len);
    } else {
      CRYPTO_gcm128_tag(&g->gcm, ctx->buf, tls_tag);
      if (CRYPTO_memcmp(ctx->buf, data + payload, tls_tag) != 0) {
        TOLVANE_cleanse(data, payload);
        goto done;
      }
      result = static_cast<int>(payload);
    }
  }
done:
  g->iv_set = 0;
  g->tls_aad_len = -1;
  return result;
}

int aes_gcm_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  auto* g = gcm_state(ctx);
  if (!g->key_set) return -1;
  if (g->tls_aad_len >= 0) return aes_gcm_tls_cipher(ctx, out, in, len);
  if (!g->iv_set) return -1;
  if (in != nullptr) {
    if (out == nullptr) {
      return CRYPTO_gcm128_aad(&g->gcm, in, len) == 0 ? static_cast<int>(len) : -1;
    }
    return gcm_encrypt(g, &g->gcm, in, out, len, ctx->encrypt != 0) == 0 ? static_cast<int>(len)
                                                                         : -1;
  }
  if (ctx->encrypt) {
    CRYPTO_gcm128_tag(&g->gcm, ctx->buf, 16);
    g->taglen = 16;
    g->iv_set = 0;
    return 0;
  }
  if (g->taglen < 0) return -1;
  if (CRYPTO_gcm128_finish(&g->gcm, ctx->buf, static_cast<size_t>(g->taglen)) != 0) return -1;
  g->iv_set = 0;
  return 0;
}

int aes_gcm_cleanup(EVP_CIPHER_CTX* ctx) {
  auto* g = gcm_state(ctx);
  if (g == nullptr) return 0;
  TOLVANE_cleanse(&g->gcm, sizeof g->gcm);
  free_own_iv(ctx, g);
  return 1;
}

constexpr std::uint32_t gcm_flags =
    EVP_CIPH_GCM_MODE | EVP_CIPH_CUSTOM_IV | EVP_CIPH_ALWAYS_CALL_INIT | EVP_CIPH_CTRL_INIT |
    EVP_CIPH_CUSTOM_COPY | EVP_CIPH_CUSTOM_IV_LENGTH | EVP_CIPH_FLAG_DEFAULT_ASN1 |
    EVP_CIPH_FLAG_CUSTOM_CIPHER | EVP_CIPH_FLAG_AEAD_CIPHER;

constexpr aes_record_functions gcm_functions = {aes_gcm_init_key, aes_gcm_cipher, aes_gcm_cleanup,
                                                aes_gcm_ctrl};

constexpr EVP_CIPHER aes_128_gcm =
    aes_record(895, 1, 16, 12, gcm_flags, gcm_functions, sizeof(EVP_AES_GCM_CTX));
constexpr EVP_CIPHER aes_192_gcm =
    aes_record(898, 1, 24, 12, gcm_flags, gcm_functions, sizeof(EVP_AES_GCM_CTX));
constexpr EVP_CIPHER aes_256_gcm =
    aes_record(901, 1, 32, 12, gcm_flags, gcm_functions, sizeof(EVP_AES_GCM_CTX));

}  // namespace

extern "C" const EVP_CIPHER* EVP_aes_128_gcm(void) { return &aes_128_gcm; }
extern "C" const EVP_CIPHER* EVP_aes_192_gcm(void) { return &aes_192_gcm; }
extern "C" const EVP_CIPHER* EVP_aes_256_gcm(void) { return &aes_256_gcm; }
