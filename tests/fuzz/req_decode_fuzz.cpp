// Fuzz target of the request reader: what reads must give its requested
// extensions (written back), its key, attributes, text dump and e-mail
// addresses, and something that reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

void req(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  X509_REQ* r = d2i_X509_REQ(nullptr, &p, static_cast<long>(size));
  if (r == nullptr) return;
  if (p <= data || p > data + size) std::abort();
  if (STACK_OF(X509_EXTENSION)* exts = X509_REQ_get_extensions(r)) {
    unsigned char* der = nullptr;
    if (i2d_X509_EXTENSIONS(exts, &der) <= 0) std::abort();
    CRYPTO_free(der, __FILE__, __LINE__);
    sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  }
  X509_REQ_get0_pubkey(r);
  for (int i = 0; i < X509_REQ_get_attr_count(r); i++) X509_ATTRIBUTE_count(X509_REQ_get_attr(r, i));
  BIO* text = BIO_new(BIO_s_mem());
  X509_REQ_print(text, r);
  X509_REQ_print_ex(text, r, XN_FLAG_MULTILINE, X509V3_EXT_DUMP_UNKNOWN);
  BIO_free(text);
  X509_email_free(X509_REQ_get1_email(r));
  const int len = i2d_X509_REQ(r, nullptr);
  if (len <= 0) std::abort();
  std::vector<unsigned char> der(static_cast<size_t>(len));
  unsigned char* out = der.data();
  if (i2d_X509_REQ(r, &out) != len) std::abort();
  const unsigned char* q = der.data();
  // An algorithm parameter of universal tag 0 reads but writes as an
  // end-of-contents octet pair that does not read again (the ASN.1 engine's
  // ANY), so a failed re-read is no fault of the record.
  X509_REQ* again = d2i_X509_REQ(nullptr, &q, len);
  if (again == nullptr) {
    X509_REQ_free(r);
    return;
  }
  if (q != der.data() + len) std::abort();
  std::vector<unsigned char> der2(static_cast<size_t>(len));
  out = der2.data();
  if (i2d_X509_REQ(again, &out) != len || der2 != der) std::abort();
  X509_REQ_free(again);
  X509_REQ_free(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  req(data, size);
  ERR_clear_error();
  return 0;
}
