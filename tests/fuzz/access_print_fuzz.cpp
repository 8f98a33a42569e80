// Fuzz target of the information access, private key usage period, policy
// constraints, policy mappings and TLS feature values: the first byte picks
// the extension, the rest is its DER. A value that decodes prints and
// encodes back to no more than its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size < 1) return 0;
  static const int nids[] = {NID_Authority_Information_Access, NID_Subject_Information_Access,
                             NID_X509v3_Private_Key_Usage_Period, NID_X509v3_Policy_Constraints,
                             NID_X509v3_Policy_Mappings, NID_TLS_Feature};
  const int nid = nids[data[0] % 6];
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
