// The DRBG object: mechanism selection, instantiation, reseeding and
// generation with the reseed rules, automatic recovery from the error
// state, and the defaults every new DRBG takes.
#include <algorithm>
#include <ctime>

#include "crypto/err/err_raise.h"
#include "crypto/rand/rand_local.h"
#include "crypto/threads_quorza.h"
#include "frame/callback.h"
#include "frame/opener_data.h"

namespace {

// A DRBG moves between three states, and the calls here hang on them. RAND_DRBG_set picks the
// mechanism and leaves the object uninitialised, RAND_DRBG_instantiate seeds it into the ready
// state, and failed seeding or generation parks it in the error state. RAND_DRBG_bytes splits a
// request into chunks for RAND_DRBG_generate, which goes through rand_drbg_restart when the object
// isn't ready and reseeds when a counter, clock, fork or parent check asks for it. Children draw
// their seed from the parent through the entropy callback. Generating and seeding take no lock on
// the DRBG they work on, so callers sharing one must hold it.
constexpr const char* source_path = "crypto/rand/drbg_lib";

// RAND_DRBG_set reads this pair when it is given type 0 and flags 0, so changing the defaults
// leaves DRBGs that are already set up as they are.
OPENER_GLOBAL(int, default_type, RAND_DRBG_TYPE);
OPENER_GLOBAL(unsigned, default_flags, RAND_DRBG_FLAGS);
// The four reseed limits are copied into a DRBG by rand_drbg_new; a later
// RAND_DRBG_set_reseed_defaults reaches new DRBGs only.
OPENER_GLOBAL(unsigned, master_reseed_interval, MASTER_RESEED_INTERVAL);
OPENER_GLOBAL(unsigned, slave_reseed_interval, SLAVE_RESEED_INTERVAL);
OPENER_GLOBAL(time_t, master_reseed_time_interval, MASTER_RESEED_TIME_INTERVAL);
OPENER_GLOBAL(time_t, slave_reseed_time_interval, SLAVE_RESEED_TIME_INTERVAL);

// The default argument is evaluated where drbg_raise is called, so the error carries the caller's
// line and not this one.
void drbg_raise(int func, int reason,
                int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_RAND, func, reason, source_path, line);
}

// Both ends are included: 904, 905 and 906 pass, while 0 fails, so callers that accept "no
// mechanism" must test for 0 first.
bool supported_type(int type) { return type >= 904 && type <= 906; }

// The entropy and nonce callbacks and the mechanism's slots may be 68k code.
std::size_t get_entropy(RAND_DRBG* drbg, unsigned char** out, int entropy, std::size_t min_len,
                        std::size_t max_len, int prediction_resistance) {
  // With no callback the length is 0 and the output pointer stays null; callers detect the failure
  // by comparing the length with min_entropylen.
  if (drbg->get_entropy == nullptr) return 0;
  return frame::invoke_callback(drbg->get_entropy, drbg, out, entropy, min_len, max_len,
                                prediction_resistance);
}

void cleanup_entropy(RAND_DRBG* drbg, unsigned char* buffer, std::size_t len) {
  // A failed entropy call may leave the buffer null, and then there is nothing to hand back.
  if (buffer != nullptr && drbg->cleanup_entropy != nullptr) {
    frame::invoke_callback(drbg->cleanup_entropy, drbg, buffer, len);
  }
}

// The mechanism must be set: meth is dereferenced unchecked, so callers test it first.
int meth_uninstantiate(RAND_DRBG* drbg) {
  return frame::invoke_callback(drbg->meth->uninstantiate, drbg);
}

int meth_reseed(RAND_DRBG* drbg, const unsigned char* ent, std::size_t entlen,
                const unsigned char* adin, std::size_t adinlen) {
  return frame::invoke_callback(drbg->meth->reseed, drbg, ent, entlen, adin, adinlen);
}

// Children read the parent's count without taking its lock here, hence the atomic load.
unsigned reseed_count_of(const RAND_DRBG* drbg) {
  return __atomic_load_n(&drbg->reseed_count, __ATOMIC_SEQ_CST);
}

// The bookkeeping of a successful seeding.
void seeded(RAND_DRBG* drbg) {
  // Counting starts at 1, so the counter holds the number of the next generate call since this
  // seeding.
  drbg->generate_counter = 1;
  drbg->state = DRBG_READY;
  drbg->reseed_time = std::time(nullptr);
  if (!drbg->reseed_propagation) return;
  if (drbg->parent != nullptr) {
    // Copied after the entropy was drawn, so a reseed of the parent set off by that very draw is
    // already included. If the parent goes from 5 to 6 later, the child still holds 5, and its
    // next generate sees the difference and reseeds.
    drbg->reseed_count = reseed_count_of(drbg->parent);
  } else {
    __atomic_add_fetch(&drbg->reseed_count, 1, __ATOMIC_SEQ_CST);
  }
}

}  // namespace

RAND_DRBG* rand_drbg_new(int secure, int type, unsigned int flags, RAND_DRBG* parent) {
  void* block = secure ? CRYPTO_secure_zalloc(sizeof(RAND_DRBG), source_path, __LINE__)
                       : CRYPTO_zalloc(sizeof(RAND_DRBG), source_path, __LINE__);
  auto* drbg = static_cast<RAND_DRBG*>(block);
  if (drbg == nullptr) {
    drbg_raise(RAND_F_RAND_DRBG_NEW, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // Records where the block really lies, not what was asked for, since RAND_DRBG_free and the
  // entropy callbacks choose their allocator by this flag.
  drbg->secure = secure && CRYPTO_secure_allocated(drbg);
  drbg->fork_id = tolvane_get_fork_id();
  drbg->parent = parent;
  if (parent == nullptr) {
    drbg->get_entropy = rand_drbg_get_entropy;
    drbg->cleanup_entropy = rand_drbg_cleanup_entropy;
    drbg->get_nonce = rand_drbg_get_nonce;
    drbg->cleanup_nonce = rand_drbg_cleanup_nonce;
    drbg->reseed_interval = *master_reseed_interval;
    drbg->reseed_time_interval = *master_reseed_time_interval;
  } else {
    // A child gets no nonce callbacks. Where the mechanism wants a nonce, RAND_DRBG_instantiate
    // then asks the parent for a longer entropy input that covers it.
    drbg->get_entropy = rand_drbg_get_entropy;
    drbg->cleanup_entropy = rand_drbg_cleanup_entropy;
    drbg->reseed_interval = *slave_reseed_interval;
    drbg->reseed_time_interval = *slave_reseed_time_interval;
  }
  if (RAND_DRBG_set(drbg, type, flags) == 0) {
    RAND_DRBG_free(drbg);
    return nullptr;
  }
  // This has to follow RAND_DRBG_set, because the strength is still zero in the fresh block. Equal
  // strength passes; a child of 256 bits under a parent of 128 is refused, as the parent can't
  // supply that much security.
  if (parent != nullptr) {
    rand_drbg_lock(parent);
    bool too_weak = drbg->strength > parent->strength;
    rand_drbg_unlock(parent);
    if (too_weak) {
      drbg_raise(RAND_F_RAND_DRBG_NEW, RAND_R_PARENT_STRENGTH_TOO_WEAK);
      RAND_DRBG_free(drbg);
      return nullptr;
    }
  }
  return drbg;
}

extern "C" RAND_DRBG* RAND_DRBG_new(int type, unsigned int flags, RAND_DRBG* parent) {
  return rand_drbg_new(0, type, flags, parent);
}

extern "C" RAND_DRBG* RAND_DRBG_secure_new(int type, unsigned int flags, RAND_DRBG* parent) {
  return rand_drbg_new(1, type, flags, parent);
}

// Selects the mechanism and always drops back to the uninitialised state first, so a DRBG must be
// instantiated again afterwards. RAND_DRBG_uninstantiate relies on this by passing the current
// type and flags.
extern "C" int RAND_DRBG_set(RAND_DRBG* drbg, int type, unsigned int flags) {
  if (type == 0 && flags == 0) {
    type = *default_type;
    flags = *default_flags;
  }
  // Only a real change of type or flags tears down the old mechanism here. The additional input
  // pool goes with it because RAND_DRBG_bytes sized it by the old max_adinlen.
  if (drbg->type != 0 && (type != drbg->type || flags != drbg->flags)) {
    if (drbg->meth != nullptr) meth_uninstantiate(drbg);
    rand_pool_free(drbg->adin_pool);
    drbg->adin_pool = nullptr;
  }
  drbg->state = DRBG_UNINITIALISED;
  drbg->flags = static_cast<unsigned short>(flags);
  drbg->type = type;
  // Type 0 with nonzero flags is a valid request for a DRBG without a mechanism; it can't be
  // instantiated until a type is set.
  if (type == 0) {
    drbg->meth = nullptr;
    return 1;
  }
  if (!supported_type(type)) {
    // Clearing the type keeps the object consistent: no mechanism and uninitialised, rather than
    // naming a type it can't run.
    drbg->type = 0;
    drbg->flags = 0;
    drbg->meth = nullptr;
    drbg_raise(RAND_F_RAND_DRBG_SET, RAND_R_UNSUPPORTED_DRBG_TYPE);
    return 0;
  }
  int ret = drbg_ctr_init(drbg);
  if (ret == 0) {
    drbg->state = DRBG_ERROR;
    drbg_raise(RAND_F_RAND_DRBG_SET, RAND_R_ERROR_INITIALISING_DRBG);
  }
  return ret;
}

extern "C" int RAND_DRBG_set_defaults(int type, unsigned int flags) {
  if (!supported_type(type)) {
    drbg_raise(RAND_F_RAND_DRBG_SET_DEFAULTS, RAND_R_UNSUPPORTED_DRBG_TYPE);
    return 0;
  }
  // DRBG_FLAG_NO_DF is the one flag allowed. Both arguments are checked before either default is
  // stored, so a refused call changes nothing.
  if ((flags & ~DRBG_FLAG_NO_DF) != 0) {
    drbg_raise(RAND_F_RAND_DRBG_SET_DEFAULTS, RAND_R_UNSUPPORTED_DRBG_FLAGS);
    return 0;
  }
  *default_type = type;
  *default_flags = flags;
  return 1;
}

extern "C" int RAND_DRBG_instantiate(RAND_DRBG* drbg, const unsigned char* pers, size_t perslen) {
  if (perslen > drbg->max_perslen) {
    drbg_raise(RAND_F_RAND_DRBG_INSTANTIATE, RAND_R_PERSONALISATION_STRING_TOO_LONG);
    return 0;
  }
  if (drbg->meth == nullptr) {
    drbg_raise(RAND_F_RAND_DRBG_INSTANTIATE, RAND_R_NO_DRBG_IMPLEMENTATION_SELECTED);
    return 0;
  }
  if (drbg->state != DRBG_UNINITIALISED) {
    drbg_raise(RAND_F_RAND_DRBG_INSTANTIATE, drbg->state == DRBG_ERROR
                                                 ? RAND_R_IN_ERROR_STATE
                                                 : RAND_R_ALREADY_INSTANTIATED);
    return 0;
  }
  // Pessimistic marking: each early exit below leaves the error state behind, and only seeded()
  // turns it into ready. The return value is read from the state for the same reason.
  drbg->state = DRBG_ERROR;

  // Without a nonce callback the nonce comes with the entropy input.
  std::size_t min_entropy = static_cast<std::size_t>(drbg->strength);
  std::size_t min_entropylen = drbg->min_entropylen;
  std::size_t max_entropylen = drbg->max_entropylen;
  // The combined request grows by half the strength in bits and by the nonce's byte limits. With
  // strength 256, min_entropylen 32 and min_noncelen 16 it asks for 384 bits in at least 48 bytes.
  if (drbg->min_noncelen > 0 && drbg->get_nonce == nullptr) {
    min_entropy += drbg->strength / 2;
    min_entropylen += drbg->min_noncelen;
    max_entropylen += drbg->max_noncelen;
  }

  unsigned char* nonce = nullptr;
  std::size_t noncelen = 0;
  unsigned char* entropy = nullptr;
  std::size_t entropylen = get_entropy(drbg, &entropy, static_cast<int>(min_entropy),
                                       min_entropylen, max_entropylen, 0);
  if (entropylen < min_entropylen || entropylen > max_entropylen) {
    drbg_raise(RAND_F_RAND_DRBG_INSTANTIATE, RAND_R_ERROR_RETRIEVING_ENTROPY);
    goto end;
  }
  if (drbg->min_noncelen > 0 && drbg->get_nonce != nullptr) {
    noncelen = frame::invoke_callback(drbg->get_nonce, drbg, &nonce, drbg->strength / 2,
                                      drbg->min_noncelen, drbg->max_noncelen);
    if (noncelen < drbg->min_noncelen || noncelen > drbg->max_noncelen) {
      drbg_raise(RAND_F_RAND_DRBG_INSTANTIATE, RAND_R_ERROR_RETRIEVING_NONCE);
      goto end;
    }
  }
  if (!frame::invoke_callback(drbg->meth->instantiate, drbg, entropy, entropylen, nonce,
                              noncelen, pers, perslen)) {
    drbg_raise(RAND_F_RAND_DRBG_INSTANTIATE, RAND_R_ERROR_INSTANTIATING_DRBG);
    goto end;
  }
  seeded(drbg);

// Success and failure both pass here, so seed material goes back to its callback even when its
// length was rejected.
end:
  cleanup_entropy(drbg, entropy, entropylen);
  if (nonce != nullptr && drbg->cleanup_nonce != nullptr) {
    frame::invoke_callback(drbg->cleanup_nonce, drbg, nonce, noncelen);
  }
  return drbg->state == DRBG_READY;
}

extern "C" int RAND_DRBG_uninstantiate(RAND_DRBG* drbg) {
  if (drbg->meth == nullptr) {
    drbg->state = DRBG_ERROR;
    drbg_raise(RAND_F_RAND_DRBG_UNINSTANTIATE, RAND_R_NO_DRBG_IMPLEMENTATION_SELECTED);
    return 0;
  }
  meth_uninstantiate(drbg);
  // Passing the same type and flags skips the teardown inside RAND_DRBG_set, so the mechanism
  // isn't uninstantiated twice.
  return RAND_DRBG_set(drbg, drbg->type, drbg->flags);
}

// Needs a ready DRBG. Refusals before the state is touched, such as oversized additional input,
// leave it ready; a failure while fetching entropy or in the mechanism leaves it in the error
// state.
extern "C" int RAND_DRBG_reseed(RAND_DRBG* drbg, const unsigned char* adin, size_t adinlen,
                                int prediction_resistance) {
  if (drbg->state == DRBG_ERROR) {
    drbg_raise(RAND_F_RAND_DRBG_RESEED, RAND_R_IN_ERROR_STATE);
    return 0;
  }
  if (drbg->state == DRBG_UNINITIALISED) {
    drbg_raise(RAND_F_RAND_DRBG_RESEED, RAND_R_NOT_INSTANTIATED);
    return 0;
  }
  if (adin == nullptr) {
    adinlen = 0;
  } else if (adinlen > drbg->max_adinlen) {
    drbg_raise(RAND_F_RAND_DRBG_RESEED, RAND_R_ADDITIONAL_INPUT_TOO_LONG);
    return 0;
  }
  drbg->state = DRBG_ERROR;
  unsigned char* entropy = nullptr;
  std::size_t entropylen = get_entropy(drbg, &entropy, drbg->strength, drbg->min_entropylen,
                                       drbg->max_entropylen, prediction_resistance);
  if (entropylen < drbg->min_entropylen || entropylen > drbg->max_entropylen) {
    drbg_raise(RAND_F_RAND_DRBG_RESEED, RAND_R_ERROR_RETRIEVING_ENTROPY);
  } else if (meth_reseed(drbg, entropy, entropylen, adin, adinlen)) {
    seeded(drbg);
  }
  cleanup_entropy(drbg, entropy, entropylen);
  return drbg->state == DRBG_READY;
}

// Brings a DRBG to ready from whatever state it is in, optionally with caller data. A nonzero
// entropy, counted in bits, makes the buffer the seed; zero makes it extra input that is mixed in
// without credit. A null buffer means a plain recovery or reseed.
int rand_drbg_restart(RAND_DRBG* drbg, const unsigned char* buffer, std::size_t len,
                      std::size_t entropy) {
  // seed_pool belongs to a single restart, which clears it before returning, so a pool found on
  // entry means the object is in an unexpected condition.
  if (drbg->seed_pool != nullptr) {
    drbg_raise(RAND_F_RAND_DRBG_RESTART, ERR_R_INTERNAL_ERROR);
    drbg->state = DRBG_ERROR;
    rand_pool_free(drbg->seed_pool);
    drbg->seed_pool = nullptr;
    return 0;
  }
  if (buffer != nullptr) {
    if (entropy > 0) {
      if (len > drbg->max_entropylen) {
        drbg_raise(RAND_F_RAND_DRBG_RESTART, RAND_R_ENTROPY_INPUT_TOO_LONG);
        drbg->state = DRBG_ERROR;
        return 0;
      }
      // A byte holds at most 8 bits of entropy: 32 bytes may claim up to 256, and 257 is refused.
      if (entropy > 8 * len) {
        drbg_raise(RAND_F_RAND_DRBG_RESTART, RAND_R_ENTROPY_OUT_OF_RANGE);
        drbg->state = DRBG_ERROR;
        return 0;
      }
      // The default entropy callback uses seed_pool in place of a new pool, so the instantiate or
      // reseed below picks up this buffer. Clearing the local pointer keeps it from being mixed in
      // a second time as plain input.
      drbg->seed_pool = rand_pool_attach(buffer, len, entropy);
      if (drbg->seed_pool == nullptr) return 0;
      buffer = nullptr;
    } else if (len > drbg->max_adinlen) {
      drbg_raise(RAND_F_RAND_DRBG_RESTART, RAND_R_ADDITIONAL_INPUT_TOO_LONG);
      drbg->state = DRBG_ERROR;
      return 0;
    }
  }

  bool reseeded = false;
  // The order matters: uninstantiating turns the error state into uninitialised, which the next
  // test then instantiates.
  if (drbg->state == DRBG_ERROR) RAND_DRBG_uninstantiate(drbg);
  if (drbg->state == DRBG_UNINITIALISED) {
    RAND_DRBG_instantiate(drbg, drbg_personalisation, drbg_personalisation_len);
    // A DRBG seeded just now needs no second seeding below, though uncredited input is still mixed
    // in.
    reseeded = drbg->state == DRBG_READY;
  }
  if (drbg->state == DRBG_READY) {
    if (buffer != nullptr) {
      // Outside input mixed in without drawing entropy; a mechanism that
      // fails here leaves its state undefined, so the DRBG must not stay
      // ready.
      if (!meth_reseed(drbg, buffer, len, nullptr, 0)) drbg->state = DRBG_ERROR;
    } else if (!reseeded) {
      if (!RAND_DRBG_reseed(drbg, nullptr, 0, 0)) {
        drbg_raise(RAND_F_RAND_DRBG_RESTART, RAND_R_RESEED_ERROR);
      }
    }
  }
  rand_pool_free(drbg->seed_pool);
  drbg->seed_pool = nullptr;
  return drbg->state == DRBG_READY;
}

// Holds the reseed rules. Oversized requests and additional input are refused without harming the
// state, while a mechanism failure sets the error state, from which the next call tries to
// recover.
extern "C" int RAND_DRBG_generate(RAND_DRBG* drbg, unsigned char* out, size_t outlen,
                                  int prediction_resistance, const unsigned char* adin,
                                  size_t adinlen) {
  if (drbg->state != DRBG_READY) {
    rand_drbg_restart(drbg, nullptr, 0, 0);
    if (drbg->state == DRBG_ERROR) {
      drbg_raise(RAND_F_RAND_DRBG_GENERATE, RAND_R_IN_ERROR_STATE);
      return 0;
    }
    if (drbg->state == DRBG_UNINITIALISED) {
      drbg_raise(RAND_F_RAND_DRBG_GENERATE, RAND_R_NOT_INSTANTIATED);
      return 0;
    }
  }
  if (outlen > drbg->max_request) {
    drbg_raise(RAND_F_RAND_DRBG_GENERATE, RAND_R_REQUEST_TOO_LARGE_FOR_DRBG);
    return 0;
  }
  if (adinlen > drbg->max_adinlen) {
    drbg_raise(RAND_F_RAND_DRBG_GENERATE, RAND_R_ADDITIONAL_INPUT_TOO_LONG);
    return 0;
  }

  bool reseed_required = false;
  int fork_id = tolvane_get_fork_id();
  // After a fork, parent and child process hold the same state and would produce the same output;
  // the changed id forces a fresh seed.
  if (drbg->fork_id != fork_id) {
    drbg->fork_id = fork_id;
    reseed_required = true;
  }
  // An interval of 0 switches this check off. With an interval of 4, the first three calls after a
  // seeding see 1, 2 and 3 and pass, and the fourth reseeds.
  if (drbg->reseed_interval > 0 && drbg->generate_counter >= drbg->reseed_interval) {
    reseed_required = true;
  }
  if (drbg->reseed_time_interval > 0) {
    time_t now = std::time(nullptr);
    // A clock that went backwards also forces a reseed, since the elapsed time can't be known.
    // Seeded at 1000 with an interval of 60, a call at 1059 passes, while 1060 and 999 reseed.
    if (now < drbg->reseed_time || now - drbg->reseed_time >= drbg->reseed_time_interval) {
      reseed_required = true;
    }
  }
  if (drbg->reseed_propagation && drbg->parent != nullptr &&
      drbg->reseed_count != reseed_count_of(drbg->parent)) {
    reseed_required = true;
  }

  if (reseed_required || prediction_resistance) {
    if (!RAND_DRBG_reseed(drbg, adin, adinlen, prediction_resistance)) {
      drbg_raise(RAND_F_RAND_DRBG_GENERATE, RAND_R_RESEED_ERROR);
      return 0;
    }
    // The reseed has already taken in the additional input, so it isn't fed to generate again.
    adin = nullptr;
    adinlen = 0;
  }
  if (!frame::invoke_callback(drbg->meth->generate, drbg, out, outlen, adin, adinlen)) {
    drbg->state = DRBG_ERROR;
    drbg_raise(RAND_F_RAND_DRBG_GENERATE, RAND_R_GENERATE_ERROR);
    return 0;
  }
  drbg->generate_counter++;
  return 1;
}

extern "C" int RAND_DRBG_bytes(RAND_DRBG* drbg, unsigned char* out, size_t outlen) {
  if (drbg->adin_pool == nullptr) {
    if (drbg->type == 0) return 0;
    // Made on first use and kept for later calls; the size limit keeps the additional data within
    // what RAND_DRBG_generate accepts.
    drbg->adin_pool = rand_pool_new(0, 0, 0, drbg->max_adinlen);
    if (drbg->adin_pool == nullptr) return 0;
  }
  unsigned char* additional = nullptr;
  std::size_t additional_len = rand_drbg_get_additional_data(drbg->adin_pool, &additional);
  int ret = 1;
  while (outlen > 0) {
    // With max_request 65536, a request for 150000 bytes runs as 65536, 65536 and 18928. The
    // chunks share the same additional data, and a failure partway leaves the earlier ones written
    // to out.
    std::size_t chunk = std::min(outlen, drbg->max_request);
    if (!RAND_DRBG_generate(drbg, out, chunk, 0, additional, additional_len)) {
      ret = 0;
      break;
    }
    out += chunk;
    outlen -= chunk;
  }
  // The buffer was detached from the pool and has to be reattached so that the next call can fill
  // it again.
  if (additional != nullptr) rand_drbg_cleanup_additional_data(drbg->adin_pool, additional);
  return ret;
}

extern "C" void RAND_DRBG_free(RAND_DRBG* drbg) {
  if (drbg == nullptr) return;
  if (drbg->meth != nullptr) meth_uninstantiate(drbg);
  rand_pool_free(drbg->adin_pool);
  CRYPTO_THREAD_lock_free(drbg->lock);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_DRBG, drbg, &drbg->ex_data);
  if (drbg->secure) {
    CRYPTO_secure_clear_free(drbg, sizeof *drbg, source_path, __LINE__);
  } else {
    CRYPTO_clear_free(drbg, sizeof *drbg, source_path, __LINE__);
  }
}

extern "C" int RAND_DRBG_set_callbacks(RAND_DRBG* drbg, RAND_DRBG_get_entropy_fn get_entropy,
                                       RAND_DRBG_cleanup_entropy_fn cleanup_entropy,
                                       RAND_DRBG_get_nonce_fn get_nonce,
                                       RAND_DRBG_cleanup_nonce_fn cleanup_nonce) {
  // Callbacks can't be swapped once seeding has been tried. Passing a null get_nonce makes
  // RAND_DRBG_instantiate fold the nonce into the entropy request.
  if (drbg->state != DRBG_UNINITIALISED) return 0;
  drbg->get_entropy = get_entropy;
  drbg->cleanup_entropy = cleanup_entropy;
  drbg->get_nonce = get_nonce;
  drbg->cleanup_nonce = cleanup_nonce;
  return 1;
}

extern "C" int RAND_DRBG_set_reseed_interval(RAND_DRBG* drbg, unsigned int interval) {
  if (interval > MAX_RESEED_INTERVAL) return 0;
  drbg->reseed_interval = interval;
  return 1;
}

extern "C" int RAND_DRBG_set_reseed_time_interval(RAND_DRBG* drbg, time_t interval) {
  // The unsigned cast turns a negative interval into a huge value, so one comparison rejects both
  // ends; 0 passes and disables the time check.
  if (static_cast<std::make_unsigned_t<time_t>>(interval) > MAX_RESEED_TIME_INTERVAL) return 0;
  drbg->reseed_time_interval = interval;
  return 1;
}

extern "C" int RAND_DRBG_set_reseed_defaults(unsigned int master_interval,
                                             unsigned int slave_interval,
                                             time_t master_time_interval,
                                             time_t slave_time_interval) {
  using utime = std::make_unsigned_t<time_t>;
  // All four limits are tested before the first store, so a bad value can't leave the defaults
  // half changed.
  if (master_interval > MAX_RESEED_INTERVAL || slave_interval > MAX_RESEED_INTERVAL ||
      static_cast<utime>(master_time_interval) > MAX_RESEED_TIME_INTERVAL ||
      static_cast<utime>(slave_time_interval) > MAX_RESEED_TIME_INTERVAL) {
    return 0;
  }
  *master_reseed_interval = master_interval;
  *slave_reseed_interval = slave_interval;
  *master_reseed_time_interval = master_time_interval;
  *slave_reseed_time_interval = slave_time_interval;
  return 1;
}

int rand_drbg_enable_locking(RAND_DRBG* drbg) {
  if (drbg->state != DRBG_UNINITIALISED) {
    drbg_raise(RAND_F_RAND_DRBG_ENABLE_LOCKING, RAND_R_DRBG_ALREADY_INITIALIZED);
    return 0;
  }
  if (drbg->lock != nullptr) return 1;
  // Locking is enabled from the root downwards: seeding a child locks its parent, which does
  // nothing if the parent has no lock.
  if (drbg->parent != nullptr && drbg->parent->lock == nullptr) {
    drbg_raise(RAND_F_RAND_DRBG_ENABLE_LOCKING, RAND_R_PARENT_LOCKING_NOT_ENABLED);
    return 0;
  }
  drbg->lock = CRYPTO_THREAD_lock_new();
  if (drbg->lock == nullptr) {
    drbg_raise(RAND_F_RAND_DRBG_ENABLE_LOCKING, RAND_R_FAILED_TO_CREATE_LOCK);
    return 0;
  }
  return 1;
}

int rand_drbg_lock(RAND_DRBG* drbg) {
  // A DRBG without a lock is taken as unshared, and the call does nothing.
  if (drbg->lock != nullptr) CRYPTO_THREAD_write_lock(drbg->lock);
  return 1;
}

int rand_drbg_unlock(RAND_DRBG* drbg) {
  if (drbg->lock != nullptr) CRYPTO_THREAD_unlock(drbg->lock);
  return 1;
}

// Gives the byte count that seeds this DRBG, following the nonce rule of RAND_DRBG_instantiate.
// For strength 256, min_entropylen 32, min_noncelen 16 and no nonce callback, both sides come to
// 48: 32 + 16 bytes, and 384 bits / 8.
std::size_t rand_drbg_seedlen(RAND_DRBG* drbg) {
  std::size_t min_entropy = static_cast<std::size_t>(drbg->strength);
  std::size_t min_entropylen = drbg->min_entropylen;
  if (drbg->min_noncelen > 0 && drbg->get_nonce == nullptr) {
    min_entropy += min_entropy / 2;
    min_entropylen += drbg->min_noncelen;
  }
  return std::max(min_entropylen, min_entropy / 8);
}

extern "C" int RAND_DRBG_set_ex_data(RAND_DRBG* drbg, int idx, void* arg) {
  return CRYPTO_set_ex_data(&drbg->ex_data, idx, arg);
}

extern "C" void* RAND_DRBG_get_ex_data(const RAND_DRBG* drbg, int idx) {
  return CRYPTO_get_ex_data(&drbg->ex_data, idx);
}
