// Readers of the cached extension values: each computes the cache first
// and gives its "invalid" answer for a certificate flagged invalid.
#include <cstdint>

#include "crypto/x509/x509_local.h"
#include "tolvane/x509v3.h"

namespace {

// Reads values cached in an X509, filling the cache on demand. X509_check_purpose with purpose -1
// computes the cache without testing a particular purpose, and usable() makes its result the gate
// for every reader except the flags. The two proxy setters write their fields directly, without
// that call.
bool usable(X509* x) { return X509_check_purpose(x, -1, -1) == 1; }

}  // namespace

extern "C" uint32_t X509_get_extension_flags(X509* x) {
  // The result is dropped, so the flags are returned for an invalid certificate too.
  X509_check_purpose(x, -1, -1);
  return x->ex_flags;
}

extern "C" uint32_t X509_get_key_usage(X509* x) {
  if (!usable(x)) return 0;
  // With no key usage extension all bits are set, so a test for one usage passes; 0 fails every
  // such test.
  return (x->ex_flags & EXFLAG_KUSAGE) ? x->ex_kusage : UINT32_MAX;
}

extern "C" uint32_t X509_get_extended_key_usage(X509* x) {
  if (!usable(x)) return 0;
  return (x->ex_flags & EXFLAG_XKUSAGE) ? x->ex_xkusage : UINT32_MAX;
}

extern "C" const ASN1_OCTET_STRING* X509_get0_subject_key_id(X509* x) { return usable(x) ? x->skid : nullptr; }

extern "C" const ASN1_OCTET_STRING* X509_get0_authority_key_id(X509* x) {
  return usable(x) && x->akid != nullptr ? x->akid->keyid : nullptr;
}

extern "C" const GENERAL_NAMES* X509_get0_authority_issuer(X509* x) {
  return usable(x) && x->akid != nullptr ? x->akid->issuer : nullptr;
}

extern "C" const ASN1_INTEGER* X509_get0_authority_serial(X509* x) {
  return usable(x) && x->akid != nullptr ? x->akid->serial : nullptr;
}

extern "C" long X509_get_pathlen(X509* x) {
  // -1 also covers a certificate without basic constraints.
  if (!usable(x) || !(x->ex_flags & EXFLAG_BCONS)) return -1;
  return x->ex_pathlen;
}

extern "C" long X509_get_proxy_pathlen(X509* x) {
  if (!usable(x) || !(x->ex_flags & EXFLAG_PROXY)) return -1;
  return x->ex_pcpathlen;
}

extern "C" void X509_set_proxy_flag(X509* x) { x->ex_flags |= EXFLAG_PROXY; }

extern "C" void X509_set_proxy_pathlen(X509* x, long l) { x->ex_pcpathlen = l; }
