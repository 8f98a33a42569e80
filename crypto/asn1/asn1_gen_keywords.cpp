// The generator's keyword table, searched in order.
#include "crypto/asn1/asn1_gen_keywords.h"

#include <iterator>
#include <string_view>

#include "tolvane/asn1.h"

namespace {

// Maps the words of the generator's text form to type tags or modifier codes. asn1_str2tag walks
// the table and returns the code of the entry whose text equals the given characters. Several
// spellings may share a code, as "INT" and "INTEGER" do.
struct keyword {
  std::string_view text;
  int code;
};

// Spelling is exact, including case: "UTF8String" and "GeneralString" are found, while
// "UTF8STRING" and "GENERALSTRING" are not. No text occurs twice, so the order does not affect the
// result.
constexpr keyword keywords[] = {
    {"BOOL", V_ASN1_BOOLEAN},
    {"BOOLEAN", V_ASN1_BOOLEAN},
    {"NULL", V_ASN1_NULL},
    {"INT", V_ASN1_INTEGER},
    {"INTEGER", V_ASN1_INTEGER},
    {"ENUM", V_ASN1_ENUMERATED},
    {"ENUMERATED", V_ASN1_ENUMERATED},
    {"OID", V_ASN1_OBJECT},
    {"OBJECT", V_ASN1_OBJECT},
    {"UTCTIME", V_ASN1_UTCTIME},
    {"UTC", V_ASN1_UTCTIME},
    {"GENERALIZEDTIME", V_ASN1_GENERALIZEDTIME},
    {"GENTIME", V_ASN1_GENERALIZEDTIME},
    {"OCT", V_ASN1_OCTET_STRING},
    {"OCTETSTRING", V_ASN1_OCTET_STRING},
    {"BITSTR", V_ASN1_BIT_STRING},
    {"BITSTRING", V_ASN1_BIT_STRING},
    {"UNIVERSALSTRING", V_ASN1_UNIVERSALSTRING},
    {"UNIV", V_ASN1_UNIVERSALSTRING},
    {"IA5", V_ASN1_IA5STRING},
    {"IA5STRING", V_ASN1_IA5STRING},
    {"UTF8", V_ASN1_UTF8STRING},
    {"UTF8String", V_ASN1_UTF8STRING},
    {"BMP", V_ASN1_BMPSTRING},
    {"BMPSTRING", V_ASN1_BMPSTRING},
    {"VISIBLESTRING", V_ASN1_VISIBLESTRING},
    {"VISIBLE", V_ASN1_VISIBLESTRING},
    {"PRINTABLESTRING", V_ASN1_PRINTABLESTRING},
    {"PRINTABLE", V_ASN1_PRINTABLESTRING},
    {"T61", V_ASN1_T61STRING},
    {"T61STRING", V_ASN1_T61STRING},
    {"TELETEXSTRING", V_ASN1_T61STRING},
    {"GeneralString", V_ASN1_GENERALSTRING},
    {"GENSTR", V_ASN1_GENERALSTRING},
    {"NUMERIC", V_ASN1_NUMERICSTRING},
    {"NUMERICSTRING", V_ASN1_NUMERICSTRING},
    {"SEQUENCE", V_ASN1_SEQUENCE},
    {"SEQ", V_ASN1_SEQUENCE},
    {"SET", V_ASN1_SET},
    {"EXP", ASN1_GEN_FLAG_EXP},
    {"EXPLICIT", ASN1_GEN_FLAG_EXP},
    {"IMP", ASN1_GEN_FLAG_IMP},
    {"IMPLICIT", ASN1_GEN_FLAG_IMP},
    {"OCTWRAP", ASN1_GEN_FLAG_OCTWRAP},
    {"SEQWRAP", ASN1_GEN_FLAG_SEQWRAP},
    {"SETWRAP", ASN1_GEN_FLAG_SETWRAP},
    {"BITWRAP", ASN1_GEN_FLAG_BITWRAP},
    {"FORM", ASN1_GEN_FLAG_FORMAT},
    {"FORMAT", ASN1_GEN_FLAG_FORMAT},
};
// Stops the build when an entry is added or lost without this number being changed too.
static_assert(std::size(keywords) == 49);

}  // namespace

int asn1_str2tag(const char* tagstr, int len) {
  // tagstr need not be terminated, and len must not be negative. Lengths take part in the
  // comparison, so "INT" never matches the start of "INTEGER".
  const std::string_view text(tagstr, static_cast<std::size_t>(len));
  for (const keyword& k : keywords) {
    if (k.text == text) return k.code;
  }
  return -1;
}
