// The signature algorithm line and the hexadecimal dump of a signature or
// key bit string in the text forms.
#include "crypto/asn1/ameth_local.h"
#include "frame/callback.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

extern "C" int X509_signature_dump(BIO* bp, const ASN1_STRING* sig, int indent) {
  const unsigned char* s = sig->data;
  int n = sig->length;
  for (int i = 0; i < n; ++i) {
    if (i % 18 == 0) {
      if (BIO_write(bp, "\n", 1) <= 0) return 0;
      if (BIO_indent(bp, indent, indent) <= 0) return 0;
    }
    if (BIO_printf(bp, "%02x%s", s[i], i + 1 == n ? "" : ":") <= 0) return 0;
  }
  return BIO_write(bp, "\n", 1) == 1;
}

extern "C" int X509_signature_print(BIO* bp, const X509_ALGOR* sigalg, const ASN1_STRING* sig) {
  if (BIO_puts(bp, "    Signature Algorithm: ") <= 0) return 0;
  if (i2a_ASN1_OBJECT(bp, sigalg->algorithm) <= 0) return 0;
  // The key type may know how to show its signatures (parameters, r and s).
  const int sig_nid = OBJ_obj2nid(sigalg->algorithm);
  int pkey_nid;
  if (sig_nid != NID_undef && OBJ_find_sigid_algs(sig_nid, nullptr, &pkey_nid)) {
    const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_asn1_find(nullptr, pkey_nid);
    if (ameth != nullptr && ameth->sig_print != nullptr)
      return frame::invoke_callback(ameth->sig_print, bp, sigalg, sig, 9, static_cast<ASN1_PCTX*>(nullptr));
  }
  if (sig != nullptr) return X509_signature_dump(bp, sig, 9);
  return BIO_puts(bp, "\n") > 0 ? 1 : 0;
}
