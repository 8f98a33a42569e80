// What the engine's walks share: field positions, CHOICE selectors,
// reference counts, saved encodings and ANY DEFINED BY resolution.
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/tasn_utl";

unsigned char* value_bytes(ASN1_VALUE** pval) { return reinterpret_cast<unsigned char*>(*pval); }

ASN1_ENCODING* enc_of(ASN1_VALUE** pval, const ASN1_ITEM* it) {
  if (pval == nullptr || *pval == nullptr) return nullptr;
  const ASN1_AUX* aux = asn1_item_aux(it);
  if (aux == nullptr || !(aux->flags & ASN1_AFLG_ENCODING)) return nullptr;
  return reinterpret_cast<ASN1_ENCODING*>(value_bytes(pval) + aux->enc_offset);
}

}  // namespace

const ASN1_ITEM* asn1_template_item(const ASN1_TEMPLATE* tt) {
  return frame::invoke_callback(tt->item);
}

const ASN1_AUX* asn1_item_aux(const ASN1_ITEM* it) {
  if (it->itype != ASN1_ITYPE_SEQUENCE && it->itype != ASN1_ITYPE_NDEF_SEQUENCE &&
      it->itype != ASN1_ITYPE_CHOICE)
    return nullptr;
  return static_cast<const ASN1_AUX*>(it->funcs);
}

int asn1_item_callback(const ASN1_ITEM* it, int op, ASN1_VALUE** pval, void* arg) {
  const ASN1_AUX* aux = asn1_item_aux(it);
  if (aux == nullptr || aux->asn1_cb == nullptr) return 1;
  return frame::invoke_callback(aux->asn1_cb, op, pval, it, arg);
}

ASN1_VALUE** asn1_get_field_ptr(ASN1_VALUE** pval, const ASN1_TEMPLATE* tt) {
  return reinterpret_cast<ASN1_VALUE**>(value_bytes(pval) + tt->offset);
}

int asn1_get_choice_selector(ASN1_VALUE** pval, const ASN1_ITEM* it) {
  int sel;
  std::memcpy(&sel, value_bytes(pval) + it->utype, sizeof sel);
  return sel;
}

int asn1_set_choice_selector(ASN1_VALUE** pval, int value, const ASN1_ITEM* it) {
  int ret = asn1_get_choice_selector(pval, it);
  std::memcpy(value_bytes(pval) + it->utype, &value, sizeof value);
  return ret;
}

int asn1_do_lock(ASN1_VALUE** pval, int op, const ASN1_ITEM* it) {
  if (it->itype != ASN1_ITYPE_SEQUENCE && it->itype != ASN1_ITYPE_NDEF_SEQUENCE) return 0;
  const ASN1_AUX* aux = asn1_item_aux(it);
  if (aux == nullptr || !(aux->flags & ASN1_AFLG_REFCOUNT)) return 0;
  int* lck = reinterpret_cast<int*>(value_bytes(pval) + aux->ref_offset);
  auto** lock = reinterpret_cast<CRYPTO_RWLOCK**>(value_bytes(pval) + aux->ref_lock);
  int ret;
  switch (op) {
    case 0:
      *lck = 1;
      *lock = CRYPTO_THREAD_lock_new();
      if (*lock == nullptr) {
        err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_DO_LOCK, ERR_R_MALLOC_FAILURE, source_path);
        return -1;
      }
      return 1;
    case -1:
      if (!CRYPTO_atomic_add(lck, -1, &ret, *lock)) return -1;
      if (ret == 0) {
        CRYPTO_THREAD_lock_free(*lock);
        *lock = nullptr;
      }
      return ret;
    default:
      return -1;
  }
}

void asn1_enc_init(ASN1_VALUE** pval, const ASN1_ITEM* it) {
  ASN1_ENCODING* enc = enc_of(pval, it);
  if (enc == nullptr) return;
  enc->enc = nullptr;
  enc->len = 0;
  enc->modified = 1;
}

void asn1_enc_free(ASN1_VALUE** pval, const ASN1_ITEM* it) {
  ASN1_ENCODING* enc = enc_of(pval, it);
  if (enc == nullptr) return;
  CRYPTO_free(enc->enc, source_path, __LINE__);
  enc->enc = nullptr;
  enc->len = 0;
  enc->modified = 1;
}

int asn1_enc_save(ASN1_VALUE** pval, const unsigned char* in, int inlen, const ASN1_ITEM* it) {
  ASN1_ENCODING* enc = enc_of(pval, it);
  if (enc == nullptr) return 1;
  CRYPTO_free(enc->enc, source_path, __LINE__);
  enc->enc = nullptr;
  enc->len = 0;
  if (inlen <= 0) return 0;
  enc->enc = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(inlen), source_path, __LINE__));
  if (enc->enc == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_ENC_SAVE, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  std::memcpy(enc->enc, in, static_cast<size_t>(inlen));
  enc->len = inlen;
  enc->modified = 0;
  return 1;
}

int asn1_enc_restore(int* len, unsigned char** out, ASN1_VALUE** pval, const ASN1_ITEM* it) {
  ASN1_ENCODING* enc = enc_of(pval, it);
  if (enc == nullptr || enc->modified) return 0;
  if (out != nullptr) {
    std::memcpy(*out, enc->enc, static_cast<size_t>(enc->len));
    *out += enc->len;
  }
  if (len != nullptr) *len = static_cast<int>(enc->len);
  return 1;
}

const ASN1_TEMPLATE* asn1_do_adb(ASN1_VALUE** pval, const ASN1_TEMPLATE* tt, int nullerr) {
  if (!(tt->flags & ASN1_TFLG_ADB_MASK)) return tt;
  // The accessor of an ADB template hands out the selector record.
  const auto* adb = reinterpret_cast<const ASN1_ADB*>(asn1_template_item(tt));
  auto** sfld = reinterpret_cast<ASN1_VALUE**>(value_bytes(pval) + adb->offset);
  if (*sfld == nullptr) {
    if (adb->null_tt != nullptr) return adb->null_tt;
  } else {
    long selector;
    if (tt->flags & ASN1_TFLG_ADB_OID)
      selector = OBJ_obj2nid(reinterpret_cast<ASN1_OBJECT*>(*sfld));
    else
      selector = ASN1_INTEGER_get(reinterpret_cast<ASN1_INTEGER*>(*sfld));
    if (adb->adb_cb != nullptr && frame::invoke_callback(adb->adb_cb, &selector) == 0) {
      err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_DO_ADB, ASN1_R_UNSUPPORTED_ANY_DEFINED_BY_TYPE,
                source_path);
      return nullptr;
    }
    for (int i = 0; i < adb->tblcount; ++i) {
      if (adb->tbl[i].value == selector) return &adb->tbl[i].tt;
    }
    if (adb->default_tt != nullptr) return adb->default_tt;
  }
  if (nullerr)
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_DO_ADB, ASN1_R_UNSUPPORTED_ANY_DEFINED_BY_TYPE, source_path);
  return nullptr;
}
