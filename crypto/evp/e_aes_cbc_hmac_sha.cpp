// The stitched AES-CBC-HMAC ciphers need a back end this platform lacks.
#include "tolvane/evp.h"

extern "C" const EVP_CIPHER* EVP_aes_128_cbc_hmac_sha1(void) { return nullptr; }
extern "C" const EVP_CIPHER* EVP_aes_256_cbc_hmac_sha1(void) { return nullptr; }
extern "C" const EVP_CIPHER* EVP_aes_128_cbc_hmac_sha256(void) { return nullptr; }
extern "C" const EVP_CIPHER* EVP_aes_256_cbc_hmac_sha256(void) { return nullptr; }
