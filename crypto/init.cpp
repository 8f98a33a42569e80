// Library-wide initialisation: each step runs at most once per opener,
// under the opener's run-once mutex, in a fixed order; a step and its
// "no" variant share one guard, so whichever comes first decides.
#include "crypto/err/err_raise.h"
#include "crypto/init_steps.h"
#include "crypto/ppc_arch.h"
#include "crypto/threads_quorza.h"
#include "frame/callback.h"
#include "frame/opener_data.h"
#include "tolvane/engine.h"

namespace {

// Brings the library up in steps, records which per-task state needs freeing, and takes everything
// down once. TOLVANE_init_crypto runs the base step, which makes the lock and the task-local key
// the rest depends on, then the steps its options ask for. tolv_init_thread_start notes a task's
// state in a record under that key, and TOLVANE_thread_stop or the final clean-up frees it. The
// shared state is kept per opener. Once TOLVANE_cleanup has set stopped, further init calls fail.
constexpr const char* source_path = "crypto/init";

constexpr uint64_t init_engine_load_nothing_1 = 0x200;
constexpr uint64_t init_engine_load_nothing_2 = 0x4000;
// Covers bits 9 to 15, so both "nothing" bits lie inside it: a request for 0x200 alone loads no
// engine but still reaches ENGINE_register_all_complete.
constexpr uint64_t init_engine_any = 0xFE00;

// A guard word and the result of the step it guards.
struct init_step {
  CRYPTO_ONCE once;
  int result;
};

// Which per-thread state a task holds.
struct thread_local_inits {
  int async;
  int err_state;
  int rand;
};

struct exit_handler {
  void (*handler)();
  exit_handler* next;
};

// The value of thread_key before the base step succeeds and again after clean-up.
constexpr CRYPTO_THREAD_LOCAL no_thread_key = static_cast<CRYPTO_THREAD_LOCAL>(-1);

OPENER_GLOBAL(int, stopped, 0);
OPENER_GLOBAL(int, base_inited, 0);
OPENER_GLOBAL(CRYPTO_RWLOCK*, init_lock, nullptr);
OPENER_GLOBAL(CRYPTO_THREAD_LOCAL, thread_key, no_thread_key);
OPENER_GLOBAL(exit_handler*, exit_handlers, nullptr);
// Carries the settings to load_config, because a run-once body takes no arguments. It is set only
// while init_lock is held.
OPENER_GLOBAL(const TOLVANE_INIT_SETTINGS*, config_settings, nullptr);

OPENER_GLOBAL(init_step, base_step, {});
OPENER_GLOBAL(init_step, register_atexit_step, {});
OPENER_GLOBAL(init_step, keep_loaded_step, {});
OPENER_GLOBAL(init_step, load_strings_step, {});
OPENER_GLOBAL(init_step, add_ciphers_step, {});
OPENER_GLOBAL(init_step, add_digests_step, {});
OPENER_GLOBAL(init_step, config_step, {});
OPENER_GLOBAL(init_step, async_step, {});
OPENER_GLOBAL(init_step, engine_tolvane_step, {});
OPENER_GLOBAL(init_step, engine_nothing_1_step, {});
OPENER_GLOBAL(init_step, engine_dynamic_step, {});
OPENER_GLOBAL(init_step, engine_nothing_2_step, {});
OPENER_GLOBAL(init_step, zlib_step, {});

OPENER_GLOBAL(int, load_crypto_strings_inited, 0);
OPENER_GLOBAL(int, config_inited, 0);
OPENER_GLOBAL(int, async_inited, 0);
OPENER_GLOBAL(int, zlib_inited, 0);

// The stored result is returned on each call, not just the one that ran the body. A step that
// failed once therefore keeps failing and is not retried.
bool run_step(const frame::opener_global<init_step>& step, void (*body)()) {
  CRYPTO_THREAD_run_once(&step->once, body);
  return step->result != 0;
}

void base_init() {
  CRYPTO_THREAD_LOCAL key = 0;
  if (!CRYPTO_THREAD_init_local(&key, nullptr)) return;
  *init_lock = CRYPTO_THREAD_lock_new();
  // Without the lock the key is given back and result stays 0, so later init calls fail too.
  // thread_key and base_inited are set only when both exist.
  if (*init_lock == nullptr) {
    CRYPTO_THREAD_cleanup_local(&key);
    return;
  }
  TOLVANE_cpuid_setup();
  *thread_key = key;
  *base_inited = 1;
  base_step->result = 1;
}

// There is no process exit to hook here: the clean-up runs at the last
// close. Both variants only succeed.
void register_atexit() { register_atexit_step->result = 1; }
void no_register_atexit() { register_atexit_step->result = 1; }

// The library stays loaded while the opener has it open.
void keep_loaded() { keep_loaded_step->result = 1; }

void load_crypto_strings() {
  // The loaded flag is set whatever the result, so clean-up also frees the strings after a load
  // that failed.
  load_strings_step->result = err_load_crypto_strings_int();
  *load_crypto_strings_inited = 1;
}
void no_load_crypto_strings() { load_strings_step->result = 1; }

void add_all_ciphers() {
  tolvane_add_all_ciphers_int();
  add_ciphers_step->result = 1;
}
void no_add_all_ciphers() { add_ciphers_step->result = 1; }

void add_all_digests() {
  tolvane_add_all_digests_int();
  add_digests_step->result = 1;
}
void no_add_all_digests() { add_digests_step->result = 1; }

void load_config() {
  config_step->result = tolvane_config_int(*config_settings);
  *config_inited = 1;
}
void no_load_config() {
  tolvane_no_config_int();
  config_step->result = 1;
  *config_inited = 1;
}

void start_async() {
  // Here the flag is set only on success, so clean-up does not undo a start that failed.
  if (!async_init()) return;
  *async_inited = 1;
  async_step->result = 1;
}

void load_engine_tolvane() {
  engine_load_tolvane_int();
  engine_tolvane_step->result = 1;
}
void load_engine_nothing_1() { engine_nothing_1_step->result = 1; }
void load_engine_dynamic() {
  engine_load_dynamic_int();
  engine_dynamic_step->result = 1;
}
void load_engine_nothing_2() { engine_nothing_2_step->result = 1; }

// There is no compression library to set up.
void start_zlib() {
  *zlib_inited = 1;
  zlib_step->result = 1;
}

bool run_config_step(const TOLVANE_INIT_SETTINGS* settings) {
  // Held across the whole run, so another task cannot replace config_settings before load_config
  // reads it. Only the call that runs the step has its settings used; later ones get the stored
  // result.
  write_lock_guard hold(*init_lock);
  *config_settings = settings;
  CRYPTO_THREAD_run_once(&config_step->once, load_config);
  *config_settings = nullptr;
  // A negative result is a failure here, while run_step would take it as success.
  return config_step->result > 0;
}

bool run_optional_steps(uint64_t options, const TOLVANE_INIT_SETTINGS* settings) {
  if (!run_step(register_atexit_step,
                (options & TOLVANE_INIT_NO_ATEXIT) ? no_register_atexit : register_atexit)) {
    return false;
  }
  if (!run_step(keep_loaded_step, keep_loaded)) return false;
  // The "no" variant is tried first, so it wins when both options are set: it uses up the guard
  // with result 1, and the load request below then succeeds without loading. The cipher, digest
  // and configuration pairs work the same way.
  if ((options & TOLVANE_INIT_NO_LOAD_CRYPTO_STRINGS) &&
      !run_step(load_strings_step, no_load_crypto_strings)) {
    return false;
  }
  if ((options & TOLVANE_INIT_LOAD_CRYPTO_STRINGS) &&
      !run_step(load_strings_step, load_crypto_strings)) {
    return false;
  }
  if ((options & TOLVANE_INIT_NO_ADD_ALL_CIPHERS) &&
      !run_step(add_ciphers_step, no_add_all_ciphers)) {
    return false;
  }
  if ((options & TOLVANE_INIT_ADD_ALL_CIPHERS) && !run_step(add_ciphers_step, add_all_ciphers)) {
    return false;
  }
  if ((options & TOLVANE_INIT_NO_ADD_ALL_DIGESTS) &&
      !run_step(add_digests_step, no_add_all_digests)) {
    return false;
  }
  if ((options & TOLVANE_INIT_ADD_ALL_DIGESTS) && !run_step(add_digests_step, add_all_digests)) {
    return false;
  }
  // No guard at this level: the call is made each time the option is given.
  if ((options & TOLVANE_INIT_ATFORK) && !tolvane_init_fork_handlers()) return false;
  if ((options & TOLVANE_INIT_NO_LOAD_CONFIG) && !run_step(config_step, no_load_config)) {
    return false;
  }
  if ((options & TOLVANE_INIT_LOAD_CONFIG) && !run_config_step(settings)) return false;
  if ((options & TOLVANE_INIT_ASYNC) && !run_step(async_step, start_async)) return false;
  if ((options & TOLVANE_INIT_ENGINE_TOLVANE) &&
      !run_step(engine_tolvane_step, load_engine_tolvane)) {
    return false;
  }
  if ((options & init_engine_load_nothing_1) &&
      !run_step(engine_nothing_1_step, load_engine_nothing_1)) {
    return false;
  }
  if ((options & TOLVANE_INIT_ENGINE_DYNAMIC) &&
      !run_step(engine_dynamic_step, load_engine_dynamic)) {
    return false;
  }
  if ((options & init_engine_load_nothing_2) &&
      !run_step(engine_nothing_2_step, load_engine_nothing_2)) {
    return false;
  }
  // Also unguarded, and placed after the engine steps so that the engines they load are already
  // there.
  if (options & init_engine_any) ENGINE_register_all_complete();
  if ((options & TOLVANE_INIT_ZLIB) && !run_step(zlib_step, start_zlib)) return false;
  return true;
}

void release_thread_state() {
  auto* locals = static_cast<thread_local_inits*>(CRYPTO_THREAD_get_local(&*thread_key));
  // The record is detached before anything is freed, so the task cannot look up a record that is
  // being taken apart.
  CRYPTO_THREAD_set_local(&*thread_key, nullptr);
  if (locals == nullptr) return;
  // Only the state that tolv_init_thread_start noted for this task is deleted.
  if (locals->async) async_delete_thread_state();
  if (locals->err_state) err_delete_thread_state();
  if (locals->rand) rand_drbg_free_thread_state();
  CRYPTO_free(locals, source_path, __LINE__);
}

void run_exit_handlers() {
  for (exit_handler* node = *exit_handlers; node != nullptr;) {
    // The link is read first because the node is freed before the loop moves on. New handlers go
    // to the head of the list, so A and then B registered run as B and then A.
    exit_handler* next = node->next;
    frame::invoke_callback(node->handler);
    CRYPTO_free(node, source_path, __LINE__);
    node = next;
  }
  *exit_handlers = nullptr;
}

}  // namespace

extern "C" int TOLVANE_init_crypto(uint64_t options, const TOLVANE_INIT_SETTINGS* settings) {
  if (*stopped) {
    // A base-only caller gets the 0 without an error being raised.
    if (!(options & TOLVANE_INIT_BASE_ONLY)) {
      err_raise(ERR_LIB_CRYPTO, CRYPTO_F_TOLVANE_INIT_CRYPTO, ERR_R_INIT_FAIL, source_path);
    }
    return 0;
  }
  if (!run_step(base_step, base_init)) return 0;
  if (options & TOLVANE_INIT_BASE_ONLY) return 1;
  return run_optional_steps(options, settings) ? 1 : 0;
}

extern "C" int TOLVANE_atexit(void (*handler)(void)) {
  auto* node = static_cast<exit_handler*>(CRYPTO_malloc(sizeof(exit_handler), source_path,
                                                        __LINE__));
  if (node == nullptr) {
    err_raise(ERR_LIB_CRYPTO, CRYPTO_F_TOLVANE_ATEXIT, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  node->handler = handler;
  // The list owns the node from here on; run_exit_handlers frees it.
  node->next = *exit_handlers;
  *exit_handlers = node;
  return 1;
}

extern "C" void TOLVANE_thread_stop(void) {
  // Before the base step or after clean-up there is no key to look up.
  if (*thread_key == no_thread_key) return;
  release_thread_state();
}

int tolv_init_thread_start(uint64_t options) {
  // Options of 0 still run the base step, which creates thread_key.
  if (!TOLVANE_init_crypto(0, nullptr)) return 0;
  auto* locals = static_cast<thread_local_inits*>(CRYPTO_THREAD_get_local(&*thread_key));
  if (locals == nullptr) {
    locals = static_cast<thread_local_inits*>(
        CRYPTO_zalloc(sizeof(thread_local_inits), source_path, __LINE__));
    if (locals == nullptr) return 0;
    // Until the key holds the record nothing else can find it, so a failure has to free it here.
    if (!CRYPTO_THREAD_set_local(&*thread_key, locals)) {
      CRYPTO_free(locals, source_path, __LINE__);
      return 0;
    }
  }
  // Flags are only ever added, so separate calls for different state build up one record. It
  // starts zeroed.
  if (options & TOLVANE_INIT_THREAD_ASYNC) locals->async = 1;
  if (options & TOLVANE_INIT_THREAD_ERR_STATE) locals->err_state = 1;
  if (options & TOLVANE_INIT_THREAD_RAND) locals->rand = 1;
  return 1;
}

// Runs at the opener's last close at the latest, when no other task uses
// the opener; afterwards the opener cannot be initialised again.
extern "C" void TOLVANE_cleanup(void) {
  // Returns if the base step never succeeded, and on a second call.
  if (*base_inited == 0 || *stopped) return;
  *stopped = 1;
  // stopped is already set, so an exit handler that calls TOLVANE_init_crypto gets 0. The lock and
  // the key still exist while the handlers run.
  release_thread_state();
  run_exit_handlers();
  CRYPTO_THREAD_lock_free(*init_lock);
  *init_lock = nullptr;
  // These three are undone only if their start set the flag; the "no" variant for strings leaves
  // it at 0.
  if (*zlib_inited) COMP_zlib_cleanup();
  if (*async_inited) async_deinit();
  if (*load_crypto_strings_inited) err_free_strings_int();

  // Other tasks' records are not visited: they go with the opener's pool.
  CRYPTO_THREAD_LOCAL key = *thread_key;
  *thread_key = no_thread_key;
  // thread_key was cleared first, so a later TOLVANE_thread_stop returns early and does not use a
  // deleted key.
  CRYPTO_THREAD_cleanup_local(&key);

  rand_cleanup();
  rand_drbg_cleanup();
  conf_modules_free_int();
  engine_cleanup_int();
  tolv_store_cleanup_int();
  crypto_cleanup_all_ex_data_int();
  bio_cleanup();
  evp_cleanup_int();
  tolv_obj_cleanup();
  err_cleanup();
  CRYPTO_secure_malloc_done();
  *base_inited = 0;
}
