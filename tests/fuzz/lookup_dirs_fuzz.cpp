// Fuzz target of the hashed-directory lookup's directory lists (as
// SSL_CERT_DIR gives them): the input up to its first NUL is the list. Any
// non-empty list is taken; then a certificate and a CRL query of a fixed
// name build their file names in every listed directory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/x509_vfy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  const auto* text = reinterpret_cast<const char*>(data);
  const std::string list(text, std::find(text, text + size, '\0'));
  X509_STORE* store = X509_STORE_new();
  X509_NAME* name = X509_NAME_new();
  if (store == nullptr || name == nullptr ||
      !X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("fuzz lookup"), -1,
                                  -1, 0)) {
    std::abort();
  }
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
  if (lookup == nullptr) std::abort();
  const int added = X509_LOOKUP_ctrl(lookup, X509_L_ADD_DIR, list.c_str(), X509_FILETYPE_PEM, nullptr);
  if (added != (list.empty() ? 0 : 1)) std::abort();
  X509_OBJECT* found = X509_OBJECT_new();
  if (found == nullptr) std::abort();
  // No file of that name's hash exists anywhere.
  if (X509_LOOKUP_by_subject(lookup, X509_LU_X509, name, found) != 0) std::abort();
  if (X509_LOOKUP_by_subject(lookup, X509_LU_CRL, name, found) != 0) std::abort();
  X509_OBJECT_free(found);
  X509_NAME_free(name);
  X509_STORE_free(store);
  ERR_clear_error();
  return 0;
}
