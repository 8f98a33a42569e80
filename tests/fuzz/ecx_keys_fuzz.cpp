// Fuzz target of the outside bytes that the curve keys take: the first
// byte picks Ed448 verification (public key 57 bytes, signature 114, then
// the message), a SubjectPublicKeyInfo or a PKCS#8 structure. A decoded
// Ed448 point lies on the curve; a decoded key encodes to DER that decodes
// to the same key; verification answers 0 or 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "crypto/ec/curve448/curve448.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

void ed448_verify(const std::uint8_t* data, std::size_t size) {
  if (size < 171) return;
  point448 p;
  if (point448_decode_ed448(&p, data) != 0 && point448_valid(&p) == 0) std::abort();
  const int ok = ED448_verify(data + 171, size - 171, data + 57, data, nullptr, 0);
  if (ok != 0 && ok != 1) std::abort();
}

void public_key(const std::uint8_t* data, std::size_t size) {
  const unsigned char* p = data;
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(size));
  if (key == nullptr) return;
  unsigned char* der = nullptr;
  const int n = i2d_PUBKEY(key, &der);
  const int id = EVP_PKEY_id(key);
  const bool curve_key = id == EVP_PKEY_X25519 || id == EVP_PKEY_X448 || id == EVP_PKEY_ED25519 || id == EVP_PKEY_ED448;
  if (curve_key) {
    if (n <= 0) std::abort();
    const unsigned char* q = der;
    EVP_PKEY* again = d2i_PUBKEY(nullptr, &q, n);
    if (again == nullptr || EVP_PKEY_cmp(key, again) != 1) std::abort();
    EVP_PKEY_free(again);
  }
  CRYPTO_free(der, __FILE__, __LINE__);
  EVP_PKEY_free(key);
}

void private_key(const std::uint8_t* data, std::size_t size) {
  const unsigned char* p = data;
  PKCS8_PRIV_KEY_INFO* p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(size));
  if (p8 == nullptr) return;
  EVP_PKEY* key = EVP_PKCS82PKEY(p8);
  if (key != nullptr) {
    PKCS8_PRIV_KEY_INFO* back = EVP_PKEY2PKCS8(key);
    if (back == nullptr) std::abort();
    PKCS8_PRIV_KEY_INFO_free(back);
    EVP_PKEY_free(key);
  }
  PKCS8_PRIV_KEY_INFO_free(p8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size < 1) return 0;
  switch (data[0] % 3) {
    case 0:
      ed448_verify(data + 1, size - 1);
      break;
    case 1:
      public_key(data + 1, size - 1);
      break;
    default:
      private_key(data + 1, size - 1);
      break;
  }
  ERR_clear_error();
  return 0;
}
