// The professional admissions extension: its records, their accessors and
// its printer.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "tolvane/bio.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Codes the admissions records to and from ASN.1, gives callers get and set access to their
// members, and prints a decoded value as indented text. The tables nest from naming authority
// through profession info and admissions to the outer syntax, referring to inner records by
// accessor. Printing starts at i2r_ADMISSION_SYNTAX, which walks the same nesting with a printer
// whose ok flag carries the first failure, so later writes do nothing and the result is -1. The
// get functions lend pointers that the record still owns, while the set functions free the old
// member and take over the new one.
constexpr ASN1_TEMPLATE naming_authority_fields[] = {
    asn1::field(offsetof(NAMING_AUTHORITY, namingAuthorityId), "namingAuthorityId", ASN1_OBJECT_item).optional(),
    asn1::field(offsetof(NAMING_AUTHORITY, namingAuthorityUrl), "namingAuthorityUrl", ASN1_IA5STRING_item).optional(),
    asn1::field(offsetof(NAMING_AUTHORITY, namingAuthorityText), "namingAuthorityText", DIRECTORYSTRING_item)
        .optional(),
};
constexpr ASN1_ITEM naming_authority_item =
    asn1::sequence<NAMING_AUTHORITY>("NAMING_AUTHORITY", naming_authority_fields);
const ASN1_ITEM* naming_authority_accessor() { return &naming_authority_item; }

// Without explicit tag 0 a decoder could not tell namingAuthority from professionItems, as both
// begin with a SEQUENCE tag. The optional fields after professionItems differ in their universal
// types, so they need no tags.
constexpr ASN1_TEMPLATE profession_info_fields[] = {
    asn1::field(offsetof(PROFESSION_INFO, namingAuthority), "namingAuthority", naming_authority_accessor)
        .explicit_tag(0)
        .optional(),
    asn1::field(offsetof(PROFESSION_INFO, professionItems), "professionItems", DIRECTORYSTRING_item).sequence_of(),
    asn1::field(offsetof(PROFESSION_INFO, professionOIDs), "professionOIDs", ASN1_OBJECT_item).sequence_of().optional(),
    asn1::field(offsetof(PROFESSION_INFO, registrationNumber), "registrationNumber", ASN1_PRINTABLESTRING_item)
        .optional(),
    asn1::field(offsetof(PROFESSION_INFO, addProfessionInfo), "addProfessionInfo", ASN1_OCTET_STRING_item)
        .optional(),
};
constexpr ASN1_ITEM profession_info_item = asn1::sequence<PROFESSION_INFO>("PROFESSION_INFO", profession_info_fields);
const ASN1_ITEM* profession_info_accessor() { return &profession_info_item; }

// admissionAuthority is a general name, which is a choice, and ASN.1 lets a choice be tagged only
// explicitly. Tag 1 keeps an optional namingAuthority apart from the SEQUENCE OF that follows it.
constexpr ASN1_TEMPLATE admissions_fields[] = {
    asn1::field(offsetof(ADMISSIONS, admissionAuthority), "admissionAuthority", GENERAL_NAME_item)
        .explicit_tag(0)
        .optional(),
    asn1::field(offsetof(ADMISSIONS, namingAuthority), "namingAuthority", naming_authority_accessor)
        .explicit_tag(1)
        .optional(),
    asn1::field(offsetof(ADMISSIONS, professionInfos), "professionInfos", profession_info_accessor).sequence_of(),
};
constexpr ASN1_ITEM admissions_item = asn1::sequence<ADMISSIONS>("ADMISSIONS", admissions_fields);
const ASN1_ITEM* admissions_accessor() { return &admissions_item; }

// No tag is needed here: a general name starts with a context tag and the list after it with a
// SEQUENCE tag, so an absent admissionAuthority is still recognised.
constexpr ASN1_TEMPLATE admission_syntax_fields[] = {
    asn1::field(offsetof(ADMISSION_SYNTAX, admissionAuthority), "admissionAuthority", GENERAL_NAME_item).optional(),
    asn1::field(offsetof(ADMISSION_SYNTAX, contentsOfAdmissions), "contentsOfAdmissions", admissions_accessor)
        .sequence_of(),
};
constexpr ASN1_ITEM admission_syntax_item =
    asn1::sequence<ADMISSION_SYNTAX>("ADMISSION_SYNTAX", admission_syntax_fields);

// A write that reports 0 or less ends the printing.
struct printer {
  // Borrowed from the caller; the printer neither flushes nor frees it.
  BIO* out;
  // Once false it stays false, as no method sets it back.
  bool ok = true;

  // A format that expands to nothing would stop the printing too: "%*s" with indent 0 writes no
  // characters. The formats used here therefore need their literal text or newline.
  template <class... A>
  void printf(const char* format, A... args) {
    if (ok && BIO_printf(out, format, args...) <= 0) ok = false;
  }
  void string(const ASN1_STRING* s) {
    if (ok && ASN1_STRING_print(out, s) <= 0) ok = false;
  }
  void name(GENERAL_NAME* gen) {
    if (ok && GENERAL_NAME_print(out, gen) <= 0) ok = false;
  }
  // The long name and the dotted form in parentheses, or the dotted form.
  void object(const ASN1_OBJECT* obj) {
    char objbuf[128];
    // NID_undef means the object is not a registered one and has no long name to show.
    const int nid = OBJ_obj2nid(obj);
    const char* ln = nid != NID_undef ? OBJ_nid2ln(nid) : nullptr;
    // The final 1 asks for the dotted digits even when the object has a name, so the name is not
    // printed twice.
    OBJ_obj2txt(objbuf, sizeof objbuf, obj, 1);
    printf("%s%s%s%s\n", ln != nullptr ? ln : "", ln != nullptr ? " (" : "", objbuf, ln != nullptr ? ")" : "");
  }

  void naming_authority(const NAMING_AUTHORITY* na, int indent) {
    // The encoding allows all three members to be absent, but a naming authority with none of them
    // fails the whole print.
    if (na->namingAuthorityId == nullptr && na->namingAuthorityText == nullptr &&
        na->namingAuthorityUrl == nullptr) {
      ok = false;
      return;
    }
    printf("%*snamingAuthority: ", indent, "");
    if (na->namingAuthorityId != nullptr) {
      printf("%*s  admissionAuthorityId: ", indent, "");
      object(na->namingAuthorityId);
    }
    // The text is printed ahead of the URL, although the encoding holds them the other way round.
    if (na->namingAuthorityText != nullptr) {
      printf("%*s  namingAuthorityText: ", indent, "");
      string(na->namingAuthorityText);
      printf("\n");
    }
    if (na->namingAuthorityUrl != nullptr) {
      printf("%*s  namingAuthorityUrl: ", indent, "");
      string(na->namingAuthorityUrl);
      printf("\n");
    }
  }

  // The indent is that of the enclosing entry, and deeper levels are fixed spaces in the formats:
  // with indent 4 the heading follows 6 spaces and the list items 10.
  void profession_info(const PROFESSION_INFO* pinfo, int indent, int number) {
    printf("%*s  Profession Info Entry %0d:\n", indent, "", number);
    if (pinfo->registrationNumber != nullptr) {
      printf("%*s    registrationNumber: ", indent, "");
      string(pinfo->registrationNumber);
      printf("\n");
    }
    if (pinfo->namingAuthority != nullptr) naming_authority(pinfo->namingAuthority, indent + 2);
    // The field is mandatory in the encoding, but a record filled through the set functions can
    // still hold null here.
    if (pinfo->professionItems != nullptr) {
      printf("%*s    Info Entries:\n", indent, "");
      // Testing ok ends the loop at the first failed write instead of stepping through the rest
      // with nothing printed.
      for (int k = 0; ok && k < sk_ASN1_STRING_num(pinfo->professionItems); ++k) {
        printf("%*s      ", indent, "");
        string(sk_ASN1_STRING_value(pinfo->professionItems, k));
        printf("\n");
      }
    }
    if (pinfo->professionOIDs != nullptr) {
      printf("%*s    Profession OIDs:\n", indent, "");
      for (int k = 0; ok && k < sk_ASN1_OBJECT_num(pinfo->professionOIDs); ++k) {
        printf("%*s      ", indent, "");
        object(sk_ASN1_OBJECT_value(pinfo->professionOIDs, k));
      }
    }
  }
};

// The input must be a non-null ADMISSION_SYNTAX. The result is 1 when everything was written and
// -1 otherwise; on failure, text already written stays in bp.
int i2r_ADMISSION_SYNTAX(const X509V3_EXT_METHOD* /*method*/, void* in, BIO* bp, int indent) {
  const auto* admission = static_cast<const ADMISSION_SYNTAX*>(in);
  printer p{bp};
  if (admission->admissionAuthority != nullptr) {
    p.printf("%*sadmissionAuthority:\n", indent, "");
    p.printf("%*s  ", indent, "");
    p.name(admission->admissionAuthority);
    p.printf("\n");
  }
  for (int i = 0; p.ok && i < sk_ADMISSIONS_num(admission->contentsOfAdmissions); ++i) {
    const ADMISSIONS* entry = sk_ADMISSIONS_value(admission->contentsOfAdmissions, i);
    p.printf("%*sEntry %0d:\n", indent, "", 1 + i);
    if (entry->admissionAuthority != nullptr) {
      p.printf("%*s  admissionAuthority:\n", indent, "");
      p.printf("%*s    ", indent, "");
      p.name(entry->admissionAuthority);
      p.printf("\n");
    }
    if (entry->namingAuthority != nullptr) p.naming_authority(entry->namingAuthority, indent);
    // Numbering restarts at 1 for each admissions entry. Because p.ok is tested first, a failure
    // in the naming authority above skips the whole list.
    for (int j = 0; p.ok && j < sk_PROFESSION_INFO_num(entry->professionInfos); ++j) {
      p.profession_info(sk_PROFESSION_INFO_value(entry->professionInfos, j), indent, 1 + j);
    }
  }
  return p.ok ? 1 : -1;
}

}  // namespace

QZ_ASN1_RECORD_OPERATIONS(NAMING_AUTHORITY, naming_authority_item)
QZ_ASN1_RECORD_OPERATIONS(PROFESSION_INFO, profession_info_item)
QZ_ASN1_RECORD_OPERATIONS(ADMISSIONS, admissions_item)
QZ_ASN1_RECORD_OPERATIONS(ADMISSION_SYNTAX, admission_syntax_item)

extern "C" const ASN1_OBJECT* NAMING_AUTHORITY_get0_authorityId(const NAMING_AUTHORITY* n) {
  // The pointer is null when the member is absent, and it is valid only until the record is freed
  // or the member is set again. The other get functions follow the same rule.
  return n->namingAuthorityId;
}
extern "C" const ASN1_IA5STRING* NAMING_AUTHORITY_get0_authorityURL(const NAMING_AUTHORITY* n) {
  return n->namingAuthorityUrl;
}
extern "C" const ASN1_STRING* NAMING_AUTHORITY_get0_authorityText(const NAMING_AUTHORITY* n) {
  return n->namingAuthorityText;
}
// Takes ownership of id, and null clears the member. The old object is freed first, so id must not
// be the one already held, and pointers obtained earlier from the get function go stale. The other
// set functions work the same way.
extern "C" void NAMING_AUTHORITY_set0_authorityId(NAMING_AUTHORITY* n, ASN1_OBJECT* id) {
  ASN1_OBJECT_free(n->namingAuthorityId);
  n->namingAuthorityId = id;
}
extern "C" void NAMING_AUTHORITY_set0_authorityURL(NAMING_AUTHORITY* n, ASN1_IA5STRING* u) {
  ASN1_IA5STRING_free(n->namingAuthorityUrl);
  n->namingAuthorityUrl = u;
}
// The text is a DIRECTORYSTRING, a choice among several string types, so it is handled through the
// general ASN1_STRING type.
extern "C" void NAMING_AUTHORITY_set0_authorityText(NAMING_AUTHORITY* n, ASN1_STRING* t) {
  ASN1_STRING_free(n->namingAuthorityText);
  n->namingAuthorityText = t;
}

extern "C" const GENERAL_NAME* ADMISSION_SYNTAX_get0_admissionAuthority(const ADMISSION_SYNTAX* as) {
  return as->admissionAuthority;
}
extern "C" void ADMISSION_SYNTAX_set0_admissionAuthority(ADMISSION_SYNTAX* as, GENERAL_NAME* aa) {
  GENERAL_NAME_free(as->admissionAuthority);
  as->admissionAuthority = aa;
}
extern "C" const STACK_OF(ADMISSIONS)* ADMISSION_SYNTAX_get0_contentsOfAdmissions(const ADMISSION_SYNTAX* as) {
  return as->contentsOfAdmissions;
}
// The list and its entries both pass to the record, which is why the old ones are released
// together. The field is not optional in the table, so a record meant for encoding needs a list
// here.
extern "C" void ADMISSION_SYNTAX_set0_contentsOfAdmissions(ADMISSION_SYNTAX* as, STACK_OF(ADMISSIONS)* a) {
  sk_ADMISSIONS_pop_free(as->contentsOfAdmissions, ADMISSIONS_free);
  as->contentsOfAdmissions = a;
}

extern "C" const GENERAL_NAME* ADMISSIONS_get0_admissionAuthority(const ADMISSIONS* a) {
  return a->admissionAuthority;
}
// This authority belongs to the single entry and is separate from the one in ADMISSION_SYNTAX;
// setting either leaves the other alone.
extern "C" void ADMISSIONS_set0_admissionAuthority(ADMISSIONS* a, GENERAL_NAME* aa) {
  GENERAL_NAME_free(a->admissionAuthority);
  a->admissionAuthority = aa;
}
extern "C" const NAMING_AUTHORITY* ADMISSIONS_get0_namingAuthority(const ADMISSIONS* a) {
  return a->namingAuthority;
}
extern "C" void ADMISSIONS_set0_namingAuthority(ADMISSIONS* a, NAMING_AUTHORITY* na) {
  NAMING_AUTHORITY_free(a->namingAuthority);
  a->namingAuthority = na;
}
extern "C" const PROFESSION_INFOS* ADMISSIONS_get0_professionInfos(const ADMISSIONS* a) {
  return a->professionInfos;
}
extern "C" void ADMISSIONS_set0_professionInfos(ADMISSIONS* a, PROFESSION_INFOS* pi) {
  sk_PROFESSION_INFO_pop_free(a->professionInfos, PROFESSION_INFO_free);
  a->professionInfos = pi;
}

// The octets are handed out as they are, with no interpretation of their content.
extern "C" const ASN1_OCTET_STRING* PROFESSION_INFO_get0_addProfessionInfo(const PROFESSION_INFO* pi) {
  return pi->addProfessionInfo;
}
extern "C" void PROFESSION_INFO_set0_addProfessionInfo(PROFESSION_INFO* pi, ASN1_OCTET_STRING* aos) {
  ASN1_OCTET_STRING_free(pi->addProfessionInfo);
  pi->addProfessionInfo = aos;
}
extern "C" const NAMING_AUTHORITY* PROFESSION_INFO_get0_namingAuthority(const PROFESSION_INFO* pi) {
  return pi->namingAuthority;
}
// A NAMING_AUTHORITY has one owner: the same object cannot also be given to an ADMISSIONS, since
// each record would free it.
extern "C" void PROFESSION_INFO_set0_namingAuthority(PROFESSION_INFO* pi, NAMING_AUTHORITY* na) {
  NAMING_AUTHORITY_free(pi->namingAuthority);
  pi->namingAuthority = na;
}
extern "C" const STACK_OF(ASN1_STRING)* PROFESSION_INFO_get0_professionItems(const PROFESSION_INFO* pi) {
  return pi->professionItems;
}
extern "C" void PROFESSION_INFO_set0_professionItems(PROFESSION_INFO* pi, STACK_OF(ASN1_STRING)* as) {
  sk_ASN1_STRING_pop_free(pi->professionItems, ASN1_STRING_free);
  pi->professionItems = as;
}
extern "C" const STACK_OF(ASN1_OBJECT)* PROFESSION_INFO_get0_professionOIDs(const PROFESSION_INFO* pi) {
  return pi->professionOIDs;
}
// Null leaves the list out of the encoding, as the field is optional.
extern "C" void PROFESSION_INFO_set0_professionOIDs(PROFESSION_INFO* pi, STACK_OF(ASN1_OBJECT)* po) {
  sk_ASN1_OBJECT_pop_free(pi->professionOIDs, ASN1_OBJECT_free);
  pi->professionOIDs = po;
}
extern "C" const ASN1_PRINTABLESTRING* PROFESSION_INFO_get0_registrationNumber(const PROFESSION_INFO* pi) {
  return pi->registrationNumber;
}
extern "C" void PROFESSION_INFO_set0_registrationNumber(PROFESSION_INFO* pi, ASN1_PRINTABLESTRING* rn) {
  ASN1_PRINTABLESTRING_free(pi->registrationNumber);
  pi->registrationNumber = rn;
}

// Of the text handlers only the i2r printer is set, so the extension can be shown but not built
// from configuration text.
extern "C" const X509V3_EXT_METHOD v3_admission = {
    NID_Professional_Information_or_basis_for_Admission, 0, ADMISSION_SYNTAX_item, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, i2r_ADMISSION_SYNTAX, nullptr, nullptr,
};
