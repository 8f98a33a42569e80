/*
 * Wraps MDC2 in a constant digest record with 16-byte output over 8-byte blocks.
 */
#include "crypto/evp/evp_md_glue.h"
#include "tolvane/mdc2.h"

namespace {

constexpr EVP_MD mdc2_md = md_record<MDC2_CTX, MDC2_Init, MDC2_Update, MDC2_Final>(
    95 /* MDC2 */, 96 /* RSA-MDC2 */, 16, 0, 8);

}  // namespace

extern "C" const EVP_MD* EVP_mdc2(void) { return &mdc2_md; }
