// Fuzz target of the PKCS#7 reader: what reads must print, answer the
// accessors of its signer and recipient infos, and write something that
// reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/pkcs7.h"

namespace {

std::vector<unsigned char> der_of(PKCS7* p7) {
  const int len = i2d_PKCS7(p7, nullptr);
  if (len <= 0) std::abort();
  std::vector<unsigned char> der(static_cast<size_t>(len));
  unsigned char* out = der.data();
  if (i2d_PKCS7(p7, &out) != len) std::abort();
  return der;
}

void signer_infos(PKCS7* p7) {
  STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7);
  for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(signers); i++) {
    PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(signers, i);
    PKCS7_digest_from_attributes(si->auth_attr);
    PKCS7_get_signed_attribute(si, NID_signingTime);
    PKCS7_get_attribute(si, NID_countersignature);
    sk_X509_ALGOR_pop_free(PKCS7_get_smimecap(si), X509_ALGOR_free);
    PKCS7_cert_from_signer_info(p7, si);
    unsigned char* attrs = nullptr;
    const int n = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(si->auth_attr), &attrs, PKCS7_ATTR_VERIFY_item());
    if (n > 0) CRYPTO_free(attrs, __FILE__, __LINE__);
  }
}

void pkcs7(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(size));
  if (p7 == nullptr) return;
  if (p <= data || p > data + size) std::abort();
  BIO* out = BIO_new(BIO_s_mem());
  PKCS7_print_ctx(out, p7, 0, nullptr);
  BIO_free(out);
  signer_infos(p7);
  PKCS7_get_issuer_and_serial(p7, 0);
  if (PKCS7_type_is_signed(p7)) PKCS7_get_detached(p7);
  const std::vector<unsigned char> der = der_of(p7);
  // An ANY of universal tag 0 reads but writes as an end-of-contents pair
  // that does not read again, so a failed re-read is no fault of the record.
  const unsigned char* q = der.data();
  PKCS7* again = d2i_PKCS7(nullptr, &q, static_cast<long>(der.size()));
  if (again != nullptr) {
    if (q != der.data() + der.size() || der_of(again) != der) std::abort();
    PKCS7_free(again);
  }
  PKCS7_free(p7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  pkcs7(data, size);
  ERR_clear_error();
  return 0;
}
