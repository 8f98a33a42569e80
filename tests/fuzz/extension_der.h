// What the fuzz targets of extension values share: the first byte picks
// one of the target's extensions, the rest is that extension's DER. The
// extension prints, and a value that decodes encodes back to no more than
// its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

inline int fuzz_extension_der(const uint8_t* data, size_t size, std::span<const int> nids) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size < 1) return 0;
  const int nid = nids[data[0] % nids.size()];
  ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(os, data + 1, static_cast<int>(size - 1));
  X509_EXTENSION* ext = X509_EXTENSION_create_by_NID(nullptr, nid, 0, os);
  ASN1_OCTET_STRING_free(os);
  if (ext == nullptr) std::abort();
  BIO* out = BIO_new(BIO_s_mem());
  X509V3_EXT_print(out, ext, X509V3_EXT_ERROR_UNKNOWN, 4);
  BIO_free(out);
  const X509V3_EXT_METHOD* method = X509V3_EXT_get(ext);
  if (method == nullptr) std::abort();
  if (void* value = X509V3_EXT_d2i(ext); value != nullptr) {
    unsigned char* der = nullptr;
    const int len = ASN1_item_i2d(static_cast<ASN1_VALUE*>(value), &der, method->it());
    if (len < 0 || static_cast<size_t>(len) > size - 1) std::abort();
    CRYPTO_free(der, __FILE__, __LINE__);
    ASN1_item_free(static_cast<ASN1_VALUE*>(value), method->it());
  }
  X509_EXTENSION_free(ext);
  ERR_clear_error();
  return 0;
}
