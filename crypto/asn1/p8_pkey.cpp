// The PKCS#8 private-key information: version, algorithm, the encoded
// private key and optional attributes.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "tolvane/crypto.h"
#include "tolvane/x509.h"

// Holds a private key with its algorithm and keeps the key bytes from outliving their use. The
// item table ties the record to the generic new, free and coding routines, and its callback wipes
// the key just before a record is freed. PKCS8_pkey_set0 wipes in the same way before it replaces
// the bytes. The set0 call takes over what it is given, while the get0 calls lend pointers that
// stay owned by the record.
struct pkcs8_priv_key_info_st {
  ASN1_INTEGER* version;
  X509_ALGOR* pkeyalg;
  ASN1_OCTET_STRING* pkey;     // the private key's own encoding
  STACK_OF(X509_ATTRIBUTE)* attributes;  // of X509_ATTRIBUTE, optional
};

namespace {

// Must run while the string still holds its buffer. The null tests cover a record that was only
// partly built.
void wipe_key_bytes(const ASN1_OCTET_STRING* pkey) {
  if (pkey != nullptr && pkey->data != nullptr) TOLVANE_cleanse(pkey->data, static_cast<size_t>(pkey->length));
}

// ASN1_OP_FREE_PRE comes before the fields are released, the last moment the key bytes can be
// reached. Other operations pass with 1, since 0 would make the item code fail.
int pkcs8_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  if (operation == ASN1_OP_FREE_PRE) wipe_key_bytes((*reinterpret_cast<PKCS8_PRIV_KEY_INFO**>(pval))->pkey);
  return 1;
}

constexpr ASN1_AUX pkcs8_aux = asn1::aux(0, pkcs8_cb);

constexpr ASN1_TEMPLATE pkcs8_fields[] = {
    asn1::field(offsetof(PKCS8_PRIV_KEY_INFO, version), "version", ASN1_INTEGER_item),
    asn1::field(offsetof(PKCS8_PRIV_KEY_INFO, pkeyalg), "pkeyalg", X509_ALGOR_item),
    asn1::field(offsetof(PKCS8_PRIV_KEY_INFO, pkey), "pkey", ASN1_OCTET_STRING_item),
    asn1::field(offsetof(PKCS8_PRIV_KEY_INFO, attributes), "attributes", X509_ATTRIBUTE_item)
        .implicit_tag(0)
        .set_of()
        .optional(),
};
constexpr ASN1_ITEM pkcs8_item =
    asn1::sequence<PKCS8_PRIV_KEY_INFO>("PKCS8_PRIV_KEY_INFO", pkcs8_fields, &pkcs8_aux);

}  // namespace

extern "C" const ASN1_ITEM* PKCS8_PRIV_KEY_INFO_item(void) { return &pkcs8_item; }
extern "C" PKCS8_PRIV_KEY_INFO* PKCS8_PRIV_KEY_INFO_new(void) {
  return asn1::make<PKCS8_PRIV_KEY_INFO>(&pkcs8_item);
}
extern "C" void PKCS8_PRIV_KEY_INFO_free(PKCS8_PRIV_KEY_INFO* a) { asn1::release(a, &pkcs8_item); }
extern "C" PKCS8_PRIV_KEY_INFO* d2i_PKCS8_PRIV_KEY_INFO(PKCS8_PRIV_KEY_INFO** a, const unsigned char** in,
                                                        long len) {
  return asn1::d2i(a, in, len, &pkcs8_item);
}
extern "C" int i2d_PKCS8_PRIV_KEY_INFO(PKCS8_PRIV_KEY_INFO* a, unsigned char** out) {
  return asn1::i2d(a, out, &pkcs8_item);
}

// A negative version keeps the present one, and a null penc keeps the present key. On success the
// record owns aobj, pval and penc, so penc must come from the library's allocator. A failure can
// leave the new version in place, but penc is then still the caller's.
extern "C" int PKCS8_pkey_set0(PKCS8_PRIV_KEY_INFO* priv, ASN1_OBJECT* aobj, int version, int ptype, void* pval,
                               unsigned char* penc, int penclen) {
  if (version >= 0 && !ASN1_INTEGER_set(priv->version, version)) return 0;
  if (!X509_ALGOR_set0(priv->pkeyalg, aobj, ptype, pval)) return 0;
  if (penc != nullptr) {
    // The key bytes replaced are private too.
    wipe_key_bytes(priv->pkey);
    ASN1_STRING_set0(priv->pkey, penc, penclen);
  }
  return 1;
}

// Each output may be null if not wanted, but ppklen must be valid whenever pk is given.
extern "C" int PKCS8_pkey_get0(const ASN1_OBJECT** ppkalg, const unsigned char** pk, int* ppklen,
                               const X509_ALGOR** pa, const PKCS8_PRIV_KEY_INFO* p8) {
  if (ppkalg != nullptr) *ppkalg = p8->pkeyalg->algorithm;
  if (pk != nullptr) {
    *pk = p8->pkey->data;
    *ppklen = p8->pkey->length;
  }
  if (pa != nullptr) *pa = p8->pkeyalg;
  return 1;
}

// Null when the record has no attributes.
extern "C" const STACK_OF(X509_ATTRIBUTE)* PKCS8_pkey_get0_attrs(const PKCS8_PRIV_KEY_INFO* p8) {
  return p8->attributes;
}

// The address of the field is passed, so that the stack can be created with the first attribute.
extern "C" int PKCS8_pkey_add1_attr_by_NID(PKCS8_PRIV_KEY_INFO* p8, int nid, int type, const unsigned char* bytes,
                                           int len) {
  return X509at_add1_attr_by_NID(&p8->attributes, nid, type, bytes, len) != nullptr;
}
