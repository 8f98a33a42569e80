// The generic random API and the choice of the method behind it: the
// default random engine's method when an engine is registered for it,
// otherwise the built-in DRBG method.
#include <cstdint>

#include "crypto/err/err_raise.h"
#include "crypto/rand/rand_local.h"
#include "crypto/threads_quorza.h"
#include "frame/callback.h"
#include "frame/opener_data.h"
#include "tolvane/engine.h"

namespace {

// Serves the public RAND calls through one table of function pointers, picked on first use and
// then kept. RAND_get_rand_method runs the one-time start-up, takes the method lock and returns
// the installed table; callers test both the table and the slot they need before calling. A swap
// through RAND_set_rand_method or RAND_set_rand_engine first gives back the engine reference held
// for the old table. After rand_cleanup the API reports itself uninitialised.
constexpr const char* source_path = "crypto/rand/rand_lib";

OPENER_GLOBAL(const RAND_METHOD*, installed_method, nullptr);
// The engine reference that backs installed_method; null while the table is the built-in one or
// was set directly through RAND_set_rand_method.
OPENER_GLOBAL(struct engine_st*, method_engine, nullptr);
// RAND_set_rand_engine holds this around its whole swap and takes method_lock inside it. New code
// must keep that order, engine_lock first, or two threads can deadlock.
OPENER_GLOBAL(CRYPTO_RWLOCK*, engine_lock, nullptr);
OPENER_GLOBAL(CRYPTO_RWLOCK*, method_lock, nullptr);
OPENER_GLOBAL(CRYPTO_RWLOCK*, nonce_lock, nullptr);
OPENER_GLOBAL(int, nonce_count, 0);
OPENER_GLOBAL(CRYPTO_ONCE, rand_init, 0);
OPENER_GLOBAL(int, rand_inited, 0);
OPENER_GLOBAL(int, rand_api_started, 0);

void free_locks() {
  CRYPTO_THREAD_lock_free(*nonce_lock);
  CRYPTO_THREAD_lock_free(*method_lock);
  CRYPTO_THREAD_lock_free(*engine_lock);
  *nonce_lock = *method_lock = *engine_lock = nullptr;
}

// Library initialisation first: its clean-up is what ends the random API.
void rand_init_once() {
  if (!TOLVANE_init_crypto(0, nullptr)) return;
  *engine_lock = CRYPTO_THREAD_lock_new();
  *method_lock = *engine_lock == nullptr ? nullptr : CRYPTO_THREAD_lock_new();
  *nonce_lock = *method_lock == nullptr ? nullptr : CRYPTO_THREAD_lock_new();
  // Each lock is made only if the one before it was, so testing the last covers all three. If the
  // timer cannot be opened the locks go again and rand_inited stays 0.
  if (*nonce_lock == nullptr || !rand_pool_init()) {
    free_locks();
    return;
  }
  *rand_inited = 1;
  *rand_api_started = 1;
}

// Null counts as built-in, so RAND_priv_bytes then tries the private DRBG instead of RAND_bytes.
bool is_builtin(const RAND_METHOD* meth) { return meth == nullptr || meth == RAND_builtin_method(); }

// The add slot's result. A 68k slot takes 32-bit words: the randomness
// goes as the two words of the double, high word first.
int call_add(const RAND_METHOD* meth, const void* buf, int num, double randomness) {
  // With 8-byte pointers this branch is dropped at compile time and the slot is called directly.
  if constexpr (sizeof(void*) == 4) {
    const auto* add = reinterpret_cast<const void*>(meth->add);
    if (!frame::fnptr_in_own_code(add) && !frame::fnptr_is_native(add)) {
      std::uint64_t bits;
      // Copying the bytes reads the double's bit pattern without an aliasing violation. A
      // randomness of 32.0 is 0x4040000000000000, so the words passed are 0x40400000 and 0.
      __builtin_memcpy(&bits, &randomness, sizeof bits);
      const std::uint32_t words[] = {static_cast<std::uint32_t>(reinterpret_cast<uintptr_t>(buf)),
                                     static_cast<std::uint32_t>(num),
                                     static_cast<std::uint32_t>(bits >> 32),
                                     static_cast<std::uint32_t>(bits), 0};
      return static_cast<int>(frame::call_m68k_fnptr(4, add, words));
    }
  }
  return meth->add(buf, num, randomness);
}

}  // namespace

// The start-up runs once and its result stands: after a failure, or after rand_cleanup, rand_init
// is already spent and every later call returns false.
bool rand_api_initialised() {
  CRYPTO_THREAD_run_once(&*rand_init, rand_init_once);
  return *rand_inited != 0;
}

// Needs a successful start-up, since nonce_lock exists only after it. The counter starts at 0 and
// the new value is handed out, so the first caller gets 1.
unsigned int rand_next_nonce_count() {
  int count = 0;
  CRYPTO_atomic_add(&*nonce_count, 1, &count, *nonce_lock);
  return static_cast<unsigned int>(count);
}

void rand_cleanup() {
  if (!*rand_api_started) return;
  const RAND_METHOD* meth = *installed_method;
  // The method's own clean-up runs before its engine is finished, while the reference that backs
  // the table is still held, and outside method_lock.
  if (meth != nullptr && meth->cleanup != nullptr) frame::invoke_callback(meth->cleanup);
  if (*rand_inited) {
    // The guard's scope must end before free_locks, which destroys the lock it holds.
    write_lock_guard guard(*method_lock);
    ENGINE_finish(*method_engine);
    *method_engine = nullptr;
    *installed_method = nullptr;
  }
  rand_pool_cleanup();
  free_locks();
  *rand_inited = 0;
  *rand_api_started = 0;
}

// The choice is made under the write lock, so two first callers cannot both pick. It then sticks:
// an engine registered later is not looked at until the method is set back to null.
extern "C" const RAND_METHOD* RAND_get_rand_method(void) {
  if (!rand_api_initialised()) return nullptr;
  write_lock_guard guard(*method_lock);
  if (*installed_method == nullptr) {
    struct engine_st* engine = ENGINE_get_default_RAND();
    const RAND_METHOD* meth = engine != nullptr ? ENGINE_get_RAND(engine) : nullptr;
    if (meth != nullptr) {
      *installed_method = meth;
      *method_engine = engine;
    } else {
      // The default engine came with a reference; without a RAND method it is of no use here, so
      // the reference goes back at once.
      ENGINE_finish(engine);
      *installed_method = RAND_builtin_method();
    }
  }
  return *installed_method;
}

// A null method is accepted and clears the choice, so the next RAND_get_rand_method picks a
// default again.
extern "C" int RAND_set_rand_method(const RAND_METHOD* meth) {
  if (!rand_api_initialised()) return 0;
  write_lock_guard guard(*method_lock);
  ENGINE_finish(*method_engine);
  *method_engine = nullptr;
  *installed_method = meth;
  return 1;
}

extern "C" int RAND_set_rand_engine(struct engine_st* engine) {
  if (!rand_api_initialised()) return 0;
  const RAND_METHOD* meth = nullptr;
  if (engine != nullptr) {
    // The engine is initialised and asked for its method before anything is replaced, so a failure
    // leaves the current method in place.
    if (!ENGINE_init(engine)) return 0;
    meth = ENGINE_get_RAND(engine);
    if (meth == nullptr) {
      ENGINE_finish(engine);
      return 0;
    }
  }
  write_lock_guard guard(*engine_lock);
  // This must come before method_engine is set: it finishes the engine recorded there and clears
  // the field, which would throw away the new reference.
  RAND_set_rand_method(meth);
  *method_engine = engine;
  return 1;
}

extern "C" void RAND_seed(const void* buf, int num) {
  const RAND_METHOD* meth = RAND_get_rand_method();
  // A missing method or slot is passed over silently, because the call has no result to report it
  // with.
  if (meth != nullptr && meth->seed != nullptr) frame::invoke_callback(meth->seed, buf, num);
}

extern "C" void RAND_add(const void* buf, int num, double randomness) {
  const RAND_METHOD* meth = RAND_get_rand_method();
  if (meth != nullptr && meth->add != nullptr) call_add(meth, buf, num, randomness);
}

extern "C" int RAND_bytes(unsigned char* buf, int num) {
  const RAND_METHOD* meth = RAND_get_rand_method();
  // The slot's own result is passed on unchanged; -1 with an error raised means that there was no
  // slot to call.
  if (meth != nullptr && meth->bytes != nullptr) return frame::invoke_callback(meth->bytes, buf, num);
  err_raise(ERR_LIB_RAND, RAND_F_RAND_BYTES, RAND_R_FUNC_NOT_IMPLEMENTED, source_path);
  return -1;
}

extern "C" int RAND_priv_bytes(unsigned char* buf, int num) {
  const RAND_METHOD* meth = RAND_get_rand_method();
  // A replaced method has no private generator of its own, so its ordinary bytes slot serves.
  if (!is_builtin(meth)) return RAND_bytes(buf, num);
  RAND_DRBG* drbg = RAND_DRBG_get0_private();
  // A negative count must stop here, as the cast to size_t would turn it into a huge length.
  if (drbg == nullptr || num < 0) return 0;
  return RAND_DRBG_bytes(drbg, buf, static_cast<std::size_t>(num));
}

extern "C" int RAND_pseudo_bytes(unsigned char* buf, int num) {
  const RAND_METHOD* meth = RAND_get_rand_method();
  if (meth != nullptr && meth->pseudorand != nullptr) {
    return frame::invoke_callback(meth->pseudorand, buf, num);
  }
  err_raise(ERR_LIB_RAND, RAND_F_RAND_PSEUDO_BYTES, RAND_R_FUNC_NOT_IMPLEMENTED, source_path);
  return -1;
}

extern "C" int RAND_status(void) {
  const RAND_METHOD* meth = RAND_get_rand_method();
  // No status slot reads as not seeded.
  if (meth == nullptr || meth->status == nullptr) return 0;
  return frame::invoke_callback(meth->status);
}

extern "C" int RAND_poll(void) {
  const RAND_METHOD* meth = RAND_get_rand_method();
  if (meth == nullptr) return 0;
  if (meth == RAND_builtin_method()) {
    RAND_DRBG* master = RAND_DRBG_get0_master();
    if (master == nullptr) return 0;
    // The master DRBG can be in use by other threads, so it is locked across the restart.
    rand_drbg_lock(master);
    int ret = rand_drbg_restart(master, nullptr, 0, 0);
    rand_drbg_unlock(master);
    return ret;
  }
  // For other methods a temporary secure pool is filled and handed to the add slot. It asks for
  // 256 bits in at least 256 / 8 = 32 bytes.
  RAND_POOL* pool = rand_pool_new(RAND_DRBG_STRENGTH, 1, RAND_DRBG_STRENGTH / 8,
                                  RAND_POOL_MAX_LENGTH);
  if (pool == nullptr) return 0;
  int ret = 0;
  if (rand_pool_acquire_entropy(pool) != 0 && meth->add != nullptr) {
    // The pool counts bits and the add slot takes bytes: 256 bits become 32.0.
    ret = call_add(meth, rand_pool_buffer(pool), static_cast<int>(rand_pool_length(pool)),
                   static_cast<double>(rand_pool_entropy(pool)) * 0.125) != 0;
  }
  rand_pool_free(pool);
  return ret;
}

extern "C" void RAND_keep_random_devices_open(int keep) {
  if (rand_api_initialised()) rand_pool_keep_random_devices_open(keep);
}
