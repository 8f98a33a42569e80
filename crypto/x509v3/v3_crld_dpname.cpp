// The full directory name of a distribution point named relative to its
// CRL issuer, as CRL matching compares it.
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

extern "C" int DIST_POINT_set_dpname(DIST_POINT_NAME* dpn, X509_NAME* iname) {
  if (dpn == nullptr || dpn->type != 1) return 1;
  STACK_OF(X509_NAME_ENTRY)* frag = dpn->name.relativename;
  X509_NAME_free(dpn->dpname);
  dpn->dpname = X509_NAME_dup(iname);
  if (dpn->dpname == nullptr) return 0;
  for (int i = 0; i < sk_X509_NAME_ENTRY_num(frag); i++) {
    if (!X509_NAME_add_entry(dpn->dpname, sk_X509_NAME_ENTRY_value(frag, i), -1, i == 0 ? 1 : 0)) {
      X509_NAME_free(dpn->dpname);
      dpn->dpname = nullptr;
      return 0;
    }
  }
  // Brings the kept DER and canonical form up to date for comparisons.
  if (i2d_X509_NAME(dpn->dpname, nullptr) < 0) {
    X509_NAME_free(dpn->dpname);
    dpn->dpname = nullptr;
    return 0;
  }
  return 1;
}
