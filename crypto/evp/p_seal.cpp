// Sealing an envelope: a fresh random key and IV for the cipher, and the
// key encrypted under each recipient's RSA key.
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/rand.h"

namespace {

// Steps after the cipher is set; the caller wipes the key.
int seal_with_key(EVP_CIPHER_CTX* ctx, unsigned char* key, unsigned char** ek, int* ekl, unsigned char* iv,
                  EVP_PKEY** pubk, int npubk) {
  if (EVP_CIPHER_CTX_rand_key(ctx, key) <= 0) return 0;
  const int ivlen = EVP_CIPHER_CTX_iv_length(ctx);
  if (ivlen > 0 && RAND_bytes(iv, ivlen) <= 0) return 0;
  if (!EVP_EncryptInit_ex(ctx, nullptr, nullptr, key, iv)) return 0;
  for (int i = 0; i < npubk; ++i) {
    ekl[i] = EVP_PKEY_encrypt_old(ek[i], key, EVP_CIPHER_CTX_key_length(ctx), pubk[i]);
    if (ekl[i] <= 0) return -1;
  }
  return npubk;
}

}  // namespace

extern "C" int EVP_SealInit(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* type, unsigned char** ek, int* ekl,
                            unsigned char* iv, EVP_PKEY** pubk, int npubk) {
  if (type != nullptr) {
    EVP_CIPHER_CTX_reset(ctx);
    if (!EVP_EncryptInit_ex(ctx, type, nullptr, nullptr, nullptr)) return 0;
  }
  if (npubk <= 0 || pubk == nullptr) return 1;
  unsigned char key[EVP_MAX_KEY_LENGTH];
  const int ret = seal_with_key(ctx, key, ek, ekl, iv, pubk, npubk);
  TOLVANE_cleanse(key, sizeof(key));
  return ret;
}

extern "C" int EVP_SealFinal(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl) {
  int ret = EVP_EncryptFinal_ex(ctx, out, outl);
  if (ret) ret = EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, nullptr);
  return ret;
}
