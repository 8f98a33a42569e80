/* Cipher and digest records and their names. */
#ifndef TOLVANE_EVP_H
#define TOLVANE_EVP_H

#include "tolvane/objects.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct evp_cipher_st EVP_CIPHER;
typedef struct evp_md_st EVP_MD;

/* Registers a record under the short and the long name of its NID. */
int EVP_add_cipher(const EVP_CIPHER* cipher);
int EVP_add_digest(const EVP_MD* digest);

#define EVP_add_cipher_alias(n, alias) \
  OBJ_NAME_add((alias), OBJ_NAME_TYPE_CIPHER_METH | OBJ_NAME_ALIAS, (n))
#define EVP_add_digest_alias(n, alias) \
  OBJ_NAME_add((alias), OBJ_NAME_TYPE_MD_METH | OBJ_NAME_ALIAS, (n))

/* The stitched AES-CBC-HMAC ciphers: no record on this platform (NULL). */
const EVP_CIPHER* EVP_aes_128_cbc_hmac_sha1(void);
const EVP_CIPHER* EVP_aes_256_cbc_hmac_sha1(void);
const EVP_CIPHER* EVP_aes_128_cbc_hmac_sha256(void);
const EVP_CIPHER* EVP_aes_256_cbc_hmac_sha256(void);

#ifdef __cplusplus
}
#endif

#endif
