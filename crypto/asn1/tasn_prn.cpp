// The item printer: any value as an indented tree of named fields, driven
// by the item and template records, with a print context choosing what is
// shown.
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

struct asn1_pctx_st {
  uint32_t flags;
  uint32_t nm_flags;
  uint32_t cert_flags;
  uint32_t oid_flags;
  uint32_t str_flags;
};

namespace {

constexpr const char source_path[] = "crypto/asn1/tasn_prn";

constexpr ASN1_PCTX default_pctx = {ASN1_PCTX_FLAGS_SHOW_ABSENT, 0, 0, 0, 0};

constexpr char spaces[] = "                    ";
constexpr int spaces_per_write = sizeof spaces - 1;

bool put(BIO* out, const char* text) {
  const int len = static_cast<int>(std::strlen(text));
  return BIO_write(out, text, len) == len;
}

bool print_text_and_free(BIO* out, char* text) {
  if (text == nullptr) return false;
  const bool ok = put(out, text) && put(out, "\n");
  CRYPTO_free(text, source_path, __LINE__);
  return ok;
}

bool print_boolean(BIO* out, ASN1_VALUE** fld, const ASN1_ITEM* it) {
  int value;
  std::memcpy(&value, fld, sizeof value);
  if (value == -1) value = it->size;
  const char* text = value == -1 ? "BOOL ABSENT" : value != 0 ? "TRUE" : "FALSE";
  return put(out, text) && put(out, "\n");
}

bool print_object(BIO* out, const ASN1_OBJECT* obj) {
  char numeric[80];
  OBJ_obj2txt(numeric, sizeof numeric, obj, 1);
  const char* ln = OBJ_nid2ln(OBJ_obj2nid(obj));
  if (ln == nullptr) ln = "";
  return BIO_printf(out, "%s (%s)\n", ln, numeric) > 0;
}

bool print_bytes(BIO* out, const ASN1_STRING* str, int indent) {
  if (str->type == V_ASN1_BIT_STRING) {
    if (BIO_printf(out, " (%ld unused bits)\n", str->flags & 0x7) <= 0) return false;
  } else if (!put(out, "\n")) {
    return false;
  }
  return str->length <= 0 ||
         BIO_dump_indent(out, reinterpret_cast<const char*>(str->data), str->length, indent + 2) > 0;
}

// The value of a primitive or multi-type string item, after its prefix.
bool print_primitive_value(BIO* out, ASN1_VALUE** fld, const ASN1_ITEM* it, int indent,
                           const ASN1_PCTX* pctx) {
  int utype;
  if (it->itype == ASN1_ITYPE_MSTRING)
    utype = reinterpret_cast<ASN1_STRING*>(*fld)->type & ~V_ASN1_NEG;
  else
    utype = it->utype;
  bool show_type = (pctx->flags & ASN1_PCTX_FLAGS_SHOW_TYPE) != 0;
  if (utype == V_ASN1_ANY) {
    auto* any = reinterpret_cast<ASN1_TYPE*>(*fld);
    utype = any->type;
    fld = &any->value.asn1_value;
    show_type = (pctx->flags & ASN1_PCTX_FLAGS_NO_ANY_TYPE) == 0;
  }
  if (utype == V_ASN1_NULL) return put(out, "NULL\n");
  if (show_type && !(put(out, ASN1_tag2str(utype)) && put(out, ":"))) return false;
  auto* str = reinterpret_cast<ASN1_STRING*>(*fld);
  switch (utype) {
    case V_ASN1_BOOLEAN:
      return print_boolean(out, fld, it);
    case V_ASN1_INTEGER:
      return print_text_and_free(out, i2s_ASN1_INTEGER(nullptr, str));
    case V_ASN1_ENUMERATED:
      return print_text_and_free(out, i2s_ASN1_ENUMERATED(nullptr, str));
    case V_ASN1_OBJECT:
      return print_object(out, reinterpret_cast<ASN1_OBJECT*>(*fld));
    case V_ASN1_BIT_STRING:
    case V_ASN1_OCTET_STRING:
      return print_bytes(out, str, indent);
    case V_ASN1_UTCTIME:
      return ASN1_UTCTIME_print(out, str) != 0 && put(out, "\n");
    case V_ASN1_GENERALIZEDTIME:
      return ASN1_GENERALIZEDTIME_print(out, str) != 0 && put(out, "\n");
    case V_ASN1_SEQUENCE:
    case V_ASN1_SET:
    case V_ASN1_OTHER:
      return put(out, "\n") && ASN1_parse_dump(out, str->data, str->length, indent, 0) > 0;
    default:
      // An empty string prints nothing and is no failure.
      return ASN1_STRING_print_ex(out, str, pctx->str_flags) >= 0 && put(out, "\n");
  }
}

bool print_primitive(BIO* out, ASN1_VALUE** fld, const ASN1_ITEM* it, int indent,
                     const char* fname, const char* sname, const ASN1_PCTX* pctx) {
  if (!asn1_print_fsname(out, indent, fname, sname, pctx)) return false;
  const auto* pf = static_cast<const ASN1_PRIMITIVE_FUNCS*>(it->funcs);
  if (it->itype == ASN1_ITYPE_PRIMITIVE && pf != nullptr && pf->prim_print != nullptr)
    return frame::invoke_callback(pf->prim_print, out, fld, it, indent, pctx) != 0;
  return print_primitive_value(out, fld, it, indent, pctx);
}

bool print_extern(BIO* out, ASN1_VALUE** fld, const ASN1_ITEM* it, int indent, const char* fname,
                  const char* sname, int nohdr, const ASN1_PCTX* pctx) {
  if (nohdr == 0 && !asn1_print_fsname(out, indent, fname, sname, pctx)) return false;
  const auto* ef = static_cast<const ASN1_EXTERN_FUNCS*>(it->funcs);
  if (ef != nullptr && ef->asn1_ex_print != nullptr) {
    const int i = frame::invoke_callback(ef->asn1_ex_print, out, fld, indent, "", pctx);
    if (i == 0) return false;
    return i != 2 || put(out, "\n");
  }
  return sname == nullptr || BIO_printf(out, ":EXTERNAL TYPE %s\n", sname) > 0;
}

bool print_sequence(BIO* out, ASN1_VALUE** fld, const ASN1_ITEM* it, int indent,
                    const char* fname, const char* sname, int nohdr, const ASN1_PCTX* pctx) {
  if (nohdr == 0 && !asn1_print_fsname(out, indent, fname, sname, pctx)) return false;
  if ((fname != nullptr || sname != nullptr) &&
      !put(out, (pctx->flags & ASN1_PCTX_FLAGS_SHOW_SEQUENCE) ? " {\n" : "\n"))
    return false;
  ASN1_PRINT_ARG parg = {out, indent, pctx};
  const int pre = asn1_item_callback(it, ASN1_OP_PRINT_PRE, fld, &parg);
  if (pre == 0) return false;
  if (pre == 2) return true;
  for (int i = 0; i < it->tcount; ++i) {
    const ASN1_TEMPLATE* seqtt = asn1_do_adb(fld, &it->templates[i], 1);
    if (seqtt == nullptr) return false;
    if (!asn1_template_print_ctx(out, asn1_get_field_ptr(fld, seqtt), indent + 2, seqtt, pctx))
      return false;
  }
  if ((pctx->flags & ASN1_PCTX_FLAGS_SHOW_SEQUENCE) && BIO_printf(out, "%*s}\n", indent, "") < 0)
    return false;
  return asn1_item_callback(it, ASN1_OP_PRINT_POST, fld, &parg) != 0;
}

bool print_collection(BIO* out, ASN1_VALUE** fld, int indent, const ASN1_TEMPLATE* tt,
                      const char* fname, const ASN1_PCTX* pctx) {
  auto* stack = reinterpret_cast<TOLVANE_STACK*>(*fld);
  if (fname != nullptr) {
    int written;
    if (pctx->flags & ASN1_PCTX_FLAGS_SHOW_SSOF)
      written = BIO_printf(out, "%*s%s OF %s {\n", indent, "",
                           (tt->flags & ASN1_TFLG_SET_OF) ? "SET" : "SEQUENCE", fname);
    else
      written = BIO_printf(out, "%*s%s:\n", indent, "", fname);
    if (written <= 0) return false;
  }
  const ASN1_ITEM* item = asn1_template_item(tt);
  const int count = TOLVANE_sk_num(stack);
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !put(out, "\n")) return false;
    auto* element = static_cast<ASN1_VALUE*>(TOLVANE_sk_value(stack, i));
    if (!asn1_item_print_ctx(out, &element, indent + 2, item, nullptr, nullptr, 1, pctx))
      return false;
  }
  if (count <= 0 &&
      BIO_printf(out, "%*s<%s>\n", indent + 2, "", stack == nullptr ? "ABSENT" : "EMPTY") <= 0)
    return false;
  return (pctx->flags & ASN1_PCTX_FLAGS_SHOW_SEQUENCE) == 0 ||
         BIO_printf(out, "%*s}\n", indent, "") > 0;
}

}  // namespace

int asn1_print_fsname(BIO* out, int indent, const char* fname, const char* sname,
                      const ASN1_PCTX* pctx) {
  while (indent > spaces_per_write) {
    if (BIO_write(out, spaces, spaces_per_write) != spaces_per_write) return 0;
    indent -= spaces_per_write;
  }
  if (indent > 0 && BIO_write(out, spaces, indent) != indent) return 0;
  if (pctx->flags & ASN1_PCTX_FLAGS_NO_STRUCT_NAME) sname = nullptr;
  if (pctx->flags & ASN1_PCTX_FLAGS_NO_FIELD_NAME) fname = nullptr;
  if (fname == nullptr && sname == nullptr) return 1;
  if (fname != nullptr && !put(out, fname)) return 0;
  if (sname != nullptr) {
    if (fname != nullptr ? BIO_printf(out, " (%s)", sname) <= 0 : !put(out, sname)) return 0;
  }
  return BIO_write(out, ": ", 2) == 2 ? 1 : 0;
}

int asn1_template_print_ctx(BIO* out, ASN1_VALUE** fld, int indent, const ASN1_TEMPLATE* tt,
                            const ASN1_PCTX* pctx) {
  const char* fname = (pctx->flags & ASN1_PCTX_FLAGS_NO_FIELD_NAME) ? nullptr : tt->field_name;
  const char* sname =
      (pctx->flags & ASN1_PCTX_FLAGS_SHOW_FIELD_STRUCT_NAME) ? asn1_template_item(tt)->sname : nullptr;
  // An embedded field lies in the parent itself: print it through a slot
  // that points at it.
  ASN1_VALUE* embedded;
  if (tt->flags & ASN1_TFLG_EMBED) {
    embedded = reinterpret_cast<ASN1_VALUE*>(fld);
    fld = &embedded;
  }
  if (tt->flags & ASN1_TFLG_SK_MASK) return print_collection(out, fld, indent, tt, fname, pctx) ? 1 : 0;
  return asn1_item_print_ctx(out, fld, indent, asn1_template_item(tt), fname, sname, 0, pctx);
}

int asn1_item_print_ctx(BIO* out, ASN1_VALUE** fld, int indent, const ASN1_ITEM* it,
                        const char* fname, const char* sname, int nohdr, const ASN1_PCTX* pctx) {
  const bool plain_boolean = it->itype == ASN1_ITYPE_PRIMITIVE && it->utype == V_ASN1_BOOLEAN;
  if (!plain_boolean && *fld == nullptr) {
    if ((pctx->flags & ASN1_PCTX_FLAGS_SHOW_ABSENT) == 0) return 1;
    if (nohdr == 0 && !asn1_print_fsname(out, indent, fname, sname, pctx)) return 0;
    return put(out, "<ABSENT>\n") ? 1 : 0;
  }
  bool ok;
  switch (it->itype) {
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr) return asn1_template_print_ctx(out, fld, indent, it->templates, pctx);
      ok = print_primitive(out, fld, it, indent, fname, sname, pctx);
      break;
    case ASN1_ITYPE_MSTRING:
      ok = print_primitive(out, fld, it, indent, fname, sname, pctx);
      break;
    case ASN1_ITYPE_EXTERN:
      ok = print_extern(out, fld, it, indent, fname, sname, nohdr, pctx);
      break;
    case ASN1_ITYPE_CHOICE: {
      const int i = asn1_get_choice_selector(fld, it);
      if (i < 0 || i >= it->tcount) return BIO_printf(out, "ERROR: selector [%d] invalid\n", i) > 0 ? 1 : 0;
      const ASN1_TEMPLATE* tt = &it->templates[i];
      return asn1_template_print_ctx(out, asn1_get_field_ptr(fld, tt), indent, tt, pctx);
    }
    case ASN1_ITYPE_SEQUENCE:
    case ASN1_ITYPE_NDEF_SEQUENCE:
      ok = print_sequence(out, fld, it, indent, fname, sname, nohdr, pctx);
      break;
    default:
      BIO_printf(out, "Unprocessed type %d\n", it->itype);
      return 0;
  }
  return ok ? 1 : 0;
}

extern "C" int ASN1_item_print(BIO* out, ASN1_VALUE* ifld, int indent, const ASN1_ITEM* it,
                               const ASN1_PCTX* pctx) {
  if (pctx == nullptr) pctx = &default_pctx;
  const char* sname = (pctx->flags & ASN1_PCTX_FLAGS_NO_STRUCT_NAME) ? nullptr : it->sname;
  return asn1_item_print_ctx(out, &ifld, indent, it, nullptr, sname, 0, pctx);
}

extern "C" ASN1_PCTX* ASN1_PCTX_new(void) {
  auto* ret = static_cast<ASN1_PCTX*>(CRYPTO_zalloc(sizeof(ASN1_PCTX), source_path, __LINE__));
  if (ret == nullptr) err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_PCTX_NEW, ERR_R_MALLOC_FAILURE, source_path);
  return ret;
}

extern "C" void ASN1_PCTX_free(ASN1_PCTX* p) { CRYPTO_free(p, source_path, __LINE__); }

extern "C" unsigned long ASN1_PCTX_get_flags(const ASN1_PCTX* p) { return p->flags; }
extern "C" void ASN1_PCTX_set_flags(ASN1_PCTX* p, unsigned long flags) { p->flags = static_cast<uint32_t>(flags); }
extern "C" unsigned long ASN1_PCTX_get_nm_flags(const ASN1_PCTX* p) { return p->nm_flags; }
extern "C" void ASN1_PCTX_set_nm_flags(ASN1_PCTX* p, unsigned long flags) { p->nm_flags = static_cast<uint32_t>(flags); }
extern "C" unsigned long ASN1_PCTX_get_cert_flags(const ASN1_PCTX* p) { return p->cert_flags; }
extern "C" void ASN1_PCTX_set_cert_flags(ASN1_PCTX* p, unsigned long flags) { p->cert_flags = static_cast<uint32_t>(flags); }
extern "C" unsigned long ASN1_PCTX_get_oid_flags(const ASN1_PCTX* p) { return p->oid_flags; }
extern "C" void ASN1_PCTX_set_oid_flags(ASN1_PCTX* p, unsigned long flags) { p->oid_flags = static_cast<uint32_t>(flags); }
extern "C" unsigned long ASN1_PCTX_get_str_flags(const ASN1_PCTX* p) { return p->str_flags; }
extern "C" void ASN1_PCTX_set_str_flags(ASN1_PCTX* p, unsigned long flags) { p->str_flags = static_cast<uint32_t>(flags); }
