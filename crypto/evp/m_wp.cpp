/*
 * Wraps Whirlpool in a constant digest record with 64-byte output; its zero key type means
 * EVP_add_digest adds no alias.
 */
#include "crypto/evp/evp_md_glue.h"
#include "tolvane/whrlpool.h"

namespace {

constexpr EVP_MD whirlpool_md =
    md_record<WHIRLPOOL_CTX, WHIRLPOOL_Init, WHIRLPOOL_Update, WHIRLPOOL_Final>(804 /* whirlpool */,
                                                                                0, 64, 0, 64);

}  // namespace

extern "C" const EVP_MD* EVP_whirlpool(void) { return &whirlpool_md; }
