// The OCSP responder URIs of a certificate's authority information access.
#include "crypto/x509v3/v3_local.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

// Decodes the access extension, copies the URI of each OCSP entry into a list and sorts it. Null
// means no extension, no such URI or a failed append, which drops the URIs gathered so far.
extern "C" STACK_OF(TOLVANE_STRING)* X509_get1_ocsp(X509* x) {
  auto* info =
      static_cast<AUTHORITY_INFO_ACCESS*>(X509_get_ext_d2i(x, NID_Authority_Information_Access, nullptr, nullptr));
  if (info == nullptr) return nullptr;
  STACK_OF(TOLVANE_STRING)* ret = nullptr;
  for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(info); ++i) {
    const ACCESS_DESCRIPTION* ad = sk_ACCESS_DESCRIPTION_value(info, i);
    if (OBJ_obj2nid(ad->method) != NID_OCSP || ad->location->type != GEN_URI) continue;
    if (!x509v3_append_ia5(&ret, ad->location->d.uniformResourceIdentifier)) {
      X509_email_free(ret);
      ret = nullptr;
      break;
    }
  }
  // Reached after a failed append too, so the decoded extension is released either way.
  AUTHORITY_INFO_ACCESS_free(info);
  if (ret != nullptr) sk_TOLVANE_STRING_sort(ret);
  return ret;
}
