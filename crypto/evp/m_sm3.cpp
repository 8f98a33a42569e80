#include "crypto/evp/evp_md_glue.h"
#include "crypto/sm3/sm3.h"

namespace {

// The record has always asked for 112 bytes of state; the core uses the
// first sizeof(SM3_CTX) of them.
constexpr int sm3_state_size = 112;
static_assert(sizeof(SM3_CTX) <= sm3_state_size);

constexpr EVP_MD sm3_record() {
  EVP_MD md = md_record<SM3_CTX, sm3_init, sm3_update, sm3_final>(
      1143 /* SM3 */, 1144 /* RSA-SM3 */, SM3_DIGEST_LENGTH, 0, SM3_CBLOCK);
  md.ctx_size = sm3_state_size;
  return md;
}

constexpr EVP_MD sm3_md = sm3_record();

}  // namespace

extern "C" const EVP_MD* EVP_sm3(void) { return &sm3_md; }
