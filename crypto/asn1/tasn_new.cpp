// Construction of a fresh value from its item: every record zero-filled,
// every mandatory part created, every collection an empty stack, every
// default in place.
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/tasn_new";

void asn1_item_clear(ASN1_VALUE** pval, const ASN1_ITEM* it);

void asn1_template_clear(ASN1_VALUE** pval, const ASN1_TEMPLATE* tt) {
  // An ADB or collection field has no item of its own to clear it by.
  if (tt->flags & (ASN1_TFLG_ADB_MASK | ASN1_TFLG_SK_MASK))
    *pval = nullptr;
  else
    asn1_item_clear(pval, asn1_template_item(tt));
}

void asn1_item_clear(ASN1_VALUE** pval, const ASN1_ITEM* it) {
  switch (it->itype) {
    case ASN1_ITYPE_EXTERN: {
      const auto* ef = static_cast<const ASN1_EXTERN_FUNCS*>(it->funcs);
      if (ef != nullptr && ef->asn1_ex_clear != nullptr)
        frame::invoke_callback(ef->asn1_ex_clear, pval, it);
      else
        *pval = nullptr;
      break;
    }
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr) {
        asn1_template_clear(pval, it->templates);
        break;
      }
      [[fallthrough]];
    case ASN1_ITYPE_MSTRING:
      if (it->funcs != nullptr) {
        const auto* pf = static_cast<const ASN1_PRIMITIVE_FUNCS*>(it->funcs);
        if (pf->prim_clear != nullptr)
          frame::invoke_callback(pf->prim_clear, pval, it);
        else
          *pval = nullptr;
      } else if (it->itype == ASN1_ITYPE_PRIMITIVE && it->utype == V_ASN1_BOOLEAN) {
        *reinterpret_cast<ASN1_BOOLEAN*>(pval) = it->size;
      } else {
        *pval = nullptr;
      }
      break;
    case ASN1_ITYPE_SEQUENCE:
    case ASN1_ITYPE_CHOICE:
    case ASN1_ITYPE_NDEF_SEQUENCE:
      *pval = nullptr;
      break;
    default:
      break;
  }
}

int asn1_template_new(ASN1_VALUE** pval, const ASN1_TEMPLATE* tt) {
  ASN1_VALUE* tval;
  ASN1_VALUE** pv = pval;
  int embed = tt->flags & ASN1_TFLG_EMBED;
  if (embed) {
    tval = reinterpret_cast<ASN1_VALUE*>(pval);
    pv = &tval;
  }
  if (tt->flags & ASN1_TFLG_OPTIONAL) {
    asn1_template_clear(pv, tt);
    return 1;
  }
  if (tt->flags & ASN1_TFLG_ADB_MASK) {
    *pv = nullptr;
    return 1;
  }
  if (tt->flags & ASN1_TFLG_SK_MASK) {
    TOLVANE_STACK* skval = TOLVANE_sk_new_null();
    if (skval == nullptr) {
      err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_TEMPLATE_NEW, ERR_R_MALLOC_FAILURE, source_path);
      return 0;
    }
    *pv = reinterpret_cast<ASN1_VALUE*>(skval);
    return 1;
  }
  return asn1_item_embed_new(pv, asn1_template_item(tt), embed);
}

int asn1_primitive_new(ASN1_VALUE** pval, const ASN1_ITEM* it, int embed) {
  if (it == nullptr) return 0;
  if (it->funcs != nullptr) {
    const auto* pf = static_cast<const ASN1_PRIMITIVE_FUNCS*>(it->funcs);
    if (embed) {
      if (pf->prim_clear != nullptr) {
        frame::invoke_callback(pf->prim_clear, pval, it);
        return 1;
      }
    } else if (pf->prim_new != nullptr) {
      return frame::invoke_callback(pf->prim_new, pval, it);
    }
  }
  int utype = it->itype == ASN1_ITYPE_MSTRING ? -1 : it->utype;
  switch (utype) {
    case V_ASN1_OBJECT:
      *pval = reinterpret_cast<ASN1_VALUE*>(OBJ_nid2obj(NID_undef));
      return 1;
    case V_ASN1_BOOLEAN:
      *reinterpret_cast<ASN1_BOOLEAN*>(pval) = it->size;
      return 1;
    case V_ASN1_NULL:
      *pval = reinterpret_cast<ASN1_VALUE*>(1);
      return 1;
    case V_ASN1_ANY: {
      auto* typ = static_cast<ASN1_TYPE*>(CRYPTO_malloc(sizeof(ASN1_TYPE), source_path, __LINE__));
      if (typ == nullptr) {
        err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_PRIMITIVE_NEW, ERR_R_MALLOC_FAILURE, source_path);
        return 0;
      }
      typ->value.ptr = nullptr;
      typ->type = -1;
      *pval = reinterpret_cast<ASN1_VALUE*>(typ);
      return 1;
    }
    default:
      if (embed) {
        auto* str = reinterpret_cast<ASN1_STRING*>(*pval);
        std::memset(str, 0, sizeof(*str));
        str->type = utype;
        str->flags = ASN1_STRING_FLAG_EMBED;
      } else {
        *pval = reinterpret_cast<ASN1_VALUE*>(ASN1_STRING_type_new(utype));
        if (*pval != nullptr && it->itype == ASN1_ITYPE_MSTRING)
          reinterpret_cast<ASN1_STRING*>(*pval)->flags |= ASN1_STRING_FLAG_MSTRING;
      }
      return *pval != nullptr ? 1 : 0;
  }
}

// Allocates or zero-fills the record of a structured value.
bool record_new(ASN1_VALUE** pval, const ASN1_ITEM* it, int embed) {
  if (embed) {
    std::memset(*pval, 0, static_cast<size_t>(it->size));
    return true;
  }
  *pval = static_cast<ASN1_VALUE*>(CRYPTO_zalloc(static_cast<size_t>(it->size), source_path, __LINE__));
  return *pval != nullptr;
}

}  // namespace

int asn1_item_embed_new(ASN1_VALUE** pval, const ASN1_ITEM* it, int embed) {
  int reason = ERR_R_MALLOC_FAILURE;
  switch (it->itype) {
    case ASN1_ITYPE_EXTERN: {
      const auto* ef = static_cast<const ASN1_EXTERN_FUNCS*>(it->funcs);
      if (ef != nullptr && ef->asn1_ex_new != nullptr && !frame::invoke_callback(ef->asn1_ex_new, pval, it))
        goto err;
      return 1;
    }
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr) {
        if (!asn1_template_new(pval, it->templates)) goto err;
      } else if (!asn1_primitive_new(pval, it, embed)) {
        goto err;
      }
      return 1;
    case ASN1_ITYPE_MSTRING:
      if (!asn1_primitive_new(pval, it, embed)) goto err;
      return 1;
    case ASN1_ITYPE_CHOICE: {
      int i = asn1_item_callback(it, ASN1_OP_NEW_PRE, pval);
      if (i == 0) {
        reason = ASN1_R_AUX_ERROR;
        goto err;
      }
      if (i == 2) return 1;
      if (!record_new(pval, it, embed)) goto err;
      asn1_set_choice_selector(pval, -1, it);
      if (!asn1_item_callback(it, ASN1_OP_NEW_POST, pval)) {
        reason = ASN1_R_AUX_ERROR;
        goto err_free;
      }
      return 1;
    }
    case ASN1_ITYPE_NDEF_SEQUENCE:
    case ASN1_ITYPE_SEQUENCE: {
      int i = asn1_item_callback(it, ASN1_OP_NEW_PRE, pval);
      if (i == 0) {
        reason = ASN1_R_AUX_ERROR;
        goto err;
      }
      if (i == 2) return 1;
      if (!record_new(pval, it, embed)) goto err;
      if (asn1_do_lock(pval, 0, it) < 0) {
        if (!embed) {
          CRYPTO_free(*pval, source_path, __LINE__);
          *pval = nullptr;
        }
        goto err;
      }
      asn1_enc_init(pval, it);
      for (int j = 0; j < it->tcount; ++j) {
        const ASN1_TEMPLATE* tt = &it->templates[j];
        if (!asn1_template_new(asn1_get_field_ptr(pval, tt), tt)) goto err_free;
      }
      if (!asn1_item_callback(it, ASN1_OP_NEW_POST, pval)) {
        reason = ASN1_R_AUX_ERROR;
        goto err_free;
      }
      return 1;
    }
    default:
      return 1;
  }
err_free:
  asn1_item_embed_free(pval, it, embed);
err:
  err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_ITEM_EMBED_NEW, reason, source_path);
  return 0;
}

extern "C" int ASN1_item_ex_new(ASN1_VALUE** pval, const ASN1_ITEM* it) {
  return asn1_item_embed_new(pval, it, 0);
}

extern "C" ASN1_VALUE* ASN1_item_new(const ASN1_ITEM* it) {
  ASN1_VALUE* ret = nullptr;
  if (ASN1_item_ex_new(&ret, it) > 0) return ret;
  return nullptr;
}
