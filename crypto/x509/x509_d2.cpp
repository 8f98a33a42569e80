// Attaching the file and hashed-directory lookups to a store, with given
// locations or the platform's defaults.
#include "crypto/x509/x509_vfy_local.h"
#include "tolvane/err.h"

// Attaches file and directory lookups to a store and passes each its location through a control
// call. With given locations a failure ends the call, and a file loaded before a failing path
// stays in the store; with the defaults only a lookup that cannot be added counts as failure.
extern "C" int X509_STORE_load_locations(X509_STORE* ctx, const char* file, const char* path) {
  if (file == nullptr && path == nullptr) return 0;
  if (file != nullptr) {
    X509_LOOKUP* lookup = X509_STORE_add_lookup(ctx, X509_LOOKUP_file());
    if (lookup == nullptr || X509_LOOKUP_ctrl(lookup, X509_L_FILE_LOAD, file, X509_FILETYPE_PEM, nullptr) != 1) {
      return 0;
    }
  }
  if (path != nullptr) {
    X509_LOOKUP* lookup = X509_STORE_add_lookup(ctx, X509_LOOKUP_hash_dir());
    if (lookup == nullptr || X509_LOOKUP_ctrl(lookup, X509_L_ADD_DIR, path, X509_FILETYPE_PEM, nullptr) != 1) {
      return 0;
    }
  }
  return 1;
}

extern "C" int X509_STORE_set_default_paths(X509_STORE* ctx) {
  X509_LOOKUP* lookup = X509_STORE_add_lookup(ctx, X509_LOOKUP_file());
  if (lookup == nullptr) return 0;
  // Missing defaults are no failure.
  X509_LOOKUP_ctrl(lookup, X509_L_FILE_LOAD, nullptr, X509_FILETYPE_DEFAULT, nullptr);
  lookup = X509_STORE_add_lookup(ctx, X509_LOOKUP_hash_dir());
  if (lookup == nullptr) return 0;
  X509_LOOKUP_ctrl(lookup, X509_L_ADD_DIR, nullptr, X509_FILETYPE_DEFAULT, nullptr);
  // Drops errors left by missing defaults; this empties the thread's whole queue, including
  // earlier entries.
  ERR_clear_error();
  return 1;
}
