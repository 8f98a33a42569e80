// The older finals: the digest of a plain digest context signed or
// verified with a key.
#include "crypto/err/err_raise.h"
#include "crypto/evp/evp_local.h"
#include "crypto/evp/pkey_local.h"
#include "tolvane/err.h"

namespace {

// Finishes a running digest and hands the hash to a public-key operation. Both calls follow the
// same path: finish the digest, make a key context, initialise it, tell it which digest was used,
// then sign or verify. Unless the context carries the finalise flag, the hash is taken from a
// copy, so the caller can go on adding data and sign again later.
constexpr const char source_path[] = "crypto/evp/p_sign";

// Finishes the digest in place with EVP_MD_CTX_FLAG_FINALISE, else on a copy.
int finish_digest(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* mdlen, int func) {
  if (EVP_MD_CTX_test_flags(ctx, EVP_MD_CTX_FLAG_FINALISE)) return EVP_DigestFinal_ex(ctx, md, mdlen);
  EVP_MD_CTX* tmp = EVP_MD_CTX_new();
  if (tmp == nullptr) {
    err_raise(ERR_LIB_EVP, func, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // r is 0 if either the copy or the final fails, and the copy is freed in both cases.
  int r = EVP_MD_CTX_copy_ex(tmp, ctx) && EVP_DigestFinal_ex(tmp, md, mdlen);
  EVP_MD_CTX_free(tmp);
  return r;
}

}  // namespace

extern "C" int EVP_SignFinal(EVP_MD_CTX* ctx, unsigned char* sigret, unsigned int* siglen, EVP_PKEY* pkey) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdlen = 0;
  *siglen = 0;
  if (!finish_digest(ctx, md, &mdlen, EVP_F_EVP_SIGNFINAL)) return 0;
  // Passed as the room available in sigret, so the caller must provide at least EVP_PKEY_size
  // bytes.
  size_t sltmp = static_cast<size_t>(EVP_PKEY_size(pkey));
  int ok = 0;
  EVP_PKEY_CTX* pkctx = EVP_PKEY_CTX_new(pkey, nullptr);
  // The digest is set after the operation is initialised and before signing, so that the signature
  // is made for that digest.
  if (pkctx != nullptr && EVP_PKEY_sign_init(pkctx) > 0 &&
      EVP_PKEY_CTX_ctrl(pkctx, -1, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_MD, 0,
                        const_cast<EVP_MD*>(ctx->digest)) > 0 &&
      EVP_PKEY_sign(pkctx, sigret, &sltmp, md, mdlen) > 0) {
    *siglen = static_cast<unsigned int>(sltmp);
    ok = 1;
  }
  EVP_PKEY_CTX_free(pkctx);
  return ok;
}

// Returns 1 for a good signature. Failure may be 0 or negative, so callers must test for a
// positive result and not for nonzero.
extern "C" int EVP_VerifyFinal(EVP_MD_CTX* ctx, const unsigned char* sigbuf, unsigned int siglen,
                               EVP_PKEY* pkey) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdlen = 0;
  if (!finish_digest(ctx, md, &mdlen, EVP_F_EVP_VERIFYFINAL)) return 0;
  // Stays -1 if the key context cannot be set up, which keeps that apart from a verification
  // result of 0.
  int r = -1;
  EVP_PKEY_CTX* pkctx = EVP_PKEY_CTX_new(pkey, nullptr);
  if (pkctx != nullptr && EVP_PKEY_verify_init(pkctx) > 0 &&
      EVP_PKEY_CTX_ctrl(pkctx, -1, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_MD, 0,
                        const_cast<EVP_MD*>(ctx->digest)) > 0)
    r = EVP_PKEY_verify(pkctx, sigbuf, siglen, md, mdlen);
  EVP_PKEY_CTX_free(pkctx);
  return r;
}
