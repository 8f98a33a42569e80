// Release of a value with everything it owns, honouring reference counts,
// embedded storage and the item callbacks.
#include "crypto/asn1/asn1_local.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/tasn_fre";

}  // namespace

extern "C" void ASN1_item_free(ASN1_VALUE* val, const ASN1_ITEM* it) {
  asn1_item_embed_free(&val, it, 0);
}

extern "C" void ASN1_item_ex_free(ASN1_VALUE** pval, const ASN1_ITEM* it) {
  asn1_item_embed_free(pval, it, 0);
}

void asn1_item_embed_free(ASN1_VALUE** pval, const ASN1_ITEM* it, int embed) {
  if (pval == nullptr) return;
  if (it->itype != ASN1_ITYPE_PRIMITIVE && *pval == nullptr) return;
  switch (it->itype) {
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr)
        asn1_template_free(pval, it->templates);
      else
        asn1_primitive_free(pval, it, embed);
      break;
    case ASN1_ITYPE_MSTRING:
      asn1_primitive_free(pval, it, embed);
      break;
    case ASN1_ITYPE_EXTERN: {
      const auto* ef = static_cast<const ASN1_EXTERN_FUNCS*>(it->funcs);
      if (ef != nullptr && ef->asn1_ex_free != nullptr) frame::invoke_callback(ef->asn1_ex_free, pval, it);
      break;
    }
    case ASN1_ITYPE_CHOICE: {
      if (asn1_item_callback(it, ASN1_OP_FREE_PRE, pval) == 2) return;
      int i = asn1_get_choice_selector(pval, it);
      if (i >= 0 && i < it->tcount) {
        const ASN1_TEMPLATE* tt = &it->templates[i];
        asn1_template_free(asn1_get_field_ptr(pval, tt), tt);
      }
      asn1_item_callback(it, ASN1_OP_FREE_POST, pval);
      if (embed == 0) {
        CRYPTO_free(*pval, source_path, __LINE__);
        *pval = nullptr;
      }
      break;
    }
    case ASN1_ITYPE_NDEF_SEQUENCE:
    case ASN1_ITYPE_SEQUENCE: {
      if (asn1_do_lock(pval, -1, it) != 0) return;
      if (asn1_item_callback(it, ASN1_OP_FREE_PRE, pval) == 2) return;
      asn1_enc_free(pval, it);
      // Fields go in reverse order: a later field may depend on an earlier
      // one (the selector of an ANY DEFINED BY).
      for (int i = it->tcount - 1; i >= 0; --i) {
        const ASN1_TEMPLATE* seqtt = asn1_do_adb(pval, &it->templates[i], 0);
        if (seqtt == nullptr) continue;
        asn1_template_free(asn1_get_field_ptr(pval, seqtt), seqtt);
      }
      asn1_item_callback(it, ASN1_OP_FREE_POST, pval);
      if (embed == 0) {
        CRYPTO_free(*pval, source_path, __LINE__);
        *pval = nullptr;
      }
      break;
    }
    default:
      break;
  }
}

void asn1_template_free(ASN1_VALUE** pval, const ASN1_TEMPLATE* tt) {
  int embed = tt->flags & ASN1_TFLG_EMBED;
  ASN1_VALUE* tval;
  if (embed) {
    tval = reinterpret_cast<ASN1_VALUE*>(pval);
    pval = &tval;
  }
  if (tt->flags & ASN1_TFLG_SK_MASK) {
    auto* sk = reinterpret_cast<TOLVANE_STACK*>(*pval);
    const ASN1_ITEM* item = asn1_template_item(tt);
    for (int i = 0; i < TOLVANE_sk_num(sk); ++i) {
      auto* vtmp = static_cast<ASN1_VALUE*>(TOLVANE_sk_value(sk, i));
      asn1_item_embed_free(&vtmp, item, embed);
    }
    TOLVANE_sk_free(sk);
    *pval = nullptr;
  } else {
    asn1_item_embed_free(pval, asn1_template_item(tt), embed);
  }
}

void asn1_primitive_free(ASN1_VALUE** pval, const ASN1_ITEM* it, int embed) {
  if (it != nullptr && it->funcs != nullptr) {
    const auto* pf = static_cast<const ASN1_PRIMITIVE_FUNCS*>(it->funcs);
    if (embed) {
      if (pf->prim_clear != nullptr) {
        frame::invoke_callback(pf->prim_clear, pval, it);
        return;
      }
    } else if (pf->prim_free != nullptr) {
      frame::invoke_callback(pf->prim_free, pval, it);
      return;
    }
  }
  int utype;
  if (it == nullptr) {
    // The slot holds an ANY value: release what it holds, keep the record.
    auto* typ = reinterpret_cast<ASN1_TYPE*>(*pval);
    utype = typ->type;
    pval = &typ->value.asn1_value;
    if (*pval == nullptr) return;
  } else if (it->itype == ASN1_ITYPE_MSTRING) {
    utype = -1;
    if (*pval == nullptr) return;
  } else {
    utype = it->utype;
    if (utype == V_ASN1_BOOLEAN) {
      *reinterpret_cast<ASN1_BOOLEAN*>(pval) = it->size;
      return;
    }
    if (*pval == nullptr) return;
  }
  switch (utype) {
    case V_ASN1_OBJECT:
      ASN1_OBJECT_free(reinterpret_cast<ASN1_OBJECT*>(*pval));
      break;
    case V_ASN1_BOOLEAN:
      // Only inside an ANY value: the value word is the int itself.
      *reinterpret_cast<ASN1_BOOLEAN*>(pval) = -1;
      return;
    case V_ASN1_NULL:
      break;
    case V_ASN1_ANY:
      asn1_primitive_free(pval, nullptr, 0);
      CRYPTO_free(*pval, source_path, __LINE__);
      break;
    default:
      asn1_string_embed_free(reinterpret_cast<ASN1_STRING*>(*pval), embed);
      break;
  }
  *pval = nullptr;
}
