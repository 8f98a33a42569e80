// The extension record and the extension list.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "crypto/x509/x509_local.h"

namespace {

// Describes one extension and the list of extensions to the ASN.1 code, which creates, frees,
// decodes, encodes and copies them from these tables. An extension is a sequence of an object, an
// optional critical flag and an octet string whose content stays undecoded here.
constexpr ASN1_TEMPLATE extension_fields[] = {
    asn1::field(offsetof(X509_EXTENSION, object), "object", ASN1_OBJECT_item),
    asn1::field(offsetof(X509_EXTENSION, critical), "critical", ASN1_BOOLEAN_item).optional(),
    asn1::field(offsetof(X509_EXTENSION, value), "value", ASN1_OCTET_STRING_item).embed(),
};
constexpr ASN1_ITEM extension_item = asn1::sequence<X509_EXTENSION>("X509_EXTENSION", extension_fields);

}  // namespace

extern "C" const ASN1_ITEM* X509_EXTENSION_item(void) { return &extension_item; }

namespace {

// The offset is 0 because no structure surrounds the list: the decoded value is the stack itself.
constexpr ASN1_TEMPLATE extensions_field =
    asn1::field(0, "Extension", X509_EXTENSION_item).sequence_of();
constexpr ASN1_ITEM extensions_item = asn1::item_template("X509_EXTENSIONS", &extensions_field);

}  // namespace

extern "C" const ASN1_ITEM* X509_EXTENSIONS_item(void) { return &extensions_item; }
extern "C" X509_EXTENSION* X509_EXTENSION_new(void) { return asn1::make<X509_EXTENSION>(&extension_item); }
extern "C" void X509_EXTENSION_free(X509_EXTENSION* a) { asn1::release(a, &extension_item); }
extern "C" X509_EXTENSION* d2i_X509_EXTENSION(X509_EXTENSION** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &extension_item);
}
extern "C" int i2d_X509_EXTENSION(X509_EXTENSION* a, unsigned char** out) {
  return asn1::i2d(a, out, &extension_item);
}
extern "C" X509_EXTENSION* X509_EXTENSION_dup(X509_EXTENSION* a) {
  return static_cast<X509_EXTENSION*>(ASN1_item_dup(&extension_item, a));
}
// Reads a whole SEQUENCE OF with its outer header, whereas d2i_X509_EXTENSION reads a single
// element.
extern "C" X509_EXTENSIONS* d2i_X509_EXTENSIONS(X509_EXTENSIONS** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &extensions_item);
}
// Writes the elements in stack order, so reordering the stack changes the DER.
extern "C" int i2d_X509_EXTENSIONS(X509_EXTENSIONS* a, unsigned char** out) {
  return asn1::i2d(a, out, &extensions_item);
}
