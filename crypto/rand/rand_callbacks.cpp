// The callbacks of every DRBG the library makes: entropy from the parent
// DRBG or, for the master, from the platform source; nonces and additional
// input from the platform's clocks.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/rand/rand_local.h"
#include "frame/callback.h"

namespace {

constexpr const char* source_path = "crypto/rand/rand_lib";

// Fills the pool from the parent: its generate output counts as full
// entropy. The requesting DRBG's address is the additional input, so two
// children seeded at the same instant still differ.
void entropy_from_parent(RAND_DRBG* drbg, RAND_POOL* pool, int prediction_resistance) {
  std::size_t bytes_needed = rand_pool_bytes_needed(pool, 1);
  if (bytes_needed == 0) return;
  unsigned char* buffer = rand_pool_add_begin(pool, bytes_needed);
  if (buffer == nullptr) return;
  RAND_DRBG* parent = drbg->parent;
  rand_drbg_lock(parent);
  int generated = RAND_DRBG_generate(parent, buffer, bytes_needed, prediction_resistance,
                                     reinterpret_cast<const unsigned char*>(&drbg), sizeof drbg);
  rand_drbg_unlock(parent);
  if (generated) rand_pool_add_end(pool, bytes_needed, 8 * bytes_needed);
}

}  // namespace

std::size_t rand_drbg_get_entropy(RAND_DRBG* drbg, unsigned char** pout, int entropy,
                                  std::size_t min_len, std::size_t max_len,
                                  int prediction_resistance) {
  if (drbg->parent != nullptr && drbg->strength > drbg->parent->strength) {
    err_raise(ERR_LIB_RAND, RAND_F_RAND_DRBG_GET_ENTROPY, RAND_R_PARENT_STRENGTH_TOO_WEAK,
              source_path);
    return 0;
  }
  RAND_POOL* pool = drbg->seed_pool;
  if (pool != nullptr) {
    pool->entropy_requested = static_cast<std::size_t>(entropy);
  } else {
    pool = rand_pool_new(entropy, drbg->secure, min_len, max_len);
    if (pool == nullptr) return 0;
  }
  std::size_t available = 0;
  if (drbg->parent != nullptr) {
    entropy_from_parent(drbg, pool, prediction_resistance);
    available = rand_pool_entropy_available(pool);
  } else if (prediction_resistance) {
    err_raise(ERR_LIB_RAND, RAND_F_RAND_DRBG_GET_ENTROPY,
              RAND_R_PREDICTION_RESISTANCE_NOT_SUPPORTED, source_path);
  } else {
    available = rand_pool_acquire_entropy(pool);
  }
  std::size_t result = 0;
  if (available > 0) {
    result = rand_pool_length(pool);
    *pout = rand_pool_detach(pool);
  }
  if (pool != drbg->seed_pool) rand_pool_free(pool);
  return result;
}

// An attached seed pool's buffer is the caller's and stays.
void rand_drbg_cleanup_entropy(RAND_DRBG* drbg, unsigned char* out, std::size_t outlen) {
  if (drbg->seed_pool != nullptr) return;
  if (drbg->secure) {
    CRYPTO_secure_clear_free(out, outlen, source_path, __LINE__);
  } else {
    CRYPTO_clear_free(out, outlen, source_path, __LINE__);
  }
}

std::size_t rand_drbg_get_nonce(RAND_DRBG* drbg, unsigned char** pout, int, std::size_t min_len,
                                std::size_t max_len) {
  RAND_POOL* pool = rand_pool_new(0, 0, min_len, max_len);
  if (pool == nullptr) return 0;
  std::size_t result = 0;
  // The DRBG's address and the opener's nonce count, as stored in memory.
  unsigned char instance[sizeof(RAND_DRBG*) + sizeof(unsigned int)];
  if (rand_pool_add_nonce_data(pool)) {
    unsigned int count = rand_next_nonce_count();
    std::memcpy(instance, &drbg, sizeof drbg);
    std::memcpy(instance + sizeof drbg, &count, sizeof count);
    if (rand_pool_add(pool, instance, sizeof instance, 0)) {
      result = rand_pool_length(pool);
      *pout = rand_pool_detach(pool);
    }
  }
  rand_pool_free(pool);
  return result;
}

void rand_drbg_cleanup_nonce(RAND_DRBG*, unsigned char* out, std::size_t outlen) {
  CRYPTO_clear_free(out, outlen, source_path, __LINE__);
}

std::size_t rand_drbg_get_additional_data(RAND_POOL* pool, unsigned char** pout) {
  if (!rand_pool_add_additional_data(pool)) return 0;
  std::size_t len = rand_pool_length(pool);
  *pout = rand_pool_detach(pool);
  return len;
}

void rand_drbg_cleanup_additional_data(RAND_POOL* pool, unsigned char* out) {
  rand_pool_reattach(pool, out);
}
