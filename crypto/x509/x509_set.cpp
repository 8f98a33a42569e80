// The fields of a certificate: readers and setters.
#include "crypto/x509/x509_local.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

// Reads and replaces the fields of cert_info and reads the outer signature of a certificate.
// Pointers the readers hand out stay the certificate's property, save the key from
// X509_get_pubkey, which carries a reference the caller must free. The public setters refuse a
// null certificate and change only their field; the saved encoding is not marked modified until
// X509_sign or X509_sign_ctx does it.
extern "C" long X509_get_version(const X509* x) { return ASN1_INTEGER_get(x->cert_info.version); }

extern "C" int X509_set_version(X509* x, long version) {
  if (x == nullptr) return 0;
  // Version numbers are stored one below their name, so 0 means version 1. That is the default of
  // the field, which DER leaves out, so it is kept as an absent integer.
  if (version == 0) {
    ASN1_INTEGER_free(x->cert_info.version);
    x->cert_info.version = nullptr;
    return 1;
  }
  // An integer is made only if none is there, as after a change to version 1.
  if (x->cert_info.version == nullptr && (x->cert_info.version = ASN1_INTEGER_new()) == nullptr) return 0;
  return ASN1_INTEGER_set(x->cert_info.version, version);
}

extern "C" ASN1_INTEGER* X509_get_serialNumber(X509* x) { return &x->cert_info.serialNumber; }
extern "C" const ASN1_INTEGER* X509_get0_serialNumber(const X509* x) { return &x->cert_info.serialNumber; }

extern "C" int X509_set_serialNumber(X509* x, ASN1_INTEGER* serial) {
  if (x == nullptr) return 0;
  // The serial is a member of cert_info, not a pointer, so its content is overwritten in place and
  // serial stays the caller's.
  ASN1_INTEGER* in = &x->cert_info.serialNumber;
  if (in == serial) return 1;
  return ASN1_STRING_copy(in, serial);
}

extern "C" X509_NAME* X509_get_issuer_name(const X509* x) { return x->cert_info.issuer; }
extern "C" X509_NAME* X509_get_subject_name(const X509* x) { return x->cert_info.subject; }

extern "C" int X509_set_issuer_name(X509* x, X509_NAME* name) {
  return x != nullptr && X509_NAME_set(&x->cert_info.issuer, name);
}

extern "C" int X509_set_subject_name(X509* x, X509_NAME* name) {
  return x != nullptr && X509_NAME_set(&x->cert_info.subject, name);
}

// Puts a copy of tm in place of the stored time, so the caller keeps tm. Handing in the stored
// pointer itself changes nothing and succeeds only if it is not null.
int x509_set1_time(ASN1_TIME** ptm, const ASN1_TIME* tm) {
  if (*ptm == tm) return *ptm != nullptr;
  // Copied before the old time is freed, so a failed copy leaves the certificate as it was.
  ASN1_TIME* copy = ASN1_STRING_dup(tm);
  if (copy == nullptr) return 0;
  ASN1_TIME_free(*ptm);
  *ptm = copy;
  return 1;
}

extern "C" const ASN1_TIME* X509_get0_notBefore(const X509* x) { return x->cert_info.validity.notBefore; }
extern "C" const ASN1_TIME* X509_get0_notAfter(const X509* x) { return x->cert_info.validity.notAfter; }
extern "C" ASN1_TIME* X509_get_notBefore(const X509* x) { return x->cert_info.validity.notBefore; }
extern "C" ASN1_TIME* X509_get_notAfter(const X509* x) { return x->cert_info.validity.notAfter; }

extern "C" int X509_set1_notBefore(X509* x, const ASN1_TIME* tm) {
  return x != nullptr && x509_set1_time(&x->cert_info.validity.notBefore, tm);
}

extern "C" int X509_set1_notAfter(X509* x, const ASN1_TIME* tm) {
  return x != nullptr && x509_set1_time(&x->cert_info.validity.notAfter, tm);
}

extern "C" X509_PUBKEY* X509_get_X509_PUBKEY(const X509* x) { return x->cert_info.key; }

extern "C" EVP_PKEY* X509_get0_pubkey(const X509* x) {
  return x == nullptr ? nullptr : X509_PUBKEY_get0(x->cert_info.key);
}

extern "C" EVP_PKEY* X509_get_pubkey(X509* x) { return x == nullptr ? nullptr : X509_PUBKEY_get(x->cert_info.key); }

extern "C" int X509_set_pubkey(X509* x, EVP_PKEY* pkey) {
  return x != nullptr && X509_PUBKEY_set(&x->cert_info.key, pkey);
}

extern "C" ASN1_BIT_STRING* X509_get0_pubkey_bitstr(const X509* x) {
  return x == nullptr ? nullptr : x->cert_info.key->public_key;
}

extern "C" const STACK_OF(X509_EXTENSION)* X509_get0_extensions(const X509* x) { return x->cert_info.extensions; }

extern "C" void X509_get0_uids(const X509* x, const ASN1_BIT_STRING** piuid, const ASN1_BIT_STRING** psuid) {
  if (piuid != nullptr) *piuid = x->cert_info.issuerUID;
  if (psuid != nullptr) *psuid = x->cert_info.subjectUID;
}

extern "C" const X509_ALGOR* X509_get0_tbs_sigalg(const X509* x) { return &x->cert_info.signature; }

extern "C" void X509_get0_signature(const ASN1_BIT_STRING** psig, const X509_ALGOR** palg, const X509* x) {
  if (psig != nullptr) *psig = &x->signature;
  if (palg != nullptr) *palg = &x->sig_alg;
}

// Taken from the outer algorithm beside the signature; X509_verify compares that one with the copy
// inside cert_info.
extern "C" int X509_get_signature_nid(const X509* x) { return OBJ_obj2nid(x->sig_alg.algorithm); }

extern "C" int X509_get_signature_type(const X509* x) { return EVP_PKEY_type(X509_get_signature_nid(x)); }

extern "C" int X509_get_signature_info(X509* x, int* mdnid, int* pknid, int* secbits, uint32_t* flags) {
  // Called for what it leaves in x, since its result is dropped; siginf must be read after it.
  X509_check_purpose(x, -1, -1);
  return X509_SIG_INFO_get(&x->siginf, mdnid, pknid, secbits, flags);
}
