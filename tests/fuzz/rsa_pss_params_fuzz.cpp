// Fuzz target of the RSA-PSS and RSA-OAEP parameter decoding and of the
// RSA key encodings: the input is read as a signature algorithm (decoded,
// printed, turned into signature information), as OAEP parameters, as a
// SubjectPublicKeyInfo and as a PKCS#8 record; what decodes is encoded
// again and must decode once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "crypto/asn1/ameth_local.h"
#include "crypto/x509/x509_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/rsa.h"
#include "tolvane/x509.h"

namespace {

// Gives the same bytes to four independent readers, each with its own cursor and each returning
// quietly when they do not decode, so their order does not matter. Errors pile up on the queue
// until the entry point clears it. This reader accepts any algorithm identifier, not just an RSA
// one, so the results of printing and of filling the signature information are ignored; both calls
// just have to cope with it.
void signature_algorithm(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  X509_ALGOR* alg = d2i_X509_ALGOR(nullptr, &p, static_cast<long>(size));
  if (alg == nullptr) return;
  const EVP_PKEY_ASN1_METHOD* rsa = EVP_PKEY_asn1_find(nullptr, EVP_PKEY_RSA);
  const EVP_PKEY_ASN1_METHOD* pss = EVP_PKEY_asn1_find(nullptr, EVP_PKEY_RSA_PSS);
  BIO* out = BIO_new(BIO_s_mem());
  pss->sig_print(out, alg, nullptr, 4, nullptr);
  BIO_free(out);
  x509_sig_info_st info{};
  rsa->siginf_set(&info, alg, nullptr);
  X509_ALGOR_free(alg);
}

void oaep_parameters(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  RSA_OAEP_PARAMS* oaep = d2i_RSA_OAEP_PARAMS(nullptr, &p, static_cast<long>(size));
  if (oaep == nullptr) return;
  unsigned char* der = nullptr;
  // A null der makes the encoder allocate the buffer, which is released below whether or not
  // encoding succeeded.
  int len = i2d_RSA_OAEP_PARAMS(oaep, &der);
  if (len > 0) {
    // The decoder advances its pointer, so it gets a copy and der still points at the block to
    // free.
    const unsigned char* q = der;
    RSA_OAEP_PARAMS* again = d2i_RSA_OAEP_PARAMS(nullptr, &q, len);
    if (again == nullptr) std::abort();
    RSA_OAEP_PARAMS_free(again);
  }
  CRYPTO_free(der, "tests/fuzz/rsa_pss_params_fuzz", __LINE__);
  RSA_OAEP_PARAMS_free(oaep);
}

void public_key(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  EVP_PKEY* pkey = d2i_PUBKEY(nullptr, &p, static_cast<long>(size));
  if (pkey == nullptr) return;
  std::vector<unsigned char> der(static_cast<size_t>(i2d_PUBKEY(pkey, nullptr)));
  // The encoder moves out past what it writes, so the second decode starts from der.data()
  // instead.
  unsigned char* out = der.data();
  if (!der.empty() && i2d_PUBKEY(pkey, &out) > 0) {
    const unsigned char* q = der.data();
    EVP_PKEY* again = d2i_PUBKEY(nullptr, &q, static_cast<long>(der.size()));
    // Decoding again is not enough here: the key must also compare equal, which is a result of 1.
    if (again == nullptr || EVP_PKEY_cmp(pkey, again) != 1) std::abort();
    EVP_PKEY_free(again);
  }
  EVP_PKEY_free(pkey);
}

void private_key(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  PKCS8_PRIV_KEY_INFO* p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(size));
  if (p8 == nullptr) return;
  EVP_PKEY* pkey = EVP_PKCS82PKEY(p8);
  PKCS8_PRIV_KEY_INFO_free(p8);
  // A well-formed record may still hold a key that cannot be converted, which is no failure. Once
  // converted, the key must turn back into a record; its contents are not compared.
  if (pkey == nullptr) return;
  PKCS8_PRIV_KEY_INFO* back = EVP_PKEY2PKCS8(pkey);
  if (back == nullptr) std::abort();
  PKCS8_PRIV_KEY_INFO_free(back);
  EVP_PKEY_free(pkey);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  signature_algorithm(data, size);
  oaep_parameters(data, size);
  public_key(data, size);
  private_key(data, size);
  // Keeps errors of refused input from carrying over into the next run in the same process.
  ERR_clear_error();
  return 0;
}
