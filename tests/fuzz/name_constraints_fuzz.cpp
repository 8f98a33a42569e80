// Fuzz target of the name constraints: the first byte gives the length of
// a nameConstraints value, which follows; the rest is a subjectAltName
// value. The constraints print and encode back to their bytes; a
// certificate with a fixed subject (common names, e-mail attributes) and
// those alternative names is checked against them, and every result is
// one of the checks' codes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

X509_EXTENSION* extension_of(int nid, const uint8_t* data, size_t size) {
  ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(os, data, static_cast<int>(size));
  X509_EXTENSION* ext = X509_EXTENSION_create_by_NID(nullptr, nid, 0, os);
  ASN1_OCTET_STRING_free(os);
  if (ext == nullptr) std::abort();
  return ext;
}

void add_entry(X509_NAME* nm, int nid, int type, const char* value) {
  X509_NAME_add_entry_by_NID(nm, nid, type, reinterpret_cast<const unsigned char*>(value), -1, -1, 0);
}

bool known_code(int r) {
  static const int codes[] = {0, 1, 17, 47, 48, 49, 51, 53};
  return std::find(std::begin(codes), std::end(codes), r) != std::end(codes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size < 1) return 0;
  const size_t nc_len = std::min<size_t>(data[0], size - 1);
  X509_EXTENSION* nc_ext = extension_of(NID_X509v3_Name_Constraints, data + 1, nc_len);
  BIO* out = BIO_new(BIO_s_mem());
  X509V3_EXT_print(out, nc_ext, X509V3_EXT_ERROR_UNKNOWN, 2);
  BIO_free(out);
  auto* nc = static_cast<NAME_CONSTRAINTS*>(X509V3_EXT_d2i(nc_ext));
  X509_EXTENSION_free(nc_ext);
  if (nc == nullptr) {
    ERR_clear_error();
    return 0;
  }
  unsigned char* der = nullptr;
  const int len = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(nc), &der, NAME_CONSTRAINTS_item());
  if (len < 0 || static_cast<size_t>(len) > nc_len) std::abort();
  CRYPTO_free(der, __FILE__, __LINE__);

  X509* x = X509_new();
  X509_NAME* subject = X509_get_subject_name(x);
  add_entry(subject, NID_countryName, MBSTRING_ASC, "GB");
  add_entry(subject, NID_organizationName, MBSTRING_ASC, "Org");
  add_entry(subject, NID_commonName, MBSTRING_UTF8, "a.b.c");
  add_entry(subject, NID_commonName, MBSTRING_UTF8, "leaf");
  add_entry(subject, NID_emailAddress, V_ASN1_IA5STRING, "u@b.c");
  X509_EXTENSION* alt = extension_of(NID_X509v3_Subject_Alternative_Name, data + 1 + nc_len, size - 1 - nc_len);
  X509_add_ext(x, alt, -1);
  X509_EXTENSION_free(alt);
  if (!known_code(NAME_CONSTRAINTS_check(x, nc)) || !known_code(NAME_CONSTRAINTS_check_CN(x, nc))) std::abort();
  X509_free(x);
  NAME_CONSTRAINTS_free(nc);
  ERR_clear_error();
  return 0;
}
