/* The keyed-hash message authentication code (RFC 2104) over any digest. */
#ifndef TOLVANE_HMAC_H
#define TOLVANE_HMAC_H

#include <stddef.h>

#include "tolvane/evp.h"

#ifdef __cplusplus
extern "C" {
#endif

/* SHA3-224 takes in 200 - 2 * 28 = 144 bytes per block; SHAKE128, at 168, would be past this
   limit. */
#define HMAC_MAX_MD_CBLOCK 144 /* the largest block size keying accepts (SHA3-224) */

/* Incomplete here, so users of this header cannot declare one by value and hold a pointer from
   HMAC_CTX_new instead. */
typedef struct hmac_ctx_st HMAC_CTX;

HMAC_CTX* HMAC_CTX_new(void);
int HMAC_CTX_reset(HMAC_CTX* ctx);
void HMAC_CTX_free(HMAC_CTX* ctx);
int HMAC_Init(HMAC_CTX* ctx, const void* key, int len, const EVP_MD* md);
int HMAC_Init_ex(HMAC_CTX* ctx, const void* key, int len, const EVP_MD* md, ENGINE* impl);
int HMAC_Update(HMAC_CTX* ctx, const unsigned char* data, size_t len);
int HMAC_Final(HMAC_CTX* ctx, unsigned char* md, unsigned int* len);
size_t HMAC_size(const HMAC_CTX* ctx);
int HMAC_CTX_copy(HMAC_CTX* dctx, HMAC_CTX* sctx);
void HMAC_CTX_set_flags(HMAC_CTX* ctx, unsigned long flags);
const EVP_MD* HMAC_CTX_get_md(const HMAC_CTX* ctx);
/* key_len is an int but n a size_t, so a key length kept in a size_t is narrowed on the way in. */
unsigned char* HMAC(const EVP_MD* evp_md, const void* key, int key_len, const unsigned char* d,
                    size_t n, unsigned char* md, unsigned int* md_len);

#ifdef __cplusplus
}
#endif

#endif
