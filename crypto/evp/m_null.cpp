// The null digest: every slot succeeds and nothing is written.
#include "crypto/evp/evp_local.h"

namespace {

int null_init(EVP_MD_CTX*) { return 1; }
int null_update(EVP_MD_CTX*, const void*, size_t) { return 1; }
int null_final(EVP_MD_CTX*, unsigned char*) { return 1; }

// One pointer-sized word of state, so that contexts treat it as any other
// record.
constexpr EVP_MD null_md = {0,
                            0,
                            0,
                            0,
                            null_init,
                            null_update,
                            null_final,
                            nullptr,
                            nullptr,
                            0,
                            static_cast<int>(sizeof(void*)),
                            nullptr};

}  // namespace

extern "C" const EVP_MD* EVP_md_null(void) { return &null_md; }
