// The text dump of a CRL: header fields, extensions, the entries in their
// current order, the signature. Write results are not examined.
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

// Writes the CRL from top to bottom in one pass and returns 1 whatever the writes gave. The
// objects it prints are borrowed from the CRL through accessors, so nothing is freed here.
extern "C" int X509_CRL_print_ex(BIO* out, X509_CRL* x, unsigned long nmflag) {
  BIO_puts(out, "Certificate Revocation List (CRL):\n");
  const long version = X509_CRL_get_version(x);
  // Encoded versions count from zero: 1 prints as "Version 2 (0x1)".
  if (version >= 0 && version <= 1)
    BIO_printf(out, "%8sVersion %ld (0x%lx)\n", "", version + 1, static_cast<unsigned long>(version));
  else
    BIO_printf(out, "%8sVersion unknown (%ld)\n", "", version);
  const ASN1_BIT_STRING* sig;
  const X509_ALGOR* sig_alg;
  X509_CRL_get0_signature(x, &sig, &sig_alg);
  BIO_puts(out, "    ");
  // A null signature prints the algorithm alone; the signature bits follow at the end of the dump.
  X509_signature_print(out, sig_alg, nullptr);
  BIO_printf(out, "%8sIssuer: ", "");
  X509_NAME_print_ex(out, X509_CRL_get_issuer(x), 0, nmflag);
  BIO_puts(out, "\n");
  BIO_printf(out, "%8sLast Update: ", "");
  ASN1_TIME_print(out, X509_CRL_get0_lastUpdate(x));
  BIO_printf(out, "\n%8sNext Update: ", "");
  // The next update is optional in a CRL, so its absence is printed rather than treated as an
  // error.
  if (X509_CRL_get0_nextUpdate(x) != nullptr)
    ASN1_TIME_print(out, X509_CRL_get0_nextUpdate(x));
  else
    BIO_puts(out, "NONE");
  BIO_puts(out, "\n");
  X509V3_extensions_print(out, "CRL extensions", X509_CRL_get0_extensions(x), 0, 8);
  const STACK_OF(X509_REVOKED)* revoked = X509_CRL_get_REVOKED(x);
  // Testing for more than zero also covers a list that is absent, should its count come back
  // negative.
  BIO_puts(out, sk_X509_REVOKED_num(revoked) > 0 ? "Revoked Certificates:\n" : "No Revoked Certificates.\n");
  for (int i = 0; i < sk_X509_REVOKED_num(revoked); ++i) {
    const X509_REVOKED* r = sk_X509_REVOKED_value(revoked, i);
    BIO_puts(out, "    Serial Number: ");
    i2a_ASN1_INTEGER(out, X509_REVOKED_get0_serialNumber(r));
    BIO_puts(out, "\n        Revocation Date: ");
    ASN1_TIME_print(out, X509_REVOKED_get0_revocationDate(r));
    BIO_puts(out, "\n");
    X509V3_extensions_print(out, "CRL entry extensions", X509_REVOKED_get0_extensions(r), 0, 8);
  }
  X509_signature_print(out, sig_alg, sig);
  return 1;
}

extern "C" int X509_CRL_print(BIO* out, X509_CRL* x) { return X509_CRL_print_ex(out, x, XN_FLAG_COMPAT); }
