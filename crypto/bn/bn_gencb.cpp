// Progress callback records of prime and key generation.
#include "crypto/bn/bn_local.h"
#include "frame/callback.h"

namespace {
constexpr const char* source_path = "crypto/bn/bn_gencb";
}

extern "C" {

// No field is set here, so BN_GENCB_set or BN_GENCB_set_old has to run before BN_GENCB_call reads
// ver.
BN_GENCB* BN_GENCB_new(void) {
  auto* ret = static_cast<BN_GENCB*>(CRYPTO_malloc(sizeof(BN_GENCB), source_path, __LINE__));
  if (ret == nullptr) bn_raise(BN_F_BN_GENCB_NEW, ERR_R_MALLOC_FAILURE, source_path);
  return ret;
}

void BN_GENCB_free(BN_GENCB* cb) { CRYPTO_free(cb, source_path, __LINE__); }

void BN_GENCB_set_old(BN_GENCB* gencb, void (*callback)(int, int, void*), void* cb_arg) {
  // ver tells BN_GENCB_call which function form is stored, so it must change together with cb.
  gencb->ver = 1;
  gencb->cb.cb_1 = callback;
  gencb->arg = cb_arg;
}

void BN_GENCB_set(BN_GENCB* gencb, int (*callback)(int, int, BN_GENCB*), void* cb_arg) {
  gencb->ver = 2;
  gencb->cb.cb_2 = callback;
  gencb->arg = cb_arg;
}

void* BN_GENCB_get_arg(BN_GENCB* cb) { return cb->arg; }

int BN_GENCB_call(BN_GENCB* cb, int a, int b) {
  if (cb == nullptr) return 1;
  switch (cb->ver) {
    case 1:
      // The old form returns nothing, so it can report progress but not stop the search.
      if (cb->cb.cb_1 != nullptr) frame::invoke_callback(cb->cb.cb_1, a, b, cb->arg);
      return 1;
    case 2:
      // A record without a function has nobody to stop the search.
      if (cb->cb.cb_2 == nullptr) return 1;
      // The new form gets the record itself, can reach its argument through BN_GENCB_get_arg, and
      // its return value is passed on.
      return frame::invoke_callback(cb->cb.cb_2, a, b, cb);
    default:
      return 0;
  }
}

}  // extern "C"
