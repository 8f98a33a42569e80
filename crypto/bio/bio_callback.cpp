// The callback protocol shared by every generic operation.
#include <climits>

#include "crypto/bio/bio_local.h"
#include "frame/callback.h"

namespace {

bool carries_length(int bare) {
  return bare == BIO_CB_READ || bare == BIO_CB_WRITE || bare == BIO_CB_GETS;
}

// The after-call of a transfer reports its count in place of the result.
bool reports_count(int oper, long ret) {
  return ret > 0 && (oper & BIO_CB_RETURN) != 0 && (oper & ~BIO_CB_RETURN) != BIO_CB_CTRL;
}

}  // namespace

long bio_call_callback(BIO* b, int oper, const char* argp, std::size_t len, int argi, long argl,
                       long inret, std::size_t* processed) {
  if (b->callback_ex != nullptr) {
    return frame::invoke_callback(b->callback_ex, b, oper, argp, len, argi, argl,
                                  static_cast<int>(inret), processed);
  }
  if (carries_length(oper & ~BIO_CB_RETURN)) {
    // The old form has only an int for the length.
    if (len > INT_MAX) return -1;
    argi = static_cast<int>(len);
  }
  if (reports_count(oper, inret)) {
    if (*processed > INT_MAX) return -1;
    inret = static_cast<long>(*processed);
  }
  long ret = frame::invoke_callback(b->callback, b, oper, argp, argi, argl, inret);
  if (reports_count(oper, ret)) {
    *processed = static_cast<std::size_t>(ret);
    ret = 1;
  }
  return ret;
}
