// The extension cache, the CA test, the built-in purpose checks and the
// issued-by tests that verification calls directly.
#pragma once

#include "crypto/x509/x509_local.h"
#include "crypto/x509/x509_vfy_codes.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"


// Fills the cached extension values of x once, under its lock.
void x509v3_cache_extensions(X509* x);

// A key usage, extended key usage or Netscape type extension that is
// present and allows none of the uses asked for.
inline bool ku_reject(const X509* x, uint32_t usage) {
  return (x->ex_flags & EXFLAG_KUSAGE) && !(x->ex_kusage & usage);
}
inline bool xku_reject(const X509* x, uint32_t usage) {
  return (x->ex_flags & EXFLAG_XKUSAGE) && !(x->ex_xkusage & usage);
}
inline bool ns_reject(const X509* x, uint32_t usage) {
  return (x->ex_flags & EXFLAG_NSCERT) && !(x->ex_nscert & usage);
}

// The CA test over computed caches: 0, 1, 3, 4 or 5.
int x509v3_check_ca(const X509* x);

// The check functions of the nine built-in purposes.
int check_purpose_ssl_client(const X509_PURPOSE* xp, const X509* x, int ca);
int check_purpose_ssl_server(const X509_PURPOSE* xp, const X509* x, int ca);
int check_purpose_ns_ssl_server(const X509_PURPOSE* xp, const X509* x, int ca);
int check_purpose_smime_sign(const X509_PURPOSE* xp, const X509* x, int ca);
int check_purpose_smime_encrypt(const X509_PURPOSE* xp, const X509* x, int ca);
int check_purpose_crl_sign(const X509_PURPOSE* xp, const X509* x, int ca);
int no_check(const X509_PURPOSE* xp, const X509* x, int ca);
int ocsp_helper(const X509_PURPOSE* xp, const X509* x, int ca);
int check_purpose_timestamp_sign(const X509_PURPOSE* xp, const X509* x, int ca);

// Whether issuer's names, key identifiers and key fit subject (computes
// both caches); 1 when either certificate is flagged invalid.
int x509_likely_issued(X509* issuer, X509* subject);
// Whether issuer's key usage lets it sign subject (caches as they stand).
int x509_signing_allowed(const X509* issuer, const X509* subject);
// Whether subject's inner signature algorithm fits the key's type.
int check_sig_alg_match(const EVP_PKEY* issuer_key, const X509* subject);
