// The check the fuzz targets of extension text make of every extension
// they get: it prints, and a value its method made decodes through the
// method and encodes back to the same bytes. A ready encoding (the value
// text's "DER:" or "ASN1:") is the text's own: it is decoded where it can
// be, and need be neither decodable nor DER.
#pragma once

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

// Whether the value text, after a "critical," and blanks, is a ready
// encoding.
inline bool ready_encoding(const char* value) {
  if (std::strncmp(value, "critical,", 9) == 0) {
    value += 9;
    while (std::isspace(static_cast<unsigned char>(*value))) ++value;
  }
  return std::strncmp(value, "DER:", 4) == 0 || std::strncmp(value, "ASN1:", 5) == 0;
}

inline void check_extension(X509_EXTENSION* ext, const char* value_text) {
  const bool ready = ready_encoding(value_text);
  BIO* out = BIO_new(BIO_s_mem());
  X509V3_EXT_print(out, ext, X509V3_EXT_ERROR_UNKNOWN, 2);
  BIO_free(out);
  const X509V3_EXT_METHOD* method = X509V3_EXT_get(ext);
  if (method == nullptr || method->it == nullptr) return;
  void* value = X509V3_EXT_d2i(ext);
  if (value == nullptr) {
    if (ready) return;
    std::abort();
  }
  unsigned char* der = nullptr;
  const int len = ASN1_item_i2d(static_cast<ASN1_VALUE*>(value), &der, method->it());
  const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(ext);
  if (!ready && (len != ASN1_STRING_length(data) || std::memcmp(der, ASN1_STRING_get0_data(data), len) != 0)) {
    std::abort();
  }
  CRYPTO_free(der, __FILE__, __LINE__);
  ASN1_item_free(static_cast<ASN1_VALUE*>(value), method->it());
}
