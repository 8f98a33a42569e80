// The GCM record machinery over any 16-byte block cipher, with the TLS
// record shortcuts: a fixed IV part set once, then per record the 13-byte
// header and one in-place call that writes or reads the 8-byte explicit
// nonce and the 16-byte tag.
//
// A cipher family gives a traits record:
//   schedule                 its key schedule type
//   source_path              the path its allocations carry
//   set_key(ctx, key, ks, &block, &ctr)
//                            makes the encryption schedule, names the block
//                            function and the counter routine (or none);
//                            false, with the family's error raised, when
//                            the key set-up failed
//   raise_ctrl(reason)       raises an error of the family's GCM control
#pragma once

#include <cstring>

#include "crypto/evp/e_aead_tls.h"
#include "crypto/evp/e_record.h"
#include "crypto/evp/evp_local.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/modes.h"
#include "tolvane/rand.h"

template <class Traits>
struct gcm_record {
  struct state {
    typename Traits::schedule ks;
    int key_set;
    int iv_set;
    GCM128_CONTEXT gcm;
    unsigned char* iv;  // the context's iv, or an allocation for IVs above 16 bytes
    int ivlen;
    int taglen;       // -1 while no tag is known
    int iv_gen;       // the fixed part is set: the invocation field may be incremented
    int tls_aad_len;  // -1 outside TLS mode
    ctr128_f ctr;     // none when the cipher has no counter routine
  };

  static constexpr int tls_explicit_iv = 8;
  static constexpr int tls_tag = 16;

  static state* of(EVP_CIPHER_CTX* ctx) { return static_cast<state*>(ctx->cipher_data); }

  static void free_own_iv(EVP_CIPHER_CTX* ctx, state* g) {
    if (g->iv != ctx->iv) CRYPTO_free(g->iv, Traits::source_path, __LINE__);
    g->iv = ctx->iv;
  }

  // The last 8 bytes as a big-endian counter.
  static void increment_invocation(unsigned char* counter) {
    for (int i = 7; i >= 0; --i) {
      if (++counter[i] != 0) return;
    }
  }

  static int crypt(const state* g, GCM128_CONTEXT* gcm, const unsigned char* in, unsigned char* out,
                   size_t len, bool encrypting) {
    if (g->ctr != nullptr) {
      return encrypting ? CRYPTO_gcm128_encrypt_ctr32(gcm, in, out, len, g->ctr)
                        : CRYPTO_gcm128_decrypt_ctr32(gcm, in, out, len, g->ctr);
    }
    return encrypting ? CRYPTO_gcm128_encrypt(gcm, in, out, len)
                      : CRYPTO_gcm128_decrypt(gcm, in, out, len);
  }

  static int ctrl(EVP_CIPHER_CTX* c, int type, int arg, void* ptr) {
    auto* g = of(c);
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
              CRYPTO_malloc(static_cast<size_t>(arg), Traits::source_path, __LINE__));
          if (iv == nullptr) {
            Traits::raise_ctrl(ERR_R_MALLOC_FAILURE);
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
        return evp_aead_tls_header(c, arg, ptr, tls_tag, &g->tls_aad_len);

      case EVP_CTRL_COPY: {
        auto* out = static_cast<EVP_CIPHER_CTX*>(ptr);
        auto* g_out = of(out);
        if (g->gcm.key != nullptr) {
          if (g->gcm.key != &g->ks) return 0;
          g_out->gcm.key = &g_out->ks;
        }
        if (g->iv == c->iv) {
          g_out->iv = out->iv;
        } else {
          g_out->iv = static_cast<unsigned char*>(
              CRYPTO_malloc(static_cast<size_t>(g->ivlen), Traits::source_path, __LINE__));
          if (g_out->iv == nullptr) {
            Traits::raise_ctrl(ERR_R_MALLOC_FAILURE);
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

  static int init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv, int) {
    auto* g = of(ctx);
    if (key == nullptr && iv == nullptr) return 1;
    if (key != nullptr) {
      block128_f block = nullptr;
      ctr128_f ctr = nullptr;
      const bool keyed = Traits::set_key(ctx, key, &g->ks, &block, &ctr);
      CRYPTO_gcm128_init(&g->gcm, &g->ks, block);
      if (!keyed) return 0;
      g->ctr = ctr;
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
  static int tls_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in,
                        size_t len) {
    auto* g = of(ctx);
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
      if (crypt(g, &g->gcm, data, data, payload, ctx->encrypt != 0) != 0) goto done;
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

  static int cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
    auto* g = of(ctx);
    if (!g->key_set) return -1;
    if (g->tls_aad_len >= 0) return tls_cipher(ctx, out, in, len);
    if (!g->iv_set) return -1;
    if (in != nullptr) {
      if (out == nullptr) {
        return CRYPTO_gcm128_aad(&g->gcm, in, len) == 0 ? static_cast<int>(len) : -1;
      }
      return crypt(g, &g->gcm, in, out, len, ctx->encrypt != 0) == 0 ? static_cast<int>(len) : -1;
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

  static int cleanup(EVP_CIPHER_CTX* ctx) {
    auto* g = of(ctx);
    if (g == nullptr) return 0;
    TOLVANE_cleanse(&g->gcm, sizeof g->gcm);
    free_own_iv(ctx, g);
    return 1;
  }

  static constexpr std::uint32_t flags =
      EVP_CIPH_GCM_MODE | EVP_CIPH_CUSTOM_IV | EVP_CIPH_ALWAYS_CALL_INIT | EVP_CIPH_CTRL_INIT |
      EVP_CIPH_CUSTOM_COPY | EVP_CIPH_CUSTOM_IV_LENGTH | EVP_CIPH_FLAG_DEFAULT_ASN1 |
      EVP_CIPH_FLAG_CUSTOM_CIPHER | EVP_CIPH_FLAG_AEAD_CIPHER;

  static constexpr EVP_CIPHER record(int nid, int key_len) {
    return evp_record::make({nid, 1, key_len, 12, flags},
                            {init_key, nullptr, nullptr, ctrl, sizeof(state)}, cipher, cleanup);
  }
};
