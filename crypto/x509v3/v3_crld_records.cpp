// The records of CRL distribution points and issuing distribution points,
// and the printing of a set of revocation reasons.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/bio.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// dpname is not encoded: the extension cache and CRL processing fill it.
int dpn_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM* /*it*/, void* /*exarg*/) {
  auto* dpn = reinterpret_cast<DIST_POINT_NAME*>(*pval);
  switch (operation) {
    // Runs after a new name is allocated, so that dpname starts out null and can be freed or
    // replaced at any time.
    case ASN1_OP_NEW_POST:
      dpn->dpname = nullptr;
      break;
    case ASN1_OP_FREE_POST:
      // No template mentions dpname, so the engine would not release it; without this step it
      // would leak. Null is accepted for names that never had one.
      X509_NAME_free(dpn->dpname);
      break;
    default:
      break;
  }
  return 1;
}

// Carries the callback into dpn_item, so it runs wherever a name is made or freed, also inside a
// larger record.
constexpr ASN1_AUX dpn_aux = asn1::aux(0, dpn_cb);

// The position of an alternative is the value kept in the type member: 0 for fullname, 1 for
// relativename. Code elsewhere tests and sets these numbers directly, so the rows must not be
// reordered.
constexpr ASN1_TEMPLATE dpn_alternatives[] = {
    asn1::field(offsetof(DIST_POINT_NAME, name.fullname), "name.fullname", GENERAL_NAME_item)
        .sequence_of()
        .implicit_tag(0),
    asn1::field(offsetof(DIST_POINT_NAME, name.relativename), "name.relativename", X509_NAME_ENTRY_item)
        .set_of()
        .implicit_tag(1),
};
constexpr ASN1_ITEM dpn_item =
    asn1::choice<DIST_POINT_NAME>("DIST_POINT_NAME", offsetof(DIST_POINT_NAME, type), dpn_alternatives, &dpn_aux);

const ASN1_ITEM* dpn_accessor() { return &dpn_item; }

// The name's tag is explicit because the name is a CHOICE: an implicit tag would replace the one
// that tells the alternatives apart. A full name is thus a [0] inside an outer [0]. The other two
// fields are not choices and take implicit tags.
constexpr ASN1_TEMPLATE dist_point_fields[] = {
    asn1::field(offsetof(DIST_POINT, distpoint), "distpoint", dpn_accessor).explicit_tag(0).optional(),
    asn1::field(offsetof(DIST_POINT, reasons), "reasons", ASN1_BIT_STRING_item).implicit_tag(1).optional(),
    asn1::field(offsetof(DIST_POINT, CRLissuer), "CRLissuer", GENERAL_NAME_item)
        .sequence_of()
        .implicit_tag(2)
        .optional(),
};
constexpr ASN1_ITEM dist_point_item = asn1::sequence<DIST_POINT>("DIST_POINT", dist_point_fields);

const ASN1_ITEM* dist_point_accessor() { return &dist_point_item; }

// Offset 0, as the value is the stack of points and not a member of a structure.
constexpr ASN1_TEMPLATE crl_dist_points_field =
    asn1::field(0, "CRLDistributionPoints", dist_point_accessor).sequence_of();
constexpr ASN1_ITEM crl_dist_points_item = asn1::item_template("CRL_DIST_POINTS", &crl_dist_points_field);

// An FBOOLEAN defaults to false: a missing flag reads as false, and a false flag is left out when
// encoding. The tags 0 to 5 follow the order of the fields and are part of the encoding.
constexpr ASN1_TEMPLATE idp_fields[] = {
    asn1::field(offsetof(ISSUING_DIST_POINT, distpoint), "distpoint", dpn_accessor).explicit_tag(0).optional(),
    asn1::field(offsetof(ISSUING_DIST_POINT, onlyuser), "onlyuser", ASN1_FBOOLEAN_item).implicit_tag(1).optional(),
    asn1::field(offsetof(ISSUING_DIST_POINT, onlyCA), "onlyCA", ASN1_FBOOLEAN_item).implicit_tag(2).optional(),
    asn1::field(offsetof(ISSUING_DIST_POINT, onlysomereasons), "onlysomereasons", ASN1_BIT_STRING_item)
        .implicit_tag(3)
        .optional(),
    asn1::field(offsetof(ISSUING_DIST_POINT, indirectCRL), "indirectCRL", ASN1_FBOOLEAN_item)
        .implicit_tag(4)
        .optional(),
    asn1::field(offsetof(ISSUING_DIST_POINT, onlyattr), "onlyattr", ASN1_FBOOLEAN_item).implicit_tag(5).optional(),
};
constexpr ASN1_ITEM idp_item = asn1::sequence<ISSUING_DIST_POINT>("ISSUING_DIST_POINT", idp_fields);

}  // namespace

// Shared by both directions: print_reasons writes the long name, set_reasons matches the short one
// from configuration text. The first column is the bit number in the encoded string. The last row
// ends the table; the loops stop at its null name, not at the -1, so new rows belong above it.
const BIT_STRING_BITNAME x509v3_reason_flags[] = {
    {0, "Unused", "unused"},
    {1, "Key Compromise", "keyCompromise"},
    {2, "CA Compromise", "CACompromise"},
    {3, "Affiliation Changed", "affiliationChanged"},
    {4, "Superseded", "superseded"},
    {5, "Cessation Of Operation", "cessationOfOperation"},
    {6, "Certificate Hold", "certificateHold"},
    {7, "Privilege Withdrawn", "privilegeWithdrawn"},
    {8, "AA Compromise", "AACompromise"},
    {-1, nullptr, nullptr},
};

// Writes the heading and then the reasons on one line, two columns deeper. Bits 1 and 4 set give
// "Key Compromise, Superseded".
int print_reasons(BIO* out, const char* rname, ASN1_BIT_STRING* rflags, int indent) {
  bool first = true;
  BIO_printf(out, "%*s%s:\n%*s", indent, "", rname, indent + 2, "");
  for (const BIT_STRING_BITNAME* pbn = x509v3_reason_flags; pbn->lname != nullptr; ++pbn) {
    // A bit beyond the end of the string reads as 0, so short strings need no length check. Bits
    // without a table row are not shown.
    if (!ASN1_BIT_STRING_get_bit(rflags, pbn->bitnum)) continue;
    if (!first) BIO_puts(out, ", ");
    first = false;
    BIO_puts(out, pbn->lname);
  }
  // Here first is still true only if no known bit was set, which covers an empty string as well.
  BIO_puts(out, first ? "<EMPTY>\n" : "\n");
  return 1;
}

// These wrappers bind the item to the C interface. The item accessor is how other tables and
// method records refer to the type.
extern "C" const ASN1_ITEM* DIST_POINT_NAME_item(void) { return &dpn_item; }
extern "C" DIST_POINT_NAME* DIST_POINT_NAME_new(void) { return asn1::make<DIST_POINT_NAME>(&dpn_item); }
// Also releases dpname, through the callback attached to the item.
extern "C" void DIST_POINT_NAME_free(DIST_POINT_NAME* a) { asn1::release(a, &dpn_item); }
extern "C" DIST_POINT_NAME* d2i_DIST_POINT_NAME(DIST_POINT_NAME** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &dpn_item);
}
// A dpname filled in later does not change the encoding, since no template covers it.
extern "C" int i2d_DIST_POINT_NAME(DIST_POINT_NAME* a, unsigned char** out) { return asn1::i2d(a, out, &dpn_item); }

extern "C" const ASN1_ITEM* DIST_POINT_item(void) { return &dist_point_item; }
extern "C" DIST_POINT* DIST_POINT_new(void) { return asn1::make<DIST_POINT>(&dist_point_item); }
// Frees the nested name, reasons and issuer list too, so callers can drop a half-built point with
// this one call.
extern "C" void DIST_POINT_free(DIST_POINT* a) { asn1::release(a, &dist_point_item); }
extern "C" DIST_POINT* d2i_DIST_POINT(DIST_POINT** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &dist_point_item);
}
extern "C" int i2d_DIST_POINT(DIST_POINT* a, unsigned char** out) { return asn1::i2d(a, out, &dist_point_item); }

// Given as the item accessor by both the distribution points and the freshest CRL methods, which
// therefore share one encoding.
extern "C" const ASN1_ITEM* CRL_DIST_POINTS_item(void) { return &crl_dist_points_item; }
extern "C" CRL_DIST_POINTS* CRL_DIST_POINTS_new(void) { return asn1::make<CRL_DIST_POINTS>(&crl_dist_points_item); }
extern "C" void CRL_DIST_POINTS_free(CRL_DIST_POINTS* a) { asn1::release(a, &crl_dist_points_item); }
extern "C" CRL_DIST_POINTS* d2i_CRL_DIST_POINTS(CRL_DIST_POINTS** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &crl_dist_points_item);
}
extern "C" int i2d_CRL_DIST_POINTS(CRL_DIST_POINTS* a, unsigned char** out) {
  return asn1::i2d(a, out, &crl_dist_points_item);
}

// Its distpoint field uses the same name item as DIST_POINT, so dpname is set to null and freed in
// the same way here.
extern "C" const ASN1_ITEM* ISSUING_DIST_POINT_item(void) { return &idp_item; }
extern "C" ISSUING_DIST_POINT* ISSUING_DIST_POINT_new(void) { return asn1::make<ISSUING_DIST_POINT>(&idp_item); }
extern "C" void ISSUING_DIST_POINT_free(ISSUING_DIST_POINT* a) { asn1::release(a, &idp_item); }
extern "C" ISSUING_DIST_POINT* d2i_ISSUING_DIST_POINT(ISSUING_DIST_POINT** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &idp_item);
}
extern "C" int i2d_ISSUING_DIST_POINT(ISSUING_DIST_POINT* a, unsigned char** out) {
  return asn1::i2d(a, out, &idp_item);
}
