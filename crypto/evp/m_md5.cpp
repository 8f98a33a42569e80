/*
 * Wraps MD5 in a constant digest record that callers borrow and never free.
 */
#include "crypto/evp/evp_md_glue.h"
#include "tolvane/md5.h"

namespace {

constexpr EVP_MD md5_md =
    md_record<MD5_CTX, MD5_Init, MD5_Update, MD5_Final>(4 /* MD5 */, 8 /* RSA-MD5 */, 16, 0, 64);

}  // namespace

extern "C" const EVP_MD* EVP_md5(void) { return &md5_md; }
