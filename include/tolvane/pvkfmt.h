/* The key formats of the Windows CryptoAPI: public- and private-key blobs
   (RSA and DSA) and the PVK file, which may encrypt its blob with RC4 under
   a pass phrase. Part of the PEM library (errors under library 9). */
#ifndef TOLVANE_PVKFMT_H
#define TOLVANE_PVKFMT_H

#include "tolvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Decode a blob of the kind asked for; the caller's pointer stays. */
EVP_PKEY* b2i_PrivateKey(const unsigned char** in, long length);
EVP_PKEY* b2i_PublicKey(const unsigned char** in, long length);
EVP_PKEY* b2i_PrivateKey_bio(BIO* in);
EVP_PKEY* b2i_PublicKey_bio(BIO* in);
/* The blob's length, or -1. */
int i2b_PrivateKey_bio(BIO* out, EVP_PKEY* pk);
int i2b_PublicKey_bio(BIO* out, EVP_PKEY* pk);
/* cb is a pass-phrase callback (buffer, size, 1 when encrypting, u) that
   returns the length; without one the PEM library's default asks. */
EVP_PKEY* b2i_PVK_bio(BIO* in, int (*cb)(char* buf, int size, int rwflag, void* u), void* u);
/* enclevel: 0 not encrypted, 1 a 40-bit RC4 key, other values 128 bits.
   The bytes written, or -1. */
int i2b_PVK_bio(BIO* out, EVP_PKEY* pk, int enclevel, int (*cb)(char* buf, int size, int rwflag, void* u), void* u);

#ifdef __cplusplus
}
#endif

#endif
