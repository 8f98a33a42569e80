// The DH key and method records, and what the DH modules share.
#pragma once

#include "tolvane/engine.h"

#include "crypto/bn/bn_record.h"
#include "crypto/err/err_raise.h"
#include "tolvane/dh.h"

struct dh_st {
  int pad;
  int version;
  BIGNUM* p;
  BIGNUM* g;
  int32_t length;
  BIGNUM* pub_key;
  BIGNUM* priv_key;
  int flags;
  BN_MONT_CTX* mont_p;
  BIGNUM* q;
  BIGNUM* j;
  unsigned char* seed;
  int seedlen;
  BIGNUM* counter;
  int references;
  CRYPTO_EX_DATA ex_data;
  const DH_METHOD* meth;
  ENGINE* engine;
  CRYPTO_RWLOCK* lock;
};

struct dh_method {
  char* name;
  int (*generate_key)(DH* dh);
  int (*compute_key)(unsigned char* key, const BIGNUM* pub_key, DH* dh);
  int (*bn_mod_exp)(const DH* dh, BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m,
                    BN_CTX* ctx, BN_MONT_CTX* m_ctx);
  int (*init)(DH* dh);
  int (*finish)(DH* dh);
  int flags;
  char* app_data;
  int (*generate_params)(DH* dh, int prime_len, int generator, BN_GENCB* cb);
};


inline void dh_raise(int func, int reason, const char* path,
                     int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_DH, func, reason, path, line);
}

// A number of static data whose words are the given constant array (least
// significant word first): never freed, never written.
constexpr BIGNUM dh_static_number(const BN_ULONG* words, int count) {
  return BIGNUM{const_cast<BN_ULONG*>(words), count, count, 0, BN_FLG_STATIC_DATA};
}

// The built-in method record (crypto/dh/dh_key).
extern const DH_METHOD dh_tolvane_method;

// Copies p and g (and, for the X9.42 form, q, j and the seed) into another
// key, sharing numbers of static data (crypto/dh/dh_asn1).
bool dh_copy_parameters(DH* to, const DH* from, bool x942);

// The CMS key agreement of the "X9.42 DH" record (crypto/dh/dh_cms); the
// argument is the recipient info.
int dh_cms_decrypt(void* recipient_info);
int dh_cms_encrypt(void* recipient_info);
