// Bag attributes: friendly name, local key identifier, CSP name and the
// key usage of a PKCS#8 key.
#include "crypto/pkcs12/p12_local.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"

namespace {

// Stores and looks up attributes on safe bags and PKCS#8 keys. The bag setters go through
// add_attr, which appends to bag->attrib and turns the result into 1 or 0; they differ in
// attribute and in the encoding the input bytes are said to have. The getters end in
// PKCS12_get_attr_gen, which hands out a pointer into the attribute list.
int add_attr(PKCS12_SAFEBAG* bag, int nid, int type, const unsigned char* bytes, int len) {
  return X509at_add1_attr_by_NID(&bag->attrib, nid, type, bytes, len) != nullptr ? 1 : 0;
}

}  // namespace

extern "C" int PKCS12_add_localkeyid(PKCS12_SAFEBAG* bag, unsigned char* name, int namelen) {
  return add_attr(bag, NID_localKeyID, V_ASN1_OCTET_STRING, name, namelen);
}

extern "C" int PKCS8_add_keyusage(PKCS8_PRIV_KEY_INFO* p8, int usage) {
  // Only the low eight bits fit the one-byte bit string: 0x80 is kept, while 0x180 also becomes
  // 0x80.
  const unsigned char us_val = static_cast<unsigned char>(usage & 0xFF);
  return PKCS8_pkey_add1_attr_by_NID(p8, NID_X509v3_Key_Usage, V_ASN1_BIT_STRING, &us_val, 1);
}

extern "C" int PKCS12_add_friendlyname_asc(PKCS12_SAFEBAG* bag, const char* name, int namelen) {
  return add_attr(bag, NID_friendlyName, MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), namelen);
}

extern "C" int PKCS12_add_friendlyname_utf8(PKCS12_SAFEBAG* bag, const char* name, int namelen) {
  return add_attr(bag, NID_friendlyName, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(name), namelen);
}

// The input is already two bytes per character and namelen counts bytes, so a three-character name
// has length 6.
extern "C" int PKCS12_add_friendlyname_uni(PKCS12_SAFEBAG* bag, const unsigned char* name, int namelen) {
  return add_attr(bag, NID_friendlyName, MBSTRING_BMP, name, namelen);
}

extern "C" int PKCS12_add_CSPName_asc(PKCS12_SAFEBAG* bag, const char* name, int namelen) {
  return add_attr(bag, NID_Microsoft_CSP_Name, MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name),
                  namelen);
}

extern "C" ASN1_TYPE* PKCS12_get_attr_gen(const STACK_OF(X509_ATTRIBUTE)* attrs, int attr_nid) {
  // Starting at -1 searches from the first entry, so when an attribute occurs twice the earlier
  // one is found.
  const int i = X509at_get_attr_by_NID(attrs, attr_nid, -1);
  if (i < 0) return nullptr;
  // An attribute holds a set of values and only value 0 is returned. It still belongs to the list,
  // so the caller must not free it.
  return X509_ATTRIBUTE_get0_type(X509at_get_attr(attrs, i), 0);
}

extern "C" const ASN1_TYPE* PKCS12_SAFEBAG_get0_attr(const PKCS12_SAFEBAG* bag, int attr_nid) {
  return PKCS12_get_attr_gen(bag->attrib, attr_nid);
}

extern "C" ASN1_TYPE* PKCS12_get_attr(const PKCS12_SAFEBAG* bag, int attr_nid) {
  return PKCS12_get_attr_gen(bag->attrib, attr_nid);
}

extern "C" const ASN1_TYPE* PKCS8_get_attr(PKCS8_PRIV_KEY_INFO* p8, int attr_nid) {
  return PKCS12_get_attr_gen(PKCS8_pkey_get0_attrs(p8), attr_nid);
}

extern "C" const STACK_OF(X509_ATTRIBUTE)* PKCS12_SAFEBAG_get0_attrs(const PKCS12_SAFEBAG* bag) {
  return bag->attrib;
}

extern "C" char* PKCS12_get_friendlyname(PKCS12_SAFEBAG* bag) {
  const ASN1_TYPE* atype = PKCS12_SAFEBAG_get0_attr(bag, NID_friendlyName);
  // The type is checked before the union is read, since value.bmpstring is valid only for a
  // BMPString. A name of another type counts as no name.
  if (atype == nullptr || atype->type != V_ASN1_BMPSTRING) return nullptr;
  return TOLVANE_uni2utf8(atype->value.bmpstring->data, atype->value.bmpstring->length);
}
