// The check the fuzz targets of extension text make of every extension
// they get: it prints, and its value decodes through its method and
// encodes back to the same bytes.
#pragma once

#include <cstdlib>
#include <cstring>

#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

inline void check_extension(X509_EXTENSION* ext) {
  BIO* out = BIO_new(BIO_s_mem());
  X509V3_EXT_print(out, ext, X509V3_EXT_ERROR_UNKNOWN, 2);
  BIO_free(out);
  const X509V3_EXT_METHOD* method = X509V3_EXT_get(ext);
  if (method == nullptr || method->it == nullptr) return;
  void* value = X509V3_EXT_d2i(ext);
  if (value == nullptr) std::abort();
  unsigned char* der = nullptr;
  const int len = ASN1_item_i2d(static_cast<ASN1_VALUE*>(value), &der, method->it());
  const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(ext);
  if (len != ASN1_STRING_length(data) || std::memcmp(der, ASN1_STRING_get0_data(data), len) != 0) std::abort();
  CRYPTO_free(der, __FILE__, __LINE__);
  ASN1_item_free(static_cast<ASN1_VALUE*>(value), method->it());
}
