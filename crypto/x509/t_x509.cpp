// The text dump of a certificate, section by section.
#include "crypto/x509/x509_local.h"
#include "crypto/x509/x509_print_local.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// A serial that fits the 32-bit long prints in decimal and hexadecimal on
// its heading's line, any other as colon-separated bytes on a line of its
// own; the width is fixed so that every target prints alike.
bool print_serial(BIO* bp, const ASN1_INTEGER* bs) {
  if (BIO_puts(bp, "        Serial Number:") <= 0) return false;
  const bool negative = bs->type == V_ASN1_NEG_INTEGER;
  if (bs->length <= 4) {
    // A failed conversion may queue an error, yet the byte form below still prints the serial, so
    // the mark lets that error be dropped.
    ERR_set_mark();
    const long l = ASN1_INTEGER_get(bs);
    ERR_pop_to_mark();
    // ASN1_INTEGER_get returns -1 both on failure and for the value minus one, so both fall
    // through to the byte form. A serial of -1 therefore prints as " (Negative)" followed by 01.
    if (l != -1) {
      // Negating in unsigned arithmetic avoids signed overflow at the lowest value. For l = -5 the
      // cast gives 4294967291, and 0 minus that wraps to 5, printed as " -5 (-0x5)".
      const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(l) : static_cast<uint32_t>(l);
      const char* sign = negative ? "-" : "";
      return BIO_printf(bp, " %s%lu (%s0x%lx)\n", sign, static_cast<unsigned long>(magnitude), sign,
                        static_cast<unsigned long>(magnitude)) > 0;
    }
  }
  // The empty string padded to 12 columns makes the indent, and the sign is spelled out because
  // the bytes hold only the magnitude.
  if (BIO_printf(bp, "\n%12s%s", "", negative ? " (Negative)" : "") <= 0) return false;
  for (int i = 0; i < bs->length; ++i) {
    if (BIO_printf(bp, "%02x%c", bs->data[i], i + 1 == bs->length ? '\n' : ':') <= 0) return false;
  }
  return true;
}

// The layout derived from nmflags supplies both the character after the colon and the indent, so
// heading and name have to use the same flags.
bool print_name(BIO* bp, const char* heading, const X509_NAME* name, unsigned long nmflags) {
  const x509_name_layout layout = x509_name_layout_of(nmflags);
  if (BIO_printf(bp, "        %s:%c", heading, layout.sep) <= 0) return false;
  // Only a negative result is a failure here; 0 is accepted.
  if (X509_NAME_print_ex(bp, name, layout.indent, nmflags) < 0) return false;
  return BIO_write(bp, "\n", 1) > 0;
}

bool print_validity(BIO* bp, const X509* x) {
  if (BIO_puts(bp, "        Validity\n") <= 0) return false;
  if (BIO_puts(bp, "            Not Before: ") <= 0) return false;
  if (!ASN1_TIME_print(bp, X509_get0_notBefore(x))) return false;
  if (BIO_puts(bp, "\n            Not After : ") <= 0) return false;
  if (!ASN1_TIME_print(bp, X509_get0_notAfter(x))) return false;
  return BIO_write(bp, "\n", 1) > 0;
}

bool print_uids(BIO* bp, const X509* x) {
  const ASN1_BIT_STRING* iuid;
  const ASN1_BIT_STRING* suid;
  X509_get0_uids(x, &iuid, &suid);
  if (iuid != nullptr) {
    if (BIO_printf(bp, "%8sIssuer Unique ID: ", "") <= 0) return false;
    // The heading is left without a newline because X509_signature_dump starts a new line before
    // its first byte.
    if (!X509_signature_dump(bp, iuid, 12)) return false;
  }
  if (suid != nullptr) {
    if (BIO_printf(bp, "%8sSubject Unique ID: ", "") <= 0) return false;
    if (!X509_signature_dump(bp, suid, 12)) return false;
  }
  return true;
}

// Each set bit in cflag leaves out one section, so 0 prints them all. Output already written stays
// in the stream when a later section fails.
bool print_sections(BIO* bp, X509* x, unsigned long nmflags, unsigned long cflag) {
  if (!(cflag & X509_FLAG_NO_HEADER)) {
    if (BIO_puts(bp, "Certificate:\n") <= 0) return false;
    if (BIO_puts(bp, "    Data:\n") <= 0) return false;
  }
  if (!(cflag & X509_FLAG_NO_VERSION) && !x509_print_version(bp, X509_get_version(x))) return false;
  if (!(cflag & X509_FLAG_NO_SERIAL) && !print_serial(bp, X509_get0_serialNumber(x))) return false;
  if (!(cflag & X509_FLAG_NO_SIGNAME)) {
    // X509_signature_print starts with four blanks of its own, so these four bring the line to
    // column 8, level with the other fields under Data.
    if (BIO_puts(bp, "    ") <= 0) return false;
    if (X509_signature_print(bp, X509_get0_tbs_sigalg(x), nullptr) <= 0) return false;
  }
  if (!(cflag & X509_FLAG_NO_ISSUER) && !print_name(bp, "Issuer", X509_get_issuer_name(x), nmflags)) return false;
  if (!(cflag & X509_FLAG_NO_VALIDITY) && !print_validity(bp, x)) return false;
  if (!(cflag & X509_FLAG_NO_SUBJECT) && !print_name(bp, "Subject", X509_get_subject_name(x), nmflags))
    return false;
  if (!(cflag & X509_FLAG_NO_PUBKEY) &&
      !x509_print_pubkey(bp, X509_get_X509_PUBKEY(x), X509_get0_pubkey(x), false))
    return false;
  if (!(cflag & X509_FLAG_NO_IDS) && !print_uids(bp, x)) return false;
  if (!(cflag & X509_FLAG_NO_EXTENSIONS))
    X509V3_extensions_print(bp, "X509v3 extensions", X509_get0_extensions(x), cflag, 8);
  if (!(cflag & X509_FLAG_NO_SIGDUMP)) {
    const ASN1_BIT_STRING* sig;
    const X509_ALGOR* sig_alg;
    // This second algorithm line comes from the outer signature, stays at column 4 and is followed
    // by the signature itself. The earlier call passed null because the signed part holds an
    // algorithm but no signature.
    X509_get0_signature(&sig, &sig_alg, x);
    if (X509_signature_print(bp, sig_alg, sig) <= 0) return false;
  }
  if (!(cflag & X509_FLAG_NO_AUX)) X509_aux_print(bp, x, 0);
  return true;
}

}  // namespace

extern "C" int X509_print_ex(BIO* bp, X509* x, unsigned long nmflags, unsigned long cflag) {
  return print_sections(bp, x, nmflags, cflag) ? 1 : 0;
}

extern "C" int X509_print(BIO* bp, X509* x) { return X509_print_ex(bp, x, XN_FLAG_COMPAT, 0); }
