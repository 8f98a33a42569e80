// OCTET STRING: the string record's own copy, order and contents.
#include "crypto/asn1/asn1_local.h"

extern "C" ASN1_OCTET_STRING* ASN1_OCTET_STRING_dup(const ASN1_OCTET_STRING* a) {
  return ASN1_STRING_dup(a);
}

extern "C" int ASN1_OCTET_STRING_cmp(const ASN1_OCTET_STRING* a, const ASN1_OCTET_STRING* b) {
  return ASN1_STRING_cmp(a, b);
}

extern "C" int ASN1_OCTET_STRING_set(ASN1_OCTET_STRING* x, const unsigned char* d, int len) {
  return ASN1_STRING_set(x, d, len);
}
