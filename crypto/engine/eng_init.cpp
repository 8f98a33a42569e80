// Functional references: the init callback runs when the first one is
// taken, the finish callback when the last one goes.
#include "crypto/engine/eng_local.h"
#include "frame/callback.h"

namespace {

ENGINE_RAISER("crypto/engine/eng_init")

}  // namespace

int engine_unlocked_init(ENGINE* e) {
  int to_return = 1;
  if (e->funct_ref == 0 && e->init != nullptr) {
    to_return = frame::invoke_callback(e->init, e);
    if (to_return == 0) return 0;
  }
  e->struct_ref++;
  e->funct_ref++;
  return to_return;
}

int engine_unlocked_finish(ENGINE* e, bool release_lock) {
  int to_return = 1;
  e->funct_ref--;
  if (e->funct_ref == 0 && e->finish != nullptr) {
    if (release_lock) CRYPTO_THREAD_unlock(*global_engine_lock);
    to_return = frame::invoke_callback(e->finish, e);
    if (release_lock) CRYPTO_THREAD_write_lock(*global_engine_lock);
    if (to_return == 0) return 0;
  }
  if (!engine_free_util(e, false)) {
    raise(ENGINE_F_ENGINE_UNLOCKED_FINISH, ENGINE_R_FINISH_FAILED);
    return 0;
  }
  return to_return;
}

extern "C" int ENGINE_init(ENGINE* e) {
  if (e == nullptr) {
    raise(ENGINE_F_ENGINE_INIT, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  if (!engine_lock_ready()) {
    raise(ENGINE_F_ENGINE_INIT, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  const int ret = engine_unlocked_init(e);
  CRYPTO_THREAD_unlock(*global_engine_lock);
  return ret;
}

extern "C" int ENGINE_finish(ENGINE* e) {
  if (e == nullptr) return 1;
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  const int to_return = engine_unlocked_finish(e, true);
  CRYPTO_THREAD_unlock(*global_engine_lock);
  if (to_return == 0) raise(ENGINE_F_ENGINE_FINISH, ENGINE_R_FINISH_FAILED);
  return to_return;
}
