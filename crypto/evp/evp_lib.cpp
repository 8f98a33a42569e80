// Accessors of the cipher and digest records and contexts, the identifier of
// a cipher's algorithm identifier, and the cipher parameters as ASN.1
// values.
#include <cstring>
#include <source_location>

#include "crypto/err/err_raise.h"
#include "crypto/evp/evp_local.h"
#include "frame/callback.h"
#include "tolvane/fatal.h"
#include "tolvane/objects.h"

// The OCTET STRING helpers of the ASN.1 value type, referenced weakly until
// they are built; without them the default handlers fail.
extern "C" {
int ASN1_TYPE_set_octetstring(ASN1_TYPE* a, unsigned char* data, int len)
    __attribute__((weak, visibility("hidden")));
int ASN1_TYPE_get_octetstring(const ASN1_TYPE* a, unsigned char* data, int max_len)
    __attribute__((weak, visibility("hidden")));
}

namespace {

constexpr const char source_path[] = "crypto/evp/evp_lib";

// The identifier of the CMS triple-DES key wrap, whose parameter is NULL.
constexpr int nid_id_smime_alg_CMS3DESwrap = 246;

// The line is the caller's.
void raise(int func, int reason, int line = std::source_location::current().line()) {
  err_raise_at(ERR_LIB_EVP, func, reason, source_path, line);
}

// The record's identifier folded onto the one its algorithm identifier
// carries: the bit-width variants of CFB, RC4 and RC2 share their base's.
int folded_nid(int nid) {
  switch (nid) {
    case 5:   // RC4
    case 97:  // RC4-40
      return 5;
    case 30:   // DES-CFB
    case 61:   // DES-EDE3-CFB
    case 656:  // DES-CFB1
    case 657:  // DES-CFB8
    case 658:  // DES-EDE3-CFB1
    case 659:  // DES-EDE3-CFB8
      return 30;
    case 37:   // RC2-CBC
    case 98:   // RC2-40-CBC
    case 166:  // RC2-64-CBC
      return 37;
    case 421:  // AES-128-CFB
    case 650:
    case 653:
      return 421;
    case 425:  // AES-192-CFB
    case 651:
    case 654:
      return 425;
    case 429:  // AES-256-CFB
    case 652:
    case 655:
      return 429;
    default:
      return -1;
  }
}

// The IV length the default handlers work with; a record that cannot say
// or asks for more than the context holds is a broken record.
int asn1_iv_length(const EVP_CIPHER_CTX* ctx, const char* assertion) {
  const int len = EVP_CIPHER_CTX_iv_length(ctx);
  if (len < 0 || len > EVP_MAX_IV_LENGTH) TOLVANE_die(assertion, source_path, __LINE__);
  return len;
}

bool is_aead_or_xts(unsigned long mode) {
  return mode == EVP_CIPH_GCM_MODE || mode == EVP_CIPH_CCM_MODE || mode == EVP_CIPH_XTS_MODE ||
         mode == EVP_CIPH_OCB_MODE;
}

// Both directions of the parameters: the record's handler, else the
// default handling by mode, else nothing. -2 means the mode has no
// parameters of this form.
int cipher_parameters(EVP_CIPHER_CTX* ctx, ASN1_TYPE* type, bool write) {
  const EVP_CIPHER* cipher = ctx->cipher;
  auto* handler = write ? cipher->set_asn1_parameters : cipher->get_asn1_parameters;
  int ret;
  if (handler != nullptr) {
    ret = frame::invoke_callback(handler, ctx, type);
  } else if ((cipher->flags & EVP_CIPH_FLAG_DEFAULT_ASN1) != 0) {
    const unsigned long mode = cipher->flags & EVP_CIPH_MODE;
    if (mode == EVP_CIPH_WRAP_MODE) {
      if (write && cipher->nid == nid_id_smime_alg_CMS3DESwrap)
        ASN1_TYPE_set(type, V_ASN1_NULL, nullptr);
      ret = 1;
    } else if (is_aead_or_xts(mode)) {
      ret = -2;
    } else {
      ret = write ? EVP_CIPHER_set_asn1_iv(ctx, type) : EVP_CIPHER_get_asn1_iv(ctx, type);
    }
  } else {
    ret = -1;
  }
  if (ret <= 0) {
    raise(write ? EVP_F_EVP_CIPHER_PARAM_TO_ASN1 : EVP_F_EVP_CIPHER_ASN1_TO_PARAM,
          ret == -2 ? EVP_R_UNSUPPORTED_CIPHER : EVP_R_CIPHER_PARAMETER_ERROR);
  }
  return ret < -1 ? -1 : ret;
}

}  // namespace

extern "C" int EVP_CIPHER_nid(const EVP_CIPHER* cipher) { return cipher->nid; }
extern "C" int EVP_CIPHER_block_size(const EVP_CIPHER* cipher) { return cipher->block_size; }
extern "C" int EVP_CIPHER_key_length(const EVP_CIPHER* cipher) { return cipher->key_len; }
extern "C" int EVP_CIPHER_iv_length(const EVP_CIPHER* cipher) { return cipher->iv_len; }
extern "C" unsigned long EVP_CIPHER_flags(const EVP_CIPHER* cipher) { return cipher->flags; }
extern "C" int EVP_CIPHER_impl_ctx_size(const EVP_CIPHER* cipher) { return cipher->ctx_size; }

extern "C" const EVP_CIPHER* EVP_CIPHER_CTX_cipher(const EVP_CIPHER_CTX* ctx) {
  return ctx->cipher;
}
extern "C" int EVP_CIPHER_CTX_nid(const EVP_CIPHER_CTX* ctx) { return ctx->cipher->nid; }
extern "C" int EVP_CIPHER_CTX_block_size(const EVP_CIPHER_CTX* ctx) {
  return ctx->cipher->block_size;
}
extern "C" int EVP_CIPHER_CTX_key_length(const EVP_CIPHER_CTX* ctx) { return ctx->key_len; }
extern "C" int EVP_CIPHER_CTX_encrypting(const EVP_CIPHER_CTX* ctx) { return ctx->encrypt; }
extern "C" void* EVP_CIPHER_CTX_get_app_data(const EVP_CIPHER_CTX* ctx) { return ctx->app_data; }
extern "C" void EVP_CIPHER_CTX_set_app_data(EVP_CIPHER_CTX* ctx, void* data) {
  ctx->app_data = data;
}
extern "C" void* EVP_CIPHER_CTX_get_cipher_data(const EVP_CIPHER_CTX* ctx) {
  return ctx->cipher_data;
}
extern "C" void* EVP_CIPHER_CTX_set_cipher_data(EVP_CIPHER_CTX* ctx, void* cipher_data) {
  void* old = ctx->cipher_data;
  ctx->cipher_data = cipher_data;
  return old;
}
extern "C" const unsigned char* EVP_CIPHER_CTX_original_iv(const EVP_CIPHER_CTX* ctx) {
  return ctx->oiv;
}
extern "C" const unsigned char* EVP_CIPHER_CTX_iv(const EVP_CIPHER_CTX* ctx) { return ctx->iv; }
extern "C" unsigned char* EVP_CIPHER_CTX_iv_noconst(EVP_CIPHER_CTX* ctx) { return ctx->iv; }
extern "C" unsigned char* EVP_CIPHER_CTX_buf_noconst(EVP_CIPHER_CTX* ctx) { return ctx->buf; }
extern "C" int EVP_CIPHER_CTX_num(const EVP_CIPHER_CTX* ctx) { return ctx->num; }
extern "C" void EVP_CIPHER_CTX_set_num(EVP_CIPHER_CTX* ctx, int num) { ctx->num = num; }
extern "C" void EVP_CIPHER_CTX_set_flags(EVP_CIPHER_CTX* ctx, int flags) {
  ctx->flags |= static_cast<std::uint32_t>(flags);
}
extern "C" void EVP_CIPHER_CTX_clear_flags(EVP_CIPHER_CTX* ctx, int flags) {
  ctx->flags &= ~static_cast<std::uint32_t>(flags);
}
extern "C" int EVP_CIPHER_CTX_test_flags(const EVP_CIPHER_CTX* ctx, int flags) {
  return static_cast<int>(ctx->flags & static_cast<std::uint32_t>(flags));
}

extern "C" int EVP_MD_type(const EVP_MD* md) { return md->type; }
extern "C" int EVP_MD_pkey_type(const EVP_MD* md) { return md->pkey_type; }
extern "C" int EVP_MD_size(const EVP_MD* md) {
  if (md == nullptr) {
    raise(EVP_F_EVP_MD_SIZE, EVP_R_MESSAGE_DIGEST_IS_NULL);
    return -1;
  }
  return md->md_size;
}
extern "C" int EVP_MD_block_size(const EVP_MD* md) { return md->block_size; }
extern "C" unsigned long EVP_MD_flags(const EVP_MD* md) { return md->flags; }
extern "C" const EVP_MD* EVP_MD_CTX_md(const EVP_MD_CTX* ctx) {
  return ctx == nullptr ? nullptr : ctx->digest;
}
extern "C" EVP_PKEY_CTX* EVP_MD_CTX_pkey_ctx(const EVP_MD_CTX* ctx) { return ctx->pctx; }
extern "C" void* EVP_MD_CTX_md_data(const EVP_MD_CTX* ctx) { return ctx->md_data; }
extern "C" int (*EVP_MD_CTX_update_fn(EVP_MD_CTX* ctx))(EVP_MD_CTX*, const void*, size_t) {
  return ctx->update;
}
extern "C" void EVP_MD_CTX_set_update_fn(EVP_MD_CTX* ctx,
                                         int (*update)(EVP_MD_CTX*, const void*, size_t)) {
  ctx->update = update;
}
extern "C" void EVP_MD_CTX_set_flags(EVP_MD_CTX* ctx, int flags) {
  ctx->flags |= static_cast<unsigned long>(flags);
}
extern "C" void EVP_MD_CTX_clear_flags(EVP_MD_CTX* ctx, int flags) {
  ctx->flags &= ~static_cast<unsigned long>(flags);
}
extern "C" int EVP_MD_CTX_test_flags(const EVP_MD_CTX* ctx, int flags) {
  return static_cast<int>(ctx->flags & static_cast<unsigned long>(flags));
}

extern "C" void EVP_MD_CTX_set_pkey_ctx(EVP_MD_CTX* ctx, EVP_PKEY_CTX* pctx) {
  if (!EVP_MD_CTX_test_flags(ctx, EVP_MD_CTX_FLAG_KEEP_PKEY_CTX)) EVP_PKEY_CTX_free(ctx->pctx);
  ctx->pctx = pctx;
  if (pctx != nullptr) {
    EVP_MD_CTX_set_flags(ctx, EVP_MD_CTX_FLAG_KEEP_PKEY_CTX);
  } else {
    EVP_MD_CTX_clear_flags(ctx, EVP_MD_CTX_FLAG_KEEP_PKEY_CTX);
  }
}

extern "C" int EVP_CIPHER_type(const EVP_CIPHER* cipher) {
  const int folded = folded_nid(cipher->nid);
  if (folded >= 0) return folded;
  ASN1_OBJECT* otmp = OBJ_nid2obj(cipher->nid);
  const int nid = otmp != nullptr && OBJ_get0_data(otmp) != nullptr ? cipher->nid : 0;
  ASN1_OBJECT_free(otmp);
  return nid;
}

extern "C" int EVP_CIPHER_set_asn1_iv(EVP_CIPHER_CTX* ctx, ASN1_TYPE* type) {
  if (type == nullptr) return 0;
  const int j = asn1_iv_length(ctx, "assertion failed: j <= sizeof(c->iv)");
  if (ASN1_TYPE_set_octetstring == nullptr) return 0;
  return ASN1_TYPE_set_octetstring(type, ctx->oiv, j);
}

extern "C" int EVP_CIPHER_get_asn1_iv(EVP_CIPHER_CTX* ctx, ASN1_TYPE* type) {
  if (type == nullptr) return 0;
  const int l = asn1_iv_length(ctx, "assertion failed: l <= sizeof(c->iv)");
  if (ASN1_TYPE_get_octetstring == nullptr) return -1;
  if (ASN1_TYPE_get_octetstring(type, ctx->oiv, l) != l) return -1;
  if (l > 0) std::memcpy(ctx->iv, ctx->oiv, static_cast<size_t>(l));
  return l;
}

extern "C" int EVP_CIPHER_param_to_asn1(EVP_CIPHER_CTX* ctx, ASN1_TYPE* type) {
  return cipher_parameters(ctx, type, true);
}

extern "C" int EVP_CIPHER_asn1_to_param(EVP_CIPHER_CTX* ctx, ASN1_TYPE* type) {
  return cipher_parameters(ctx, type, false);
}
