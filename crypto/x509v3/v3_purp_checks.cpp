// The checks of the built-in purposes and the CA test, over the cached
// extension values (computed by the caller).
#include "crypto/x509/x509_local.h"
#include "crypto/x509v3/v3_purp_local.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// The CA test, where a CA by Netscape type alone counts only with that type.
int ca_with_netscape_type(const X509* x, uint32_t ns_ca) {
  const int ca_ret = x509v3_check_ca(x);
  if (ca_ret != 5) return ca_ret;
  return (x->ex_nscert & ns_ca) ? ca_ret : 0;
}

int purpose_smime(const X509* x, int ca) {
  if (xku_reject(x, XKU_SMIME)) return 0;
  if (ca) return ca_with_netscape_type(x, NS_SMIME_CA);
  if (x->ex_flags & EXFLAG_NSCERT) {
    if (x->ex_nscert & NS_SMIME) return 1;
    // An SSL client certificate may do for S/MIME at a pinch.
    if (x->ex_nscert & NS_SSL_CLIENT) return 2;
    return 0;
  }
  return 1;
}

}  // namespace

int x509v3_check_ca(const X509* x) {
  if (ku_reject(x, KU_KEY_CERT_SIGN)) return 0;
  if (x->ex_flags & EXFLAG_BCONS) return (x->ex_flags & EXFLAG_CA) ? 1 : 0;
  if ((x->ex_flags & (EXFLAG_V1 | EXFLAG_SS)) == (EXFLAG_V1 | EXFLAG_SS)) return 3;
  if (x->ex_flags & EXFLAG_KUSAGE) return 4;
  if ((x->ex_flags & EXFLAG_NSCERT) && (x->ex_nscert & (NS_SSL_CA | NS_SMIME_CA | NS_OBJSIGN_CA))) return 5;
  return 0;
}

int check_purpose_ssl_client(const X509_PURPOSE*, const X509* x, int ca) {
  if (xku_reject(x, XKU_SSL_CLIENT)) return 0;
  if (ca) return ca_with_netscape_type(x, NS_SSL_CA);
  if (ku_reject(x, KU_DIGITAL_SIGNATURE | KU_KEY_AGREEMENT)) return 0;
  if (ns_reject(x, NS_SSL_CLIENT)) return 0;
  return 1;
}

int check_purpose_ssl_server(const X509_PURPOSE*, const X509* x, int ca) {
  if (xku_reject(x, XKU_SSL_SERVER | XKU_SGC)) return 0;
  if (ca) return ca_with_netscape_type(x, NS_SSL_CA);
  if (ns_reject(x, NS_SSL_SERVER)) return 0;
  if (ku_reject(x, KU_DIGITAL_SIGNATURE | KU_KEY_ENCIPHERMENT | KU_KEY_AGREEMENT)) return 0;
  return 1;
}

int check_purpose_ns_ssl_server(const X509_PURPOSE* xp, const X509* x, int ca) {
  const int ret = check_purpose_ssl_server(xp, x, ca);
  if (!ret || ca) return ret;
  // The old Netscape servers only did key transport.
  if (ku_reject(x, KU_KEY_ENCIPHERMENT)) return 0;
  return ret;
}

int check_purpose_smime_sign(const X509_PURPOSE*, const X509* x, int ca) {
  const int ret = purpose_smime(x, ca);
  if (!ret || ca) return ret;
  if (ku_reject(x, KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) return 0;
  return ret;
}

int check_purpose_smime_encrypt(const X509_PURPOSE*, const X509* x, int ca) {
  const int ret = purpose_smime(x, ca);
  if (!ret || ca) return ret;
  if (ku_reject(x, KU_KEY_ENCIPHERMENT)) return 0;
  return ret;
}

int check_purpose_crl_sign(const X509_PURPOSE*, const X509* x, int ca) {
  if (ca) return x509v3_check_ca(x);
  if (ku_reject(x, KU_CRL_SIGN)) return 0;
  return 1;
}

int no_check(const X509_PURPOSE*, const X509*, int) { return 1; }

// The OCSP code checks the responder itself; only a CA must be one.
int ocsp_helper(const X509_PURPOSE*, const X509* x, int ca) {
  if (ca) return x509v3_check_ca(x);
  return 1;
}

int check_purpose_timestamp_sign(const X509_PURPOSE*, const X509* x, int ca) {
  if (ca) return x509v3_check_ca(x);
  constexpr uint32_t signing = KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION;
  if ((x->ex_flags & EXFLAG_KUSAGE) && ((x->ex_kusage & ~signing) || !(x->ex_kusage & signing))) return 0;
  // Time stamping alone, in a critical extended key usage.
  if (!(x->ex_flags & EXFLAG_XKUSAGE) || x->ex_xkusage != XKU_TIMESTAMP) return 0;
  const int i_ext = X509_get_ext_by_NID(x, NID_X509v3_Extended_Key_Usage, -1);
  if (i_ext >= 0 && !X509_EXTENSION_get_critical(X509_get_ext(x, i_ext))) return 0;
  return 1;
}
