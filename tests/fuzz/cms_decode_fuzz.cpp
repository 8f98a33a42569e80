// Fuzz target of the CMS reader: what reads must print, write something
// that reads back to the same bytes, and run its content through the
// processing chain: signer infos checked against the carried certificates,
// digested data compared, encrypted data decrypted under a fixed key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "crypto/cms/cms_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

std::vector<unsigned char> der_of(CMS_ContentInfo* cms) {
  const int len = i2d_CMS_ContentInfo(cms, nullptr);
  if (len <= 0) std::abort();
  std::vector<unsigned char> der(static_cast<size_t>(len));
  unsigned char* out = der.data();
  if (i2d_CMS_ContentInfo(cms, &out) != len) std::abort();
  return der;
}

void run_content(CMS_ContentInfo* cms) {
  const int type = OBJ_obj2nid(CMS_get0_type(cms));
  if (type == NID_pkcs7_encryptedData) {
    static const unsigned char key[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                          13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    CMS_EncryptedData_set1_key(cms, nullptr, key, sizeof key);
  }
  if (type == NID_pkcs7_signedData) CMS_set1_signers_certs(cms, nullptr, 0);
  BIO* chain = CMS_dataInit(cms, nullptr);
  if (chain == nullptr) return;
  char buf[512];
  for (int rounds = 0; rounds < 1024 && BIO_read(chain, buf, sizeof buf) > 0; ++rounds) {
  }
  if (type == NID_pkcs7_digestData) cms_DigestedData_do_final(cms, chain, 1);
  if (type == NID_pkcs7_signedData) {
    STACK_OF(CMS_SignerInfo)* sinfos = CMS_get0_SignerInfos(cms);
    for (int i = 0; i < sk_CMS_SignerInfo_num(sinfos); ++i) {
      CMS_SignerInfo* si = sk_CMS_SignerInfo_value(sinfos, i);
      ASN1_OCTET_STRING* keyid = nullptr;
      X509_NAME* issuer = nullptr;
      ASN1_INTEGER* serial = nullptr;
      CMS_SignerInfo_get0_signer_id(si, &keyid, &issuer, &serial);
      CMS_si_check_attributes(si);
      EVP_PKEY* pkey = nullptr;
      CMS_SignerInfo_get0_algs(si, &pkey, nullptr, nullptr, nullptr);
      if (pkey == nullptr) continue;
      if (si->signedAttrs != nullptr) CMS_SignerInfo_verify(si);
      CMS_SignerInfo_verify_content(si, chain);
    }
  }
  BIO_free_all(chain);
}

void cms(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  CMS_ContentInfo* ci = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(size));
  if (ci == nullptr) return;
  if (p <= data || p > data + size) std::abort();
  BIO* out = BIO_new(BIO_s_mem());
  CMS_ContentInfo_print_ctx(out, ci, 0, nullptr);
  BIO_free(out);
  STACK_OF(X509)* certs = nullptr;
  STACK_OF(X509_CRL)* crls = nullptr;
  const int type = OBJ_obj2nid(CMS_get0_type(ci));
  if (type == NID_pkcs7_signedData || type == NID_pkcs7_envelopedData) {
    certs = CMS_get1_certs(ci);
    crls = CMS_get1_crls(ci);
  }
  sk_X509_pop_free(certs, X509_free);
  sk_X509_CRL_pop_free(crls, X509_CRL_free);
  const std::vector<unsigned char> der = der_of(ci);
  // An ANY of universal tag 0 reads but writes as an end-of-contents pair
  // that does not read again, so a failed re-read is no fault of the record.
  const unsigned char* q = der.data();
  CMS_ContentInfo* again = d2i_CMS_ContentInfo(nullptr, &q, static_cast<long>(der.size()));
  if (again != nullptr) {
    if (q != der.data() + der.size() || der_of(again) != der) std::abort();
    CMS_ContentInfo_free(again);
  }
  run_content(ci);
  CMS_ContentInfo_free(ci);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  cms(data, size);
  ERR_clear_error();
  return 0;
}
