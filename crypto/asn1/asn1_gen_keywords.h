// The keywords of the ASN.1 generator's text form: universal type names and
// the tagging and wrapping modifiers.
#pragma once

// Codes of the modifiers; codes below asn1_gen_modifier are universal tags.
constexpr int asn1_gen_modifier = 0x10000;
constexpr int ASN1_GEN_FLAG_IMP = asn1_gen_modifier | 1;
constexpr int ASN1_GEN_FLAG_EXP = asn1_gen_modifier | 2;
constexpr int ASN1_GEN_FLAG_BITWRAP = asn1_gen_modifier | 4;
constexpr int ASN1_GEN_FLAG_OCTWRAP = asn1_gen_modifier | 5;
constexpr int ASN1_GEN_FLAG_SEQWRAP = asn1_gen_modifier | 6;
constexpr int ASN1_GEN_FLAG_SETWRAP = asn1_gen_modifier | 7;
constexpr int ASN1_GEN_FLAG_FORMAT = asn1_gen_modifier | 8;

// The code of the keyword of exactly len characters (case matters), or -1.
int asn1_str2tag(const char* tagstr, int len);
