// Keys and key information read from and written to streams as DER. The
// encoding of a private key is wiped once written.
#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/dsa.h"
#include "tolvane/ec.h"
#include "tolvane/rsa.h"

namespace {

// Moves keys between a BIO and their DER form through two templates, one for each direction.
// Reading collects one encoding in a memory buffer and decodes it from there; writing encodes into
// an allocated buffer and then sends it out. The exported functions pick the decoder or encoder
// for their type, and the key-to-PKCS #8 writer first converts the key and then uses the same
// path.
constexpr const char source_path[] = "crypto/x509/x509_key_bio";

// As with the d2i functions in general, x may be null, and the object returned is the one stored
// at *x when it is not.
template <class T>
T* read_der(BIO* bp, T** x, T* (*d2i)(T**, const unsigned char**, long)) {
  BUF_MEM* b = nullptr;
  const int len = asn1_d2i_read_bio(bp, &b);
  if (len < 0) return nullptr;
  // The decoder advances p, so b keeps the start of the buffer for the free.
  const auto* p = reinterpret_cast<const unsigned char*>(b->data);
  T* ret = d2i(x, &p, len);
  BUF_MEM_free(b);  // wipes
  return ret;
}

// The encoder type is a template parameter of its own, so encoders taking T* and const T* both
// fit.
template <class T, class I2d>
int write_der(BIO* bp, T* x, I2d i2d) {
  // A first pass with no output only measures the encoding.
  const int len = i2d(x, nullptr);
  if (len <= 0) return 0;
  auto* der = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(len), source_path, __LINE__));
  if (der == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_I2D_BIO, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // The second pass moves p past what it wrote; der must stay at the start for writing and
  // freeing.
  unsigned char* p = der;
  i2d(x, &p);
  int ret = 1;
  // BIO_write may take only part of the data: with 1200 bytes and a first write of 500, the next
  // call gets the remaining 700. A result of zero or less ends the loop with 0, and bytes already
  // sent stay sent.
  for (int done = 0; done < len;) {
    const int wrote = BIO_write(bp, der + done, len - done);
    if (wrote <= 0) {
      ret = 0;
      break;
    }
    done += wrote;
  }
  CRYPTO_clear_free(der, static_cast<size_t>(len), source_path, __LINE__);
  return ret;
}

}  // namespace

extern "C" RSA* d2i_RSAPrivateKey_bio(BIO* bp, RSA** rsa) { return read_der(bp, rsa, d2i_RSAPrivateKey); }
extern "C" int i2d_RSAPrivateKey_bio(BIO* bp, RSA* rsa) { return write_der(bp, rsa, i2d_RSAPrivateKey); }
extern "C" RSA* d2i_RSAPublicKey_bio(BIO* bp, RSA** rsa) { return read_der(bp, rsa, d2i_RSAPublicKey); }
extern "C" int i2d_RSAPublicKey_bio(BIO* bp, RSA* rsa) { return write_der(bp, rsa, i2d_RSAPublicKey); }
extern "C" RSA* d2i_RSA_PUBKEY_bio(BIO* bp, RSA** rsa) { return read_der(bp, rsa, d2i_RSA_PUBKEY); }
extern "C" int i2d_RSA_PUBKEY_bio(BIO* bp, RSA* rsa) { return write_der(bp, rsa, i2d_RSA_PUBKEY); }
extern "C" DSA* d2i_DSAPrivateKey_bio(BIO* bp, DSA** dsa) { return read_der(bp, dsa, d2i_DSAPrivateKey); }
extern "C" int i2d_DSAPrivateKey_bio(BIO* bp, DSA* dsa) { return write_der(bp, dsa, i2d_DSAPrivateKey); }
extern "C" DSA* d2i_DSA_PUBKEY_bio(BIO* bp, DSA** dsa) { return read_der(bp, dsa, d2i_DSA_PUBKEY); }
extern "C" int i2d_DSA_PUBKEY_bio(BIO* bp, DSA* dsa) { return write_der(bp, dsa, i2d_DSA_PUBKEY); }
extern "C" EC_KEY* d2i_EC_PUBKEY_bio(BIO* bp, EC_KEY** eckey) { return read_der(bp, eckey, d2i_EC_PUBKEY); }
extern "C" int i2d_EC_PUBKEY_bio(BIO* bp, EC_KEY* eckey) { return write_der(bp, eckey, i2d_EC_PUBKEY); }
extern "C" EC_KEY* d2i_ECPrivateKey_bio(BIO* bp, EC_KEY** eckey) { return read_der(bp, eckey, d2i_ECPrivateKey); }
extern "C" int i2d_ECPrivateKey_bio(BIO* bp, EC_KEY* eckey) { return write_der(bp, eckey, i2d_ECPrivateKey); }
// X509_SIG, an algorithm with an octet string, carries the encrypted form of PKCS #8; the plain
// form is PKCS8_PRIV_KEY_INFO.
extern "C" X509_SIG* d2i_PKCS8_bio(BIO* bp, X509_SIG** p8) { return read_der(bp, p8, d2i_X509_SIG); }
extern "C" int i2d_PKCS8_bio(BIO* bp, X509_SIG* p8) { return write_der(bp, p8, i2d_X509_SIG); }
extern "C" PKCS8_PRIV_KEY_INFO* d2i_PKCS8_PRIV_KEY_INFO_bio(BIO* bp, PKCS8_PRIV_KEY_INFO** p8inf) {
  return read_der(bp, p8inf, d2i_PKCS8_PRIV_KEY_INFO);
}
extern "C" int i2d_PKCS8_PRIV_KEY_INFO_bio(BIO* bp, PKCS8_PRIV_KEY_INFO* p8inf) {
  return write_der(bp, p8inf, i2d_PKCS8_PRIV_KEY_INFO);
}
// No key type is passed in, so the decoder works it out from the DER.
extern "C" EVP_PKEY* d2i_PrivateKey_bio(BIO* bp, EVP_PKEY** a) { return read_der(bp, a, d2i_AutoPrivateKey); }
extern "C" int i2d_PrivateKey_bio(BIO* bp, EVP_PKEY* pkey) { return write_der(bp, pkey, i2d_PrivateKey); }
extern "C" EVP_PKEY* d2i_PUBKEY_bio(BIO* bp, EVP_PKEY** a) { return read_der(bp, a, d2i_PUBKEY); }
extern "C" int i2d_PUBKEY_bio(BIO* bp, EVP_PKEY* pkey) { return write_der(bp, pkey, i2d_PUBKEY); }

extern "C" int i2d_PKCS8PrivateKeyInfo_bio(BIO* bp, EVP_PKEY* key) {
  PKCS8_PRIV_KEY_INFO* p8inf = EVP_PKEY2PKCS8(key);
  if (p8inf == nullptr) return 0;
  const int ret = i2d_PKCS8_PRIV_KEY_INFO_bio(bp, p8inf);
  // The converted copy holds the private key too and is released whether or not the write
  // succeeded.
  PKCS8_PRIV_KEY_INFO_free(p8inf);
  return ret;
}
