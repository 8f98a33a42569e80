// The engine record, the engine layer's per-opener state and what the
// engine files share.
#pragma once

#include <source_location>

#include "crypto/err/err_raise.h"
#include "frame/opener_data.h"
#include "tolvane/engine.h"
#include "tolvane/lhash.h"
#include "tolvane/stack.h"

struct engine_st {
  const char* id;
  const char* name;
  const RSA_METHOD* rsa_meth;
  const DSA_METHOD* dsa_meth;
  const DH_METHOD* dh_meth;
  const EC_KEY_METHOD* ec_meth;
  const RAND_METHOD* rand_meth;
  ENGINE_CIPHERS_PTR ciphers;
  ENGINE_DIGESTS_PTR digests;
  ENGINE_PKEY_METHS_PTR pkey_meths;
  ENGINE_PKEY_ASN1_METHS_PTR pkey_asn1_meths;
  ENGINE_GEN_INT_FUNC_PTR destroy;
  ENGINE_GEN_INT_FUNC_PTR init;
  ENGINE_GEN_INT_FUNC_PTR finish;
  ENGINE_CTRL_FUNC_PTR ctrl;
  ENGINE_LOAD_KEY_PTR load_privkey;
  ENGINE_LOAD_KEY_PTR load_pubkey;
  ENGINE_SSL_CLIENT_CERT_PTR load_ssl_client_cert;
  const ENGINE_CMD_DEFN* cmd_defns;
  int flags;
  int struct_ref;
  int funct_ref;
  CRYPTO_EX_DATA ex_data;
  ENGINE* prev;
  ENGINE* next;
};

// Guards the list, the counts, the tables and the clean-up list; made by
// engine_lock_ready() on first use, freed by engine_cleanup_int().
extern frame::opener_global<CRYPTO_RWLOCK*> global_engine_lock;

// Each file raises through its own source path:
//   ENGINE_RAISER("crypto/engine/eng_list") defines raise(func, reason).
#define ENGINE_RAISER(path)                                                              \
  constexpr const char* source_path = path;                                               \
  inline void raise(int func, int reason,                                                 \
                    int line = static_cast<int>(std::source_location::current().line())) { \
    err_raise_at(ERR_LIB_ENGINE, func, reason, source_path, line);                        \
  }

// The run-once set-up of the engine layer: true when it is usable.
bool engine_lock_ready();

// The forms used with global_engine_lock held; both nonzero on success.
int engine_unlocked_init(ENGINE* e);
int engine_unlocked_finish(ENGINE* e, bool release_lock);
// Drops one structural reference; the locked form expects the lock held.
int engine_free_util(ENGINE* e, bool unlocked);

// The clean-up list run by engine_cleanup_int, front first. A false
// return ("malloc failure" raised) means the callback was not added: the
// caller keeps nothing that only the callback would release.
bool engine_cleanup_add_first(void (*cb)());
bool engine_cleanup_add_last(void (*cb)());
void engine_cleanup_int();

// Engine tables (eng_table.cpp): a hash of piles by identifier.
struct ENGINE_PILE {
  int nid;
  TOLVANE_STACK* sk;  // ENGINE, in priority order, no references held
  ENGINE* funct;      // the cached choice, with a functional reference
  int uptodate;
};
using ENGINE_TABLE = TOLVANE_LHASH;
int engine_table_register(ENGINE_TABLE** table, void (*cleanup)(), ENGINE* e, const int* nids,
                          int num_nids, bool setdefault);
void engine_table_unregister(ENGINE_TABLE** table, ENGINE* e);
void engine_table_cleanup(ENGINE_TABLE** table);
ENGINE* engine_table_select(ENGINE_TABLE** table, int nid);
using engine_table_doall_cb = void (*)(int nid, TOLVANE_STACK* sk, ENGINE* e, void* arg);
void engine_table_doall(ENGINE_TABLE* table, engine_table_doall_cb cb, void* arg);
// The key-encoding table, walked by ENGINE_pkey_asn1_find_str.
ENGINE_TABLE** engine_pkey_asn1_meth_table();

// The library's two engines (eng_dyn.cpp, eng_tolvane.cpp), and how each
// is made and listed: fill sets the fields, false when a setter fails.
void engine_load_dynamic_int();
void engine_load_tolvane_int();
void engine_add_builtin(bool (*fill)(ENGINE*));
