// The version and public key sections of the certificate and request dumps.
#include "crypto/x509/x509_print_local.h"
#include "tolvane/asn1.h"
#include "tolvane/evp.h"

// Writes two sections shared by the dumps, each returning false once a checked write fails. The
// encoded version is one less than the printed one: 2 prints as "3 (0x2)", and 3 as unknown.
bool x509_print_version(BIO* bp, long version) {
  if (version >= 0 && version <= 2)
    return BIO_printf(bp, "%8sVersion: %ld (0x%lx)\n", "", version + 1, static_cast<unsigned long>(version)) > 0;
  return BIO_printf(bp, "%8sVersion: Unknown (%ld)\n", "", version) > 0;
}

bool x509_print_pubkey(BIO* bp, X509_PUBKEY* key, EVP_PKEY* pkey, bool key_result) {
  if (BIO_puts(bp, "        Subject Public Key Info:\n") <= 0) return false;
  if (BIO_printf(bp, "%12sPublic Key Algorithm: ", "") <= 0) return false;
  ASN1_OBJECT* alg = nullptr;
  X509_PUBKEY_get0_param(&alg, nullptr, nullptr, nullptr, key);
  if (i2a_ASN1_OBJECT(bp, alg) <= 0) return false;
  if (BIO_puts(bp, "\n") <= 0) return false;
  // A key that could not be decoded is reported in the text along with the queued errors, and the
  // dump goes on.
  if (pkey == nullptr) {
    if (BIO_printf(bp, "%12sUnable to load Public Key\n", "") <= 0) return false;
    ERR_print_errors(bp);
    return true;
  }
  const int printed = EVP_PKEY_print_public(bp, pkey, 16, nullptr);
  // With key_result false, a failure to print the key is ignored.
  return !key_result || printed > 0;
}
