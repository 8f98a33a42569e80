// What the GCM and CCM records share of the TLS record path.
#pragma once

#include "crypto/evp/evp_local.h"

// EVP_CTRL_AEAD_TLS1_AAD: the 13-byte record header goes to the context's
// buf with its length field shortened by the explicit nonce and, when
// decrypting, the tag; tls_aad_len is set. The result is tag_len, or 0
// (nothing changed) for a wrong size or a record too short for nonce and
// tag.
int evp_aead_tls_header(EVP_CIPHER_CTX* ctx, int arg, const void* ptr, int tag_len,
                        int* tls_aad_len);
