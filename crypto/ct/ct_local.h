// The CT records and what the family's files share.
#pragma once

#include <source_location>

#include "crypto/err/err_raise.h"
#include "tolvane/ct.h"
#include "tolvane/x509v3.h"

// The SCT's fixed part before the extensions: version, log id, timestamp
// and the extensions length.
constexpr size_t sct_min_v1_length = 43;
// Hash, signature algorithm and the signature's length.
constexpr size_t sct_signature_header_length = 4;
constexpr size_t ct_list_max_length = 0xffff;

// TLS hash and signature algorithm numbers.
constexpr unsigned char tls_hash_sha256 = 4;
constexpr unsigned char tls_sig_rsa = 1;
constexpr unsigned char tls_sig_ecdsa = 3;

// The enumerated fields are plain ints: an opaque SCT's version byte lies
// outside the enumeration's values.
struct sct_st {
  int version;
  // A version other than v1 keeps the whole SCT as received.
  unsigned char* sct;
  size_t sct_len;
  unsigned char* log_id;
  size_t log_id_len;
  uint64_t timestamp;
  unsigned char* ext;
  size_t ext_len;
  unsigned char hash_alg;
  unsigned char sig_alg;
  unsigned char* sig;
  size_t sig_len;
  int entry_type;
  int source;
  int validation_status;
};

struct ctlog_st {
  char* name;
  uint8_t log_id[CT_V1_HASHLEN];
  EVP_PKEY* public_key;
};

struct ctlog_store_st {
  STACK_OF(CTLOG)* logs;
};

struct ct_policy_eval_ctx_st {
  X509* cert;
  X509* issuer;
  CTLOG_STORE* log_store;
  uint64_t epoch_time_in_ms;
};

// The context of one SCT's signature check.
struct sct_ctx_st {
  EVP_PKEY* pkey;
  unsigned char* pkeyhash;
  size_t pkeyhashlen;
  unsigned char* ihash;
  size_t ihashlen;
  unsigned char* certder;
  size_t certderlen;
  unsigned char* preder;
  size_t prederlen;
  uint64_t epoch_time_in_ms;
};
typedef struct sct_ctx_st SCT_CTX;

inline void ct_raise(int func, int reason, const char* path,
                     int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_CT, func, reason, path, line);
}

SCT_CTX* SCT_CTX_new(void);
void SCT_CTX_free(SCT_CTX* sctx);
int SCT_CTX_set1_cert(SCT_CTX* sctx, X509* cert, X509* presigner);
int SCT_CTX_set1_issuer(SCT_CTX* sctx, const X509* issuer);
int SCT_CTX_set1_issuer_pubkey(SCT_CTX* sctx, X509_PUBKEY* pubkey);
int SCT_CTX_set1_pubkey(SCT_CTX* sctx, X509_PUBKEY* pubkey);
void SCT_CTX_set_time(SCT_CTX* sctx, uint64_t time_in_ms);
// 1 valid; 0 invalid or not checkable; negative when the check failed.
int SCT_CTX_verify(const SCT_CTX* sctx, const SCT* sct);

int SCT_is_complete(const SCT* sct);
int SCT_signature_is_complete(const SCT* sct);
// The signature part: hash and signature bytes, length, signature.
int i2o_SCT_signature(const SCT* sct, unsigned char** out);
int o2i_SCT_signature(SCT* sct, const unsigned char** in, size_t len);

// Decoded length with trailing padding removed; 0 and NULL for an empty
// text; -1 on failure.
int ct_base64_decode(const char* in, unsigned char** out);

// The extension methods' decoders: they mark the source of every SCT.
STACK_OF(SCT)* x509_ext_d2i_SCT_LIST(STACK_OF(SCT)** a, const unsigned char** pp, long len);
STACK_OF(SCT)* ocsp_ext_d2i_SCT_LIST(STACK_OF(SCT)** a, const unsigned char** pp, long len);
int SCT_LIST_print_ext(const X509V3_EXT_METHOD* method, STACK_OF(SCT)* sct_list, BIO* out,
                       int indent);
