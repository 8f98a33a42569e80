// Signed public keys and challenges: signing, verification, the key, and
// the base64 text that browsers post.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

// Signs and checks a public key with its challenge, and carries the result as base64 text. The
// signature covers spkac, the part holding the key, so the key has to be set before signing.
// Decoding goes from base64 to DER to the structure and encoding runs the other way, each through
// a temporary DER buffer.
constexpr const char source_path[] = "crypto/x509/x509spki";

}  // namespace

extern "C" int NETSCAPE_SPKI_sign(NETSCAPE_SPKI* x, EVP_PKEY* pkey, const EVP_MD* md) {
  return ASN1_item_sign(NETSCAPE_SPKAC_item(), &x->sig_algor, nullptr, x->signature, x->spkac, pkey, md);
}

extern "C" int NETSCAPE_SPKI_verify(NETSCAPE_SPKI* a, EVP_PKEY* r) {
  // The signature is checked with r, not with the key inside a->spkac; to test the record against
  // its own key, pass what NETSCAPE_SPKI_get_pubkey returns.
  return ASN1_item_verify(NETSCAPE_SPKAC_item(), &a->sig_algor, a->signature, a->spkac, r);
}

extern "C" int NETSCAPE_SPKI_set_pubkey(NETSCAPE_SPKI* x, EVP_PKEY* pkey) {
  if (x == nullptr || x->spkac == nullptr) return 0;
  return X509_PUBKEY_set(&x->spkac->pubkey, pkey);
}

extern "C" EVP_PKEY* NETSCAPE_SPKI_get_pubkey(NETSCAPE_SPKI* x) {
  if (x == nullptr || x->spkac == nullptr) return nullptr;
  return X509_PUBKEY_get(x->spkac->pubkey);
}

extern "C" NETSCAPE_SPKI* NETSCAPE_SPKI_b64_decode(const char* str, int len) {
  // Zero or a negative length means that str ends with a 0 byte; a positive length is used as
  // given.
  if (len <= 0) len = static_cast<int>(std::strlen(str));
  auto* spki_der = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<std::size_t>(len) + 1, source_path, __LINE__));
  if (spki_der == nullptr) {
    err_raise(ERR_LIB_X509, X509_F_NETSCAPE_SPKI_B64_DECODE, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  const int spki_len = EVP_DecodeBlock(spki_der, reinterpret_cast<const unsigned char*>(str), len);
  if (spki_len < 0) {
    err_raise(ERR_LIB_X509, X509_F_NETSCAPE_SPKI_B64_DECODE, X509_R_BASE64_DECODE_ERROR, source_path);
    CRYPTO_free(spki_der, source_path, __LINE__);
    return nullptr;
  }
  // d2i moves the pointer it is given, so p walks while spki_der keeps the address to free.
  const unsigned char* p = spki_der;
  NETSCAPE_SPKI* spki = d2i_NETSCAPE_SPKI(nullptr, &p, spki_len);
  CRYPTO_free(spki_der, source_path, __LINE__);
  return spki;
}

extern "C" char* NETSCAPE_SPKI_b64_encode(NETSCAPE_SPKI* spki) {
  // Without an output buffer i2d only reports the length, from which both buffers are sized: 100
  // bytes of DER need 102 / 3 * 4 + 1 = 137 bytes of text.
  const int der_len = i2d_NETSCAPE_SPKI(spki, nullptr);
  if (der_len <= 0) return nullptr;
  const auto n = static_cast<std::size_t>(der_len);
  auto* der_spki = static_cast<unsigned char*>(CRYPTO_malloc(n, source_path, __LINE__));
  // Four characters for every three bytes begun, and the terminating 0.
  auto* b64_str = static_cast<char*>(CRYPTO_malloc((n + 2) / 3 * 4 + 1, source_path, __LINE__));
  if (der_spki == nullptr || b64_str == nullptr) {
    err_raise(ERR_LIB_X509, X509_F_NETSCAPE_SPKI_B64_ENCODE, ERR_R_MALLOC_FAILURE, source_path);
    CRYPTO_free(der_spki, source_path, __LINE__);
    CRYPTO_free(b64_str, source_path, __LINE__);
    return nullptr;
  }
  unsigned char* p = der_spki;
  i2d_NETSCAPE_SPKI(spki, &p);
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64_str), der_spki, der_len);
  CRYPTO_free(der_spki, source_path, __LINE__);
  return b64_str;
}
