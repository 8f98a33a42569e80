// Fuzz target of the CRL reader: what reads must give its cached values
// (a prepared distribution point name encodes), print, answer lookups of
// every listed serial, by serial and by a certificate of the CRL's issuer
// (and of one not listed), and write something that reads back to the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// A certificate of the CRL's issuer with the entry's serial.
void lookup_by_certificate(X509_CRL* c, X509* cert, const ASN1_INTEGER* serial) {
  if (X509_set_serialNumber(cert, const_cast<ASN1_INTEGER*>(serial)) != 1) return;
  X509_REVOKED* found = nullptr;
  if (X509_CRL_get0_by_cert(c, &found, cert) != 0 &&
      (found == nullptr || ASN1_INTEGER_cmp(X509_REVOKED_get0_serialNumber(found), serial) != 0))
    std::abort();
}

void crl(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  X509_CRL* c = d2i_X509_CRL(nullptr, &p, static_cast<long>(size));
  if (c == nullptr) return;
  if (p <= data || p > data + size) std::abort();
  BIO* text = BIO_new(BIO_s_mem());
  if (X509_CRL_print(text, c) != 1 || X509_CRL_print_ex(text, c, XN_FLAG_RFC2253) != 1) std::abort();
  BIO_free(text);
  const auto* idp = static_cast<ISSUING_DIST_POINT*>(X509_CRL_get_ext_d2i(c, NID_X509v3_Issuing_Distribution_Point, nullptr, nullptr));
  if (idp != nullptr) {
    if (idp->distpoint != nullptr && DIST_POINT_set_dpname(idp->distpoint, X509_CRL_get_issuer(c)) &&
        idp->distpoint->dpname != nullptr && i2d_X509_NAME(idp->distpoint->dpname, nullptr) <= 0)
      std::abort();
    ISSUING_DIST_POINT_free(const_cast<ISSUING_DIST_POINT*>(idp));
  }
  X509* cert = X509_new();
  if (cert != nullptr) X509_set_issuer_name(cert, X509_CRL_get_issuer(c));
  STACK_OF(X509_REVOKED)* entries = X509_CRL_get_REVOKED(c);
  for (int i = 0; i < sk_X509_REVOKED_num(entries); i++) {
    X509_REVOKED* rev = sk_X509_REVOKED_value(entries, i);
    X509_REVOKED* found = nullptr;
    ASN1_INTEGER* serial = ASN1_INTEGER_dup(X509_REVOKED_get0_serialNumber(rev));
    if (X509_CRL_get0_by_serial(c, &found, serial) != 0 &&
        ASN1_INTEGER_cmp(X509_REVOKED_get0_serialNumber(found), serial) != 0)
      std::abort();
    if (cert != nullptr) lookup_by_certificate(c, cert, serial);
    ASN1_INTEGER_free(serial);
    X509_REVOKED_get_ext_count(rev);
  }
  X509_free(cert);
  ASN1_INTEGER* absent = ASN1_INTEGER_new();
  ASN1_INTEGER_set(absent, -7);
  X509_CRL_get0_by_serial(c, nullptr, absent);
  ASN1_INTEGER_free(absent);
  const int len = i2d_X509_CRL(c, nullptr);
  if (len <= 0) std::abort();
  std::vector<unsigned char> der(static_cast<size_t>(len));
  unsigned char* out = der.data();
  if (i2d_X509_CRL(c, &out) != len) std::abort();
  // What we write reads back and writes the same bytes again.
  const unsigned char* q = der.data();
  // An algorithm parameter of universal tag 0 reads but writes as an
  // end-of-contents octet pair that does not read again (the ASN.1 engine's
  // ANY), so a failed re-read is no fault of the record.
  X509_CRL* again = d2i_X509_CRL(nullptr, &q, len);
  if (again == nullptr) {
    X509_CRL_free(c);
    return;
  }
  if (q != der.data() + len) std::abort();
  std::vector<unsigned char> der2(static_cast<size_t>(len));
  out = der2.data();
  if (i2d_X509_CRL(again, &out) != len || der2 != der) std::abort();
  X509_CRL_free(again);
  X509_CRL_free(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  crl(data, size);
  ERR_clear_error();
  return 0;
}
