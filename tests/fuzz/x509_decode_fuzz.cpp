// Fuzz target of the certificate and name readers. A certificate that
// reads must write again, read back from its own encoding, compare equal
// to that copy, hash its names alike and give the copy the same extension
// cache, whose readers and purpose checks all run, and print (in both name
// styles, with its OCSP hashes and e-mail addresses) without changing; the
// input is also read as a name and as a certificate with trust settings,
// and the names are put in text.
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

std::vector<unsigned char> encode(X509* x) {
  const int len = i2d_X509(x, nullptr);
  if (len <= 0) return {};
  std::vector<unsigned char> der(static_cast<size_t>(len));
  unsigned char* out = der.data();
  if (i2d_X509(x, &out) != len || out != der.data() + len) std::abort();
  return der;
}

void name_text(X509_NAME* name) {
  char* text = X509_NAME_oneline(name, nullptr, 0);
  CRYPTO_free(text, __FILE__, __LINE__);
  char small[16];
  X509_NAME_oneline(name, small, sizeof small);
  BIO* out = BIO_new(BIO_s_mem());
  X509_NAME_print(out, name, 0);
  X509_NAME_print_ex(out, name, 0, XN_FLAG_RFC2253);
  BIO_free(out);
}

// Printing leaves the record as it was.
void print(X509* x, const std::vector<unsigned char>& der) {
  BIO* out = BIO_new(BIO_s_mem());
  X509_print(out, x);
  X509_print_ex(out, x, XN_FLAG_MULTILINE, X509V3_EXT_PARSE_UNKNOWN);
  X509_ocspid_print(out, x);
  BIO_free(out);
  X509_email_free(X509_get1_email(x));
  if (encode(x) != der) std::abort();
}

// The cache's readers agree with its flags; computed once, it stays.
uint32_t cache(X509* x) {
  const uint32_t flags = X509_get_extension_flags(x);
  if (!(flags & EXFLAG_SET)) std::abort();
  const bool invalid = flags & EXFLAG_INVALID;
  if (X509_check_purpose(x, -1, 0) != (invalid ? -1 : 1)) std::abort();
  for (int id = 0; id <= 10; id++) {
    for (int ca = 0; ca <= 1; ca++) {
      const int r = X509_check_purpose(x, id, ca);
      if (invalid || id == 0 || id == 10 ? r != -1 : r < 0 || r > 5) std::abort();
    }
  }
  const int ca = X509_check_ca(x);
  if (ca < 0 || ca == 2 || ca > 5) std::abort();
  if (invalid && (X509_get_key_usage(x) != 0 || X509_get_extended_key_usage(x) != 0 ||
                  X509_get0_subject_key_id(x) != nullptr || X509_get_pathlen(x) != -1))
    std::abort();
  if (!(flags & EXFLAG_KUSAGE) && !invalid && X509_get_key_usage(x) != UINT32_MAX) std::abort();
  X509_get0_authority_key_id(x);
  X509_get0_authority_issuer(x);
  X509_get0_authority_serial(x);
  X509_get_proxy_pathlen(x);
  X509_check_issued(x, x);
  X509_check_akid(x, nullptr);
  int mdnid, pknid, secbits;
  uint32_t sig_flags;
  X509_get_signature_info(x, &mdnid, &pknid, &secbits, &sig_flags);
  if (X509_get_extension_flags(x) != flags) std::abort();
  return flags;
}

void certificate(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  X509* x = d2i_X509(nullptr, &p, static_cast<long>(size));
  if (x == nullptr) return;
  if (p <= data || p > data + size) std::abort();
  const std::vector<unsigned char> der = encode(x);
  if (der.empty()) std::abort();
  const unsigned char* q = der.data();
  X509* again = d2i_X509(nullptr, &q, static_cast<long>(der.size()));
  if (again == nullptr || encode(again) != der) std::abort();
  if (cache(x) != cache(again)) std::abort();
  if (X509_cmp(x, again) != 0) std::abort();
  if (X509_NAME_hash(X509_get_subject_name(x)) != X509_NAME_hash(X509_get_subject_name(again))) std::abort();
  const int cmp = X509_NAME_cmp(X509_get_issuer_name(x), X509_get_issuer_name(again));
  if (cmp != 0) std::abort();
  X509_issuer_and_serial_hash(x);
  X509_get0_pubkey(x);
  name_text(X509_get_subject_name(x));
  print(x, der);
  unsigned char* aux = nullptr;
  const int n = i2d_X509_AUX(x, &aux);
  if (n > 0) CRYPTO_free(aux, __FILE__, __LINE__);
  X509_free(again);
  X509_free(x);
}

void certificate_with_trust(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  X509* x = d2i_X509_AUX(nullptr, &p, static_cast<long>(size));
  if (x == nullptr) {
    if (p != data) std::abort();
    return;
  }
  X509_alias_get0(x, nullptr);
  BIO* out = BIO_new(BIO_s_mem());
  X509_print_ex(out, x, XN_FLAG_ONELINE, X509_FLAG_NO_EXTENSIONS);
  BIO_free(out);
  X509_free(x);
}

void name(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  X509_NAME* nm = d2i_X509_NAME(nullptr, &p, static_cast<long>(size));
  if (nm == nullptr) return;
  // The copy reads the kept bytes alone, which a length in long form that
  // ends them may not pass (the decoder wants a byte after it).
  X509_NAME* copy = X509_NAME_dup(nm);
  if (copy != nullptr && (X509_NAME_cmp(nm, copy) != 0 || X509_NAME_hash(nm) != X509_NAME_hash(copy))) std::abort();
  name_text(nm);
  X509_NAME_free(copy);
  X509_NAME_free(nm);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  certificate(data, size);
  certificate_with_trust(data, size);
  name(data, size);
  ERR_clear_error();
  return 0;
}
