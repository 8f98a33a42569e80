/* Random generation: the random method, the DRBG hierarchy and the seed
   file. */
#ifndef TOLVANE_RAND_H
#define TOLVANE_RAND_H

#include <stddef.h>

#include "tolvane/crypto.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Byte-level random calls work alongside a replaceable table of function pointers, while DRBG
   objects are created, instantiated, reseeded and drawn from by their callers. A DRBG may be given
   a parent, and its entropy and nonce can come from callbacks that hand out a buffer and later get
   it back for cleanup. Instantiation comes between creating a DRBG and generating from it, and
   separate reasons exist for a DRBG that is not yet, or already, instantiated. Errors are
   described by a function code paired with a reason code. */
struct engine_st;

/* A random source: a null slot is an operation the source does not offer. */
typedef struct rand_meth_st {
  int (*seed)(const void* buf, int num);
  int (*bytes)(unsigned char* buf, int num);
  void (*cleanup)(void);
  /* Unlike seed, this slot takes the caller's own estimate of how much randomness the buffer
     holds, so the two are not interchangeable. */
  int (*add)(const void* buf, int num, double randomness);
  int (*pseudorand)(unsigned char* buf, int num);
  int (*status)(void);
} RAND_METHOD;

/* The type stays incomplete here, so users of this header can hold pointers to it but cannot
   allocate, copy or inspect one; they go through the RAND_DRBG functions. */
typedef struct rand_drbg_st RAND_DRBG;

/* (drbg, out buffer, entropy bits, min_len, max_len, prediction_resistance)
   -> length of the buffer handed out, 0 on failure. */
typedef size_t (*RAND_DRBG_get_entropy_fn)(RAND_DRBG* drbg, unsigned char** pout, int entropy,
                                           size_t min_len, size_t max_len,
                                           int prediction_resistance);
/* Gets back the buffer that the entropy callback stored through pout, with its length, so both
   callbacks must agree on how that memory was obtained. */
typedef void (*RAND_DRBG_cleanup_entropy_fn)(RAND_DRBG* drbg, unsigned char* out, size_t outlen);
/* Same contract as the entropy callback but without the prediction_resistance argument, so one
   function cannot serve as both without a wrapper. */
typedef size_t (*RAND_DRBG_get_nonce_fn)(RAND_DRBG* drbg, unsigned char** pout, int entropy,
                                         size_t min_len, size_t max_len);
typedef void (*RAND_DRBG_cleanup_nonce_fn)(RAND_DRBG* drbg, unsigned char* out, size_t outlen);

/* The CTR mechanism runs without derivation function. */
#define RAND_DRBG_FLAG_CTR_NO_DF 0x1

int RAND_set_rand_method(const RAND_METHOD* meth);
const RAND_METHOD* RAND_get_rand_method(void);
int RAND_set_rand_engine(struct engine_st* engine);
RAND_METHOD* RAND_builtin_method(void);

int RAND_bytes(unsigned char* buf, int num);
int RAND_priv_bytes(unsigned char* buf, int num);
int RAND_pseudo_bytes(unsigned char* buf, int num);
/* Returns nothing although the seed slot returns int, so a caller that must know whether seeding
   worked has to ask RAND_status afterwards. */
void RAND_seed(const void* buf, int num);
void RAND_add(const void* buf, int num, double randomness);
int RAND_status(void);
int RAND_poll(void);
void RAND_keep_random_devices_open(int keep);

int RAND_load_file(const char* file, long max_bytes);
int RAND_write_file(const char* file);
const char* RAND_file_name(char* buf, size_t num);

RAND_DRBG* RAND_DRBG_new(int type, unsigned int flags, RAND_DRBG* parent);
RAND_DRBG* RAND_DRBG_secure_new(int type, unsigned int flags, RAND_DRBG* parent);
int RAND_DRBG_set(RAND_DRBG* drbg, int type, unsigned int flags);
int RAND_DRBG_set_defaults(int type, unsigned int flags);
int RAND_DRBG_instantiate(RAND_DRBG* drbg, const unsigned char* pers, size_t perslen);
int RAND_DRBG_uninstantiate(RAND_DRBG* drbg);
void RAND_DRBG_free(RAND_DRBG* drbg);
int RAND_DRBG_reseed(RAND_DRBG* drbg, const unsigned char* adin, size_t adinlen,
                     int prediction_resistance);
int RAND_DRBG_generate(RAND_DRBG* drbg, unsigned char* out, size_t outlen,
                       int prediction_resistance, const unsigned char* adin, size_t adinlen);
/* The short form of RAND_DRBG_generate: it has no parameters for prediction resistance or
   additional input, so a caller needing either must use the long form. */
int RAND_DRBG_bytes(RAND_DRBG* drbg, unsigned char* out, size_t outlen);
int RAND_DRBG_set_reseed_interval(RAND_DRBG* drbg, unsigned int interval);
/* Takes a time span, whereas the setter above takes a plain count. stddef.h does not define
   time_t, so the type has to arrive through tolvane/crypto.h. */
int RAND_DRBG_set_reseed_time_interval(RAND_DRBG* drbg, time_t interval);
/* The two counts come first, then the two times, master before slave in both pairs. Swapping
   master and slave within a pair still compiles. */
int RAND_DRBG_set_reseed_defaults(unsigned int master_reseed_interval,
                                  unsigned int slave_reseed_interval,
                                  time_t master_reseed_time_interval,
                                  time_t slave_reseed_time_interval);
RAND_DRBG* RAND_DRBG_get0_master(void);
RAND_DRBG* RAND_DRBG_get0_public(void);
RAND_DRBG* RAND_DRBG_get0_private(void);
int RAND_DRBG_set_ex_data(RAND_DRBG* drbg, int idx, void* arg);
void* RAND_DRBG_get_ex_data(const RAND_DRBG* drbg, int idx);
/* The two cleanup types have identical signatures, so the compiler will not notice if the entropy
   and nonce cleanups are passed in each other's place. */
int RAND_DRBG_set_callbacks(RAND_DRBG* drbg, RAND_DRBG_get_entropy_fn get_entropy,
                            RAND_DRBG_cleanup_entropy_fn cleanup_entropy,
                            RAND_DRBG_get_nonce_fn get_nonce,
                            RAND_DRBG_cleanup_nonce_fn cleanup_nonce);

/* Function codes of the random library. */
#define RAND_F_RAND_BYTES 100
/* Function codes run from 100 to 127 without a gap, so the next free number is 128. */
#define RAND_F_DRBG_BYTES 101
#define RAND_F_RAND_DRBG_RESTART 102
#define RAND_F_RAND_POOL_ADD 103
#define RAND_F_RAND_DRBG_SET 104
/* Three codes have nearly the same name: this one is 105, RAND_F_GET_ENTROPY is 106 and
   RAND_F_RAND_DRBG_GET_ENTROPY is 120. */
#define RAND_F_DRBG_GET_ENTROPY 105
#define RAND_F_GET_ENTROPY 106
#define RAND_F_RAND_DRBG_GENERATE 107
#define RAND_F_RAND_DRBG_INSTANTIATE 108
#define RAND_F_RAND_DRBG_NEW 109
#define RAND_F_RAND_DRBG_RESEED 110
#define RAND_F_RAND_LOAD_FILE 111
#define RAND_F_RAND_WRITE_FILE 112
#define RAND_F_RAND_POOL_ADD_BEGIN 113
#define RAND_F_RAND_POOL_ADD_END 114
#define RAND_F_RAND_POOL_BYTES_NEEDED 115
#define RAND_F_RAND_POOL_NEW 116
#define RAND_F_DRBG_SETUP 117
#define RAND_F_RAND_DRBG_UNINSTANTIATE 118
#define RAND_F_RAND_DRBG_ENABLE_LOCKING 119
#define RAND_F_RAND_DRBG_GET_ENTROPY 120
#define RAND_F_RAND_DRBG_SET_DEFAULTS 121
#define RAND_F_RAND_POOL_ACQUIRE_ENTROPY 122
#define RAND_F_RAND_DRBG_GET_NONCE 123
#define RAND_F_RAND_POOL_ATTACH 124
#define RAND_F_RAND_POOL_GROW 125
#define RAND_F_RAND_PSEUDO_BYTES 126
#define RAND_F_DATA_COLLECT_METHOD 127

/* Reason codes of the random library. */
#define RAND_R_PRNG_NOT_SEEDED 100
/* Reasons are numbered apart from functions and reuse the same values: 101 is this reason but also
   RAND_F_DRBG_BYTES. A bare number therefore means nothing until it is known which kind it is. The
   reasons fill 100 to 136. */
#define RAND_R_FUNC_NOT_IMPLEMENTED 101
#define RAND_R_ADDITIONAL_INPUT_TOO_LONG 102
#define RAND_R_ALREADY_INSTANTIATED 103
#define RAND_R_DRBG_NOT_INITIALISED 104
#define RAND_R_ARGUMENT_OUT_OF_RANGE 105
#define RAND_R_ENTROPY_INPUT_TOO_LONG 106
#define RAND_R_ERROR_INITIALISING_DRBG 107
#define RAND_R_ERROR_INSTANTIATING_DRBG 108
#define RAND_R_ERROR_RETRIEVING_ADDITIONAL_INPUT 109
#define RAND_R_ERROR_RETRIEVING_ENTROPY 110
#define RAND_R_ERROR_RETRIEVING_NONCE 111
#define RAND_R_GENERATE_ERROR 112
#define RAND_R_INTERNAL_ERROR 113
#define RAND_R_IN_ERROR_STATE 114
#define RAND_R_NOT_INSTANTIATED 115
#define RAND_R_PERSONALISATION_STRING_TOO_LONG 116
#define RAND_R_REQUEST_TOO_LARGE_FOR_DRBG 117
#define RAND_R_RESEED_ERROR 118
#define RAND_R_SELFTEST_FAILURE 119
#define RAND_R_UNSUPPORTED_DRBG_TYPE 120
#define RAND_R_CANNOT_OPEN_FILE 121
#define RAND_R_NOT_A_REGULAR_FILE 122
#define RAND_R_ERROR_WRITING_FILE 123
#define RAND_R_ENTROPY_OUT_OF_RANGE 124
#define RAND_R_RANDOM_POOL_OVERFLOW 125
#define RAND_R_FAILED_TO_CREATE_LOCK 126
#define RAND_R_ERROR_ENTROPY_POOL_WAS_IGNORED 127
#define RAND_R_NO_DRBG_IMPLEMENTATION_SELECTED 128
#define RAND_R_DRBG_ALREADY_INITIALIZED 129
#define RAND_R_PARENT_LOCKING_NOT_ENABLED 130
#define RAND_R_PARENT_STRENGTH_TOO_WEAK 131
#define RAND_R_UNSUPPORTED_DRBG_FLAGS 132
#define RAND_R_PREDICTION_RESISTANCE_NOT_SUPPORTED 133
#define RAND_R_RANDOM_POOL_UNDERFLOW 134
#define RAND_R_TOO_LITTLE_NONCE_REQUESTED 135
#define RAND_R_TOO_MUCH_NONCE_REQUESTED 136

#ifdef __cplusplus
}
#endif

#endif
