/* Common crypto operations: memory wiping and constant-time comparison. */
#ifndef TOLVANE_CRYPTO_H
#define TOLVANE_CRYPTO_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Overwrites len bytes at ptr with zero; never optimised away. */
void TOLVANE_cleanse(void* ptr, size_t len);
/* 0 when the ranges are equal, 1 otherwise, in time that depends only on len. */
int CRYPTO_memcmp(const void* a, const void* b, size_t len);

/* Library-wide clean-up; runs at the opener's last close. */
void TOLVANE_cleanup(void);

#ifdef __cplusplus
}
#endif

#endif
