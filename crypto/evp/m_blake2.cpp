/*
 * Binds the BLAKE2b and BLAKE2s functions to two constant digest records that callers borrow and
 * never free; their zero key type makes EVP_add_digest register them without an alias.
 */
#include "crypto/blake2/blake2.h"
#include "crypto/evp/evp_md_glue.h"

namespace {

constexpr EVP_MD blake2b512_md =
    md_record<BLAKE2B_CTX, BLAKE2b_Init, BLAKE2b_Update, BLAKE2b_Final>(
        1056 /* BLAKE2b512 */, 0, BLAKE2B_OUTBYTES, 0, BLAKE2B_BLOCKBYTES);
constexpr EVP_MD blake2s256_md =
    md_record<BLAKE2S_CTX, BLAKE2s_Init, BLAKE2s_Update, BLAKE2s_Final>(
        1057 /* BLAKE2s256 */, 0, BLAKE2S_OUTBYTES, 0, BLAKE2S_BLOCKBYTES);

}  // namespace

extern "C" const EVP_MD* EVP_blake2b512(void) { return &blake2b512_md; }
extern "C" const EVP_MD* EVP_blake2s256(void) { return &blake2s256_md; }
