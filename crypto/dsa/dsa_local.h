// The DSA key, method and signature records, and what the DSA modules share.
#pragma once

#include "crypto/bn/bn_record.h"
#include "crypto/err/err_raise.h"
#include "tolvane/dsa.h"
#include "tolvane/engine.h"
#include "tolvane/evp.h"

// Lays out the key, the table of operations behind it and the signature pair that the DSA modules
// pass around. A key reaches its operations through meth, so the same signing and verifying fronts
// work with the built-in record or with one built by an application. When the key's flags ask for
// it, mont_p keeps a Montgomery context for p between calls, created under lock and released by
// the built-in finish.
struct dsa_st {
  int pad;
  int32_t version;
  BIGNUM* p;
  BIGNUM* q;
  BIGNUM* g;
  BIGNUM* pub_key;
  BIGNUM* priv_key;
  int flags;
  BN_MONT_CTX* mont_p;
  int references;
  CRYPTO_EX_DATA ex_data;
  const DSA_METHOD* meth;
  ENGINE* engine;
  CRYPTO_RWLOCK* lock;
};

// The built-in record fills these members by position, so their order and its initialiser must
// change together. A null dsa_mod_exp or bn_mod_exp makes the built-in code call the BN
// exponentiation directly.
struct dsa_method {
  char* name;
  DSA_SIG* (*dsa_do_sign)(const unsigned char* dgst, int dlen, DSA* dsa);
  int (*dsa_sign_setup)(DSA* dsa, BN_CTX* ctx_in, BIGNUM** kinvp, BIGNUM** rp);
  int (*dsa_do_verify)(const unsigned char* dgst, int dgst_len, DSA_SIG* sig, DSA* dsa);
  int (*dsa_mod_exp)(DSA* dsa, BIGNUM* rr, const BIGNUM* a1, const BIGNUM* p1, const BIGNUM* a2,
                     const BIGNUM* p2, const BIGNUM* m, BN_CTX* ctx, BN_MONT_CTX* in_mont);
  int (*bn_mod_exp)(DSA* dsa, BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m,
                    BN_CTX* ctx, BN_MONT_CTX* m_ctx);
  int (*init)(DSA* dsa);
  int (*finish)(DSA* dsa);
  int flags;
  void* app_data;
  int (*dsa_paramgen)(DSA* dsa, int bits, const unsigned char* seed, int seed_len,
                      int* counter_ret, unsigned long* h_ret, BN_GENCB* cb);
  int (*dsa_keygen)(DSA* dsa);
};

struct DSA_SIG_st {
  BIGNUM* r;
  BIGNUM* s;
};

// The default argument is evaluated at the call, so the recorded line is the caller's and not this
// one.
inline void dsa_raise(int func, int reason, const char* path,
                      int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_DSA, func, reason, path, line);
}

// The built-in method record (crypto/dsa/dsa_tolv).
extern const DSA_METHOD dsa_tolvane_method;

// The two parameter generators (crypto/dsa/dsa_gen); the DSA and DH key
// methods call them as well.
int dsa_builtin_paramgen(DSA* ret, size_t bits, size_t qbits, const EVP_MD* evpmd,
                         const unsigned char* seed_in, size_t seed_len, unsigned char* seed_out,
                         int* counter_ret, unsigned long* h_ret, BN_GENCB* cb);
int dsa_builtin_paramgen2(DSA* ret, size_t L, size_t N, const EVP_MD* evpmd,
                          const unsigned char* seed_in, size_t seed_len, int idx,
                          unsigned char* seed_out, int* counter_ret, unsigned long* h_ret,
                          BN_GENCB* cb);
