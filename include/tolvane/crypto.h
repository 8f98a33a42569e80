/* Common crypto services: memory, locks and thread-local values, library
 * initialisation, extra data, strings, time and version information. */
#ifndef TOLVANE_CRYPTO_H
#define TOLVANE_CRYPTO_H

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "tolvane/safestack.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Memory ---- */

typedef void* (*CRYPTO_malloc_fn)(size_t size, const char* file, int line);
typedef void* (*CRYPTO_realloc_fn)(void* block, size_t size, const char* file, int line);
typedef void (*CRYPTO_free_fn)(void* block, const char* file, int line);

void* CRYPTO_malloc(size_t size, const char* file, int line);
void* CRYPTO_zalloc(size_t size, const char* file, int line);
void* CRYPTO_realloc(void* block, size_t size, const char* file, int line);
void* CRYPTO_clear_realloc(void* block, size_t old_size, size_t new_size, const char* file,
                           int line);
void CRYPTO_free(void* block, const char* file, int line);
void CRYPTO_clear_free(void* block, size_t size, const char* file, int line);

/* Installs the hooks given (NULL keeps a hook); refused (0) once the default
 * allocator has handed out a block. */
int CRYPTO_set_mem_functions(CRYPTO_malloc_fn m, CRYPTO_realloc_fn r, CRYPTO_free_fn f);
void CRYPTO_get_mem_functions(CRYPTO_malloc_fn* m, CRYPTO_realloc_fn* r, CRYPTO_free_fn* f);
int CRYPTO_set_mem_debug(int flag);
int CRYPTO_mem_ctrl(int mode);

/* The secure heap is the plain heap. */
void* CRYPTO_secure_malloc(size_t size, const char* file, int line);
void* CRYPTO_secure_zalloc(size_t size, const char* file, int line);
void CRYPTO_secure_free(void* block, const char* file, int line);
void CRYPTO_secure_clear_free(void* block, size_t size, const char* file, int line);
int CRYPTO_secure_malloc_init(size_t size, int min_size);
int CRYPTO_secure_malloc_done(void);
int CRYPTO_secure_malloc_initialized(void);
int CRYPTO_secure_allocated(const void* block);
size_t CRYPTO_secure_used(void);
size_t CRYPTO_secure_actual_size(void* block);

void* CRYPTO_memdup(const void* data, size_t size, const char* file, int line);
char* CRYPTO_strdup(const char* text, const char* file, int line);
char* CRYPTO_strndup(const char* text, size_t max_length, const char* file, int line);

/* Overwrites len bytes at ptr with zero; never optimised away. */
void TOLVANE_cleanse(void* ptr, size_t len);
/* 0 when the ranges are equal, 1 otherwise, in time that depends only on len. */
int CRYPTO_memcmp(const void* a, const void* b, size_t len);

/* ---- Locks, run-once guards, thread-local values ---- */

typedef void CRYPTO_RWLOCK;
typedef uint32_t CRYPTO_ONCE;
#define CRYPTO_ONCE_STATIC_INIT 0
/* Holds the address of the key's object. */
typedef uintptr_t CRYPTO_THREAD_LOCAL;
/* The task's address. */
typedef uintptr_t CRYPTO_THREAD_ID;

CRYPTO_RWLOCK* CRYPTO_THREAD_lock_new(void);
int CRYPTO_THREAD_read_lock(CRYPTO_RWLOCK* lock);
int CRYPTO_THREAD_write_lock(CRYPTO_RWLOCK* lock);
int CRYPTO_THREAD_unlock(CRYPTO_RWLOCK* lock);
void CRYPTO_THREAD_lock_free(CRYPTO_RWLOCK* lock);

int CRYPTO_THREAD_run_once(CRYPTO_ONCE* once, void (*init)(void));

int CRYPTO_THREAD_init_local(CRYPTO_THREAD_LOCAL* key, void (*cleanup)(void*));
void* CRYPTO_THREAD_get_local(CRYPTO_THREAD_LOCAL* key);
int CRYPTO_THREAD_set_local(CRYPTO_THREAD_LOCAL* key, void* value);
int CRYPTO_THREAD_cleanup_local(CRYPTO_THREAD_LOCAL* key);

CRYPTO_THREAD_ID CRYPTO_THREAD_get_current_id(void);
int CRYPTO_THREAD_compare_id(CRYPTO_THREAD_ID a, CRYPTO_THREAD_ID b);

int CRYPTO_atomic_add(int* value, int amount, int* result, CRYPTO_RWLOCK* lock);

int TOLVANE_issetugid(void);

/* ---- Library initialisation and clean-up ---- */

#define TOLVANE_INIT_NO_LOAD_CRYPTO_STRINGS 0x00000001L
#define TOLVANE_INIT_LOAD_CRYPTO_STRINGS 0x00000002L
#define TOLVANE_INIT_ADD_ALL_CIPHERS 0x00000004L
#define TOLVANE_INIT_ADD_ALL_DIGESTS 0x00000008L
#define TOLVANE_INIT_NO_ADD_ALL_CIPHERS 0x00000010L
#define TOLVANE_INIT_NO_ADD_ALL_DIGESTS 0x00000020L
#define TOLVANE_INIT_LOAD_CONFIG 0x00000040L
#define TOLVANE_INIT_NO_LOAD_CONFIG 0x00000080L
#define TOLVANE_INIT_ASYNC 0x00000100L
#define TOLVANE_INIT_ENGINE_DYNAMIC 0x00000400L
#define TOLVANE_INIT_ENGINE_TOLVANE 0x00000800L
#define TOLVANE_INIT_ZLIB 0x00010000L
#define TOLVANE_INIT_ATFORK 0x00020000L
#define TOLVANE_INIT_BASE_ONLY 0x00040000L
#define TOLVANE_INIT_NO_ATEXIT 0x00080000L

#define TOLVANE_INIT_THREAD_ASYNC 0x01
#define TOLVANE_INIT_THREAD_ERR_STATE 0x02
#define TOLVANE_INIT_THREAD_RAND 0x04

typedef struct tolvane_init_settings_st TOLVANE_INIT_SETTINGS;

int TOLVANE_init_crypto(uint64_t options, const TOLVANE_INIT_SETTINGS* settings);
/* Library-wide clean-up; runs at the opener's last close at the latest. */
void TOLVANE_cleanup(void);
int TOLVANE_atexit(void (*handler)(void));
void TOLVANE_thread_stop(void);
/* Does nothing. */
void TOLVANE_init_noop(void);

/* ---- Extra data ---- */

#define CRYPTO_EX_INDEX_SSL 0
#define CRYPTO_EX_INDEX_SSL_CTX 1
#define CRYPTO_EX_INDEX_SSL_SESSION 2
#define CRYPTO_EX_INDEX_X509 3
#define CRYPTO_EX_INDEX_X509_STORE 4
#define CRYPTO_EX_INDEX_X509_STORE_CTX 5
#define CRYPTO_EX_INDEX_DH 6
#define CRYPTO_EX_INDEX_DSA 7
#define CRYPTO_EX_INDEX_EC_KEY 8
#define CRYPTO_EX_INDEX_RSA 9
#define CRYPTO_EX_INDEX_ENGINE 10
#define CRYPTO_EX_INDEX_UI 11
#define CRYPTO_EX_INDEX_BIO 12
#define CRYPTO_EX_INDEX_APP 13
#define CRYPTO_EX_INDEX_UI_METHOD 14
#define CRYPTO_EX_INDEX_DRBG 15
#define CRYPTO_EX_INDEX__COUNT 16

DEFINE_STACK_OF(void);

typedef struct crypto_ex_data_st {
  STACK_OF(void)* sk;
} CRYPTO_EX_DATA;

typedef void CRYPTO_EX_new(void* parent, void* value, CRYPTO_EX_DATA* ad, int index, long argl,
                           void* argp);
typedef void CRYPTO_EX_free(void* parent, void* value, CRYPTO_EX_DATA* ad, int index, long argl,
                            void* argp);
/* May replace *value; 0 fails the copy. */
typedef int CRYPTO_EX_dup(CRYPTO_EX_DATA* to, const CRYPTO_EX_DATA* from, void** value,
                          int index, long argl, void* argp);

int CRYPTO_get_ex_new_index(int class_index, long argl, void* argp, CRYPTO_EX_new* new_func,
                            CRYPTO_EX_dup* dup_func, CRYPTO_EX_free* free_func);
int CRYPTO_free_ex_index(int class_index, int index);
int CRYPTO_new_ex_data(int class_index, void* object, CRYPTO_EX_DATA* ad);
int CRYPTO_dup_ex_data(int class_index, CRYPTO_EX_DATA* to, const CRYPTO_EX_DATA* from);
void CRYPTO_free_ex_data(int class_index, void* object, CRYPTO_EX_DATA* ad);
int CRYPTO_set_ex_data(CRYPTO_EX_DATA* ad, int index, void* value);
void* CRYPTO_get_ex_data(const CRYPTO_EX_DATA* ad, int index);

/* ---- Strings ---- */

int TOLVANE_memcmp(const void* a, const void* b, size_t count);
size_t TOLVANE_strnlen(const char* text, size_t max_length);
size_t TOLVANE_strlcpy(char* dst, const char* src, size_t size);
size_t TOLVANE_strlcat(char* dst, const char* src, size_t size);
int TOLVANE_hexchar2int(unsigned char c);
char* TOLVANE_buf2hexstr(const unsigned char* bytes, long count);
unsigned char* TOLVANE_hexstr2buf(const char* text, long* count);

/* ---- Directories and FIPS mode (neither exists in this build) ---- */

typedef struct tolvane_dir_context_st TOLVANE_DIR_CTX;

/* No directory can be listed: NULL, and the C run time's error number is
 * set to 22 (invalid argument). */
const char* TOLVANE_DIR_read(TOLVANE_DIR_CTX** ctx, const char* directory);
/* 0, with the error number set to 22. */
int TOLVANE_DIR_end(TOLVANE_DIR_CTX** ctx);

int FIPS_mode(void);
/* Switching off succeeds; switching on fails with "fips mode not supported". */
int FIPS_mode_set(int on);

/* ---- Time ---- */

struct tm* TOLVANE_gmtime(const time_t* timer, struct tm* result);
int TOLVANE_gmtime_adj(struct tm* tm, int offset_day, long offset_sec);
int TOLVANE_gmtime_diff(int* pday, int* psec, const struct tm* from, const struct tm* to);

/* ---- Version ---- */

#define TOLVANE_VERSION_NUMBER 0x101010CFL
#define TOLVANE_VERSION_TEXT "Tolvane 1.1.1l  24 Aug 2021"

#define TOLVANE_VERSION 0
#define TOLVANE_CFLAGS 1
#define TOLVANE_BUILT_ON 2
#define TOLVANE_PLATFORM 3
#define TOLVANE_DIR 4
#define TOLVANE_ENGINES_DIR 5

unsigned long TOLVANE_version_num(void);
const char* TOLVANE_version(int selector);

/* ---- Error codes of the common crypto library ---- */

#define CRYPTO_F_CMAC_CTX_NEW 120
#define CRYPTO_F_CRYPTO_DUP_EX_DATA 110
#define CRYPTO_F_CRYPTO_FREE_EX_DATA 111
#define CRYPTO_F_CRYPTO_GET_EX_NEW_INDEX 100
#define CRYPTO_F_CRYPTO_MEMDUP 115
#define CRYPTO_F_CRYPTO_NEW_EX_DATA 112
#define CRYPTO_F_CRYPTO_OCB128_COPY_CTX 121
#define CRYPTO_F_CRYPTO_OCB128_INIT 122
#define CRYPTO_F_CRYPTO_SET_EX_DATA 102
#define CRYPTO_F_FIPS_MODE_SET 109
#define CRYPTO_F_GET_AND_LOCK 113
#define CRYPTO_F_TOLVANE_ATEXIT 114
#define CRYPTO_F_TOLVANE_BUF2HEXSTR 117
#define CRYPTO_F_TOLVANE_FOPEN 119
#define CRYPTO_F_TOLVANE_HEXSTR2BUF 118
#define CRYPTO_F_TOLVANE_INIT_CRYPTO 116
#define CRYPTO_F_TOLVANE_LH_NEW 126
#define CRYPTO_F_TOLVANE_SK_DEEP_COPY 127
#define CRYPTO_F_TOLVANE_SK_DUP 128
#define CRYPTO_F_PKEY_HMAC_INIT 123
#define CRYPTO_F_PKEY_POLY1305_INIT 124
#define CRYPTO_F_PKEY_SIPHASH_INIT 125
#define CRYPTO_F_SK_RESERVE 129

#define CRYPTO_R_FIPS_MODE_NOT_SUPPORTED 101
#define CRYPTO_R_ILLEGAL_HEX_DIGIT 102
#define CRYPTO_R_ODD_NUMBER_OF_DIGITS 103

int ERR_load_CRYPTO_strings(void);

#ifdef __cplusplus
}
#endif

#endif
