// The entropy pool: a buffer that collects entropy, nonces and additional
// input, with the entropy it holds counted in bits.
#include <algorithm>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/rand/rand_local.h"

namespace {

// Gathers bytes in a buffer that grows by doubling up to a fixed maximum, and keeps a running
// credit of entropy beside them. A producer asks rand_pool_bytes_needed for the shortfall, which
// also makes the room, then appends with rand_pool_add or writes in place between
// rand_pool_add_begin and rand_pool_add_end. A consumer reads the buffer, or detaches it and later
// reattaches it to be wiped. The pool takes no lock, so callers must not share one between threads
// unguarded.
constexpr const char* source_path = "crypto/rand/rand_lib";

// The default argument is evaluated at the call, so the error carries the caller's line and not
// this function's.
void pool_raise(int func, int reason,
                int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_RAND, func, reason, source_path, line);
}

unsigned char* pool_alloc(std::size_t len, int secure) {
  void* block = secure ? CRYPTO_secure_zalloc(len, source_path, __LINE__)
                       : CRYPTO_zalloc(len, source_path, __LINE__);
  return static_cast<unsigned char*>(block);
}

// Wipes the block before releasing it. len has to be the allocated size, not the filled part, so
// that nothing is left behind.
void pool_free_buffer(unsigned char* buffer, std::size_t len, int secure) {
  if (secure) {
    CRYPTO_secure_clear_free(buffer, len, source_path, __LINE__);
  } else {
    CRYPTO_clear_free(buffer, len, source_path, __LINE__);
  }
}

}  // namespace

RAND_POOL* rand_pool_new(int entropy_requested, int secure, std::size_t min_len,
                         std::size_t max_len) {
  if (!rand_api_initialised()) return nullptr;
  auto* pool = static_cast<RAND_POOL*>(CRYPTO_zalloc(sizeof(RAND_POOL), source_path, __LINE__));
  if (pool == nullptr) {
    pool_raise(RAND_F_RAND_POOL_NEW, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  pool->min_len = min_len;
  // A larger request is cut to 12288 without an error.
  pool->max_len = std::min(max_len, RAND_POOL_MAX_LENGTH);
  std::size_t min_alloc = secure ? RAND_POOL_MIN_ALLOCATION_SECURE : RAND_POOL_MIN_ALLOCATION_PLAIN;
  // A secure pool with min_len 32 starts at 32 bytes and a plain one with min_len 0 at 48; a
  // max_len below that wins.
  pool->alloc_len = std::min(std::max(min_len, min_alloc), pool->max_len);
  pool->buffer = pool_alloc(pool->alloc_len, secure);
  if (pool->buffer == nullptr) {
    pool_raise(RAND_F_RAND_POOL_NEW, ERR_R_MALLOC_FAILURE);
    // The buffer failed, so only the record itself is left to release.
    CRYPTO_free(pool, source_path, __LINE__);
    return nullptr;
  }
  pool->entropy_requested = static_cast<std::size_t>(entropy_requested);
  pool->secure = secure;
  return pool;
}

// The caller's buffer stays the caller's: it is never grown, written or
// freed through the pool.
RAND_POOL* rand_pool_attach(const unsigned char* buffer, std::size_t len, std::size_t entropy) {
  auto* pool = static_cast<RAND_POOL*>(CRYPTO_zalloc(sizeof(RAND_POOL), source_path, __LINE__));
  if (pool == nullptr) {
    pool_raise(RAND_F_RAND_POOL_ATTACH, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  pool->buffer = const_cast<unsigned char*>(buffer);
  pool->len = len;
  pool->attached = 1;
  // With all three equal to the filled length there is no free space, so adding even one byte is
  // refused.
  pool->min_len = pool->max_len = pool->alloc_len = len;
  pool->entropy = entropy;
  // Requesting just what is credited makes the pool count as full from the start.
  pool->entropy_requested = entropy;
  return pool;
}

void rand_pool_free(RAND_POOL* pool) {
  if (pool == nullptr) return;
  // The caller's own buffer is left alone; only the record goes.
  if (!pool->attached) pool_free_buffer(pool->buffer, pool->alloc_len, pool->secure);
  CRYPTO_free(pool, source_path, __LINE__);
}

const unsigned char* rand_pool_buffer(RAND_POOL* pool) { return pool->buffer; }
std::size_t rand_pool_entropy(RAND_POOL* pool) { return pool->entropy; }
std::size_t rand_pool_length(RAND_POOL* pool) { return pool->len; }

unsigned char* rand_pool_detach(RAND_POOL* pool) {
  unsigned char* buffer = pool->buffer;
  // The caller now holds the buffer, so rand_pool_free would no longer release it. len is kept on
  // purpose: rand_pool_reattach needs it to know how much to wipe.
  pool->buffer = nullptr;
  // The bytes have been handed out, so their entropy must not be counted again.
  pool->entropy = 0;
  return buffer;
}

void rand_pool_reattach(RAND_POOL* pool, unsigned char* buffer) {
  pool->buffer = buffer;
  // The buffer has to be the one detached, or at least as long as len, since that many bytes are
  // overwritten.
  TOLVANE_cleanse(pool->buffer, pool->len);
  pool->len = 0;
}

std::size_t rand_pool_entropy_available(RAND_POOL* pool) {
  // All or nothing: with 256 bits requested, 255 count as 0, and so do 256 bits in 20 bytes when
  // min_len is 32.
  if (pool->entropy < pool->entropy_requested || pool->len < pool->min_len) return 0;
  return pool->entropy;
}

std::size_t rand_pool_entropy_needed(RAND_POOL* pool) {
  // The comparison keeps the unsigned subtraction from wrapping when the pool has more than it
  // needs.
  return pool->entropy < pool->entropy_requested ? pool->entropy_requested - pool->entropy : 0;
}

// Success may move the buffer, so pointers taken earlier from rand_pool_buffer or
// rand_pool_add_begin go stale.
int rand_pool_grow(RAND_POOL* pool, std::size_t len) {
  if (len <= pool->alloc_len - pool->len) return 1;
  // Comparing with the space left, not a sum, cannot overflow. It also guarantees that the loop
  // below ends, as max_len is then large enough.
  if (pool->attached || len > pool->max_len - pool->len) {
    pool_raise(RAND_F_RAND_POOL_GROW, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  std::size_t newlen = pool->alloc_len;
  do {
    // Doubles while below half the maximum, then jumps to the maximum. With 48 allocated, 40 used
    // and 100 wanted under a maximum of 12288, it tries 96, which leaves 56, then settles on 192,
    // which leaves 152.
    newlen = newlen < pool->max_len / 2 ? newlen * 2 : pool->max_len;
  } while (len > newlen - pool->len);
  unsigned char* grown = pool_alloc(newlen, pool->secure);
  if (grown == nullptr) {
    pool_raise(RAND_F_RAND_POOL_GROW, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  std::memcpy(grown, pool->buffer, pool->len);
  // The old block is released only after the copy; on a failed allocation above the pool is
  // unchanged.
  pool_free_buffer(pool->buffer, pool->alloc_len, pool->secure);
  pool->buffer = grown;
  pool->alloc_len = newlen;
  return 1;
}

std::size_t rand_pool_bytes_needed(RAND_POOL* pool, unsigned int entropy_factor) {
  std::size_t entropy_needed = rand_pool_entropy_needed(pool);
  if (entropy_factor == 0) {
    pool_raise(RAND_F_RAND_POOL_BYTES_NEEDED, RAND_R_ARGUMENT_OUT_OF_RANGE);
    return 0;
  }
  // The factor is how many bits of data carry one bit of entropy, and adding 7 rounds up to whole
  // bytes: 256 bits need 32 bytes at factor 1 and 64 at factor 2.
  std::size_t bytes_needed = (entropy_needed * entropy_factor + 7) / 8;
  if (bytes_needed > pool->max_len - pool->len) {
    pool_raise(RAND_F_RAND_POOL_BYTES_NEEDED, RAND_R_RANDOM_POOL_OVERFLOW);
    return 0;
  }
  // Enough entropy in too few bytes still leaves a need: 20 bytes held against a min_len of 32
  // gives 12.
  if (pool->len < pool->min_len && bytes_needed < pool->min_len - pool->len) {
    bytes_needed = pool->min_len - pool->len;
  }
  // A pool that cannot grow to what it needs is of no further use.
  if (!rand_pool_grow(pool, bytes_needed)) {
    // With both at 0 later additions are refused. alloc_len stays, so rand_pool_free still wipes
    // the whole buffer.
    pool->max_len = pool->len = 0;
    return 0;
  }
  return bytes_needed;
}

// Counts up to max_len, not to the end of the current buffer, so using it all may need a growth
// step.
std::size_t rand_pool_bytes_remaining(RAND_POOL* pool) { return pool->max_len - pool->len; }

int rand_pool_add(RAND_POOL* pool, const unsigned char* buffer, std::size_t len,
                  std::size_t entropy) {
  if (len > pool->max_len - pool->len) {
    pool_raise(RAND_F_RAND_POOL_ADD, RAND_R_ENTROPY_INPUT_TOO_LONG);
    return 0;
  }
  // A null buffer means that the pool is detached.
  if (pool->buffer == nullptr) {
    pool_raise(RAND_F_RAND_POOL_ADD, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // Adding nothing succeeds, and any entropy passed with it is not credited.
  if (len == 0) return 1;
  // The pool's own free space is filled through add_begin and add_end.
  if (pool->len < pool->alloc_len && buffer == pool->buffer + pool->len) {
    pool_raise(RAND_F_RAND_POOL_ADD, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  if (!rand_pool_grow(pool, len)) return 0;
  std::memcpy(pool->buffer + pool->len, buffer, len);
  // Length and credit change only after the copy, so a refused addition leaves both as they were.
  pool->len += len;
  pool->entropy += entropy;
  return 1;
}

unsigned char* rand_pool_add_begin(RAND_POOL* pool, std::size_t len) {
  // Null here is not an error and raises none; a caller that passes 0 must tell it from the
  // failures below.
  if (len == 0) return nullptr;
  if (len > pool->max_len - pool->len) {
    pool_raise(RAND_F_RAND_POOL_ADD_BEGIN, RAND_R_RANDOM_POOL_OVERFLOW);
    return nullptr;
  }
  if (pool->buffer == nullptr) {
    pool_raise(RAND_F_RAND_POOL_ADD_BEGIN, ERR_R_INTERNAL_ERROR);
    return nullptr;
  }
  if (!rand_pool_grow(pool, len)) return nullptr;
  // Nothing is counted yet, so a writer that fails can walk away and the next addition reuses the
  // space.
  return pool->buffer + pool->len;
}

int rand_pool_add_end(RAND_POOL* pool, std::size_t len, std::size_t entropy) {
  // Checked against the allocated size, not max_len, because the bytes have already been written
  // into the buffer. Fewer than were reserved may be reported.
  if (len > pool->alloc_len - pool->len) {
    pool_raise(RAND_F_RAND_POOL_ADD_END, RAND_R_RANDOM_POOL_OVERFLOW);
    return 0;
  }
  // Entropy reported with no bytes is dropped, so credit cannot rise without data.
  if (len > 0) {
    pool->len += len;
    pool->entropy += entropy;
  }
  return 1;
}
