// CA names from the certificate files of a directory. This platform's
// directory reader cannot iterate, so here the operation reports the
// reader's failure.
#include <cerrno>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/ssl_local.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char* source_path = "ssl/ssl_ca_names_dir";
constexpr std::size_t max_path = 1024;

void raise(int lib, int func, int reason) { err_raise(lib, func, reason, source_path); }

// The subjects of one entry of the directory.
bool add_entry(STACK_OF(X509_NAME) * stack, const char* dir, const char* entry) {
  if (std::strlen(dir) + std::strlen(entry) + 2 > max_path) {
    raise(ERR_LIB_SSL, SSL_F_SSL_ADD_DIR_CERT_SUBJECTS_TO_STACK, SSL_R_PATH_TOO_LONG);
    return false;
  }
  char path[max_path];
  const int r = BIO_snprintf(path, sizeof path, "%s/%s", dir, entry);
  if (r <= 0 || static_cast<std::size_t>(r) >= sizeof path) return false;
  return SSL_add_file_cert_subjects_to_stack(stack, path) != 0;
}

// Whether the reader ended on an error rather than at the last entry.
bool reader_failed(const char* dir) {
  if (errno == 0) return false;
  raise(ERR_LIB_SYS, SYS_F_OPENDIR, errno);
  ERR_add_error_data(3, "TOLVANE_DIR_read(&ctx, '", dir, "')");
  raise(ERR_LIB_SSL, SSL_F_SSL_ADD_DIR_CERT_SUBJECTS_TO_STACK, ERR_R_SYS_LIB);
  return true;
}

}  // namespace

extern "C" int SSL_add_dir_cert_subjects_to_stack(STACK_OF(X509_NAME) * stack, const char* dir) {
  TOLVANE_DIR_CTX* d = nullptr;
  bool ok = true;
  for (;;) {
    // Only the reader's own error number tells a failure from the end.
    errno = 0;
    const char* entry = TOLVANE_DIR_read(&d, dir);
    if (entry == nullptr) {
      ok = !reader_failed(dir);
      break;
    }
    if (!add_entry(stack, dir, entry)) {
      ok = false;
      break;
    }
  }
  if (d != nullptr) TOLVANE_DIR_end(&d);
  return ok ? 1 : 0;
}
