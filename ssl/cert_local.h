// The certificate and key holder of a context or connection (CERT), its key
// slots, the constant key-slot table, the security operation codes and the
// operations on the holder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl/ssl_local.h"
#include "ssl/statem/custom_ext_local.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

// Key slots, one per key type.
inline constexpr std::size_t SSL_PKEY_RSA = 0;
inline constexpr std::size_t SSL_PKEY_RSA_PSS_SIGN = 1;
inline constexpr std::size_t SSL_PKEY_DSA_SIGN = 2;
inline constexpr std::size_t SSL_PKEY_ECC = 3;
inline constexpr std::size_t SSL_PKEY_GOST01 = 4;
inline constexpr std::size_t SSL_PKEY_GOST12_256 = 5;
inline constexpr std::size_t SSL_PKEY_GOST12_512 = 6;
inline constexpr std::size_t SSL_PKEY_ED25519 = 7;
inline constexpr std::size_t SSL_PKEY_ED448 = 8;
inline constexpr std::size_t SSL_PKEY_NUM = 9;

// One key slot; usable when both certificate and key are set.
struct cert_pkey_st {
  X509* x509;
  EVP_PKEY* privatekey;
  STACK_OF(X509) * chain;  // extra chain certificates, leaf excluded
  unsigned char* serverinfo;
  std::uint32_t serverinfo_length;
};
typedef struct cert_pkey_st CERT_PKEY;

// A row of the key-slot table: key type and the suites' authentication bit.
struct ssl_cert_lookup_st {
  int nid;
  std::uint32_t amask;
};
typedef struct ssl_cert_lookup_st SSL_CERT_LOOKUP;

struct cert_st {
  CERT_PKEY* key;  // current slot, never null
  EVP_PKEY* dh_tmp;
  SSL_tmp_dh_cb dh_tmp_cb;
  std::int32_t dh_tmp_auto;
  std::uint32_t cert_flags;
  CERT_PKEY pkeys[SSL_PKEY_NUM];
  unsigned char* ctype;
  std::uint32_t ctype_len;
  std::uint16_t* conf_sigalgs;
  std::uint32_t conf_sigalgslen;  // entries, not bytes
  std::uint16_t* client_sigalgs;
  std::uint32_t client_sigalgslen;
  int (*cert_cb)(SSL* ssl, void* arg);
  void* cert_cb_arg;
  X509_STORE* chain_store;   // null: the context's store
  X509_STORE* verify_store;  // null: the context's store
  custom_ext_methods custext;
  SSL_security_callback sec_cb;
  std::int32_t sec_level;
  void* sec_ex;
  char* psk_identity_hint;
  std::int32_t references;
  CRYPTO_RWLOCK* lock;
};

// Certificate flags: strict checks and the Suite B bits (the latter in
// ssl/ssl_cipher_local.h).
inline constexpr std::uint32_t SSL_CERT_FLAG_TLS_STRICT = 0x1;
inline constexpr std::uint32_t SSL_CERT_FLAG_SUITEB_MASK = 0x30000;

// Selection operations of ssl_cert_set_current.
inline constexpr long SSL_CERT_SET_FIRST = 1;
inline constexpr long SSL_CERT_SET_NEXT = 2;
inline constexpr long SSL_CERT_SET_SERVER = 3;

// Security operations: the low 12 bits number the question, 0x1000 marks a
// peer's object, the upper 16 bits say what the object is.
inline constexpr int SSL_SECOP_OTHER_NONE = 0;
inline constexpr int SSL_SECOP_OTHER_CIPHER = 1 << 16;
inline constexpr int SSL_SECOP_OTHER_CURVE = 2 << 16;
inline constexpr int SSL_SECOP_OTHER_PKEY = 4 << 16;
inline constexpr int SSL_SECOP_OTHER_SIGALG = 5 << 16;
inline constexpr int SSL_SECOP_OTHER_CERT = 6 << 16;
inline constexpr int SSL_SECOP_PEER = 0x1000;
inline constexpr int SSL_SECOP_CIPHER_SUPPORTED = 1 | SSL_SECOP_OTHER_CIPHER;
inline constexpr int SSL_SECOP_CIPHER_SHARED = 2 | SSL_SECOP_OTHER_CIPHER;
inline constexpr int SSL_SECOP_CIPHER_CHECK = 3 | SSL_SECOP_OTHER_CIPHER;
inline constexpr int SSL_SECOP_CURVE_SUPPORTED = 4 | SSL_SECOP_OTHER_CURVE;
inline constexpr int SSL_SECOP_CURVE_SHARED = 5 | SSL_SECOP_OTHER_CURVE;
inline constexpr int SSL_SECOP_CURVE_CHECK = 6 | SSL_SECOP_OTHER_CURVE;
inline constexpr int SSL_SECOP_TMP_DH = 7 | SSL_SECOP_OTHER_PKEY;
inline constexpr int SSL_SECOP_VERSION = 9 | SSL_SECOP_OTHER_NONE;
inline constexpr int SSL_SECOP_TICKET = 10 | SSL_SECOP_OTHER_NONE;
inline constexpr int SSL_SECOP_SIGALG_SUPPORTED = 11 | SSL_SECOP_OTHER_SIGALG;
inline constexpr int SSL_SECOP_SIGALG_SHARED = 12 | SSL_SECOP_OTHER_SIGALG;
inline constexpr int SSL_SECOP_SIGALG_CHECK = 13 | SSL_SECOP_OTHER_SIGALG;
inline constexpr int SSL_SECOP_SIGALG_MASK = 14 | SSL_SECOP_OTHER_SIGALG;
inline constexpr int SSL_SECOP_COMPRESSION = 15 | SSL_SECOP_OTHER_NONE;
inline constexpr int SSL_SECOP_EE_KEY = 16 | SSL_SECOP_OTHER_CERT;
inline constexpr int SSL_SECOP_CA_KEY = 17 | SSL_SECOP_OTHER_CERT;
inline constexpr int SSL_SECOP_CA_MD = 18 | SSL_SECOP_OTHER_CERT;

extern "C" {

// Life cycle (ssl/ssl_cert.cpp).
CERT* ssl_cert_new(void);
CERT* ssl_cert_dup(CERT* cert);
void ssl_cert_free(CERT* c);
void ssl_cert_clear_certs(CERT* c);
void ssl_cert_set_cert_cb(CERT* c, int (*cb)(SSL* ssl, void* arg), void* arg);
int ssl_cert_set_cert_store(CERT* c, X509_STORE* store, int chain, int ref);

// Chains of the current slot: the connection's holder when s is given,
// else the context's (ssl/ssl_cert_chain.cpp).
int ssl_cert_set0_chain(SSL* s, SSL_CTX* ctx, STACK_OF(X509) * chain);
int ssl_cert_set1_chain(SSL* s, SSL_CTX* ctx, STACK_OF(X509) * chain);
int ssl_cert_add0_chain_cert(SSL* s, SSL_CTX* ctx, X509* x);
int ssl_cert_add1_chain_cert(SSL* s, SSL_CTX* ctx, X509* x);

// Current slot (ssl/ssl_cert_select.cpp).
int ssl_cert_select_current(CERT* c, X509* x);
int ssl_cert_set_current(CERT* c, long op);

// The key-slot table (ssl/ssl_cert_lookup.cpp).
int ssl_cert_lookup_by_nid(int nid, std::size_t* pidx);
const SSL_CERT_LOOKUP* ssl_cert_lookup_by_pkey(const EVP_PKEY* pk, std::size_t* pidx);
const SSL_CERT_LOOKUP* ssl_cert_lookup_by_idx(std::size_t idx);

// Security decisions (ssl/ssl_sec.cpp).
int ssl_security(const SSL* s, int op, int bits, int nid, void* other);
int ssl_ctx_security(const SSL_CTX* ctx, int op, int bits, int nid, void* other);
int ssl_get_security_level_bits(const SSL* s, const SSL_CTX* ctx, int* levelp);
int ssl_security_default_callback(const SSL* s, const SSL_CTX* ctx, int op, int bits, int nid, void* other, void* ex);

// The extra-data index under which verification callbacks find the
// connection (ssl/ssl_cert_exidx.cpp).
int SSL_get_ex_data_X509_STORE_CTX_idx(void);

}  // extern "C"
