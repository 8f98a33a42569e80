// The items of the universal types and their typed operations.
#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/item.h"

namespace {

constexpr ASN1_ITEM asn1_octet_string_item = asn1::primitive(4, "ASN1_OCTET_STRING");
constexpr ASN1_ITEM asn1_integer_item = asn1::primitive(2, "ASN1_INTEGER");
constexpr ASN1_ITEM asn1_enumerated_item = asn1::primitive(10, "ASN1_ENUMERATED");
constexpr ASN1_ITEM asn1_bit_string_item = asn1::primitive(3, "ASN1_BIT_STRING");
constexpr ASN1_ITEM asn1_utf8string_item = asn1::primitive(12, "ASN1_UTF8STRING");
constexpr ASN1_ITEM asn1_printablestring_item = asn1::primitive(19, "ASN1_PRINTABLESTRING");
constexpr ASN1_ITEM asn1_t61string_item = asn1::primitive(20, "ASN1_T61STRING");
constexpr ASN1_ITEM asn1_ia5string_item = asn1::primitive(22, "ASN1_IA5STRING");
constexpr ASN1_ITEM asn1_generalstring_item = asn1::primitive(27, "ASN1_GENERALSTRING");
constexpr ASN1_ITEM asn1_utctime_item = asn1::primitive(23, "ASN1_UTCTIME");
constexpr ASN1_ITEM asn1_generalizedtime_item = asn1::primitive(24, "ASN1_GENERALIZEDTIME");
constexpr ASN1_ITEM asn1_visiblestring_item = asn1::primitive(26, "ASN1_VISIBLESTRING");
constexpr ASN1_ITEM asn1_universalstring_item = asn1::primitive(28, "ASN1_UNIVERSALSTRING");
constexpr ASN1_ITEM asn1_bmpstring_item = asn1::primitive(30, "ASN1_BMPSTRING");
constexpr ASN1_ITEM asn1_time_item = asn1::mstring(B_ASN1_TIME, "ASN1_TIME");
constexpr ASN1_ITEM asn1_printable_item = asn1::mstring(B_ASN1_PRINTABLE, "ASN1_PRINTABLE");
constexpr ASN1_ITEM displaytext_item = asn1::mstring(B_ASN1_DISPLAYTEXT, "DISPLAYTEXT");
constexpr ASN1_ITEM directorystring_item = asn1::mstring(B_ASN1_DIRECTORYSTRING, "DIRECTORYSTRING");
constexpr ASN1_ITEM null_item = asn1::primitive(V_ASN1_NULL, "ASN1_NULL");
constexpr ASN1_ITEM object_item = asn1::primitive(V_ASN1_OBJECT, "ASN1_OBJECT");
constexpr ASN1_ITEM any_item = asn1::primitive(V_ASN1_ANY, "ASN1_ANY");
constexpr ASN1_ITEM sequence_item = asn1::primitive(V_ASN1_SEQUENCE, "ASN1_SEQUENCE");
// The size word of a BOOLEAN item is its default: -1 none, 1 TRUE, 0 FALSE.
constexpr ASN1_ITEM boolean_item = asn1::primitive(V_ASN1_BOOLEAN, "ASN1_BOOLEAN", -1);
constexpr ASN1_ITEM tboolean_item = asn1::primitive(V_ASN1_BOOLEAN, "ASN1_TBOOLEAN", 1);
constexpr ASN1_ITEM fboolean_item = asn1::primitive(V_ASN1_BOOLEAN, "ASN1_FBOOLEAN", 0);
// Its size word marks content that may be streamed.
constexpr ASN1_ITEM octet_string_ndef_item =
    asn1::primitive(V_ASN1_OCTET_STRING, "ASN1_OCTET_STRING_NDEF", ASN1_TFLG_NDEF);
constexpr ASN1_TEMPLATE sequence_any_field =
    asn1::field(0, "ASN1_SEQUENCE_ANY", ASN1_ANY_item).sequence_of();
constexpr ASN1_TEMPLATE set_any_field = asn1::field(0, "ASN1_SET_ANY", ASN1_ANY_item).set_of();
constexpr ASN1_ITEM sequence_any_item = asn1::item_template("ASN1_SEQUENCE_ANY", &sequence_any_field);
constexpr ASN1_ITEM set_any_item = asn1::item_template("ASN1_SET_ANY", &set_any_field);

}  // namespace

extern "C" const ASN1_ITEM* ASN1_OCTET_STRING_item(void) { return &asn1_octet_string_item; }
extern "C" ASN1_OCTET_STRING* ASN1_OCTET_STRING_new(void) { return ASN1_STRING_type_new(4); }
extern "C" void ASN1_OCTET_STRING_free(ASN1_OCTET_STRING* a) { ASN1_STRING_free(a); }
extern "C" ASN1_OCTET_STRING* d2i_ASN1_OCTET_STRING(ASN1_OCTET_STRING** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &asn1_octet_string_item);
}
extern "C" int i2d_ASN1_OCTET_STRING(ASN1_OCTET_STRING* a, unsigned char** out) { return asn1::i2d(a, out, &asn1_octet_string_item); }

extern "C" const ASN1_ITEM* ASN1_INTEGER_item(void) { return &asn1_integer_item; }
extern "C" ASN1_INTEGER* ASN1_INTEGER_new(void) { return ASN1_STRING_type_new(2); }
extern "C" void ASN1_INTEGER_free(ASN1_INTEGER* a) { ASN1_STRING_free(a); }
extern "C" ASN1_INTEGER* d2i_ASN1_INTEGER(ASN1_INTEGER** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &asn1_integer_item);
}
extern "C" int i2d_ASN1_INTEGER(ASN1_INTEGER* a, unsigned char** out) { return asn1::i2d(a, out, &asn1_integer_item); }

extern "C" const ASN1_ITEM* ASN1_ENUMERATED_item(void) { return &asn1_enumerated_item; }
extern "C" ASN1_ENUMERATED* ASN1_ENUMERATED_new(void) { return ASN1_STRING_type_new(10); }
extern "C" void ASN1_ENUMERATED_free(ASN1_ENUMERATED* a) { ASN1_STRING_free(a); }
extern "C" ASN1_ENUMERATED* d2i_ASN1_ENUMERATED(ASN1_ENUMERATED** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &asn1_enumerated_item);
}
extern "C" int i2d_ASN1_ENUMERATED(ASN1_ENUMERATED* a, unsigned char** out) { return asn1::i2d(a, out, &asn1_enumerated_item); }

extern "C" const ASN1_ITEM* ASN1_BIT_STRING_item(void) { return &asn1_bit_string_item; }
extern "C" ASN1_BIT_STRING* ASN1_BIT_STRING_new(void) { return ASN1_STRING_type_new(3); }
extern "C" void ASN1_BIT_STRING_free(ASN1_BIT_STRING* a) { ASN1_STRING_free(a); }
extern "C" ASN1_BIT_STRING* d2i_ASN1_BIT_STRING(ASN1_BIT_STRING** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &asn1_bit_string_item);
}
extern "C" int i2d_ASN1_BIT_STRING(ASN1_BIT_STRING* a, unsigned char** out) { return asn1::i2d(a, out, &asn1_bit_string_item); }

extern "C" const ASN1_ITEM* ASN1_UTF8STRING_item(void) { return &asn1_utf8string_item; }
extern "C" ASN1_UTF8STRING* ASN1_UTF8STRING_new(void) { return ASN1_STRING_type_new(12); }
extern "C" void ASN1_UTF8STRING_free(ASN1_UTF8STRING* a) { ASN1_STRING_free(a); }
extern "C" ASN1_UTF8STRING* d2i_ASN1_UTF8STRING(ASN1_UTF8STRING** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &asn1_utf8string_item);
}
extern "C" int i2d_ASN1_UTF8STRING(ASN1_UTF8STRING* a, unsigned char** out) { return asn1::i2d(a, out, &asn1_utf8string_item); }

extern "C" const ASN1_ITEM* ASN1_PRINTABLESTRING_item(void) { return &asn1_printablestring_item; }
extern "C" ASN1_PRINTABLESTRING* ASN1_PRINTABLESTRING_new(void) { return ASN1_STRING_type_new(19); }
extern "C" void ASN1_PRINTABLESTRING_free(ASN1_PRINTABLESTRING* a) { ASN1_STRING_free(a); }
extern "C" ASN1_PRINTABLESTRING* d2i_ASN1_PRINTABLESTRING(ASN1_PRINTABLESTRING** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &asn1_printablestring_item);
}
extern "C" int i2d_ASN1_PRINTABLESTRING(ASN1_PRINTABLESTRING* a, unsigned char** out) { return asn1::i2d(a, out, &asn1_printablestring_item); }

extern "C" const ASN1_ITEM* ASN1_T61STRING_item(void) { return &asn1_t61string_item; }
extern "C" ASN1_T61STRING* ASN1_T61STRING_new(void) { return ASN1_STRING_type_new(20); }
extern "C" void ASN1_T61STRING_free(ASN1_T61STRING* a) { ASN1_STRING_free(a); }
extern "C" ASN1_T61STRING* d2i_ASN1_T61STRING(ASN1_T61STRING** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &asn1_t61string_item);
}
extern "C" int i2d_ASN1_T61STRING(ASN1_T61STRING* a, unsigned char** out) { return asn1::i2d(a, out, &asn1_t61string_item); }

extern "C" const ASN1_ITEM* ASN1_IA5STRING_item(void) { return &asn1_ia5string_item; }
extern "C" ASN1_IA5STRING* ASN1_IA5STRING_new(void) { return ASN1_STRING_type_new(22); }
extern "C" void ASN1_IA5STRING_free(ASN1_IA5STRING* a) { ASN1_STRING_free(a); }
extern "C" ASN1_IA5STRING* d2i_ASN1_IA5STRING(ASN1_IA5STRING** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &asn1_ia5string_item);
}
extern "C" int i2d_ASN1_IA5STRING(ASN1_IA5STRING* a, unsigned char** out) { return asn1::i2d(a, out, &asn1_ia5string_item); }

extern "C" const ASN1_ITEM* ASN1_GENERALSTRING_item(void) { return &asn1_generalstring_item; }
extern "C" ASN1_GENERALSTRING* ASN1_GENERALSTRING_new(void) { return ASN1_STRING_type_new(27); }
extern "C" void ASN1_GENERALSTRING_free(ASN1_GENERALSTRING* a) { ASN1_STRING_free(a); }
extern "C" ASN1_GENERALSTRING* d2i_ASN1_GENERALSTRING(ASN1_GENERALSTRING** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &asn1_generalstring_item);
}
extern "C" int i2d_ASN1_GENERALSTRING(ASN1_GENERALSTRING* a, unsigned char** out) { return asn1::i2d(a, out, &asn1_generalstring_item); }

extern "C" const ASN1_ITEM* ASN1_UTCTIME_item(void) { return &asn1_utctime_item; }
extern "C" ASN1_UTCTIME* ASN1_UTCTIME_new(void) { return ASN1_STRING_type_new(23); }
extern "C" void ASN1_UTCTIME_free(ASN1_UTCTIME* a) { ASN1_STRING_free(a); }
extern "C" ASN1_UTCTIME* d2i_ASN1_UTCTIME(ASN1_UTCTIME** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &asn1_utctime_item);
}
extern "C" int i2d_ASN1_UTCTIME(ASN1_UTCTIME* a, unsigned char** out) { return asn1::i2d(a, out, &asn1_utctime_item); }

extern "C" const ASN1_ITEM* ASN1_GENERALIZEDTIME_item(void) { return &asn1_generalizedtime_item; }
extern "C" ASN1_GENERALIZEDTIME* ASN1_GENERALIZEDTIME_new(void) { return ASN1_STRING_type_new(24); }
extern "C" void ASN1_GENERALIZEDTIME_free(ASN1_GENERALIZEDTIME* a) { ASN1_STRING_free(a); }
extern "C" ASN1_GENERALIZEDTIME* d2i_ASN1_GENERALIZEDTIME(ASN1_GENERALIZEDTIME** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &asn1_generalizedtime_item);
}
extern "C" int i2d_ASN1_GENERALIZEDTIME(ASN1_GENERALIZEDTIME* a, unsigned char** out) { return asn1::i2d(a, out, &asn1_generalizedtime_item); }

extern "C" const ASN1_ITEM* ASN1_VISIBLESTRING_item(void) { return &asn1_visiblestring_item; }
extern "C" ASN1_VISIBLESTRING* ASN1_VISIBLESTRING_new(void) { return ASN1_STRING_type_new(26); }
extern "C" void ASN1_VISIBLESTRING_free(ASN1_VISIBLESTRING* a) { ASN1_STRING_free(a); }
extern "C" ASN1_VISIBLESTRING* d2i_ASN1_VISIBLESTRING(ASN1_VISIBLESTRING** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &asn1_visiblestring_item);
}
extern "C" int i2d_ASN1_VISIBLESTRING(ASN1_VISIBLESTRING* a, unsigned char** out) { return asn1::i2d(a, out, &asn1_visiblestring_item); }

extern "C" const ASN1_ITEM* ASN1_UNIVERSALSTRING_item(void) { return &asn1_universalstring_item; }
extern "C" ASN1_UNIVERSALSTRING* ASN1_UNIVERSALSTRING_new(void) { return ASN1_STRING_type_new(28); }
extern "C" void ASN1_UNIVERSALSTRING_free(ASN1_UNIVERSALSTRING* a) { ASN1_STRING_free(a); }
extern "C" ASN1_UNIVERSALSTRING* d2i_ASN1_UNIVERSALSTRING(ASN1_UNIVERSALSTRING** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &asn1_universalstring_item);
}
extern "C" int i2d_ASN1_UNIVERSALSTRING(ASN1_UNIVERSALSTRING* a, unsigned char** out) { return asn1::i2d(a, out, &asn1_universalstring_item); }

extern "C" const ASN1_ITEM* ASN1_BMPSTRING_item(void) { return &asn1_bmpstring_item; }
extern "C" ASN1_BMPSTRING* ASN1_BMPSTRING_new(void) { return ASN1_STRING_type_new(30); }
extern "C" void ASN1_BMPSTRING_free(ASN1_BMPSTRING* a) { ASN1_STRING_free(a); }
extern "C" ASN1_BMPSTRING* d2i_ASN1_BMPSTRING(ASN1_BMPSTRING** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &asn1_bmpstring_item);
}
extern "C" int i2d_ASN1_BMPSTRING(ASN1_BMPSTRING* a, unsigned char** out) { return asn1::i2d(a, out, &asn1_bmpstring_item); }

extern "C" const ASN1_ITEM* ASN1_TIME_item(void) { return &asn1_time_item; }
extern "C" ASN1_TIME* ASN1_TIME_new(void) { return asn1::make<ASN1_TIME>(&asn1_time_item); }
extern "C" void ASN1_TIME_free(ASN1_TIME* a) { asn1::release(a, &asn1_time_item); }
extern "C" ASN1_TIME* d2i_ASN1_TIME(ASN1_TIME** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &asn1_time_item);
}
extern "C" int i2d_ASN1_TIME(ASN1_TIME* a, unsigned char** out) { return asn1::i2d(a, out, &asn1_time_item); }

extern "C" const ASN1_ITEM* ASN1_PRINTABLE_item(void) { return &asn1_printable_item; }
extern "C" ASN1_PRINTABLE* ASN1_PRINTABLE_new(void) { return asn1::make<ASN1_PRINTABLE>(&asn1_printable_item); }
extern "C" void ASN1_PRINTABLE_free(ASN1_PRINTABLE* a) { asn1::release(a, &asn1_printable_item); }
extern "C" ASN1_PRINTABLE* d2i_ASN1_PRINTABLE(ASN1_PRINTABLE** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &asn1_printable_item);
}
extern "C" int i2d_ASN1_PRINTABLE(ASN1_PRINTABLE* a, unsigned char** out) { return asn1::i2d(a, out, &asn1_printable_item); }

extern "C" const ASN1_ITEM* DISPLAYTEXT_item(void) { return &displaytext_item; }
extern "C" DISPLAYTEXT* DISPLAYTEXT_new(void) { return asn1::make<DISPLAYTEXT>(&displaytext_item); }
extern "C" void DISPLAYTEXT_free(DISPLAYTEXT* a) { asn1::release(a, &displaytext_item); }
extern "C" DISPLAYTEXT* d2i_DISPLAYTEXT(DISPLAYTEXT** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &displaytext_item);
}
extern "C" int i2d_DISPLAYTEXT(DISPLAYTEXT* a, unsigned char** out) { return asn1::i2d(a, out, &displaytext_item); }

extern "C" const ASN1_ITEM* DIRECTORYSTRING_item(void) { return &directorystring_item; }
extern "C" DIRECTORYSTRING* DIRECTORYSTRING_new(void) { return asn1::make<DIRECTORYSTRING>(&directorystring_item); }
extern "C" void DIRECTORYSTRING_free(DIRECTORYSTRING* a) { asn1::release(a, &directorystring_item); }
extern "C" DIRECTORYSTRING* d2i_DIRECTORYSTRING(DIRECTORYSTRING** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &directorystring_item);
}
extern "C" int i2d_DIRECTORYSTRING(DIRECTORYSTRING* a, unsigned char** out) { return asn1::i2d(a, out, &directorystring_item); }

extern "C" const ASN1_ITEM* ASN1_NULL_item(void) { return &null_item; }
extern "C" ASN1_NULL* ASN1_NULL_new(void) { return asn1::make<ASN1_NULL>(&null_item); }
extern "C" void ASN1_NULL_free(ASN1_NULL* a) { asn1::release(a, &null_item); }
extern "C" ASN1_NULL* d2i_ASN1_NULL(ASN1_NULL** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &null_item);
}
extern "C" int i2d_ASN1_NULL(ASN1_NULL* a, unsigned char** out) { return asn1::i2d(a, out, &null_item); }

extern "C" ASN1_TYPE* ASN1_TYPE_new(void) { return asn1::make<ASN1_TYPE>(&any_item); }
extern "C" void ASN1_TYPE_free(ASN1_TYPE* a) { asn1::release(a, &any_item); }
extern "C" ASN1_TYPE* d2i_ASN1_TYPE(ASN1_TYPE** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &any_item);
}
extern "C" int i2d_ASN1_TYPE(ASN1_TYPE* a, unsigned char** out) { return asn1::i2d(a, out, &any_item); }

extern "C" const ASN1_ITEM* ASN1_ANY_item(void) { return &any_item; }
extern "C" const ASN1_ITEM* ASN1_OBJECT_item(void) { return &object_item; }
extern "C" const ASN1_ITEM* ASN1_SEQUENCE_item(void) { return &sequence_item; }
extern "C" const ASN1_ITEM* ASN1_BOOLEAN_item(void) { return &boolean_item; }
extern "C" const ASN1_ITEM* ASN1_TBOOLEAN_item(void) { return &tboolean_item; }
extern "C" const ASN1_ITEM* ASN1_FBOOLEAN_item(void) { return &fboolean_item; }
extern "C" const ASN1_ITEM* ASN1_OCTET_STRING_NDEF_item(void) { return &octet_string_ndef_item; }
extern "C" const ASN1_ITEM* ASN1_SEQUENCE_ANY_item(void) { return &sequence_any_item; }
extern "C" const ASN1_ITEM* ASN1_SET_ANY_item(void) { return &set_any_item; }

extern "C" ASN1_SEQUENCE_ANY* d2i_ASN1_SEQUENCE_ANY(ASN1_SEQUENCE_ANY** a, const unsigned char** in,
                                                    long len) {
  return asn1::d2i(a, in, len, &sequence_any_item);
}
extern "C" int i2d_ASN1_SEQUENCE_ANY(const ASN1_SEQUENCE_ANY* a, unsigned char** out) {
  return asn1::i2d(a, out, &sequence_any_item);
}
extern "C" ASN1_SEQUENCE_ANY* d2i_ASN1_SET_ANY(ASN1_SEQUENCE_ANY** a, const unsigned char** in,
                                               long len) {
  return asn1::d2i(a, in, len, &set_any_item);
}
extern "C" int i2d_ASN1_SET_ANY(const ASN1_SEQUENCE_ANY* a, unsigned char** out) {
  return asn1::i2d(a, out, &set_any_item);
}
