// Mode routines for ciphers that take a run of independent blocks in one
// call, so that an implementation can work on several blocks at once.
#pragma once

#include <cstddef>

#include "tolvane/modes.h"

// blocks consecutive 16-byte blocks, each on its own (ECB); in may equal
// out.
typedef void (*blocks128_f)(const unsigned char* in, unsigned char* out, size_t blocks,
                            const void* key);

// CRYPTO_xts128_encrypt with the data key's cipher also given as a run
// function (ctx->block1's direction), used for the whole blocks before the
// last one; null runs everything through ctx->block1.
int xts128_crypt(const XTS128_CONTEXT* ctx, blocks128_f run, const unsigned char iv[16],
                 const unsigned char* inp, unsigned char* out, size_t len, int enc);
