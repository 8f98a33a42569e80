// Constructors of the CrlID, acceptableResponses, archiveCutoff and
// serviceLocator extensions, all non-critical.
#include "crypto/ocsp/ocsp_local.h"
#include "tolvane/asn1.h"
#include "tolvane/objects.h"
#include "tolvane/ocsp.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// Builds X509 extensions from plain C arguments by filling a temporary ASN.1 object, encoding it
// with X509V3_EXT_i2d and criticality 0, and freeing the object whether or not that worked. Where
// there are several steps, the ok flag stops the filling at the first failure, so a half-filled
// object is not encoded. set_ia5 leaves its new string in *out even when setting the text fails,
// so whoever owns that pointer must still free it.
bool set_ia5(ASN1_IA5STRING** out, const char* text) {
  *out = ASN1_IA5STRING_new();
  return *out != nullptr && ASN1_STRING_set(*out, text, -1);
}

ACCESS_DESCRIPTION* ocsp_locator(const char* url) {
  ACCESS_DESCRIPTION* ad = ACCESS_DESCRIPTION_new();
  if (ad == nullptr) return nullptr;
  ASN1_IA5STRING* ia5 = nullptr;
  if (!set_ia5(&ia5, url)) {
    ASN1_IA5STRING_free(ia5);
    ACCESS_DESCRIPTION_free(ad);
    return nullptr;
  }
  // The new description already holds a method object, which is released before the pointer is
  // overwritten.
  ASN1_OBJECT_free(ad->method);
  ad->method = OBJ_nid2obj(NID_OCSP);
  // From here the string belongs to the location, so it has no free of its own after this call.
  GENERAL_NAME_set0_value(ad->location, GEN_URI, ia5);
  return ad;
}

}  // namespace

extern "C" X509_EXTENSION* OCSP_crlID_new(const char* url, long* n, char* tim) {
  OCSP_CRLID* cid = OCSP_CRLID_new();
  if (cid == nullptr) return nullptr;
  X509_EXTENSION* x = nullptr;
  bool ok = url == nullptr || set_ia5(&cid->crlUrl, url);
  if (ok && n != nullptr) {
    cid->crlNum = ASN1_INTEGER_new();
    ok = cid->crlNum != nullptr && ASN1_INTEGER_set(cid->crlNum, *n);
  }
  if (ok && tim != nullptr) {
    cid->crlTime = ASN1_GENERALIZEDTIME_new();
    ok = cid->crlTime != nullptr && ASN1_GENERALIZEDTIME_set_string(cid->crlTime, tim);
  }
  if (ok) x = X509V3_EXT_i2d(NID_OCSP_CRL_ID, 0, cid);
  OCSP_CRLID_free(cid);
  return x;
}

extern "C" X509_EXTENSION* OCSP_accept_responses_new(char** oids) {
  STACK_OF(ASN1_OBJECT)* sk = sk_ASN1_OBJECT_new_null();
  if (sk == nullptr) return nullptr;
  X509_EXTENSION* x = nullptr;
  bool ok = true;
  for (; ok && oids != nullptr && *oids != nullptr; ++oids) {
    const int nid = OBJ_txt2nid(*oids);
    // A name that maps to no NID is left out without failing the call, so a list of unknown names
    // reaches the encoder empty.
    if (nid == NID_undef) continue;
    ASN1_OBJECT* o = OBJ_nid2obj(nid);
    ok = o != nullptr && sk_ASN1_OBJECT_push(sk, o);
  }
  if (ok) x = X509V3_EXT_i2d(NID_Acceptable_OCSP_Responses, 0, sk);
  sk_ASN1_OBJECT_pop_free(sk, ASN1_OBJECT_free);
  return x;
}

extern "C" X509_EXTENSION* OCSP_archive_cutoff_new(char* tim) {
  ASN1_GENERALIZEDTIME* gt = ASN1_GENERALIZEDTIME_new();
  X509_EXTENSION* x = nullptr;
  if (gt != nullptr && ASN1_GENERALIZEDTIME_set_string(gt, tim))
    x = X509V3_EXT_i2d(NID_OCSP_Archive_Cutoff, 0, gt);
  ASN1_GENERALIZEDTIME_free(gt);
  return x;
}

extern "C" X509_EXTENSION* OCSP_url_svcloc_new(X509_NAME* issuer, const char** urls) {
  OCSP_SERVICELOC* sloc = OCSP_SERVICELOC_new();
  if (sloc == nullptr) return nullptr;
  X509_EXTENSION* x = nullptr;
  // The constructor's own issuer is swapped for a copy of the argument, so the caller keeps its
  // name.
  X509_NAME_free(sloc->issuer);
  sloc->issuer = X509_NAME_dup(issuer);
  bool ok = sloc->issuer != nullptr;
  if (ok && urls != nullptr) {
    sloc->locator = sk_ACCESS_DESCRIPTION_new_null();
    ok = sloc->locator != nullptr;
    for (; ok && *urls != nullptr; ++urls) {
      ACCESS_DESCRIPTION* ad = ocsp_locator(*urls);
      ok = ad != nullptr && sk_ACCESS_DESCRIPTION_push(sloc->locator, ad);
      // A description that did not get onto the stack is not reached by OCSP_SERVICELOC_free
      // below, so it is freed here; if ocsp_locator failed, ad is null and nothing happens.
      if (!ok) ACCESS_DESCRIPTION_free(ad);
    }
  }
  if (ok) x = X509V3_EXT_i2d(NID_OCSP_Service_Locator, 0, sloc);
  OCSP_SERVICELOC_free(sloc);
  return x;
}
