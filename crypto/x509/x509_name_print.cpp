// The older text form of a name: the one-line form with ", " in place of
// each "/" that starts a type of one or two capitals.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char source_path[] = "crypto/x509/x509_name_print";

bool upper(char c) { return c >= 'A' && c <= 'Z'; }

bool starts_type(const char* s) {
  return s[0] == '/' && upper(s[1]) && (s[2] == '=' || (upper(s[2]) && s[3] == '='));
}

}  // namespace

extern "C" int X509_NAME_print(BIO* bp, const X509_NAME* name, int) {
  char* text = X509_NAME_oneline(name, nullptr, 0);
  if (text == nullptr) return 0;
  int ret = 1;
  if (*text != '\0') {
    const char* c = text + 1;
    for (const char* s = c;; ++s) {
      if (*s == '\0' || starts_type(s)) {
        const int n = static_cast<int>(s - c);
        if ((n > 0 && BIO_write(bp, c, n) != n) || (*s != '\0' && BIO_write(bp, ", ", 2) != 2)) {
          err_raise(ERR_LIB_X509, X509_F_X509_NAME_PRINT, ERR_R_BUF_LIB, source_path);
          ret = 0;
          break;
        }
        c = s + 1;
      }
      if (*s == '\0') break;
    }
  }
  CRYPTO_free(text, source_path, __LINE__);
  return ret;
}
