// The item encoder: DER (or the streaming form with indefinite lengths) of
// a value of any item. Every value is measured before it is written.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/asn1_object_record.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/tasn_enc";

// The streaming request travels in the class word.
constexpr int asn1_tflg_ndef = ASN1_TFLG_NDEF;

struct SETOF_ENTRY {
  unsigned char* data;
  int length;
  ASN1_VALUE* field;
};

int asn1_template_ex_i2d(ASN1_VALUE** pval, unsigned char** out, const ASN1_TEMPLATE* tt,
                         int tag, int iclass);

int der_cmp(const void* a, const void* b) {
  const auto* d1 = static_cast<const SETOF_ENTRY*>(a);
  const auto* d2 = static_cast<const SETOF_ENTRY*>(b);
  int cmplen = d1->length < d2->length ? d1->length : d2->length;
  int i = std::memcmp(d1->data, d2->data, static_cast<size_t>(cmplen));
  if (i != 0) return i;
  return d1->length - d2->length;
}

// Writes the elements of a collection; SET OF in DER order, written back
// into the collection when asked.
bool asn1_set_seq_out(TOLVANE_STACK* sk, unsigned char** out, int skcontlen, const ASN1_ITEM* item,
                      int do_sort, int iclass) {
  int n = TOLVANE_sk_num(sk);
  if (!do_sort || n < 2) {
    for (int i = 0; i < n; ++i) {
      auto* skitem = static_cast<ASN1_VALUE*>(TOLVANE_sk_value(sk, i));
      if (ASN1_item_ex_i2d(&skitem, out, item, -1, iclass) < 0) return false;
    }
    return true;
  }
  auto* derlst = static_cast<SETOF_ENTRY*>(
      CRYPTO_malloc(static_cast<size_t>(n) * sizeof(SETOF_ENTRY), source_path, __LINE__));
  if (derlst == nullptr) return false;
  auto* tmpdat = static_cast<unsigned char*>(
      CRYPTO_malloc(static_cast<size_t>(skcontlen), source_path, __LINE__));
  if (tmpdat == nullptr) {
    CRYPTO_free(derlst, source_path, __LINE__);
    return false;
  }
  unsigned char* p = tmpdat;
  for (int i = 0; i < n; ++i) {
    auto* skitem = static_cast<ASN1_VALUE*>(TOLVANE_sk_value(sk, i));
    derlst[i].data = p;
    derlst[i].length = ASN1_item_ex_i2d(&skitem, &p, item, -1, iclass);
    derlst[i].field = skitem;
    if (derlst[i].length < 0) {
      CRYPTO_free(derlst, source_path, __LINE__);
      CRYPTO_free(tmpdat, source_path, __LINE__);
      return false;
    }
  }
  std::qsort(derlst, static_cast<size_t>(n), sizeof(*derlst), der_cmp);
  p = *out;
  for (int i = 0; i < n; ++i) {
    std::memcpy(p, derlst[i].data, static_cast<size_t>(derlst[i].length));
    p += derlst[i].length;
  }
  *out = p;
  if (do_sort == 2) {
    for (int i = 0; i < n; ++i) TOLVANE_sk_set(sk, i, derlst[i].field);
  }
  CRYPTO_free(derlst, source_path, __LINE__);
  CRYPTO_free(tmpdat, source_path, __LINE__);
  return true;
}

int asn1_ex_i2c(ASN1_VALUE** pval, unsigned char* cout, int* putype, const ASN1_ITEM* it) {
  if (it->funcs != nullptr) {
    const auto* pf = static_cast<const ASN1_PRIMITIVE_FUNCS*>(it->funcs);
    if (pf->prim_i2c != nullptr) return frame::invoke_callback(pf->prim_i2c, pval, cout, putype, it);
  }
  if (it->itype != ASN1_ITYPE_PRIMITIVE || it->utype != V_ASN1_BOOLEAN) {
    if (*pval == nullptr) return -1;
  }
  int utype;
  if (it->itype == ASN1_ITYPE_MSTRING) {
    utype = reinterpret_cast<ASN1_STRING*>(*pval)->type;
    // A negative INTEGER or ENUMERATED keeps its sign in the type: the tag
    // is the type without it, the content the signed value.
    if ((utype & ~V_ASN1_NEG) == V_ASN1_INTEGER || (utype & ~V_ASN1_NEG) == V_ASN1_ENUMERATED)
      utype &= ~V_ASN1_NEG;
    *putype = utype;
  } else if (it->utype == V_ASN1_ANY) {
    auto* typ = reinterpret_cast<ASN1_TYPE*>(*pval);
    utype = typ->type;
    *putype = utype;
    pval = &typ->value.asn1_value;
  } else {
    utype = *putype;
  }
  const unsigned char* cont;
  unsigned char c;
  int len;
  switch (utype) {
    case V_ASN1_OBJECT: {
      auto* otmp = reinterpret_cast<ASN1_OBJECT*>(*pval);
      cont = otmp->data;
      len = otmp->length;
      if (cont == nullptr || len == 0) return -1;
      break;
    }
    case V_ASN1_NULL:
      cont = nullptr;
      len = 0;
      break;
    case V_ASN1_BOOLEAN: {
      ASN1_BOOLEAN tbool = *reinterpret_cast<ASN1_BOOLEAN*>(pval);
      if (tbool == -1) return -1;
      if (it->utype != V_ASN1_ANY) {
        // The default value is not written.
        if (tbool && it->size > 0) return -1;
        if (!tbool && it->size == 0) return -1;
      }
      c = static_cast<unsigned char>(tbool);
      cont = &c;
      len = 1;
      break;
    }
    case V_ASN1_BIT_STRING:
      return i2c_ASN1_BIT_STRING(reinterpret_cast<ASN1_BIT_STRING*>(*pval), cout != nullptr ? &cout : nullptr);
    case V_ASN1_INTEGER:
    case V_ASN1_ENUMERATED:
      return i2c_ASN1_INTEGER(reinterpret_cast<ASN1_INTEGER*>(*pval), cout != nullptr ? &cout : nullptr);
    case V_ASN1_UNDEF:
      // A value whose type was never set has no encoding.
      return -3;
    default: {
      auto* strtmp = reinterpret_cast<ASN1_STRING*>(*pval);
      if (it->size == ASN1_TFLG_NDEF && (strtmp->flags & ASN1_STRING_FLAG_NDEF)) {
        if (cout != nullptr) {
          strtmp->data = cout;
          strtmp->length = 0;
        }
        return -2;
      }
      cont = strtmp->data;
      len = strtmp->length;
      break;
    }
  }
  if (cout != nullptr && len != 0) std::memcpy(cout, cont, static_cast<size_t>(len));
  return len;
}

int asn1_i2d_ex_primitive(ASN1_VALUE** pval, unsigned char** out, const ASN1_ITEM* it, int tag,
                          int aclass) {
  int utype = it->utype;
  int len = asn1_ex_i2c(pval, nullptr, &utype, it);
  int ndef = 0;
  if (len == -3) return -1;
  bool usetag = !(utype == V_ASN1_SEQUENCE || utype == V_ASN1_SET || utype == V_ASN1_OTHER);
  if (len == -1) return 0;
  if (len == -2) {
    ndef = 2;
    len = 0;
  }
  if (tag == -1) tag = utype;
  if (out != nullptr) {
    if (usetag) ASN1_put_object(out, ndef, len, tag, aclass);
    asn1_ex_i2c(pval, *out, &utype, it);
    if (ndef)
      ASN1_put_eoc(out);
    else
      *out += len;
  }
  if (usetag) return ASN1_object_size(ndef, len, tag);
  return len;
}

int asn1_item_flags_i2d(ASN1_VALUE* val, unsigned char** out, const ASN1_ITEM* it, int flags) {
  if (out != nullptr && *out == nullptr) {
    int len = ASN1_item_ex_i2d(&val, nullptr, it, -1, flags);
    if (len <= 0) return len;
    auto* buf = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(len), source_path, __LINE__));
    if (buf == nullptr) {
      err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_ITEM_FLAGS_I2D, ERR_R_MALLOC_FAILURE, source_path);
      return -1;
    }
    unsigned char* p = buf;
    if (ASN1_item_ex_i2d(&val, &p, it, -1, flags) != len) {
      CRYPTO_free(buf, source_path, __LINE__);
      return -1;
    }
    *out = buf;
    return len;
  }
  return ASN1_item_ex_i2d(&val, out, it, -1, flags);
}

int asn1_template_ex_i2d(ASN1_VALUE** pval, unsigned char** out, const ASN1_TEMPLATE* tt,
                         int tag, int iclass) {
  uint32_t flags = tt->flags;
  ASN1_VALUE* tval;
  if (flags & ASN1_TFLG_EMBED) {
    tval = reinterpret_cast<ASN1_VALUE*>(pval);
    pval = &tval;
  }
  int ttag, tclass;
  if (flags & ASN1_TFLG_TAG_MASK) {
    // A template cannot be tagged twice.
    if (tag != -1) return -1;
    ttag = tt->tag;
    tclass = flags & ASN1_TFLG_TAG_CLASS;
  } else if (tag != -1) {
    ttag = tag;
    tclass = iclass & ASN1_TFLG_TAG_CLASS;
  } else {
    ttag = -1;
    tclass = 0;
  }
  iclass &= ~ASN1_TFLG_TAG_CLASS;
  int ndef = ((flags & ASN1_TFLG_NDEF) && (iclass & asn1_tflg_ndef)) ? 2 : 1;

  if (flags & ASN1_TFLG_SK_MASK) {
    auto* sk = reinterpret_cast<TOLVANE_STACK*>(*pval);
    if (sk == nullptr) return 0;
    int isset;
    if (flags & ASN1_TFLG_SET_OF) {
      isset = (flags & ASN1_TFLG_SEQUENCE_OF) ? 2 : 1;
    } else {
      isset = 0;
    }
    int sktag, skaclass;
    if (ttag != -1 && !(flags & ASN1_TFLG_EXPTAG)) {
      sktag = ttag;
      skaclass = tclass;
    } else {
      skaclass = V_ASN1_UNIVERSAL;
      sktag = isset ? V_ASN1_SET : V_ASN1_SEQUENCE;
    }
    const ASN1_ITEM* item = asn1_template_item(tt);
    int skcontlen = 0;
    for (int i = 0; i < TOLVANE_sk_num(sk); ++i) {
      auto* skitem = static_cast<ASN1_VALUE*>(TOLVANE_sk_value(sk, i));
      int tmplen = ASN1_item_ex_i2d(&skitem, nullptr, item, -1, iclass);
      if (tmplen == -1 || skcontlen > INT_MAX - tmplen) return -1;
      skcontlen += tmplen;
    }
    int sklen = ASN1_object_size(ndef, skcontlen, sktag);
    if (sklen == -1) return -1;
    int ret = (flags & ASN1_TFLG_EXPTAG) ? ASN1_object_size(ndef, sklen, ttag) : sklen;
    if (out == nullptr || ret == -1) return ret;
    if (flags & ASN1_TFLG_EXPTAG) ASN1_put_object(out, ndef, sklen, ttag, tclass);
    ASN1_put_object(out, ndef, skcontlen, sktag, skaclass);
    if (!asn1_set_seq_out(sk, out, skcontlen, item, isset, iclass)) return -1;
    if (ndef == 2) {
      ASN1_put_eoc(out);
      if (flags & ASN1_TFLG_EXPTAG) ASN1_put_eoc(out);
    }
    return ret;
  }

  if (flags & ASN1_TFLG_EXPTAG) {
    int i = ASN1_item_ex_i2d(pval, nullptr, asn1_template_item(tt), -1, iclass);
    if (i == 0) return 0;
    if (i < 0) return -1;
    int ret = ASN1_object_size(ndef, i, ttag);
    if (out != nullptr && ret != -1) {
      ASN1_put_object(out, ndef, i, ttag, tclass);
      if (ASN1_item_ex_i2d(pval, out, asn1_template_item(tt), -1, iclass) < 0) return -1;
      if (ndef == 2) ASN1_put_eoc(out);
    }
    return ret;
  }
  return ASN1_item_ex_i2d(pval, out, asn1_template_item(tt), ttag, tclass | iclass);
}

}  // namespace

extern "C" int ASN1_item_i2d(ASN1_VALUE* val, unsigned char** out, const ASN1_ITEM* it) {
  return asn1_item_flags_i2d(val, out, it, 0);
}

extern "C" int ASN1_item_ndef_i2d(ASN1_VALUE* val, unsigned char** out, const ASN1_ITEM* it) {
  return asn1_item_flags_i2d(val, out, it, asn1_tflg_ndef);
}

extern "C" int ASN1_item_ex_i2d(ASN1_VALUE** pval, unsigned char** out, const ASN1_ITEM* it,
                                int tag, int aclass) {
  if (it->itype != ASN1_ITYPE_PRIMITIVE && *pval == nullptr) return 0;
  switch (it->itype) {
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr) return asn1_template_ex_i2d(pval, out, it->templates, tag, aclass);
      return asn1_i2d_ex_primitive(pval, out, it, tag, aclass);
    case ASN1_ITYPE_MSTRING:
      if (tag != -1) {
        err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_ITEM_EX_I2D, ASN1_R_BAD_TEMPLATE, source_path);
        return -1;
      }
      return asn1_i2d_ex_primitive(pval, out, it, -1, aclass);
    case ASN1_ITYPE_EXTERN: {
      const auto* ef = static_cast<const ASN1_EXTERN_FUNCS*>(it->funcs);
      return frame::invoke_callback(ef->asn1_ex_i2d, pval, out, it, tag, aclass);
    }
    case ASN1_ITYPE_CHOICE: {
      if (tag != -1) {
        err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_ITEM_EX_I2D, ASN1_R_BAD_TEMPLATE, source_path);
        return -1;
      }
      if (!asn1_item_callback(it, ASN1_OP_I2D_PRE, pval)) return 0;
      int i = asn1_get_choice_selector(pval, it);
      if (i >= 0 && i < it->tcount) {
        const ASN1_TEMPLATE* chtt = &it->templates[i];
        return asn1_template_ex_i2d(asn1_get_field_ptr(pval, chtt), out, chtt, -1, aclass);
      }
      asn1_item_callback(it, ASN1_OP_I2D_POST, pval);
      return 0;
    }
    case ASN1_ITYPE_NDEF_SEQUENCE:
    case ASN1_ITYPE_SEQUENCE: {
      int ndef = (it->itype == ASN1_ITYPE_NDEF_SEQUENCE && (aclass & asn1_tflg_ndef)) ? 2 : 1;
      int seqcontlen;
      if (asn1_enc_restore(&seqcontlen, out, pval, it)) return seqcontlen;
      seqcontlen = 0;
      if (tag == -1) {
        tag = V_ASN1_SEQUENCE;
        aclass = (aclass & ~ASN1_TFLG_TAG_CLASS) | V_ASN1_UNIVERSAL;
      }
      if (!asn1_item_callback(it, ASN1_OP_I2D_PRE, pval)) return 0;
      for (int i = 0; i < it->tcount; ++i) {
        const ASN1_TEMPLATE* seqtt = asn1_do_adb(pval, &it->templates[i], 1);
        if (seqtt == nullptr) return 0;
        int tmplen = asn1_template_ex_i2d(asn1_get_field_ptr(pval, seqtt), nullptr, seqtt, -1, aclass);
        if (tmplen == -1 || tmplen > INT_MAX - seqcontlen) return -1;
        seqcontlen += tmplen;
      }
      int seqlen = ASN1_object_size(ndef, seqcontlen, tag);
      if (out == nullptr || seqlen == -1) return seqlen;
      ASN1_put_object(out, ndef, seqcontlen, tag, aclass);
      for (int i = 0; i < it->tcount; ++i) {
        const ASN1_TEMPLATE* seqtt = asn1_do_adb(pval, &it->templates[i], 1);
        if (seqtt == nullptr) return 0;
        if (asn1_template_ex_i2d(asn1_get_field_ptr(pval, seqtt), out, seqtt, -1, aclass) < 0) return -1;
      }
      if (ndef == 2) ASN1_put_eoc(out);
      if (!asn1_item_callback(it, ASN1_OP_I2D_POST, pval)) return 0;
      return seqlen;
    }
    default:
      return 0;
  }
}
