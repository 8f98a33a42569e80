// The text dump of a certificate request, section by section.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_print_local.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// Prints a request by running print_sections, which goes through header, version, subject, key,
// attributes, extensions and signature, skipping those whose flag is set in cflag. The first
// section that fails stops the dump, leaving earlier text in the BIO. Attribute printing reports
// through outcome, since it can fail for bad content as well as for a failed write, and
// X509_REQ_print_ex turns that into the return value and the error raised.
constexpr const char source_path[] = "crypto/x509/t_req";

// invalid means the error has already been raised where it was found; write_failed leaves that to
// X509_REQ_print_ex.
enum class outcome { ok, write_failed, invalid };

bool print_subject(BIO* bp, const X509_NAME* name, unsigned long nmflags) {
  const x509_name_layout layout = x509_name_layout_of(nmflags);
  if (BIO_printf(bp, "        Subject:%c", layout.sep) <= 0) return false;
  if (X509_NAME_print_ex(bp, name, layout.indent, nmflags) < 0) return false;
  return BIO_write(bp, "\n", 1) > 0;
}

// Types whose bytes are written out unconverted. The value is read as a string only for these, so
// adding a type here requires that it be stored as an ASN1_STRING.
bool is_text_type(int type) {
  switch (type) {
    case V_ASN1_UTF8STRING:
    case V_ASN1_NUMERICSTRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_T61STRING:
    case V_ASN1_IA5STRING:
      return true;
    default:
      return false;
  }
}

// The name padded to 25 columns, ":" and each value; pad is what the name
// left (25 minus its printed length), carried over to later values as it
// stands after the padding.
outcome print_attribute(BIO* bp, X509_ATTRIBUTE* a) {
  if (BIO_printf(bp, "%12s", "") <= 0) return outcome::write_failed;
  int j = i2a_ASN1_OBJECT(bp, X509_ATTRIBUTE_get0_object(a));
  const bool named = j > 0;
  int count = 1;  // an unprintable name gets one line of type 0
  if (named) {
    count = X509_ATTRIBUTE_count(a);
    // An attribute must have at least one value, so an empty set is bad content, not a failed
    // write.
    if (count == 0) {
      err_raise(ERR_LIB_X509, X509_F_X509_REQ_PRINT_EX, X509_R_INVALID_ATTRIBUTES, source_path);
      return outcome::invalid;
    }
  }
  for (int ii = 0; ii < count; ++ii) {
    const ASN1_TYPE* at = named ? X509_ATTRIBUTE_get0_type(a, ii) : nullptr;
    // A 10-character name gets 15 spaces and leaves j at 0, so the next value gets 25. A
    // 30-character name gets none and leaves j at -5, so the next value gets 30.
    for (j = 25 - j; j > 0; --j) {
      if (BIO_write(bp, " ", 1) != 1) return outcome::write_failed;
    }
    if (BIO_puts(bp, ":") <= 0) return outcome::write_failed;
    if (at != nullptr && is_text_type(at->type)) {
      const ASN1_STRING* bs = at->value.asn1_string;
      // Compared with the length, not with zero, so that an empty string is not taken for a failed
      // write.
      if (BIO_write(bp, bs->data, bs->length) != bs->length) return outcome::write_failed;
      if (BIO_puts(bp, "\n") <= 0) return outcome::write_failed;
    } else if (BIO_puts(bp, "unable to print attribute\n") <= 0) {
      return outcome::write_failed;
    }
  }
  return outcome::ok;
}

outcome print_attributes(BIO* bp, const X509_REQ* x) {
  if (BIO_printf(bp, "%8sAttributes:\n", "") <= 0) return outcome::write_failed;
  if (X509_REQ_get_attr_count(x) == 0) return BIO_printf(bp, "%12sa0:00\n", "") > 0 ? outcome::ok : outcome::write_failed;
  for (int i = 0; i < X509_REQ_get_attr_count(x); ++i) {
    X509_ATTRIBUTE* a = X509_REQ_get_attr(x, i);
    // Attributes that carry requested extensions are left to print_extensions, which decodes them.
    // If there are no others, the heading stands alone.
    if (X509_REQ_extension_nid(OBJ_obj2nid(X509_ATTRIBUTE_get0_object(a)))) continue;
    const outcome o = print_attribute(bp, a);
    if (o != outcome::ok) return o;
  }
  return outcome::ok;
}

bool print_extension_list(BIO* bp, const STACK_OF(X509_EXTENSION)* exts, unsigned long cflag) {
  if (BIO_printf(bp, "%8sRequested Extensions:\n", "") <= 0) return false;
  for (int i = 0; i < sk_X509_EXTENSION_num(exts); ++i) {
    X509_EXTENSION* ex = sk_X509_EXTENSION_value(exts, i);
    if (BIO_printf(bp, "%12s", "") <= 0) return false;
    if (i2a_ASN1_OBJECT(bp, X509_EXTENSION_get_object(ex)) <= 0) return false;
    if (BIO_printf(bp, ": %s\n", X509_EXTENSION_get_critical(ex) ? "critical" : "") <= 0) return false;
    // An extension that cannot be printed in decoded form falls back to its raw data at the same
    // indent of 16.
    if (!X509V3_EXT_print(bp, ex, cflag, 16)) {
      if (BIO_printf(bp, "%16s", "") <= 0) return false;
      ASN1_STRING_print(bp, X509_EXTENSION_get_data(ex));
    }
    if (BIO_write(bp, "\n", 1) <= 0) return false;
  }
  return true;
}

// The list is built for the caller, so it is freed with its elements on success and failure alike.
// A missing or empty list prints no heading and counts as success.
bool print_extensions(BIO* bp, X509_REQ* x, unsigned long cflag) {
  STACK_OF(X509_EXTENSION)* exts = X509_REQ_get_extensions(x);
  if (exts == nullptr) return true;
  const bool ok = sk_X509_EXTENSION_num(exts) <= 0 || print_extension_list(bp, exts, cflag);
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  return ok;
}

outcome print_sections(BIO* bp, X509_REQ* x, unsigned long nmflags, unsigned long cflag) {
  if (!(cflag & X509_FLAG_NO_HEADER)) {
    if (BIO_puts(bp, "Certificate Request:\n") <= 0) return outcome::write_failed;
    if (BIO_puts(bp, "    Data:\n") <= 0) return outcome::write_failed;
  }
  if (!(cflag & X509_FLAG_NO_VERSION) && !x509_print_version(bp, X509_REQ_get_version(x)))
    return outcome::write_failed;
  if (!(cflag & X509_FLAG_NO_SUBJECT) && !print_subject(bp, X509_REQ_get_subject_name(x), nmflags))
    return outcome::write_failed;
  // Passing true makes a failure to print a decoded key fail the dump; a key that could not be
  // decoded is only noted in the text.
  if (!(cflag & X509_FLAG_NO_PUBKEY) &&
      !x509_print_pubkey(bp, X509_REQ_get_X509_PUBKEY(x), X509_REQ_get0_pubkey(x), true))
    return outcome::write_failed;
  if (!(cflag & X509_FLAG_NO_ATTRIBUTES)) {
    const outcome o = print_attributes(bp, x);
    if (o != outcome::ok) return o;
  }
  if (!(cflag & X509_FLAG_NO_EXTENSIONS) && !print_extensions(bp, x, cflag)) return outcome::write_failed;
  if (!(cflag & X509_FLAG_NO_SIGDUMP)) {
    // Both pointers are borrowed from the request and must not be freed.
    const ASN1_BIT_STRING* sig;
    const X509_ALGOR* sig_alg;
    X509_REQ_get0_signature(x, &sig, &sig_alg);
    if (X509_signature_print(bp, sig_alg, sig) == 0) return outcome::write_failed;
  }
  return outcome::ok;
}

}  // namespace

extern "C" int X509_REQ_print_ex(BIO* bp, X509_REQ* x, unsigned long nmflags, unsigned long cflag) {
  switch (print_sections(bp, x, nmflags, cflag)) {
    case outcome::ok:
      return 1;
    case outcome::write_failed:
      err_raise(ERR_LIB_X509, X509_F_X509_REQ_PRINT_EX, ERR_R_BUF_LIB, source_path);
      return 0;
    // Raising again here would put a write error on top of the real cause.
    case outcome::invalid:
      break;
  }
  return 0;
}

// With no cflag bits set, no section is skipped.
extern "C" int X509_REQ_print(BIO* bp, X509_REQ* req) { return X509_REQ_print_ex(bp, req, XN_FLAG_COMPAT, 0); }
