// What library initialisation and clean-up call in the other families.
#pragma once

#include "tolvane/crypto.h"

// Error texts (crypto/err).
int err_load_crypto_strings_int();
int err_free_strings_int();
void err_cleanup();
void err_delete_thread_state();

// Extra data (crypto/ex_data).
void crypto_cleanup_all_ex_data_int();

// Cipher and digest names (crypto/evp).
void tolvane_add_all_ciphers_int();
void tolvane_add_all_digests_int();
void evp_cleanup_int();

// Configuration (crypto/conf).
int tolvane_config_int(const TOLVANE_INIT_SETTINGS* settings);
void tolvane_no_config_int();
void conf_modules_free_int();

// Objects, streams, compression and jobs (crypto/objects, crypto/bio,
// crypto/comp, crypto/async).
void tolv_obj_cleanup();
void bio_cleanup();
void COMP_zlib_cleanup();
int async_init();
void async_deinit();
void async_delete_thread_state();

// Random generation (crypto/rand): the random API, the DRBG hierarchy,
// and the calling task's DRBGs.
void rand_cleanup();
void rand_drbg_cleanup();
void rand_drbg_free_thread_state();

// Engines (crypto/engine): the two built-in engines and the clean-up of
// the engine layer; ENGINE_register_all_complete is public.
void engine_load_tolvane_int();
void engine_load_dynamic_int();
void engine_cleanup_int();

// The object store (crypto/store): its loader registry.
void tolv_store_cleanup_int();

// Registers the calling task for per-thread clean-up of the state that the
// options name (TOLVANE_INIT_THREAD_*).
int tolv_init_thread_start(uint64_t options);
