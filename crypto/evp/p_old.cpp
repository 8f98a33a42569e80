// The old key-transport calls of the envelopes: the RSA step with PKCS #1
// version 1.5 encryption padding, RSA keys only.
#include "crypto/err/err_raise.h"
#include "tolvane/evp.h"
#include "tolvane/rsa.h"

namespace {

// Encrypts or decrypts a short key directly with the RSA functions after checking that the key
// object is bound to the plain RSA type.
constexpr const char source_path[] = "crypto/evp/p_old";

}  // namespace

extern "C" int EVP_PKEY_encrypt_old(unsigned char* enc_key, const unsigned char* key, int key_len,
                                    EVP_PKEY* pub_key) {
  // The exact type is compared, so an RSA-PSS key is refused here although EVP_PKEY_get0_RSA would
  // accept it.
  if (EVP_PKEY_id(pub_key) != EVP_PKEY_RSA) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_ENCRYPT_OLD, EVP_R_PUBLIC_KEY_NOT_RSA, source_path);
    return 0;
  }
  return RSA_public_encrypt(key_len, key, enc_key, EVP_PKEY_get0_RSA(pub_key), RSA_PAD_PKCS1);
}

extern "C" int EVP_PKEY_decrypt_old(unsigned char* dec_key, const unsigned char* enc_key, int enc_key_len,
                                    EVP_PKEY* private_key) {
  if (EVP_PKEY_id(private_key) != EVP_PKEY_RSA) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_DECRYPT_OLD, EVP_R_PUBLIC_KEY_NOT_RSA, source_path);
    // A wrong key type gives -1 here but 0 in the encrypt call, so callers should treat anything
    // not positive as failure.
    return -1;
  }
  return RSA_private_decrypt(enc_key_len, enc_key, dec_key, EVP_PKEY_get0_RSA(private_key), RSA_PAD_PKCS1);
}
