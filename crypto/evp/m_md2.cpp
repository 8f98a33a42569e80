/*
 * Wraps the MD2 functions in one constant digest record with static lifetime.
 */
#include "crypto/evp/evp_md_glue.h"
#include "tolvane/md2.h"

namespace {

constexpr EVP_MD md2_md =
    md_record<MD2_CTX, MD2_Init, MD2_Update, MD2_Final>(3 /* MD2 */, 7 /* RSA-MD2 */, 16, 0, 16);

}  // namespace

extern "C" const EVP_MD* EVP_md2(void) { return &md2_md; }
