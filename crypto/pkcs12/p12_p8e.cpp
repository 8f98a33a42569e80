// Encryption of PKCS#8 keys into X509_SIG records.
#include "crypto/pkcs12/p12_local.h"
#include "tolvane/crypto.h"

namespace {

// Encrypts a private key record under a pass phrase. PKCS8_encrypt turns the requested scheme into
// an algorithm identifier, and PKCS8_set0_pbe encrypts with it and joins both into one record.
constexpr const char source_path[] = "crypto/pkcs12/p12_p8e";

void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  pkcs12_raise(func, reason, source_path, line);
}

}  // namespace

extern "C" X509_SIG* PKCS8_encrypt(int pbe_nid, const EVP_CIPHER* cipher, const char* pass, int passlen,
                                   unsigned char* salt, int saltlen, int iter, PKCS8_PRIV_KEY_INFO* p8inf) {
  X509_ALGOR* pbe;
  // The value -1 selects PBES2 with the given cipher. An identifier of a pseudorandom function
  // also gives PBES2, but with that function; anything else is taken as an older password-based
  // scheme.
  if (pbe_nid == -1) {
    pbe = PKCS5_pbe2_set(cipher, iter, salt, saltlen);
  } else if (EVP_PBE_find(EVP_PBE_TYPE_PRF, pbe_nid, nullptr, nullptr, nullptr)) {
    pbe = PKCS5_pbe2_set_iv(cipher, iter, salt, saltlen, nullptr, pbe_nid);
  } else {
    // The failed lookup only meant that the identifier is no pseudorandom function, so its error
    // must not remain queued.
    ERR_clear_error();
    pbe = PKCS5_pbe_set(pbe_nid, iter, salt, saltlen);
  }
  if (pbe == nullptr) {
    raise(PKCS12_F_PKCS8_ENCRYPT, ERR_R_ASN1_LIB);
    return nullptr;
  }
  X509_SIG* p8 = PKCS8_set0_pbe(pass, passlen, p8inf, pbe);
  // PKCS8_set0_pbe takes over pbe only on success, so a failure leaves it to be freed here.
  if (p8 == nullptr) X509_ALGOR_free(pbe);
  return p8;
}

extern "C" X509_SIG* PKCS8_set0_pbe(const char* pass, int passlen, PKCS8_PRIV_KEY_INFO* p8inf, X509_ALGOR* pbe) {
  ASN1_OCTET_STRING* enckey = PKCS12_item_i2d_encrypt(pbe, PKCS8_PRIV_KEY_INFO_item(), pass, passlen, p8inf, 1);
  if (enckey == nullptr) {
    raise(PKCS12_F_PKCS8_SET0_PBE, PKCS12_R_ENCRYPT_ERROR);
    return nullptr;
  }
  auto* p8 = static_cast<X509_SIG*>(CRYPTO_zalloc(sizeof(X509_SIG), source_path, __LINE__));
  if (p8 == nullptr) {
    raise(PKCS12_F_PKCS8_SET0_PBE, ERR_R_MALLOC_FAILURE);
    ASN1_OCTET_STRING_free(enckey);
    return nullptr;
  }
  p8->algor = pbe;
  p8->digest = enckey;
  return p8;
}
