// The extension methods of the OCSP extensions and of the CRL entry
// extensions they share (invalidity date, hold instruction): printing, and
// for noCheck a value from configuration text.
#include "crypto/ocsp/ocsp_local.h"
#include "tolvane/asn1.h"
#include "tolvane/objects.h"
#include "tolvane/ocsp.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// The one-line name form of the printers.
constexpr unsigned long oneline_name_flags = XN_FLAG_ONELINE;

// A null field is skipped and leaves no line, so a value with no field set prints nothing and
// still returns 1. Output written before a failure stays in bp.
int i2r_ocsp_crlid(const X509V3_EXT_METHOD* /*method*/, void* in, BIO* bp, int ind) {
  const auto* a = static_cast<const OCSP_CRLID*>(in);
  if (a->crlUrl != nullptr) {
    if (BIO_printf(bp, "%*scrlUrl: ", ind, "") <= 0) return 0;
    if (!ASN1_STRING_print(bp, a->crlUrl)) return 0;
    if (BIO_write(bp, "\n", 1) <= 0) return 0;
  }
  if (a->crlNum != nullptr) {
    if (BIO_printf(bp, "%*scrlNum: ", ind, "") <= 0) return 0;
    // This call reports a character count where the printers of the other two fields report plain
    // success or failure, hence the different test.
    if (i2a_ASN1_INTEGER(bp, a->crlNum) <= 0) return 0;
    if (BIO_write(bp, "\n", 1) <= 0) return 0;
  }
  if (a->crlTime != nullptr) {
    if (BIO_printf(bp, "%*scrlTime: ", ind, "") <= 0) return 0;
    if (!ASN1_GENERALIZEDTIME_print(bp, a->crlTime)) return 0;
    if (BIO_write(bp, "\n", 1) <= 0) return 0;
  }
  return 1;
}

// Serves both the archive cutoff and the invalidity date tables below, so a change to its output
// changes both. Unlike i2r_ocsp_crlid it ends without a newline.
int i2r_ocsp_acutoff(const X509V3_EXT_METHOD* /*method*/, void* cutoff, BIO* bp, int ind) {
  // At indent 0 the padding may come to no characters, so a count of 0 is accepted and only a
  // negative result is a failure.
  if (BIO_printf(bp, "%*s", ind, "") < 0) return 0;
  return ASN1_GENERALIZEDTIME_print(bp, static_cast<const ASN1_GENERALIZEDTIME*>(cutoff)) ? 1 : 0;
}

int i2r_object(const X509V3_EXT_METHOD* /*method*/, void* oid, BIO* bp, int ind) {
  if (BIO_printf(bp, "%*s", ind, "") < 0) return 0;
  // The count of characters written is folded into the 1 or 0 that the other printers return.
  return i2a_ASN1_OBJECT(bp, static_cast<const ASN1_OBJECT*>(oid)) > 0 ? 1 : 0;
}

// Succeeds without writing, because the value behind the extension carries nothing to show.
int i2r_ocsp_nocheck(const X509V3_EXT_METHOD* /*method*/, void* /*nocheck*/, BIO* /*out*/,
                     int /*indent*/) {
  return 1;
}

// The extension has no value beyond its presence; the text is not read.
void* s2i_ocsp_nocheck(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* /*ctx*/,
                       const char* /*str*/) {
  return ASN1_NULL_new();
}

int i2r_ocsp_serviceloc(const X509V3_EXT_METHOD* /*method*/, void* in, BIO* bp, int ind) {
  const auto* a = static_cast<const OCSP_SERVICELOC*>(in);
  if (BIO_printf(bp, "%*sIssuer: ", ind, "") <= 0) return 0;
  if (X509_NAME_print_ex(bp, a->issuer, 0, oneline_name_flags) <= 0) return 0;
  // A count of 0 or less skips the loop, and the issuer alone is printed.
  for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(a->locator); ++i) {
    ACCESS_DESCRIPTION* ad = sk_ACCESS_DESCRIPTION_value(a->locator, i);
    // The newline comes before each entry, so the text ends without one. Entries sit twice as deep
    // as the issuer: ind 4 gives 8 columns. The newline also makes the count at least 1 at ind 0,
    // so 0 can be treated as failure.
    if (BIO_printf(bp, "\n%*s", 2 * ind, "") <= 0) return 0;
    if (i2a_ASN1_OBJECT(bp, ad->method) <= 0) return 0;
    if (BIO_puts(bp, " - ") <= 0) return 0;
    if (GENERAL_NAME_print(bp, ad->location) <= 0) return 0;
  }
  return 1;
}

}  // namespace

// The initializers are positional. Naming an item in the third slot lets the four slots after it
// (new, free, d2i, i2d) stay null; the printer must stay in the twelfth.
extern "C" const X509V3_EXT_METHOD v3_ocsp_crlid = {
    NID_OCSP_CRL_ID, 0,       OCSP_CRLID_item, nullptr, nullptr,        nullptr, nullptr,
    nullptr,         nullptr, nullptr,         nullptr, i2r_ocsp_crlid, nullptr, nullptr,
};

extern "C" const X509V3_EXT_METHOD v3_ocsp_acutoff = {
    NID_OCSP_Archive_Cutoff,
    0,
    ASN1_GENERALIZEDTIME_item,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    i2r_ocsp_acutoff,
    nullptr,
    nullptr,
};

// Differs from v3_ocsp_acutoff only in its NID: both values are a GeneralizedTime.
extern "C" const X509V3_EXT_METHOD v3_crl_invdate = {
    NID_Invalidity_Date,
    0,
    ASN1_GENERALIZEDTIME_item,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    i2r_ocsp_acutoff,
    nullptr,
    nullptr,
};

extern "C" const X509V3_EXT_METHOD v3_crl_hold = {
    NID_Hold_Instruction_Code,
    0,
    ASN1_OBJECT_item,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    i2r_object,
    nullptr,
    nullptr,
};

// The one table here that also fills the ninth slot, which builds a value from configuration text.
extern "C" const X509V3_EXT_METHOD v3_ocsp_nocheck = {
    NID_OCSP_No_Check, 0,       ASN1_NULL_item,   nullptr, nullptr, nullptr,
    nullptr,           nullptr, s2i_ocsp_nocheck, nullptr, nullptr, i2r_ocsp_nocheck,
    nullptr,           nullptr,
};

extern "C" const X509V3_EXT_METHOD v3_ocsp_serviceloc = {
    NID_OCSP_Service_Locator,
    0,
    OCSP_SERVICELOC_item,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    i2r_ocsp_serviceloc,
    nullptr,
    nullptr,
};
