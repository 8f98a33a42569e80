// Algorithm identifiers and their list form.
#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/item.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

constexpr ASN1_TEMPLATE algor_fields[] = {
    asn1::field(offsetof(X509_ALGOR, algorithm), "algorithm", ASN1_OBJECT_item),
    asn1::field(offsetof(X509_ALGOR, parameter), "parameter", ASN1_ANY_item).optional(),
};
constexpr ASN1_ITEM algor_item = asn1::sequence<X509_ALGOR>("X509_ALGOR", algor_fields);

constexpr ASN1_TEMPLATE algors_field =
    asn1::field(0, "algorithms", X509_ALGOR_item).sequence_of();
constexpr ASN1_ITEM algors_item = asn1::item_template("X509_ALGORS", &algors_field);

}  // namespace

extern "C" const ASN1_ITEM* X509_ALGOR_item(void) { return &algor_item; }
extern "C" const ASN1_ITEM* X509_ALGORS_item(void) { return &algors_item; }

extern "C" X509_ALGOR* X509_ALGOR_new(void) { return asn1::make<X509_ALGOR>(&algor_item); }
extern "C" void X509_ALGOR_free(X509_ALGOR* a) { asn1::release(a, &algor_item); }
extern "C" X509_ALGOR* d2i_X509_ALGOR(X509_ALGOR** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &algor_item);
}
extern "C" int i2d_X509_ALGOR(X509_ALGOR* a, unsigned char** out) {
  return asn1::i2d(a, out, &algor_item);
}
extern "C" X509_ALGORS* d2i_X509_ALGORS(X509_ALGORS** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &algors_item);
}
extern "C" int i2d_X509_ALGORS(X509_ALGORS* a, unsigned char** out) {
  return asn1::i2d(a, out, &algors_item);
}

extern "C" int X509_ALGOR_set0(X509_ALGOR* alg, ASN1_OBJECT* aobj, int ptype, void* pval) {
  if (alg == nullptr) return 0;
  if (ptype != V_ASN1_UNDEF && alg->parameter == nullptr) {
    alg->parameter = ASN1_TYPE_new();
    if (alg->parameter == nullptr) return 0;
  }
  ASN1_OBJECT_free(alg->algorithm);
  alg->algorithm = aobj;
  if (ptype == 0) return 1;
  if (ptype == V_ASN1_UNDEF) {
    ASN1_TYPE_free(alg->parameter);
    alg->parameter = nullptr;
  } else {
    ASN1_TYPE_set(alg->parameter, ptype, pval);
  }
  return 1;
}

extern "C" void X509_ALGOR_get0(const ASN1_OBJECT** paobj, int* pptype, const void** ppval,
                                const X509_ALGOR* algor) {
  if (paobj != nullptr) *paobj = algor->algorithm;
  if (pptype == nullptr) return;
  if (algor->parameter == nullptr) {
    *pptype = V_ASN1_UNDEF;
    return;
  }
  *pptype = algor->parameter->type;
  if (ppval != nullptr) *ppval = algor->parameter->value.ptr;
}

extern "C" void X509_ALGOR_set_md(X509_ALGOR* alg, const EVP_MD* md) {
  if (alg == nullptr) return;
  int param_type = (EVP_MD_flags(md) & EVP_MD_FLAG_DIGALGID_ABSENT) ? V_ASN1_UNDEF : V_ASN1_NULL;
  X509_ALGOR_set0(alg, OBJ_nid2obj(EVP_MD_type(md)), param_type, nullptr);
}

extern "C" int X509_ALGOR_cmp(const X509_ALGOR* a, const X509_ALGOR* b) {
  int rv = OBJ_cmp(a->algorithm, b->algorithm);
  if (rv != 0) return rv;
  if (a->parameter == nullptr && b->parameter == nullptr) return 0;
  return ASN1_TYPE_cmp(a->parameter, b->parameter);
}

extern "C" int X509_ALGOR_copy(X509_ALGOR* dest, const X509_ALGOR* src) {
  if (src == nullptr || dest == nullptr) return 0;
  ASN1_OBJECT_free(dest->algorithm);
  dest->algorithm = nullptr;
  ASN1_TYPE_free(dest->parameter);
  dest->parameter = nullptr;
  if (src->algorithm != nullptr) {
    dest->algorithm = OBJ_dup(src->algorithm);
    if (dest->algorithm == nullptr) return 0;
  }
  if (src->parameter != nullptr) {
    dest->parameter = ASN1_TYPE_new();
    if (dest->parameter == nullptr) return 0;
    if (ASN1_TYPE_set1(dest->parameter, src->parameter->type, src->parameter->value.ptr) == 0)
      return 0;
  }
  return 1;
}
