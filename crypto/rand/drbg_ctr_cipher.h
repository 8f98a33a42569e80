// The AES-ECB and AES-CTR records the CTR mechanism runs on. Their
// accessors are referenced weakly (crypto/evp/evp_accessors.h) while the AES
// records are not part of the library: until then no CTR DRBG can be
// selected.
#pragma once

#include "crypto/evp/evp_accessors.h"

inline bool drbg_ctr_ciphers_present() {
  return EVP_aes_128_ecb != nullptr && EVP_aes_192_ecb != nullptr && EVP_aes_256_ecb != nullptr &&
         EVP_aes_128_ctr != nullptr && EVP_aes_192_ctr != nullptr && EVP_aes_256_ctr != nullptr;
}
