// The state of an RSA or RSA-PSS public-key context, shared by the
// operations and the controls of the two key-method records.
#pragma once

#include "crypto/evp/pkey_local.h"
#include "crypto/rsa/rsa_local.h"

struct RSA_PKEY_CTX {
  int nbits;
  BIGNUM* pub_exp;  // owned; none means 65537
  int primes;
  int gentmp[2];    // the context's key-generation progress values
  int pad_mode;
  const EVP_MD* md;      // signature digest, also the OAEP digest
  const EVP_MD* mgf1md;  // none means md
  int saltlen;
  int min_saltlen;  // -1 unrestricted, else the key's own minimum
  unsigned char* tbuf;  // work buffer of the key's size, owned
  size_t tbuf_len;
  unsigned char* oaep_label;  // owned
  int oaep_labellen;
};

inline RSA_PKEY_CTX* rsa_pkey_state(EVP_PKEY_CTX* ctx) { return static_cast<RSA_PKEY_CTX*>(ctx->data); }
inline RSA* rsa_pkey_key(EVP_PKEY_CTX* ctx) { return static_cast<RSA*>(ctx->pkey->pkey); }
inline bool rsa_pkey_is_pss(const EVP_PKEY_CTX* ctx) { return ctx->pmeth->pkey_id == EVP_PKEY_RSA_PSS; }
inline bool rsa_pkey_restricted(const RSA_PKEY_CTX* rctx) { return rctx->min_saltlen != -1; }

int pkey_rsa_ctrl(EVP_PKEY_CTX* ctx, int type, int p1, void* p2);
int pkey_rsa_ctrl_str(EVP_PKEY_CTX* ctx, const char* type, const char* value);
int pkey_pss_init(EVP_PKEY_CTX* ctx);
