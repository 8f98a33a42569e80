// The CCM record machinery over any 16-byte block cipher, with the TLS
// record shortcut: a 4-byte fixed nonce part set once, then per record the
// 13-byte header and one in-place call over explicit nonce, payload and
// tag.
//
// A cipher family gives a traits record:
//   schedule                 its key schedule type
//   set_key(ctx, key, ks, &block)
//                            makes the encryption schedule and names the
//                            block function; false, with the family's
//                            error raised, when the key set-up failed
#pragma once

#include <cstring>

#include "crypto/evp/e_aead_tls.h"
#include "crypto/evp/e_record.h"
#include "crypto/evp/evp_local.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/modes.h"

// Runs CCM as a small state machine kept in cipher_data. ctrl sets the nonce and tag sizes,
// init_key takes key and nonce in either order or together, and cipher then handles message
// length, additional data and payload. CCM must know the total length before it starts, so a
// payload goes through in one call. Once a TLS header has been given, cipher passes its calls to
// tls_cipher instead, which does a whole record at a time.
template <class Traits>
struct ccm_record {
  struct state {
    typename Traits::schedule ks;
    int key_set;
    int iv_set;
    // When encrypting, a tag is ready to be fetched; when decrypting, the expected tag is waiting
    // in the context's buf.
    int tag_set;
    int len_set;
    int L;  // bytes of the length field; the nonce has 15 - L
    int M;  // tag bytes
    // -1 means no TLS header was given; any value from 0 up selects the TLS path in cipher.
    int tls_aad_len;
    CCM128_CONTEXT ccm;
    ccm128_f str;  // none in this build
  };

  static constexpr int tls_explicit_iv = 8;
  static constexpr int tls_fixed_iv = 4;

  static state* of(EVP_CIPHER_CTX* ctx) { return static_cast<state*>(ctx->cipher_data); }

  static int set_length_field(state* cc, int L) {
    if (L < 2 || L > 8) return 0;
    cc->L = L;
    return 1;
  }

  static int ctrl(EVP_CIPHER_CTX* c, int type, int arg, void* ptr) {
    auto* cc = of(c);
    switch (type) {
      case EVP_CTRL_INIT:
        cc->key_set = 0;
        cc->iv_set = 0;
        cc->tag_set = 0;
        cc->len_set = 0;
        // The default nonce is thus 15 - 8 = 7 bytes, although the record declares 12; a 12-byte
        // nonce needs L = 3.
        cc->L = 8;
        cc->M = 12;
        cc->tls_aad_len = -1;
        return 1;

      case EVP_CTRL_GET_IVLEN:
        *static_cast<int*>(ptr) = 15 - cc->L;
        return 1;

      case EVP_CTRL_AEAD_SET_IVLEN:
        // Lengths 7 to 13 pass: 12 gives L = 3, while 6 would give 9 and is refused.
        return set_length_field(cc, 15 - arg);

      case EVP_CTRL_CCM_SET_L:
        return set_length_field(cc, arg);

      case EVP_CTRL_AEAD_SET_TAG:
        // CCM tags have an even size from 4 to 16. A null ptr sets just the size; actual tag bytes
        // are accepted only for decryption, because encryption makes its own.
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
        if (CRYPTO_ccm128_tag(&cc->ccm, static_cast<unsigned char*>(ptr),
                              static_cast<size_t>(arg)) == 0)
          return 0;
        cc->tag_set = 0;
        // Forces a fresh nonce before the next message, since reusing one under the same key
        // breaks CCM.
        cc->iv_set = 0;
        cc->len_set = 0;
        return 1;

      case EVP_CTRL_AEAD_SET_IV_FIXED:
        if (arg != tls_fixed_iv) return 0;
        std::memcpy(c->iv, ptr, tls_fixed_iv);
        return 1;

      case EVP_CTRL_AEAD_TLS1_AAD:
        return evp_aead_tls_header(c, arg, ptr, cc->M, &cc->tls_aad_len);

      case EVP_CTRL_COPY: {
        auto* out = static_cast<EVP_CIPHER_CTX*>(ptr);
        auto* cc_out = of(out);
        if (cc->ccm.key != nullptr) {
          // ccm.key points into its own state, so a copied context would still refer to the
          // source's schedule. The copy is redirected to its own ks.
          if (cc->ccm.key != &cc->ks) return 0;
          cc_out->ccm.key = &cc_out->ks;
        }
        return 1;
      }

      default:
        return -1;
    }
  }

  static int init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv, int) {
    auto* cc = of(ctx);
    if (key == nullptr && iv == nullptr) return 1;
    if (key != nullptr) {
      block128_f block = nullptr;
      if (!Traits::set_key(ctx, key, &cc->ks, &block)) return 0;
      // M and L are fixed into the CCM context here, so both have to be set before the key; a
      // later ctrl changes only the fields in state.
      CRYPTO_ccm128_init(&cc->ccm, static_cast<unsigned>(cc->M), static_cast<unsigned>(cc->L),
                         &cc->ks, block);
      cc->str = nullptr;
      cc->key_set = 1;
    }
    if (iv != nullptr) {
      std::memcpy(ctx->iv, iv, static_cast<size_t>(15 - cc->L));
      cc->iv_set = 1;
    }
    return 1;
  }

  static int crypt(const state* cc, CCM128_CONTEXT* ccm, const unsigned char* in,
                   unsigned char* out, size_t len, bool encrypting) {
    if (cc->str != nullptr) {
      return encrypting ? CRYPTO_ccm128_encrypt_ccm64(ccm, in, out, len, cc->str)
                        : CRYPTO_ccm128_decrypt_ccm64(ccm, in, out, len, cc->str);
    }
    return encrypting ? CRYPTO_ccm128_encrypt(ccm, in, out, len)
                      : CRYPTO_ccm128_decrypt(ccm, in, out, len);
  }

  // One whole TLS record in place; a failed tag check leaves no plaintext.
  static int tls_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in,
                        size_t len) {
    auto* cc = of(ctx);
    const auto tag_len = static_cast<size_t>(cc->M);
    if (out != in || len < tls_explicit_iv + tag_len) return -1;
    // The record sequence number in the header is the explicit nonce.
    if (ctx->encrypt) std::memcpy(out, ctx->buf, tls_explicit_iv);
    // Completes the 12-byte nonce after the 4 fixed bytes. Since in equals out, encryption reads
    // back the explicit part just written, so this must follow that copy.
    std::memcpy(ctx->iv + tls_fixed_iv, in, tls_explicit_iv);
    // With a 16-byte tag, a 40-byte record holds 40 - 8 - 16 = 16 payload bytes. Encryption
    // returns 40, decryption 16, with the plaintext starting at out + 8.
    len -= tls_explicit_iv + tag_len;
    if (CRYPTO_ccm128_setiv(&cc->ccm, ctx->iv, static_cast<size_t>(15 - cc->L), len) != 0)
      return -1;
    CRYPTO_ccm128_aad(&cc->ccm, ctx->buf, static_cast<size_t>(cc->tls_aad_len));
    unsigned char* data = out + tls_explicit_iv;
    if (ctx->encrypt) {
      if (crypt(cc, &cc->ccm, data, data, len, true) != 0) return -1;
      if (CRYPTO_ccm128_tag(&cc->ccm, data + len, tag_len) == 0) return -1;
      return static_cast<int>(len + tls_explicit_iv + tag_len);
    }
    if (crypt(cc, &cc->ccm, data, data, len, false) == 0) {
      unsigned char tag[16];
      if (CRYPTO_ccm128_tag(&cc->ccm, tag, tag_len) != 0 &&
          CRYPTO_memcmp(tag, data + len, tag_len) == 0) {
        return static_cast<int>(len);
      }
    }
    TOLVANE_cleanse(data, len);
    return -1;
  }

  // The null pointers select the step: both null gives the total length, only out null gives
  // additional data, only in null is the final call, and neither null is payload. Failure is -1,
  // as 0 is a valid byte count.
  static int cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
    auto* cc = of(ctx);
    CCM128_CONTEXT* ccm = &cc->ccm;
    if (!cc->key_set) return -1;
    if (cc->tls_aad_len >= 0) return tls_cipher(ctx, out, in, len);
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
    // Without a prior length call, this payload is taken to be the whole message.
    if (!cc->len_set) {
      if (CRYPTO_ccm128_setiv(ccm, ctx->iv, nonce_len, len) != 0) return -1;
      cc->len_set = 1;
    }
    if (ctx->encrypt) {
      if (crypt(cc, ccm, in, out, len, true) != 0) return -1;
      cc->tag_set = 1;
      return static_cast<int>(len);
    }
    int result = -1;
    if (crypt(cc, ccm, in, out, len, false) == 0) {
      unsigned char tag[16];
      if (CRYPTO_ccm128_tag(ccm, tag, static_cast<size_t>(cc->M)) != 0 &&
          CRYPTO_memcmp(tag, ctx->buf, static_cast<size_t>(cc->M)) == 0) {
        result = static_cast<int>(len);
      }
    }
    // The plaintext is written before the tag can be checked, so it is wiped on a mismatch.
    if (result == -1) TOLVANE_cleanse(out, len);
    cc->iv_set = 0;
    cc->tag_set = 0;
    cc->len_set = 0;
    return result;
  }

  static constexpr std::uint32_t flags =
      EVP_CIPH_CCM_MODE | EVP_CIPH_CUSTOM_IV | EVP_CIPH_ALWAYS_CALL_INIT | EVP_CIPH_CTRL_INIT |
      EVP_CIPH_CUSTOM_COPY | EVP_CIPH_CUSTOM_IV_LENGTH | EVP_CIPH_FLAG_DEFAULT_ASN1 |
      EVP_CIPH_FLAG_CUSTOM_CIPHER | EVP_CIPH_FLAG_AEAD_CIPHER;

  // Callers can key with a null key or null IV because init_key handles each separately, as
  // EVP_CIPH_ALWAYS_CALL_INIT requires.
  static constexpr EVP_CIPHER record(int nid, int key_len) {
    return evp_record::make({nid, 1, key_len, 12, flags},
                            {init_key, nullptr, nullptr, ctrl, sizeof(state)}, cipher);
  }
};
