// The attribute record: an object with a set of values of any type.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "crypto/x509/x509_local.h"
#include "tolvane/objects.h"

namespace {

// Describes the attribute as a sequence of an object and a set, and lets that one description
// drive creation, release, decoding, encoding and copying. X509_ATTRIBUTE_create builds an
// attribute with a single value on top of these.
constexpr ASN1_TEMPLATE attribute_fields[] = {
    asn1::field(offsetof(X509_ATTRIBUTE, object), "object", ASN1_OBJECT_item),
    asn1::field(offsetof(X509_ATTRIBUTE, set), "set", ASN1_ANY_item).set_of(),
};
constexpr ASN1_ITEM attribute_item = asn1::sequence<X509_ATTRIBUTE>("X509_ATTRIBUTE", attribute_fields);

}  // namespace

extern "C" const ASN1_ITEM* X509_ATTRIBUTE_item(void) { return &attribute_item; }
extern "C" X509_ATTRIBUTE* X509_ATTRIBUTE_new(void) { return asn1::make<X509_ATTRIBUTE>(&attribute_item); }
extern "C" void X509_ATTRIBUTE_free(X509_ATTRIBUTE* a) { asn1::release(a, &attribute_item); }
extern "C" X509_ATTRIBUTE* d2i_X509_ATTRIBUTE(X509_ATTRIBUTE** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &attribute_item);
}
extern "C" int i2d_X509_ATTRIBUTE(X509_ATTRIBUTE* a, unsigned char** out) {
  return asn1::i2d(a, out, &attribute_item);
}

extern "C" X509_ATTRIBUTE* X509_ATTRIBUTE_dup(X509_ATTRIBUTE* a) {
  return static_cast<X509_ATTRIBUTE*>(ASN1_item_dup(&attribute_item, a));
}

extern "C" X509_ATTRIBUTE* X509_ATTRIBUTE_create(int nid, int atrtype, void* value) {
  ASN1_OBJECT* object = OBJ_nid2obj(nid);
  if (object == nullptr) return nullptr;
  X509_ATTRIBUTE* ret = X509_ATTRIBUTE_new();
  ASN1_TYPE* val = ASN1_TYPE_new();
  if (ret == nullptr || val == nullptr || !TOLVANE_sk_push(ret->set, val)) {
    // A val that was never pushed is not reached through ret->set, so it is freed on its own.
    X509_ATTRIBUTE_free(ret);
    ASN1_TYPE_free(val);
    return nullptr;
  }
  // The object that came with the new record is released before its pointer is overwritten.
  ASN1_OBJECT_free(ret->object);
  ret->object = object;
  // The value is handed over only after the last step that can fail, so a null return leaves it
  // untouched with the caller.
  ASN1_TYPE_set(val, atrtype, value);
  return ret;
}
