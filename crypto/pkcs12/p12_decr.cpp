// One-shot encryption and decryption under a password-based algorithm
// identifier, of bytes and of encoded objects.
#include "crypto/pkcs12/p12_local.h"
#include "tolvane/crypto.h"

namespace {

// Runs a password-based cipher over a whole buffer in one call, and builds object encryption and
// decryption on top. PKCS12_pbe_crypt sets up the cipher from the algorithm identifier and returns
// a new buffer. PKCS12_item_i2d_encrypt encodes an object and then encrypts it;
// PKCS12_item_decrypt_d2i decrypts and then decodes. In both, a nonzero zbuf wipes the temporary
// plain encoding before it is freed.
constexpr const char source_path[] = "crypto/pkcs12/p12_decr";

void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  pkcs12_raise(func, reason, source_path, line);
}

}  // namespace

// The result is both returned and stored through data, as one buffer that the caller must free
// once. data and datalen may be null.
extern "C" unsigned char* PKCS12_pbe_crypt(const X509_ALGOR* algor, const char* pass, int passlen,
                                           const unsigned char* in, int inlen, unsigned char** data, int* datalen,
                                           int en_de) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) {
    raise(PKCS12_F_PKCS12_PBE_CRYPT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  unsigned char* out = nullptr;
  size_t outsize = 0;
  int outlen = 0, finlen = 0;
  if (inlen < 0 || !EVP_PBE_CipherInit(algor->algorithm, pass, passlen, algor->parameter, ctx, en_de)) {
    raise(PKCS12_F_PKCS12_PBE_CRYPT, PKCS12_R_PKCS12_ALGOR_CIPHERINIT_ERROR);
    goto err;
  }
  // Padding can add up to one block: 13 bytes under an 8-byte block cipher reserve 21 and encrypt
  // to 16. Adding as size_t avoids int overflow for a large inlen.
  outsize = static_cast<size_t>(inlen) + static_cast<size_t>(EVP_CIPHER_CTX_block_size(ctx));
  out = static_cast<unsigned char*>(CRYPTO_malloc(outsize, source_path, __LINE__));
  if (out == nullptr) {
    raise(PKCS12_F_PKCS12_PBE_CRYPT, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  if (!EVP_CipherUpdate(ctx, out, &outlen, in, inlen)) {
    raise(PKCS12_F_PKCS12_PBE_CRYPT, ERR_R_EVP_LIB);
    goto err;
  }
  // The last block goes right after what the update wrote. When decrypting, the padding is checked
  // here, so a wrong pass phrase usually fails at this point.
  if (!EVP_CipherFinal_ex(ctx, out + outlen, &finlen)) {
    raise(PKCS12_F_PKCS12_PBE_CRYPT, PKCS12_R_PKCS12_CIPHERFINAL_ERROR);
    goto err;
  }
  outlen += finlen;
  if (datalen != nullptr) *datalen = outlen;
  if (data != nullptr) *data = out;
  EVP_CIPHER_CTX_free(ctx);
  return out;
err:
  // What was decrypted under a wrong pass phrase may still be a secret.
  if (out != nullptr) CRYPTO_clear_free(out, outsize, source_path, __LINE__);
  EVP_CIPHER_CTX_free(ctx);
  return nullptr;
}

extern "C" void* PKCS12_item_decrypt_d2i(const X509_ALGOR* algor, const ASN1_ITEM* it, const char* pass,
                                         int passlen, const ASN1_OCTET_STRING* oct, int zbuf) {
  // An encrypted content that is absent decodes as nothing.
  if (oct == nullptr) {
    raise(PKCS12_F_PKCS12_ITEM_DECRYPT_D2I, PKCS12_R_DECODE_ERROR);
    return nullptr;
  }
  unsigned char* out = nullptr;
  int outlen = 0;
  if (PKCS12_pbe_crypt(algor, pass, passlen, oct->data, oct->length, &out, &outlen, 0) == nullptr) {
    raise(PKCS12_F_PKCS12_ITEM_DECRYPT_D2I, PKCS12_R_PKCS12_PBE_CRYPT_ERROR);
    return nullptr;
  }
  // Decoding moves p forward, so out keeps the start of the buffer for the free below.
  const unsigned char* p = out;
  void* ret = ASN1_item_d2i(nullptr, &p, outlen, it);
  // A wrong pass phrase can yield valid padding by chance; the garbage then normally fails to
  // decode here. The buffer is still released below.
  if (ret == nullptr) raise(PKCS12_F_PKCS12_ITEM_DECRYPT_D2I, PKCS12_R_DECODE_ERROR);
  if (zbuf) {
    CRYPTO_clear_free(out, static_cast<size_t>(outlen), source_path, __LINE__);
  } else {
    CRYPTO_free(out, source_path, __LINE__);
  }
  return ret;
}

extern "C" ASN1_OCTET_STRING* PKCS12_item_i2d_encrypt(X509_ALGOR* algor, const ASN1_ITEM* it, const char* pass,
                                                      int passlen, void* obj, int zbuf) {
  ASN1_OCTET_STRING* oct = ASN1_OCTET_STRING_new();
  if (oct == nullptr) {
    raise(PKCS12_F_PKCS12_ITEM_I2D_ENCRYPT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  unsigned char* in = nullptr;
  const int inlen = ASN1_item_i2d(static_cast<ASN1_VALUE*>(obj), &in, it);
  // in starts as null and is set only by a successful encoding, so it serves as the failure test.
  if (in == nullptr) {
    raise(PKCS12_F_PKCS12_ITEM_I2D_ENCRYPT, PKCS12_R_ENCODE_ERROR);
    ASN1_OCTET_STRING_free(oct);
    return nullptr;
  }
  unsigned char* data = nullptr;
  int datalen = 0;
  // The outcome is kept in a flag so that the plain encoding is released on success and failure
  // alike before either is acted on.
  const bool ok = PKCS12_pbe_crypt(algor, pass, passlen, in, inlen, &data, &datalen, 1) != nullptr;
  if (zbuf) {
    CRYPTO_clear_free(in, static_cast<size_t>(inlen), source_path, __LINE__);
  } else {
    CRYPTO_free(in, source_path, __LINE__);
  }
  if (!ok) {
    raise(PKCS12_F_PKCS12_ITEM_I2D_ENCRYPT, PKCS12_R_ENCRYPT_ERROR);
    ASN1_OCTET_STRING_free(oct);
    return nullptr;
  }
  // The octet string takes data over without copying, so data must not be freed here.
  ASN1_STRING_set0(oct, data, datalen);
  return oct;
}
