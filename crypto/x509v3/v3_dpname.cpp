// A distribution point name relative to its CRL issuer, made absolute.
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

extern "C" int DIST_POINT_set_dpname(DIST_POINT_NAME* dpn, X509_NAME* iname) {
  if (dpn == nullptr || dpn->type != 1) return 1;
  // A name placed before (the point resolved twice) is replaced.
  X509_NAME_free(dpn->dpname);
  dpn->dpname = X509_NAME_dup(iname);
  if (dpn->dpname == nullptr) return 0;
  const STACK_OF(X509_NAME_ENTRY)* frag = dpn->name.relativename;
  bool ok = true;
  // Appended at the end, each entry starts an RDN of its own.
  for (int i = 0; ok && i < sk_X509_NAME_ENTRY_num(frag); ++i)
    ok = X509_NAME_add_entry(dpn->dpname, sk_X509_NAME_ENTRY_value(frag, i), -1, i != 0 ? 0 : 1) != 0;
  // Refreshes the name's encodings.
  if (ok) ok = i2d_X509_NAME(dpn->dpname, nullptr) >= 0;
  if (ok) return 1;
  X509_NAME_free(dpn->dpname);
  dpn->dpname = nullptr;
  return 0;
}
