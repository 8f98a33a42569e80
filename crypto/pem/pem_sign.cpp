// A signature over a digest context, handed out as one base64 text.
#include "crypto/pem/pem_local.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"

namespace {

// Digests data piece by piece and signs it in one last step: init, any number of updates, then
// final, on the caller's one digest context.
PEM_RAISER("crypto/pem/pem_sign")

}  // namespace

extern "C" int PEM_SignInit(EVP_MD_CTX* ctx, EVP_MD* type) { return EVP_DigestInit_ex(ctx, type, nullptr); }

extern "C" int PEM_SignUpdate(EVP_MD_CTX* ctx, unsigned char* d, unsigned int cnt) {
  return EVP_DigestUpdate(ctx, d, cnt);
}

extern "C" int PEM_SignFinal(EVP_MD_CTX* ctx, unsigned char* sigret, unsigned int* siglen, EVP_PKEY* pkey) {
  const int size = EVP_PKEY_size(pkey);
  // Scratch memory is needed because base64 grows the signature: 256 bytes become 344 characters
  // plus a terminating zero, which sigret must have room for.
  auto* sig = static_cast<unsigned char*>(CRYPTO_malloc(size > 0 ? static_cast<size_t>(size) : 1, source_path, __LINE__));
  if (sig == nullptr) {
    raise(PEM_F_PEM_SIGNFINAL, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  unsigned int n = 0;
  int ret = 0;
  if (EVP_SignFinal(ctx, sig, &n, pkey) > 0) {
    *siglen = static_cast<unsigned int>(EVP_EncodeBlock(sigret, sig, static_cast<int>(n)));
    ret = 1;
  }
  CRYPTO_free(sig, source_path, __LINE__);
  return ret;
}
