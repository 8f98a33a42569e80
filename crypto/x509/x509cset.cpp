// Setters and getters of CRLs and their entries.
#include "crypto/x509/x509_crl_local.h"
#include "tolvane/objects.h"

namespace {

// Replaces the time at *field with a copy of tm.
int set1_time(ASN1_TIME** field, const ASN1_TIME* tm) {
  // Setting a field to its own value must not reach the free below. It counts as success, except
  // when both are null, as there is no time to set.
  if (*field == tm) return tm != nullptr;
  // Duplicated first, so a failure leaves the old time in place.
  ASN1_TIME* copy = ASN1_STRING_dup(tm);
  if (copy == nullptr) return 0;
  ASN1_STRING_free(*field);
  *field = copy;
  return 1;
}

}  // namespace

extern "C" int X509_CRL_set_version(X509_CRL* x, long version) {
  if (x == nullptr) return 0;
  // The version is optional in a CRL and absent for v1, so the integer is created on first use.
  // The number stored is the encoded one: 1 stands for v2.
  if (x->crl.version == nullptr && (x->crl.version = ASN1_INTEGER_new()) == nullptr) return 0;
  return ASN1_INTEGER_set(x->crl.version, version);
}

extern "C" int X509_CRL_set_issuer_name(X509_CRL* x, X509_NAME* name) {
  if (x == nullptr) return 0;
  return X509_NAME_set(&x->crl.issuer, name);
}

extern "C" int X509_CRL_set1_lastUpdate(X509_CRL* x, const ASN1_TIME* tm) {
  if (x == nullptr) return 0;
  return set1_time(&x->crl.lastUpdate, tm);
}

extern "C" int X509_CRL_set1_nextUpdate(X509_CRL* x, const ASN1_TIME* tm) {
  if (x == nullptr) return 0;
  return set1_time(&x->crl.nextUpdate, tm);
}

extern "C" long X509_CRL_get_version(const X509_CRL* crl) { return ASN1_INTEGER_get(crl->crl.version); }
// The getters return pointers into the CRL, not copies. A time obtained here is freed when its
// set1 call replaces it, so it must not be held across that call.
extern "C" const ASN1_TIME* X509_CRL_get0_lastUpdate(const X509_CRL* crl) { return crl->crl.lastUpdate; }
// Null when the CRL has no nextUpdate, which the format allows.
extern "C" const ASN1_TIME* X509_CRL_get0_nextUpdate(const X509_CRL* crl) { return crl->crl.nextUpdate; }
extern "C" ASN1_TIME* X509_CRL_get_lastUpdate(X509_CRL* crl) { return crl->crl.lastUpdate; }
extern "C" ASN1_TIME* X509_CRL_get_nextUpdate(X509_CRL* crl) { return crl->crl.nextUpdate; }
extern "C" X509_NAME* X509_CRL_get_issuer(const X509_CRL* crl) { return crl->crl.issuer; }
extern "C" STACK_OF(X509_REVOKED)* X509_CRL_get_REVOKED(X509_CRL* crl) { return crl->crl.revoked; }
extern "C" const STACK_OF(X509_EXTENSION)* X509_CRL_get0_extensions(const X509_CRL* crl) {
  return crl->crl.extensions;
}

extern "C" void X509_CRL_get0_signature(const X509_CRL* crl, const ASN1_BIT_STRING** psig,
                                        const X509_ALGOR** palg) {
  // Both are embedded in the CRL, so the results live as long as it does. Either output may be
  // null if it is not wanted.
  if (psig != nullptr) *psig = &crl->signature;
  if (palg != nullptr) *palg = &crl->sig_alg;
}

// Reads the algorithm stored beside the signature, outside the signed part in crl->crl.
extern "C" int X509_CRL_get_signature_nid(const X509_CRL* crl) { return OBJ_obj2nid(crl->sig_alg.algorithm); }

extern "C" const ASN1_INTEGER* X509_REVOKED_get0_serialNumber(const X509_REVOKED* x) { return &x->serialNumber; }

extern "C" int X509_REVOKED_set_serialNumber(X509_REVOKED* x, ASN1_INTEGER* serial) {
  if (x == nullptr) return 0;
  // The serial number is embedded in the entry, so its contents are overwritten in place; passing
  // the pointer from X509_REVOKED_get0_serialNumber is a success with nothing to do.
  if (serial == &x->serialNumber) return 1;
  return ASN1_STRING_copy(&x->serialNumber, serial);
}

extern "C" const ASN1_TIME* X509_REVOKED_get0_revocationDate(const X509_REVOKED* x) { return x->revocationDate; }

extern "C" int X509_REVOKED_set_revocationDate(X509_REVOKED* r, ASN1_TIME* tm) {
  if (r == nullptr) return 0;
  // The entry keeps a copy, so tm remains the caller's.
  return set1_time(&r->revocationDate, tm);
}

extern "C" const STACK_OF(X509_EXTENSION)* X509_REVOKED_get0_extensions(const X509_REVOKED* r) {
  return r->extensions;
}
