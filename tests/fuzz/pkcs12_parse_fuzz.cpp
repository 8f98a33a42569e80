// Fuzz target of the PKCS#12 reader: d2i_PKCS12, a round trip of what
// decodes, and PKCS12_parse with the seeds' pass phrase ("fuzz"), then
// with none. Files whose MAC asks for many iterations are only decoded,
// so that one input stays quick.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/pkcs12.h"

namespace {

constexpr long iteration_limit = 4096;

void parse(PKCS12* p12, const char* pass) {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* ca = nullptr;
  if (PKCS12_parse(p12, pass, &key, &cert, &ca) == 1) {
    if (key != nullptr && cert != nullptr && !X509_check_private_key(cert, key)) std::abort();
  } else if (key != nullptr || cert != nullptr) {
    std::abort();
  }
  EVP_PKEY_free(key);
  X509_free(cert);
  sk_X509_pop_free(ca, X509_free);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = [] {
    auto* o = new qz_test::opener_copy();
    frame::opener_data_scope scope(o->base());
    TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS, nullptr);
    return o;
  }();
  frame::opener_data_scope scope(opener->base());
  const unsigned char* p = data;
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(size));
  if (p12 != nullptr) {
    if (p <= data || p > data + size) std::abort();
    unsigned char* der = nullptr;
    const int len = i2d_PKCS12(p12, &der);
    if (len > 0) {
      const unsigned char* q = der;
      PKCS12* again = d2i_PKCS12(nullptr, &q, len);
      if (again == nullptr) std::abort();
      PKCS12_free(again);
    }
    CRYPTO_free(der, __FILE__, __LINE__);
    const ASN1_INTEGER* iter = nullptr;
    PKCS12_get0_mac(nullptr, nullptr, nullptr, &iter, p12);
    if (iter == nullptr || ASN1_INTEGER_get(iter) <= iteration_limit) {
      parse(p12, "fuzz");
      parse(p12, nullptr);
    }
    PKCS12_free(p12);
  }
  ERR_clear_error();
  return 0;
}
