/*
 * Wraps MD4 in a constant digest record with 16-byte output over 64-byte blocks.
 */
#include "crypto/evp/evp_md_glue.h"
#include "tolvane/md4.h"

namespace {

constexpr EVP_MD md4_md = md_record<MD4_CTX, MD4_Init, MD4_Update, MD4_Final>(
    257 /* MD4 */, 396 /* RSA-MD4 */, 16, 0, 64);

}  // namespace

extern "C" const EVP_MD* EVP_md4(void) { return &md4_md; }
