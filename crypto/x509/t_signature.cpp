// The hexadecimal dump of a signature or key bit string in the text forms.
#include "tolvane/bio.h"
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
