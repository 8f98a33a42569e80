// The key-derivation input of key agreement: the wrap algorithm, the user
// keying material and the key length in bits as four big-endian bytes.
#include <cstddef>

#include "crypto/cms/cms_local.h"

extern "C" int CMS_SharedInfo_encode(unsigned char** pder, X509_ALGOR* kekalg,
                                     ASN1_OCTET_STRING* ukm, int keylen) {
  const unsigned long bits = static_cast<unsigned long>(keylen) * 8;
  unsigned char length_bytes[4] = {
      static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
      static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
  ASN1_OCTET_STRING supp_pub;
  supp_pub.length = sizeof length_bytes;
  supp_pub.type = V_ASN1_OCTET_STRING;
  supp_pub.data = length_bytes;
  supp_pub.flags = 0;
  CMS_SharedInfo info{kekalg, ukm, &supp_pub};
  *pder = nullptr;
  return ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(&info), pder, CMS_SharedInfo_item());
}
