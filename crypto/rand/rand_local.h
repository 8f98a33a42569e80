// The random generator's records and the operations its files share: the
// entropy pool, the DRBG with its CTR mechanism, and the platform source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "crypto/init_steps.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/rand.h"

// Sets the limits, record layouts and prototypes that the generator's sources must agree on.
// Entropy travels in a RAND_POOL: the platform source asks the pool how many bytes it lacks,
// appends them with a credit in bits, and the consumer reads the buffer and length back.
// rand_api_initialised has to succeed first, because rand_pool_new refuses without it and the
// platform source reads a timer opened during that start-up. Lengths are in bytes and entropy in
// bits throughout the pool calls.
constexpr std::size_t RAND_POOL_MAX_LENGTH = 12288;
// The smallest first buffers: a secure pool starts at 16 bytes or more and a plain one at 48 or
// more, unless the pool's own maximum is lower.
constexpr std::size_t RAND_POOL_MIN_ALLOCATION_SECURE = 16;
constexpr std::size_t RAND_POOL_MIN_ALLOCATION_PLAIN = 48;
// The largest value of a signed 32-bit int, so a length within it survives a cast to int.
constexpr std::size_t DRBG_MAX_LENGTH = 0x7FFFFFFF;
// 65536 bytes.
constexpr std::size_t DRBG_MAX_REQUEST = 1 << 16;

// Bits of security of the default mechanism (AES-256-CTR).
constexpr int RAND_DRBG_STRENGTH = 256;
constexpr int RAND_DRBG_TYPE = 906;
constexpr unsigned RAND_DRBG_FLAGS = 0;

// Zero, so a record fresh from a zeroing allocation already reads as uninitialised.
constexpr int DRBG_UNINITIALISED = 0;
constexpr int DRBG_READY = 1;
constexpr int DRBG_ERROR = 2;
// An alias of the public flag, so the two cannot drift apart.
constexpr unsigned DRBG_FLAG_NO_DF = RAND_DRBG_FLAG_CTR_NO_DF;

// 256 for the master against 65536 for the slaves; the time intervals below are 3600 and 420
// seconds.
constexpr unsigned MASTER_RESEED_INTERVAL = 1 << 8;
constexpr unsigned SLAVE_RESEED_INTERVAL = 1 << 16;
constexpr time_t MASTER_RESEED_TIME_INTERVAL = 60 * 60;
constexpr time_t SLAVE_RESEED_TIME_INTERVAL = 7 * 60;
// Both defaults lie well under these ceilings of 16777216 and 1048576 seconds, about twelve days.
constexpr unsigned MAX_RESEED_INTERVAL = 1 << 24;
constexpr time_t MAX_RESEED_TIME_INTERVAL = 1 << 20;

// The pool keeps len <= alloc_len <= max_len, and the free-space sums subtract in that order
// without a check, so code that sets these fields must keep it true.
struct RAND_POOL {
  unsigned char* buffer;
  std::size_t len;
  // Nonzero when the buffer belongs to the caller; such a pool is never grown and its buffer is
  // not freed with it.
  int attached;
  // Chooses the secure heap or the plain one. It must not change after allocation, since it also
  // picks the matching free function.
  int secure;
  // The pool reports no available entropy until it holds this many bytes, however much has been
  // credited.
  std::size_t min_len;
  std::size_t max_len;
  std::size_t alloc_len;
  // Bits credited by those who add data, taken on their word; the pool does not measure anything.
  std::size_t entropy;
  std::size_t entropy_requested;
};

struct RAND_DRBG_CTR {
  EVP_CIPHER_CTX* ctx_ecb;
  EVP_CIPHER_CTX* ctx_df;
  const EVP_CIPHER* cipher_ecb;
  std::size_t keylen;
  unsigned char K[32];
  unsigned char V[16];
  unsigned char bltmp[16];
  std::size_t bltmp_pos;
  unsigned char KX[48];
};

// The table through which a mechanism is reached. Each input is a pointer followed by its own
// length, so the order of arguments matters.
struct RAND_DRBG_METHOD {
  int (*instantiate)(RAND_DRBG* drbg, const unsigned char* ent, std::size_t entlen,
                     const unsigned char* nonce, std::size_t noncelen, const unsigned char* pers,
                     std::size_t perslen);
  int (*reseed)(RAND_DRBG* drbg, const unsigned char* ent, std::size_t entlen,
                const unsigned char* adin, std::size_t adinlen);
  int (*generate)(RAND_DRBG* drbg, unsigned char* out, std::size_t outlen,
                  const unsigned char* adin, std::size_t adinlen);
  int (*uninstantiate)(RAND_DRBG* drbg);
};

// The mechanism's state is embedded as ctr, not pointed to, so it shares this record's allocation
// and lifetime.
struct rand_drbg_st {
  CRYPTO_RWLOCK* lock;
  RAND_DRBG* parent;
  int secure;
  int type;
  int fork_id;
  unsigned short flags;
  RAND_POOL* seed_pool;
  RAND_POOL* adin_pool;
  int strength;
  std::size_t max_request;
  std::size_t min_entropylen, max_entropylen;
  std::size_t min_noncelen, max_noncelen;
  std::size_t max_perslen, max_adinlen;
  unsigned int generate_counter;
  unsigned int reseed_interval;
  time_t reseed_time;
  time_t reseed_time_interval;
  unsigned int reseed_propagation;
  unsigned int reseed_count;
  std::size_t seedlen;
  int state;
  CRYPTO_EX_DATA ex_data;
  RAND_DRBG_CTR ctr;
  const RAND_DRBG_METHOD* meth;
  RAND_DRBG_get_entropy_fn get_entropy;
  RAND_DRBG_cleanup_entropy_fn cleanup_entropy;
  RAND_DRBG_get_nonce_fn get_nonce;
  RAND_DRBG_cleanup_nonce_fn cleanup_nonce;
};

// The entropy pool (rand_pool.cpp).
RAND_POOL* rand_pool_new(int entropy_requested, int secure, std::size_t min_len,
                         std::size_t max_len);
// The buffer must outlive the pool, which keeps the pointer and makes no copy.
RAND_POOL* rand_pool_attach(const unsigned char* buffer, std::size_t len, std::size_t entropy);
void rand_pool_free(RAND_POOL* pool);
const unsigned char* rand_pool_buffer(RAND_POOL* pool);
// Pairs with rand_pool_reattach: the buffer is out of the pool in between, and adding to the pool
// fails until it is back.
unsigned char* rand_pool_detach(RAND_POOL* pool);
void rand_pool_reattach(RAND_POOL* pool, unsigned char* buffer);
std::size_t rand_pool_entropy(RAND_POOL* pool);
std::size_t rand_pool_length(RAND_POOL* pool);
std::size_t rand_pool_entropy_available(RAND_POOL* pool);
std::size_t rand_pool_entropy_needed(RAND_POOL* pool);
// Returns 0 on failure as well as when nothing is needed, so callers follow it with
// rand_pool_entropy_available to tell the two apart.
std::size_t rand_pool_bytes_needed(RAND_POOL* pool, unsigned int entropy_factor);
std::size_t rand_pool_bytes_remaining(RAND_POOL* pool);
int rand_pool_add(RAND_POOL* pool, const unsigned char* buffer, std::size_t len,
                  std::size_t entropy);
// Reserves room to write into directly; the bytes count only once rand_pool_add_end is called.
unsigned char* rand_pool_add_begin(RAND_POOL* pool, std::size_t len);
int rand_pool_add_end(RAND_POOL* pool, std::size_t len, std::size_t entropy);
int rand_pool_grow(RAND_POOL* pool, std::size_t len);

// The platform source (rand_quorza.cpp).
std::size_t rand_pool_acquire_entropy(RAND_POOL* pool);
// Both of these add data with an entropy credit of 0: it makes inputs differ but does not bring
// the pool nearer its target. They use the timer kept by rand_pool_init without a check.
int rand_pool_add_nonce_data(RAND_POOL* pool);
int rand_pool_add_additional_data(RAND_POOL* pool);
int rand_pool_init();
// Does nothing when no timer is kept, so it may follow a failed start-up or be called twice.
void rand_pool_cleanup();
// Has no effect with this platform source, which ignores the argument.
void rand_pool_keep_random_devices_open(int keep);

// The default DRBG callbacks (rand_callbacks.cpp).
std::size_t rand_drbg_get_entropy(RAND_DRBG* drbg, unsigned char** pout, int entropy,
                                  std::size_t min_len, std::size_t max_len,
                                  int prediction_resistance);
void rand_drbg_cleanup_entropy(RAND_DRBG* drbg, unsigned char* out, std::size_t outlen);
std::size_t rand_drbg_get_nonce(RAND_DRBG* drbg, unsigned char** pout, int entropy,
                                std::size_t min_len, std::size_t max_len);
void rand_drbg_cleanup_nonce(RAND_DRBG* drbg, unsigned char* out, std::size_t outlen);
std::size_t rand_drbg_get_additional_data(RAND_POOL* pool, unsigned char** pout);
void rand_drbg_cleanup_additional_data(RAND_POOL* pool, unsigned char* out);

// The random API's one-time initialisation, its nonce counter and its
// clean-up (rand_lib.cpp).
bool rand_api_initialised();
unsigned int rand_next_nonce_count();

// The DRBG framework (drbg_lib.cpp) and its hierarchy (drbg_hierarchy.cpp).
RAND_DRBG* rand_drbg_new(int secure, int type, unsigned int flags, RAND_DRBG* parent);
// RAND_poll calls this on the master with a null buffer and zero sizes, holding the DRBG's lock
// across the call.
int rand_drbg_restart(RAND_DRBG* drbg, const unsigned char* buffer, std::size_t len,
                      std::size_t entropy);
std::size_t rand_drbg_seedlen(RAND_DRBG* drbg);
int rand_drbg_enable_locking(RAND_DRBG* drbg);
int rand_drbg_lock(RAND_DRBG* drbg);
int rand_drbg_unlock(RAND_DRBG* drbg);
RAND_DRBG* drbg_setup(RAND_DRBG* parent);
bool rand_drbg_hierarchy_ready();

// The CTR mechanism (drbg_ctr.cpp).
int drbg_ctr_init(RAND_DRBG* drbg);

// The personalisation string of every DRBG the library instantiates.
inline constexpr unsigned char drbg_personalisation[] = "Tolvane NIST SP 800-90A DRBG";
// Leaves out the string's terminating zero, which gives 28 bytes.
inline constexpr std::size_t drbg_personalisation_len = sizeof(drbg_personalisation) - 1;
