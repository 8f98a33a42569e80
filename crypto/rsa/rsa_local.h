// The RSA key and method records and the helpers the RSA modules share.
#pragma once

#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"
#include "tolvane/rsa.h"
#include "tolvane/stack.h"

struct rsa_meth_st {
  char* name;
  RSA_cipher_fn pub_enc;
  RSA_cipher_fn pub_dec;
  RSA_cipher_fn priv_enc;
  RSA_cipher_fn priv_dec;
  RSA_mod_exp_fn mod_exp;
  RSA_bn_mod_exp_fn bn_mod_exp;
  RSA_key_fn init;
  RSA_key_fn finish;
  int flags;
  void* app_data;
  RSA_sign_fn sign;
  RSA_verify_fn verify;
  RSA_keygen_fn keygen;
  RSA_multi_prime_keygen_fn multi_prime_keygen;
};

// One extra prime of a multi-prime key.
struct RSA_PRIME_INFO {
  BIGNUM* r;
  BIGNUM* d;  // d mod (r - 1)
  BIGNUM* t;  // pp^-1 mod r
  BIGNUM* pp; // product of the primes before r
  BN_MONT_CTX* m;
};

struct rsa_st {
  int pad;
  int version;  // 0 two primes, 1 multi-prime
  const RSA_METHOD* meth;
  ENGINE* engine;
  BIGNUM* n;
  BIGNUM* e;
  BIGNUM* d;
  BIGNUM* p;
  BIGNUM* q;
  BIGNUM* dmp1;
  BIGNUM* dmq1;
  BIGNUM* iqmp;
  TOLVANE_STACK* prime_infos;
  RSA_PSS_PARAMS* pss;  // restrictions of an RSA-PSS key, owned
  CRYPTO_EX_DATA ex_data;
  int references;
  int flags;
  BN_MONT_CTX* mont_n;
  BN_MONT_CTX* mont_p;
  BN_MONT_CTX* mont_q;
  void* spare_block;
  BN_BLINDING* blinding;
  BN_BLINDING* mt_blinding;
  CRYPTO_RWLOCK* lock;
};

#define RSA_ASN1_VERSION_DEFAULT 0
#define RSA_ASN1_VERSION_MULTI 1

// The line is taken as a number: a source_location object would be
// writable static data outside the per-opener segment.
inline void rsa_raise(int func, int reason, const char* path,
                      int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_RSA, func, reason, path, line);
}

inline int rsa_extra_prime_count(const RSA* rsa) {
  int n = TOLVANE_sk_num(rsa->prime_infos);
  return n < 0 ? 0 : n;
}

inline RSA_PRIME_INFO* rsa_prime_info(const RSA* rsa, int i) {
  return static_cast<RSA_PRIME_INFO*>(TOLVANE_sk_value(rsa->prime_infos, i));
}

// The one rule for walking the extra primes: a multi-prime key with one to
// three of them. Anything else is not a usable multi-prime key.
inline bool rsa_is_valid_multi_prime(const RSA* rsa) {
  int extra = rsa_extra_prime_count(rsa);
  return rsa->version == RSA_ASN1_VERSION_MULTI && extra >= 1 && extra <= RSA_MAX_PRIME_NUM - 2;
}

// The extra primes that the key operations and the check walk: those of a
// multi-prime key only.
inline int rsa_extra_primes_in_use(const RSA* rsa) {
  return rsa->version == RSA_ASN1_VERSION_MULTI ? rsa_extra_prime_count(rsa) : 0;
}

// Prime-info records.
RSA_PRIME_INFO* rsa_multip_info_new(void);
void rsa_multip_info_free(RSA_PRIME_INFO* pinfo);
void rsa_multip_info_free_ex(RSA_PRIME_INFO* pinfo);
int rsa_multip_calc_product(RSA* rsa);
int rsa_multip_cap(int bits);

// Frees a bignum the RSA code owns with wiping.
inline void rsa_clear_bn(BIGNUM*& b) {
  BN_clear_free(b);
  b = nullptr;
}

// DigestInfo signatures.
int encode_pkcs1(unsigned char** out, int* out_len, int type, const unsigned char* m,
                 unsigned int m_len);
int int_rsa_verify(int dtype, const unsigned char* m, unsigned int m_len, unsigned char* rm,
                   size_t* prm_len, const unsigned char* sigbuf, size_t siglen, RSA* rsa);

// Object identifier numbers the RSA code compares with.
namespace rsa_nid {
constexpr int rsa_encryption = 6;
constexpr int mdc2 = 95;
constexpr int md5_sha1 = 114;
constexpr int sha1 = 64;
constexpr int sha256 = 672;
constexpr int sha384 = 673;
constexpr int sha512 = 674;
constexpr int mgf1 = 911;
constexpr int rsassa_pss = 912;
constexpr int rsaes_oaep = 919;
constexpr int pspecified = 935;
}  // namespace rsa_nid
