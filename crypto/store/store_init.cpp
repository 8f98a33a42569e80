// The store's one-time set-up and its clean-up.
#include "crypto/init_steps.h"
#include "crypto/store/store_local.h"
#include "frame/opener_data.h"

namespace {

STORE_RAISER("crypto/store/store_init")

OPENER_GLOBAL(CRYPTO_ONCE, store_init_once, CRYPTO_ONCE_STATIC_INIT);
OPENER_GLOBAL(int, store_inited, 0);

void do_store_init() {
  *store_inited = TOLVANE_init_crypto(0, nullptr) && tolv_store_file_loader_init();
}

}  // namespace

int tolv_store_init_once() {
  if (!CRYPTO_THREAD_run_once(&*store_init_once, do_store_init) || !*store_inited) {
    raise(TOLV_STORE_F_TOLV_STORE_INIT_ONCE, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return 1;
}

void tolv_store_cleanup_int() { tolv_store_destroy_loaders_int(); }
