/*
 * Wraps RIPEMD-160 in a constant digest record with 20-byte output over 64-byte blocks, borrowed
 * by callers.
 */
#include "crypto/evp/evp_md_glue.h"
#include "tolvane/ripemd.h"

namespace {

constexpr EVP_MD ripemd160_md =
    md_record<RIPEMD160_CTX, RIPEMD160_Init, RIPEMD160_Update, RIPEMD160_Final>(
        117 /* RIPEMD160 */, 119 /* RSA-RIPEMD160 */, 20, 0, 64);

}  // namespace

extern "C" const EVP_MD* EVP_ripemd160(void) { return &ripemd160_md; }
