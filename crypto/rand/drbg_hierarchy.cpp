// The opener's DRBG hierarchy: one master seeded from the platform source,
// and for every task that asks a public and a private DRBG seeded from the
// master; and the built-in random method that draws from it.
#include "crypto/init_steps.h"
#include "crypto/rand/rand_local.h"
#include "frame/opener_data.h"

namespace {

// Builds the shared part on first use, through a run-once step, and creates a task's DRBGs when
// that task first asks for them. Such a DRBG is recorded twice: in the task-local slot, where
// later requests find it, and in the registry, whose lock guards additions and removals while
// tasks run. A stopping task takes its own out of both, and the final clean-up frees what is still
// registered before the master. The random method adds seed to the master but draws its bytes from
// the calling task's public DRBG.
OPENER_GLOBAL(RAND_DRBG*, master_drbg, nullptr);
OPENER_GLOBAL(CRYPTO_THREAD_LOCAL, private_drbg_key, 0);
OPENER_GLOBAL(CRYPTO_THREAD_LOCAL, public_drbg_key, 0);
OPENER_GLOBAL(CRYPTO_ONCE, hierarchy_once, 0);
OPENER_GLOBAL(int, hierarchy_ready, 0);
// Every task's DRBGs, so that the opener's clean-up wipes those of tasks
// that never stopped: their keys must not stay behind in freed memory.
OPENER_GLOBAL(TOLVANE_STACK*, task_drbgs, nullptr);
OPENER_GLOBAL(CRYPTO_RWLOCK*, task_drbgs_lock, nullptr);

void free_task_registry() {
  TOLVANE_sk_free(*task_drbgs);
  CRYPTO_THREAD_lock_free(*task_drbgs_lock);
  *task_drbgs = nullptr;
  *task_drbgs_lock = nullptr;
}

// Each failure after the first key is made undoes the earlier steps and leaves hierarchy_ready at
// 0. The step runs only once, so a failed start is not tried again and later requests keep
// failing.
void hierarchy_init() {
  if (!TOLVANE_init_crypto(0, nullptr)) return;
  if (!CRYPTO_THREAD_init_local(&*private_drbg_key, nullptr)) return;
  if (!CRYPTO_THREAD_init_local(&*public_drbg_key, nullptr)) {
    CRYPTO_THREAD_cleanup_local(&*private_drbg_key);
    return;
  }
  *task_drbgs = TOLVANE_sk_new_null();
  *task_drbgs_lock = CRYPTO_THREAD_lock_new();
  *master_drbg = *task_drbgs == nullptr || *task_drbgs_lock == nullptr ? nullptr : drbg_setup(nullptr);
  // The master is attempted only when the registry and its lock both exist, so this one test
  // covers all three failures.
  if (*master_drbg == nullptr) {
    free_task_registry();
    CRYPTO_THREAD_cleanup_local(&*public_drbg_key);
    CRYPTO_THREAD_cleanup_local(&*private_drbg_key);
    return;
  }
  *hierarchy_ready = 1;
}

bool hierarchy_started() {
  CRYPTO_THREAD_run_once(&*hierarchy_once, hierarchy_init);
  return *hierarchy_ready != 0;
}

RAND_DRBG* task_drbg(CRYPTO_THREAD_LOCAL* key) {
  if (!hierarchy_started()) return nullptr;
  auto* drbg = static_cast<RAND_DRBG*>(CRYPTO_THREAD_get_local(key));
  if (drbg != nullptr) return drbg;
  // Comes before the DRBG is made, so that a refusal leaves nothing to undo.
  if (!tolv_init_thread_start(TOLVANE_INIT_THREAD_RAND)) return nullptr;
  drbg = drbg_setup(*master_drbg);
  if (drbg != nullptr) {
    CRYPTO_THREAD_write_lock(*task_drbgs_lock);
    bool kept = TOLVANE_sk_push(*task_drbgs, drbg) != 0;
    CRYPTO_THREAD_unlock(*task_drbgs_lock);
    // If the slot cannot be set, the entry has to leave the registry before the DRBG is freed;
    // otherwise the clean-up would free it a second time.
    if (!kept || !CRYPTO_THREAD_set_local(key, drbg)) {
      if (kept) {
        CRYPTO_THREAD_write_lock(*task_drbgs_lock);
        TOLVANE_sk_delete_ptr(*task_drbgs, drbg);
        CRYPTO_THREAD_unlock(*task_drbgs_lock);
      }
      RAND_DRBG_free(drbg);
      drbg = nullptr;
    }
  }
  return drbg;
}

void free_task_drbg(CRYPTO_THREAD_LOCAL* key) {
  auto* drbg = static_cast<RAND_DRBG*>(CRYPTO_THREAD_get_local(key));
  if (drbg == nullptr) return;
  // Slot and registry both let go of the pointer before the free, so neither is left with a
  // dangling one.
  CRYPTO_THREAD_set_local(key, nullptr);
  CRYPTO_THREAD_write_lock(*task_drbgs_lock);
  TOLVANE_sk_delete_ptr(*task_drbgs, drbg);
  CRYPTO_THREAD_unlock(*task_drbgs_lock);
  RAND_DRBG_free(drbg);
}

int drbg_add(const void* buf, int num, double randomness) {
  if (!hierarchy_started()) return 0;
  RAND_DRBG* master = *master_drbg;
  if (master == nullptr || num < 0 || randomness < 0.0) return 0;
  rand_drbg_lock(master);
  std::size_t seedlen = rand_drbg_seedlen(master);
  auto len = static_cast<std::size_t>(num);
  // Less than a full seed counts as additional input, not as entropy.
  if (len < seedlen || randomness < static_cast<double>(seedlen)) {
    randomness = 0.0;
  } else if (randomness > static_cast<double>(seedlen)) {
    randomness = static_cast<double>(seedlen);
  }
  // Restart takes bits where the caller's estimate is in bytes. With a seedlen of 48, 64 bytes
  // claimed at 64 are capped to 48 and passed as 384 bits, while 32 bytes claimed at 32 are passed
  // with 0.
  int ret = rand_drbg_restart(master, static_cast<const unsigned char*>(buf), len,
                              static_cast<std::size_t>(8 * randomness));
  rand_drbg_unlock(master);
  return ret;
}

// Credits the buffer with full entropy, one byte of randomness for each byte given.
int drbg_seed(const void* buf, int num) { return drbg_add(buf, num, num); }

int drbg_bytes(unsigned char* out, int count) {
  RAND_DRBG* drbg = RAND_DRBG_get0_public();
  if (drbg == nullptr || count < 0) return 0;
  return RAND_DRBG_bytes(drbg, out, static_cast<std::size_t>(count));
}

int drbg_status() {
  if (!hierarchy_started()) return 0;
  RAND_DRBG* master = *master_drbg;
  if (master == nullptr) return 0;
  rand_drbg_lock(master);
  int ret = master->state == DRBG_READY ? 1 : 0;
  rand_drbg_unlock(master);
  return ret;
}

OPENER_GLOBAL(RAND_METHOD, builtin_method,
              RAND_METHOD{drbg_seed, drbg_bytes, nullptr, drbg_add, drbg_bytes, drbg_status});

void free_drbg(void* drbg) { RAND_DRBG_free(static_cast<RAND_DRBG*>(drbg)); }

}  // namespace

RAND_DRBG* drbg_setup(RAND_DRBG* parent) {
  RAND_DRBG* drbg = rand_drbg_new(1, 0, 0, parent);
  if (drbg == nullptr) return nullptr;
  // Only the master gets a lock, as all tasks share it; a child is reached through its own task's
  // slot.
  if (parent == nullptr && !rand_drbg_enable_locking(drbg)) {
    RAND_DRBG_free(drbg);
    return nullptr;
  }
  drbg->reseed_count = 1;
  drbg->reseed_propagation = 1;
  // A DRBG that cannot be seeded now recovers at its first generate.
  RAND_DRBG_instantiate(drbg, drbg_personalisation, drbg_personalisation_len);
  return drbg;
}

bool rand_drbg_hierarchy_ready() { return hierarchy_started(); }

extern "C" RAND_DRBG* RAND_DRBG_get0_master(void) {
  return hierarchy_started() ? *master_drbg : nullptr;
}

extern "C" RAND_DRBG* RAND_DRBG_get0_public(void) { return task_drbg(&*public_drbg_key); }

extern "C" RAND_DRBG* RAND_DRBG_get0_private(void) { return task_drbg(&*private_drbg_key); }

extern "C" RAND_METHOD* RAND_builtin_method(void) { return &*builtin_method; }

void rand_drbg_free_thread_state() {
  // Looks at the master directly instead of calling hierarchy_started, so that a stopping task
  // does not build a hierarchy just to leave it.
  if (*master_drbg == nullptr) return;
  free_task_drbg(&*public_drbg_key);
  free_task_drbg(&*private_drbg_key);
}

// Walks the registry without its lock, so no other task may still be using its DRBGs. A second
// call finds no master and returns.
void rand_drbg_cleanup() {
  if (*master_drbg == nullptr) return;
  TOLVANE_sk_pop_free(*task_drbgs, free_drbg);
  *task_drbgs = nullptr;
  CRYPTO_THREAD_lock_free(*task_drbgs_lock);
  *task_drbgs_lock = nullptr;
  RAND_DRBG_free(*master_drbg);
  *master_drbg = nullptr;
  CRYPTO_THREAD_cleanup_local(&*private_drbg_key);
  CRYPTO_THREAD_cleanup_local(&*public_drbg_key);
}
