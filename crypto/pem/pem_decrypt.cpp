// Decrypts the body of a PEM block whose header names a cipher: the key
// comes from the pass phrase and the IV's first 8 bytes as salt.
#include <climits>

#include "crypto/pem/pem_local.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"

namespace {

// Derives the key, decrypts the body in place and shortens the caller's length to the plain text.
// A null cipher means an unencrypted block, which is left as it is and reported as success.
PEM_RAISER("crypto/pem/pem_decrypt")

}  // namespace

extern "C" int PEM_do_header(EVP_CIPHER_INFO* cipher, unsigned char* data, long* plen, pem_password_cb* callback,
                             void* u) {
  if (cipher->cipher == nullptr) return 1;
  char pass[PEM_BUFSIZE];
  unsigned char key[EVP_MAX_KEY_LENGTH];
  int ret = 0;
  [&] {
    const int passlen = pem_pass_phrase(callback, u, pass, 0);
    if (passlen < 0) {
      raise(PEM_F_PEM_DO_HEADER, PEM_R_BAD_PASSWORD_READ);
      return;
    }
    // Digest, salt and the count of 1 must match PEM_ASN1_write_bio, or the key differs.
    if (!EVP_BytesToKey(cipher->cipher, EVP_md5(), cipher->iv, reinterpret_cast<unsigned char*>(pass), passlen, 1,
                        key, nullptr)) {
      return;
    }
    // The EVP call takes an int length.
    if (*plen < 0 || *plen > INT_MAX) {
      raise(PEM_F_PEM_DO_HEADER, PEM_R_BAD_DECRYPT);
      return;
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx == nullptr) return;
    int part = 0;
    int final_part = 0;
    // A wrong pass phrase usually shows up in the final step, as bad padding. With 16-byte blocks
    // and padding, 48 bytes give 32 to 47.
    const bool ok = EVP_DecryptInit_ex(ctx, cipher->cipher, nullptr, key, cipher->iv) &&
                    EVP_DecryptUpdate(ctx, data, &part, data, static_cast<int>(*plen)) &&
                    EVP_DecryptFinal_ex(ctx, data + part, &final_part);
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
      raise(PEM_F_PEM_DO_HEADER, PEM_R_BAD_DECRYPT);
      return;
    }
    *plen = part + final_part;
    ret = 1;
  }();
  TOLVANE_cleanse(pass, sizeof(pass));
  TOLVANE_cleanse(key, sizeof(key));
  return ret;
}
