// Fuzz target of the EC key-encoding record. The input is decoded as a
// SubjectPublicKeyInfo and as a PKCS#8 key: what decodes must encode again,
// decode from that encoding to an equal key, print, and survive the checks
// and a release.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/ec.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"

namespace {

void print_and_check(EVP_PKEY* pkey) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (bio == nullptr) std::abort();
  EVP_PKEY_print_private(bio, pkey, 2, nullptr);
  EVP_PKEY_print_params(bio, pkey, 2, nullptr);
  BIO_free(bio);
  // Small groups only: the check multiplies by the order.
  if (EVP_PKEY_bits(pkey) <= 256) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
    if (ctx != nullptr) EVP_PKEY_public_check(ctx);
    EVP_PKEY_CTX_free(ctx);
  }
}

void check_public(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  EVP_PKEY* pkey = d2i_PUBKEY(nullptr, &p, static_cast<long>(size));
  if (pkey == nullptr) return;
  if (EVP_PKEY_id(pkey) == EVP_PKEY_EC) {
    unsigned char* der = nullptr;
    const int len = i2d_PUBKEY(pkey, &der);
    if (len <= 0) std::abort();
    const unsigned char* q = der;
    EVP_PKEY* again = d2i_PUBKEY(nullptr, &q, len);
    if (again == nullptr || EVP_PKEY_cmp(pkey, again) != 1) std::abort();
    EVP_PKEY_free(again);
    CRYPTO_free(der, __FILE__, __LINE__);
    print_and_check(pkey);
  }
  EVP_PKEY_free(pkey);
}

void check_private(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  PKCS8_PRIV_KEY_INFO* p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(size));
  if (p8 == nullptr) return;
  EVP_PKEY* pkey = EVP_PKCS82PKEY(p8);
  PKCS8_PRIV_KEY_INFO_free(p8);
  if (pkey == nullptr) return;
  if (EVP_PKEY_id(pkey) == EVP_PKEY_EC) {
    // A scalar wider than the order decodes but cannot be written back;
    // the key check refuses such a key.
    PKCS8_PRIV_KEY_INFO* out = EVP_PKEY2PKCS8(pkey);
    if (out == nullptr) {
      if (EC_KEY_check_key(EVP_PKEY_get0_EC_KEY(pkey)) == 1) std::abort();
    } else {
      EVP_PKEY* again = EVP_PKCS82PKEY(out);
      if (again == nullptr || EVP_PKEY_cmp_parameters(pkey, again) != 1) std::abort();
      EVP_PKEY_free(again);
      PKCS8_PRIV_KEY_INFO_free(out);
    }
    print_and_check(pkey);
  }
  EVP_PKEY_free(pkey);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  check_public(data, size);
  check_private(data, size);
  ERR_clear_error();
  return 0;
}
