// Fuzz target of the header codec and the item decoder: every input is read
// as headers and decoded as each item; what decodes is encoded, and that
// encoding must decode and encode to the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "crypto/asn1/item.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1t.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

struct Record {
  ASN1_OBJECT* type;
  ASN1_INTEGER* version;
  ASN1_OCTET_STRING embedded;
  int flag;
  TOLVANE_STACK* set;
  TOLVANE_STACK* list;
  ASN1_STRING* text;
  ASN1_VALUE* detail;
  ASN1_ENCODING enc;
};

const ASN1_ITEM* record_detail_adb();

constexpr ASN1_ADB_TABLE detail_rows[] = {
    {64, asn1::field(offsetof(Record, detail), "detail.number", ASN1_INTEGER_item).explicit_tag(4)},
    {6, asn1::field(offsetof(Record, detail), "detail.bits", ASN1_BIT_STRING_item)},
};
constexpr ASN1_TEMPLATE detail_default = asn1::field(offsetof(Record, detail), "detail.other", ASN1_ANY_item);
constexpr ASN1_ADB detail_adb = asn1::adb(offsetof(Record, type), detail_rows, &detail_default);
const ASN1_ITEM* record_detail_adb() { return asn1::adb_item(&detail_adb); }

constexpr ASN1_TEMPLATE record_fields[] = {
    asn1::field(offsetof(Record, type), "type", ASN1_OBJECT_item),
    asn1::field(offsetof(Record, version), "version", ASN1_INTEGER_item).explicit_tag(0).optional(),
    asn1::field(offsetof(Record, embedded), "embedded", ASN1_OCTET_STRING_item).embed().optional(),
    asn1::field(offsetof(Record, flag), "flag", ASN1_FBOOLEAN_item).optional(),
    asn1::field(offsetof(Record, set), "set", ASN1_ANY_item).set_of().implicit_tag(1).optional(),
    asn1::field(offsetof(Record, list), "list", ASN1_UTF8STRING_item).sequence_of().explicit_tag(2).optional(),
    asn1::field(offsetof(Record, text), "text", DIRECTORYSTRING_item).optional(),
    asn1::adb_field("Record", record_detail_adb),
};
constexpr ASN1_AUX record_aux = asn1::aux(ASN1_AFLG_ENCODING, nullptr, 0, 0, offsetof(Record, enc));
constexpr ASN1_ITEM record_item = asn1::sequence<Record>("Record", record_fields, &record_aux);

void round_trip(const unsigned char* data, size_t size, const ASN1_ITEM* it) {
  const unsigned char* p = data;
  ASN1_VALUE* v = ASN1_item_d2i(nullptr, &p, static_cast<long>(size), it);
  if (v == nullptr) return;
  if (p < data || p > data + size) std::abort();
  unsigned char* first = nullptr;
  int len1 = ASN1_item_i2d(v, &first, it);
  ASN1_item_free(v, it);
  if (len1 <= 0) return;
  // What was decoded encodes to bytes that decode again, to their end, and
  // encode the same way once more. The one refusal allowed: an ANY keeps
  // the bytes of a SEQUENCE or a tagged value as read, and the header
  // reader wants one octet after a long-form length, which such a value
  // may not have once it ends a definite-length encoding.
  ERR_clear_error();
  p = first;
  ASN1_VALUE* w = ASN1_item_d2i(nullptr, &p, len1, it);
  if (w == nullptr) {
    bool header_at_end = false;
    for (unsigned long e; (e = ERR_get_error()) != 0;)
      header_at_end |= ERR_GET_REASON(e) == ASN1_R_HEADER_TOO_LONG;
    if (!header_at_end) std::abort();
    CRYPTO_free(first, __FILE__, __LINE__);
    return;
  }
  if (p != first + len1) std::abort();
  unsigned char* second = nullptr;
  int len2 = ASN1_item_i2d(w, &second, it);
  if (len2 != len1 || std::memcmp(first, second, static_cast<size_t>(len1)) != 0) std::abort();
  CRYPTO_free(second, __FILE__, __LINE__);
  ASN1_item_free(w, it);
  CRYPTO_free(first, __FILE__, __LINE__);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  const unsigned char* p = data;
  long remaining = static_cast<long>(size);
  while (remaining > 0) {
    long len;
    int tag, xclass;
    const unsigned char* start = p;
    int r = ASN1_get_object(&p, &len, &tag, &xclass, remaining);
    if (r & 0x80) break;
    if (p <= start || p > data + size) std::abort();
    remaining -= p - start;
  }
  const ASN1_ITEM* items[] = {&record_item,          ASN1_ANY_item(),      ASN1_SEQUENCE_ANY_item(),
                              ASN1_SET_ANY_item(),   DIRECTORYSTRING_item(), ASN1_TIME_item(),
                              ASN1_INTEGER_item(),   ASN1_OBJECT_item(),   ASN1_BIT_STRING_item(),
                              ASN1_OCTET_STRING_item(), ASN1_PRINTABLE_item(), ASN1_BOOLEAN_item(),
                              NETSCAPE_CERT_SEQUENCE_item()};
  for (const ASN1_ITEM* it : items) round_trip(data, size, it);
  ERR_clear_error();
  return 0;
}
