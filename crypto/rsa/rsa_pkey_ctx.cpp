// The control of a public-key context on behalf of the RSA key types.
#include "crypto/evp/pkey_local.h"
#include "crypto/rsa/rsa_local.h"

extern "C" int RSA_pkey_ctx_ctrl(EVP_PKEY_CTX* ctx, int optype, int cmd, int p1, void* p2) {
  // Another key type's context is not this family's to control.
  if (ctx != nullptr && ctx->pmeth != nullptr && ctx->pmeth->pkey_id != EVP_PKEY_RSA &&
      ctx->pmeth->pkey_id != EVP_PKEY_RSA_PSS)
    return -1;
  return EVP_PKEY_CTX_ctrl(ctx, -1, optype, cmd, p1, p2);
}
