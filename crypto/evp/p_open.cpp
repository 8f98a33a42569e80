// Opening an envelope: the key decrypted with the recipient's RSA key, then
// ordinary decryption.
#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"

namespace {

// Recovers a content key with the recipient's RSA key and starts decryption with it. EVP_OpenInit
// can run in two steps: a call with a cipher and no private key sets the cipher, and a later one
// with a null type adds the key.
constexpr const char source_path[] = "crypto/evp/p_open";

}  // namespace

extern "C" int EVP_OpenInit(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* type, const unsigned char* ek, int ekl,
                            const unsigned char* iv, EVP_PKEY* priv) {
  if (type != nullptr) {
    EVP_CIPHER_CTX_reset(ctx);
    if (!EVP_DecryptInit_ex(ctx, type, nullptr, nullptr, nullptr)) return 0;
  }
  if (priv == nullptr) return 1;
  if (EVP_PKEY_id(priv) != EVP_PKEY_RSA) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_OPENINIT, EVP_R_PUBLIC_KEY_NOT_RSA, source_path);
    return 0;
  }
  // Decrypted data cannot be longer than the RSA modulus, so this size fits any result.
  const int size = EVP_PKEY_size(priv);
  auto* key = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(size), source_path, __LINE__));
  if (key == nullptr) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_OPENINIT, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  const int keylen = EVP_PKEY_decrypt_old(key, ek, ekl, priv);
  int ret = 0;
  // The length is set before the key, because the context reads as many key bytes as its length
  // says.
  if (keylen > 0 && EVP_CIPHER_CTX_set_key_length(ctx, keylen)) ret = EVP_DecryptInit_ex(ctx, nullptr, nullptr, key, iv);
  // The full buffer is wiped on success and failure alike.
  CRYPTO_clear_free(key, static_cast<size_t>(size), source_path, __LINE__);
  return ret;
}

extern "C" int EVP_OpenFinal(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl) {
  int ret = EVP_DecryptFinal_ex(ctx, out, outl);
  // Restarts the context with its cipher and key kept, ready for another message.
  if (ret) ret = EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, nullptr);
  return ret;
}
