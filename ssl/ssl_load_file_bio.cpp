// The file BIO that every loading operation reads from.
#include "crypto/err/err_raise.h"
#include "ssl/ssl_load_local.h"
#include "tolvane/err.h"

namespace {

// Opens a named file as a BIO that the caller must free, raising errors under the caller's
// function code.
constexpr const char* source_path = "ssl/ssl_load_file_bio";

}  // namespace

BIO* ssl_load_open_file(const char* file, int func) {
  BIO* in = BIO_new(BIO_s_file());
  if (in == nullptr) {
    err_raise(ERR_LIB_SSL, func, ERR_R_BUF_LIB, source_path);
    return nullptr;
  }
  if (BIO_read_filename(in, file) <= 0) {
    err_raise(ERR_LIB_SSL, func, ERR_R_SYS_LIB, source_path);
    // The BIO exists even when opening fails, so it is released here.
    BIO_free(in);
    return nullptr;
  }
  return in;
}
