// PKCS#8 private keys written as PEM or DER, plain or encrypted under a
// pass phrase, and encrypted DER PKCS#8 keys read back.
#include "crypto/pem/pem_local.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/pkcs12.h"

namespace {

// Turns a key object into a PKCS#8 record and writes it, or reads an encrypted record back. The
// four writers differ in output form and in how they name the encryption; do_pk8pkey converts,
// obtains a pass phrase if needed, encrypts and writes for them. d2i_PKCS8PrivateKey_bio runs the
// steps backwards.
PEM_RAISER("crypto/pem/pem_pk8")

int do_pk8pkey(BIO* bp, EVP_PKEY* x, bool der, int nid, const EVP_CIPHER* enc, char* kstr, int klen,
               pem_password_cb* cb, void* u) {
  PKCS8_PRIV_KEY_INFO* p8inf = EVP_PKEY2PKCS8(x);
  if (p8inf == nullptr) {
    raise(PEM_F_DO_PK8PKEY, PEM_R_ERROR_CONVERTING_PRIVATE_KEY);
    return 0;
  }
  // An id of -1 stands for none, so the record goes out in the clear when neither a cipher nor an
  // id is given; an id alone still selects encryption.
  if (enc == nullptr && nid == -1) {
    const int ret = der ? i2d_PKCS8_PRIV_KEY_INFO_bio(bp, p8inf) : PEM_write_bio_PKCS8_PRIV_KEY_INFO(bp, p8inf);
    PKCS8_PRIV_KEY_INFO_free(p8inf);
    return ret;
  }
  char buf[PEM_BUFSIZE];
  if (kstr == nullptr) {
    klen = pem_pass_phrase(cb, u, buf, 1);
    // An empty pass phrase is turned down for writing, whereas d2i_PKCS8PrivateKey_bio accepts a
    // length of 0.
    if (klen <= 0) {
      raise(PEM_F_DO_PK8PKEY, PEM_R_READ_KEY);
      PKCS8_PRIV_KEY_INFO_free(p8inf);
      return 0;
    }
    kstr = buf;
  }
  // Salt and iteration count from the parameter builders' defaults.
  X509_SIG* p8 = PKCS8_encrypt(nid, enc, kstr, klen, nullptr, 0, 0, p8inf);
  // Only the local buffer is wiped; a pass phrase handed in by the caller stays as it was.
  if (kstr == buf) TOLVANE_cleanse(buf, static_cast<size_t>(klen));
  PKCS8_PRIV_KEY_INFO_free(p8inf);
  if (p8 == nullptr) return 0;
  const int ret = der ? i2d_PKCS8_bio(bp, p8) : PEM_write_bio_PKCS8(bp, p8);
  X509_SIG_free(p8);
  return ret;
}

}  // namespace

extern "C" int PEM_write_bio_PKCS8PrivateKey(BIO* bp, EVP_PKEY* x, const EVP_CIPHER* enc, char* kstr, int klen,
                                             pem_password_cb* cb, void* u) {
  return do_pk8pkey(bp, x, false, -1, enc, kstr, klen, cb, u);
}

extern "C" int i2d_PKCS8PrivateKey_bio(BIO* bp, EVP_PKEY* x, const EVP_CIPHER* enc, char* kstr, int klen,
                                       pem_password_cb* cb, void* u) {
  return do_pk8pkey(bp, x, true, -1, enc, kstr, klen, cb, u);
}

extern "C" int PEM_write_bio_PKCS8PrivateKey_nid(BIO* bp, EVP_PKEY* x, int nid, char* kstr, int klen,
                                                 pem_password_cb* cb, void* u) {
  return do_pk8pkey(bp, x, false, nid, nullptr, kstr, klen, cb, u);
}

extern "C" int i2d_PKCS8PrivateKey_nid_bio(BIO* bp, EVP_PKEY* x, int nid, char* kstr, int klen, pem_password_cb* cb,
                                           void* u) {
  return do_pk8pkey(bp, x, true, nid, nullptr, kstr, klen, cb, u);
}

extern "C" EVP_PKEY* d2i_PKCS8PrivateKey_bio(BIO* bp, EVP_PKEY** x, pem_password_cb* cb, void* u) {
  // Decoding comes first, so undecodable input fails before a pass phrase is asked for.
  X509_SIG* p8 = d2i_PKCS8_bio(bp, nullptr);
  if (p8 == nullptr) return nullptr;
  char buf[PEM_BUFSIZE];
  const int klen = pem_pass_phrase(cb, u, buf, 0);
  if (klen < 0) {
    raise(PEM_F_D2I_PKCS8PRIVATEKEY_BIO, PEM_R_BAD_PASSWORD_READ);
    X509_SIG_free(p8);
    return nullptr;
  }
  PKCS8_PRIV_KEY_INFO* p8inf = PKCS8_decrypt(p8, buf, klen);
  X509_SIG_free(p8);
  TOLVANE_cleanse(buf, static_cast<size_t>(klen));
  if (p8inf == nullptr) return nullptr;
  EVP_PKEY* ret = EVP_PKCS82PKEY(p8inf);
  PKCS8_PRIV_KEY_INFO_free(p8inf);
  if (ret == nullptr) return nullptr;
  if (x != nullptr) {
    // Reached on success alone, so a failed read leaves the caller's key in place. Afterwards *x
    // and the result share one reference.
    EVP_PKEY_free(*x);
    *x = ret;
  }
  return ret;
}
