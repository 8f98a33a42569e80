// The PBKDF2 key generator of the scheme table. The interface has no slot
// for it, so it stays inside the library.
#pragma once

#include "tolvane/evp.h"

// Over a context whose cipher is already set; cipher and md are not used.
extern "C" int PKCS5_v2_PBKDF2_keyivgen(EVP_CIPHER_CTX* ctx, const char* pass, int passlen, ASN1_TYPE* param,
                                        const EVP_CIPHER* cipher, const EVP_MD* md, int en_de);
