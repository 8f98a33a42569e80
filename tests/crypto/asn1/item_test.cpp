// Sample structures with every template feature, declared as a later
// family declares its own.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crypto/asn1/asn1_test_util.h"
#include "crypto/asn1/item.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1t.h"
#include "tolvane/objects.h"

namespace {

using namespace asn1_test;

// Describes sample structures with constant template tables and drives the shared item code
// through them: creating, encoding, decoding, releasing and reporting errors. A table ties struct
// offsets to the items of the fields, so a struct, its table and the item built from both must
// change together. Tests go through decode() and der_of() and compare bytes with hex strings; bad
// input is checked by the reasons, or the type and field names, that it leaves in the error queue.
// A decoded value belongs to the test, which releases it with the matching item.
struct Pick {
  // Index of the chosen row in pick_alternatives: 0 for number, 1 for text, -1 while nothing is
  // chosen.
  int type;
  union {
    ASN1_INTEGER* number;
    ASN1_IA5STRING* text;
  } value;
};

// The last three members are bookkeeping reached through sample_aux and are not fields of the
// encoding. The others appear in sample_fields by offset.
struct Sample {
  ASN1_OBJECT* type;
  ASN1_INTEGER* version;
  // Held by value, so it lives and dies with the Sample; its EMBED flag marks that.
  ASN1_OCTET_STRING embedded;
  // Stored as a plain int, not behind a pointer. A new value holds 1, the default that the encoder
  // leaves out.
  int flag;
  ASN1_IA5STRING* implicit_text;
  TOLVANE_STACK* set;
  TOLVANE_STACK* numbers;
  Pick* pick;
  // What this points to depends on type: an ASN1_INTEGER when its NID is 64, an ASN1_TYPE
  // otherwise. Changing type without replacing detail makes the item code treat the pointer as the
  // wrong struct.
  ASN1_VALUE* detail;
  int references;
  CRYPTO_RWLOCK* lock;
  ASN1_ENCODING enc;
};

// Templates name an item by a function that returns it, so a table can refer to an item that is
// defined further down.
const ASN1_ITEM* Pick_item();
const ASN1_ITEM* Sample_detail_adb();

// Both rows share the union's offset, and their order defines the selector values. The tag of the
// second turns text "x" into 83 01 78.
constexpr ASN1_TEMPLATE pick_alternatives[] = {
    asn1::field(offsetof(Pick, value), "value.number", ASN1_INTEGER_item),
    asn1::field(offsetof(Pick, value), "value.text", ASN1_IA5STRING_item).implicit_tag(3),
};
constexpr ASN1_ITEM pick_item = asn1::choice<Pick>("Pick", offsetof(Pick, type), pick_alternatives);
const ASN1_ITEM* Pick_item() { return &pick_item; }

// The detail is an explicitly tagged INTEGER for sha1 and anything else
// for other types.
constexpr ASN1_ADB_TABLE detail_rows[] = {
    {64, asn1::field(offsetof(Sample, detail), "detail.number", ASN1_INTEGER_item).explicit_tag(4)},
};
// Used when the NID of type matches no row, so other types carry a value of any kind.
constexpr ASN1_TEMPLATE detail_default = asn1::field(offsetof(Sample, detail), "detail.other", ASN1_ANY_item);
constexpr ASN1_ADB detail_adb = asn1::adb(offsetof(Sample, type), detail_rows, &detail_default);
const ASN1_ITEM* Sample_detail_adb() { return asn1::adb_item(&detail_adb); }

// The order here is the order on the wire, and type must precede detail because it selects the
// detail's row. Explicit tags wrap the whole value (version 2 is A0 03 02 01 02), while implicit
// ones replace its tag ("hi" is 81 02 68 69).
constexpr ASN1_TEMPLATE sample_fields[] = {
    asn1::field(offsetof(Sample, type), "type", ASN1_OBJECT_item),
    asn1::field(offsetof(Sample, version), "version", ASN1_INTEGER_item).explicit_tag(0).optional(),
    asn1::field(offsetof(Sample, embedded), "embedded", ASN1_OCTET_STRING_item).embed(),
    asn1::field(offsetof(Sample, flag), "flag", ASN1_TBOOLEAN_item).optional(),
    asn1::field(offsetof(Sample, implicit_text), "implicit_text", ASN1_IA5STRING_item).implicit_tag(1).optional(),
    asn1::field(offsetof(Sample, set), "set", ASN1_OCTET_STRING_item).set_of_ordered(),
    asn1::field(offsetof(Sample, numbers), "numbers", ASN1_INTEGER_item).sequence_of().implicit_tag(2).optional(),
    asn1::field(offsetof(Sample, pick), "pick", Pick_item),
    asn1::adb_field("Sample", Sample_detail_adb),
};
// Gives the offsets that the item code needs to count references, lock, and keep the received
// bytes for re-encoding.
constexpr ASN1_AUX sample_aux = asn1::aux(ASN1_AFLG_REFCOUNT | ASN1_AFLG_ENCODING, nullptr,
                                          offsetof(Sample, references), offsetof(Sample, lock),
                                          offsetof(Sample, enc));
constexpr ASN1_ITEM sample_item = asn1::sequence<Sample>("Sample", sample_fields, &sample_aux);

struct Algor {
  ASN1_OBJECT* algorithm;
  ASN1_TYPE* parameter;
};
constexpr ASN1_TEMPLATE algor_fields[] = {
    asn1::field(offsetof(Algor, algorithm), "algorithm", ASN1_OBJECT_item),
    asn1::field(offsetof(Algor, parameter), "parameter", ASN1_ANY_item).optional(),
};
constexpr ASN1_ITEM algor_item = asn1::sequence<Algor>("Algor", algor_fields);
// Has the same fields as algor_item. The difference shows when ASN1_item_ndef_i2d encodes it, with
// an indefinite length.
constexpr ASN1_ITEM ndef_algor_item = asn1::ndef_sequence<Algor>("Algor", algor_fields);

// A node that nests itself, for the depth limit: SEQUENCE { next Node
// OPTIONAL, n INTEGER }.
struct Node {
  // Null ends the nesting; being optional, it is then left out of the encoding.
  Node* next;
  ASN1_INTEGER* n;
};
const ASN1_ITEM* Node_item();
constexpr ASN1_TEMPLATE node_fields[] = {
    asn1::field(offsetof(Node, next), "next", Node_item).optional(),
    asn1::field(offsetof(Node, n), "n", ASN1_INTEGER_item),
};
constexpr ASN1_ITEM node_item = asn1::sequence<Node>("Node", node_fields);
const ASN1_ITEM* Node_item() { return &node_item; }

// The value is the stack itself and not a struct that holds one, hence offset 0.
constexpr ASN1_TEMPLATE octets_field = asn1::field(0, "octets", ASN1_OCTET_STRING_item).sequence_of();
constexpr ASN1_ITEM octets_item = asn1::item_template("OCTETS", &octets_field);
constexpr ASN1_TEMPLATE tagged_octets_field =
    asn1::field(0, "octets", ASN1_OCTET_STRING_item).implicit_tag(5);
constexpr ASN1_ITEM tagged_octets_item = asn1::item_template("TAGGED", &tagged_octets_field);

class ItemTest : public qz_test::OpenerTest {
 protected:
  // Returns null on failure. A negative len means the whole buffer. T is not checked against the
  // item, so the caller has to pair them correctly.
  template <class T>
  T* decode(const ASN1_ITEM* it, const bytes& der, long len = -1) {
    const unsigned char* p = der.data();
    return reinterpret_cast<T*>(ASN1_item_d2i(nullptr, &p, len < 0 ? static_cast<long>(der.size()) : len, it));
  }
  // A null out makes the encoder allocate the buffer, which is copied and then freed. A failed or
  // empty encoding comes back as an empty vector.
  static bytes der_of(const void* value, const ASN1_ITEM* it) {
    unsigned char* out = nullptr;
    int len = ASN1_item_i2d(static_cast<ASN1_VALUE*>(const_cast<void*>(value)), &out, it);
    bytes result;
    if (len > 0) result.assign(out, out + len);
    CRYPTO_free(out, __FILE__, __LINE__);
    return result;
  }
};

// What the encoder writes for the sample values below; dumpasn1 checks them
// as well.
constexpr const char* sample_der =
    "30 2C 06 05 2B 0E 03 02 1A A0 03 02 01 02 04 03 65 6D 62 01 01 00 81 02 68 69"
    " 31 0A 04 01 00 04 01 FF 04 02 AA BB 83 01 78 A4 03 02 01 07";
// The optional version, flag, implicit_text and numbers are absent. The contents add up to 7 + 5 +
// 2 + 3 + 5 = 22 bytes, the 16 in the header.
constexpr const char* sample_der_from_ber =
    "30 16 06 05 2B 0E 03 02 1A 04 03 65 6D 62 31 00 02 01 05 A4 03 02 01 07";

// The new string belongs to the caller, or to the stack it is pushed on.
ASN1_OCTET_STRING* octets(const char* text) {
  ASN1_OCTET_STRING* s = ASN1_OCTET_STRING_new();
  bytes b = hex(text);
  ASN1_STRING_set(s, b.data(), static_cast<int>(b.size()));
  return s;
}

TEST_F(ItemTest, NewValueHasItsDefaults) {
  auto* s = asn1::make<Sample>(&sample_item);
  ASSERT_NE(s, nullptr);
  // The ANY DEFINED BY template lies at position 0, so construction leaves
  // the selector there absent.
  EXPECT_EQ(s->type, nullptr);
  EXPECT_EQ(s->version, nullptr);
  EXPECT_EQ(s->embedded.flags, ASN1_STRING_FLAG_EMBED);
  EXPECT_EQ(s->embedded.type, V_ASN1_OCTET_STRING);
  EXPECT_EQ(s->flag, 1);
  // A required SET OF starts as an empty stack, while the optional numbers below start as null.
  EXPECT_EQ(TOLVANE_sk_num(s->set), 0);
  EXPECT_EQ(s->numbers, nullptr);
  ASSERT_NE(s->pick, nullptr);
  EXPECT_EQ(s->pick->type, -1);
  EXPECT_EQ(s->detail, nullptr);
  EXPECT_EQ(s->references, 1);
  // Nothing has been received yet, so there is no saved encoding to return.
  EXPECT_EQ(s->enc.modified, 1);
  asn1::release(s, &sample_item);

  auto* a = asn1::make<Algor>(&algor_item);
  EXPECT_EQ(a->algorithm, OBJ_nid2obj(0));
  EXPECT_EQ(a->parameter, nullptr);
  asn1::release(a, &algor_item);
  ASN1_TYPE* any = ASN1_TYPE_new();
  EXPECT_EQ(any->type, -1);
  EXPECT_EQ(any->value.ptr, nullptr);
  ASN1_TYPE_free(any);
}

TEST_F(ItemTest, EveryTemplateFeatureRoundTrips) {
  auto* s = asn1::make<Sample>(&sample_item);
  // NID 64 is the key of the row in detail_rows, so detail has to be an ASN1_INTEGER below.
  s->type = OBJ_nid2obj(64);
  s->version = ASN1_INTEGER_new();
  ASN1_INTEGER_set(s->version, 2);
  ASN1_STRING_set(&s->embedded, "emb", 3);
  // Differs from the default 1, so it is written, as 01 01 00.
  s->flag = 0;
  s->implicit_text = ASN1_IA5STRING_new();
  ASN1_STRING_set(s->implicit_text, "hi", 2);
  // Pushed out of order on purpose. DER sorts by the encoded bytes, length included: 04 01 00,
  // then 04 01 FF, then 04 02 AA BB, so the longer string comes last although AA is below FF.
  TOLVANE_sk_push(s->set, octets("AA BB"));
  TOLVANE_sk_push(s->set, octets("FF"));
  TOLVANE_sk_push(s->set, octets("00"));
  // The selector and the union member are set together; the encoder picks the row by the selector.
  s->pick->type = 1;
  s->pick->value.text = ASN1_IA5STRING_new();
  ASN1_STRING_set(s->pick->value.text, "x", 1);
  auto* detail = ASN1_INTEGER_new();
  ASN1_INTEGER_set(detail, 7);
  s->detail = reinterpret_cast<ASN1_VALUE*>(detail);

  bytes der = der_of(s, &sample_item);
  const bytes expected = hex(sample_der);
  EXPECT_EQ(der, expected);
  // The SET OF is stored back in DER order.
  EXPECT_EQ(static_cast<ASN1_STRING*>(TOLVANE_sk_value(s->set, 0))->data[0], 0x00);
  EXPECT_EQ(static_cast<ASN1_STRING*>(TOLVANE_sk_value(s->set, 2))->length, 2);
  asn1::release(s, &sample_item);

  auto* back = decode<Sample>(&sample_item, der);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(OBJ_obj2nid(back->type), 64);
  EXPECT_EQ(ASN1_INTEGER_get(back->version), 2);
  EXPECT_EQ(back->embedded.length, 3);
  EXPECT_EQ(back->embedded.flags & ASN1_STRING_FLAG_EMBED, ASN1_STRING_FLAG_EMBED);
  EXPECT_EQ(back->flag, 0);
  EXPECT_EQ(back->implicit_text->type, V_ASN1_IA5STRING);
  EXPECT_EQ(back->numbers, nullptr);
  EXPECT_EQ(back->pick->type, 1);
  EXPECT_EQ(ASN1_INTEGER_get(reinterpret_cast<ASN1_INTEGER*>(back->detail)), 7);
  // Decoding kept the input bytes and marked them current.
  EXPECT_EQ(back->enc.modified, 0);
  EXPECT_EQ(der_of(back, &sample_item), der);

  // An absent trailing optional field and the default of the BOOLEAN: the
  // other type selects the ANY row.
  back->type = OBJ_nid2obj(6);
  // The old detail is released by hand as the INTEGER it is. With type already changed, releasing
  // the whole Sample would take it for an ASN1_TYPE.
  asn1::release(reinterpret_cast<ASN1_INTEGER*>(back->detail), ASN1_INTEGER_item());
  ASN1_TYPE* other = ASN1_TYPE_new();
  ASN1_TYPE_set(other, V_ASN1_NULL, nullptr);
  back->detail = reinterpret_cast<ASN1_VALUE*>(other);
  back->flag = 1;
  // Without this the encoder would return the bytes saved by the first decode, and none of the
  // changes would reach der2.
  back->enc.modified = 1;
  bytes der2 = der_of(back, &sample_item);
  asn1::release(back, &sample_item);
  auto* again = decode<Sample>(&sample_item, der2);
  ASSERT_NE(again, nullptr);
  // The flag was left out of der2 as equal to its default, and decoding put the default back.
  EXPECT_EQ(again->flag, 1);
  EXPECT_EQ(reinterpret_cast<ASN1_TYPE*>(again->detail)->type, V_ASN1_NULL);
  asn1::release(again, &sample_item);
}

TEST_F(ItemTest, SavedEncodingIsReturnedUntilModified) {
  // The same value in BER: indefinite lengths and a constructed string.
  bytes ber = hex(
      "30 80 06 05 2B 0E 03 02 1A 24 80 04 01 65 04 02 6D 62 00 00 31 00 02 01 05 A4 80 02 01 07 00 00"
      " 00 00");
  auto* s = decode<Sample>(&sample_item, ber);
  ASSERT_NE(s, nullptr) << ERR_peek_error();
  // The segments 65 and 6D 62 are joined into one string.
  EXPECT_EQ(bytes(s->embedded.data, s->embedded.data + s->embedded.length), hex("65 6D 62"));
  // The received bytes come back as they were, indefinite lengths included.
  EXPECT_EQ(der_of(s, &sample_item), ber);
  s->enc.modified = 1;
  // Now the fields are encoded afresh, with definite lengths and a primitive string.
  EXPECT_EQ(der_of(s, &sample_item), hex(sample_der_from_ber));
  // A second reference keeps the value through one release.
  s->references = 2;
  // Lowers the count from 2 to 1 and frees nothing, so s may still be read below.
  asn1::release(s, &sample_item);
  EXPECT_EQ(s->references, 1);
  EXPECT_EQ(OBJ_obj2nid(s->type), 64);
  asn1::release(s, &sample_item);
}

TEST_F(ItemTest, AlgorithmParameter) {
  auto* a = decode<Algor>(&algor_item, hex("30 03 06 01 2A"));
  ASSERT_NE(a, nullptr);
  // The sequence ends after the object, which leaves the optional parameter null. An explicit
  // NULL, as in the next input, gives an ASN1_TYPE without a value instead.
  EXPECT_EQ(a->parameter, nullptr);
  asn1::release(a, &algor_item);
  a = decode<Algor>(&algor_item, hex("30 05 06 01 2A 05 00"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->parameter, nullptr);
  EXPECT_EQ(a->parameter->type, V_ASN1_NULL);
  EXPECT_EQ(a->parameter->value.ptr, nullptr);
  // The ordinary encoder writes a definite length even for the ndef item; the call below gives 30
  // 80 and a closing 00 00.
  EXPECT_EQ(der_of(a, &ndef_algor_item), hex("30 05 06 01 2A 05 00"));
  unsigned char* out = nullptr;
  int len = ASN1_item_ndef_i2d(reinterpret_cast<ASN1_VALUE*>(a), &out, &ndef_algor_item);
  EXPECT_EQ(bytes(out, out + len), hex("30 80 06 01 2A 05 00 00 00"));
  CRYPTO_free(out, __FILE__, __LINE__);
  asn1::release(a, &algor_item);
  // A context-specific value in an ANY is held whole.
  a = decode<Algor>(&algor_item, hex("30 07 06 01 2A A1 02 05 00"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->parameter->type, V_ASN1_OTHER);
  // The four bytes are the header A1 02 and the content 05 00.
  EXPECT_EQ(a->parameter->value.asn1_string->length, 4);
  EXPECT_EQ(der_of(a, &algor_item), hex("30 07 06 01 2A A1 02 05 00"));
  asn1::release(a, &algor_item);
}

// Joins the text data of the queued errors, each followed by a semicolon, and empties the queue on
// the way. Entries without text are skipped.
std::string data_of_entries() {
  std::string all;
  const char* data;
  int flags;
  while (ERR_get_error_line_data(nullptr, nullptr, &data, &flags) != 0) {
    if (data != nullptr && (flags & ERR_TXT_STRING)) all += std::string(data) + ";";
  }
  return all;
}

TEST_F(ItemTest, FailuresLeaveAChainOfErrors) {
  // The CHOICE matches nothing: its field and the structure are named.
  bytes der = hex("30 13 06 05 2B 0E 03 02 1A 04 00 31 00 04 01 00 A4 03 02 01 07");
  // Where pick should be stands 04 01 00, which is neither an INTEGER nor tag 3. The failure
  // passes up from Pick to Sample, and each adds its name.
  EXPECT_EQ(decode<Sample>(&sample_item, der), nullptr);
  std::string data = data_of_entries();
  EXPECT_NE(data.find("Type=Pick"), std::string::npos) << data;
  EXPECT_NE(data.find("Field=pick, Type=Sample"), std::string::npos) << data;

  // Neighbouring inputs often differ in one respect. With the outer length 05, the BOOLEAN's two
  // content bytes run past the sequence and give TOO_LONG; with 07 they fit, and the BOOLEAN
  // itself is refused because it must have one byte. BMPString needs a multiple of 2 bytes and
  // UniversalString a multiple of 4, so 1 and 6 fail.
  struct {
    const ASN1_ITEM* it;
    const char* der;
    int reason;
  } cases[] = {
      {&algor_item, "30 04 06 01 2A", ASN1_R_TOO_LONG},
      {&algor_item, "31 03 06 01 2A", ASN1_R_WRONG_TAG},
      {&algor_item, "30 05 06 01 2A 00 00", ASN1_R_UNEXPECTED_EOC},
      {&algor_item, "30 80 06 01 2A", ASN1_R_MISSING_EOC},
      {&algor_item, "30 05 06 01 2A 01 02 00 00", ASN1_R_TOO_LONG},
      {&algor_item, "30 07 06 01 2A 01 02 00 00", ASN1_R_BOOLEAN_IS_WRONG_LENGTH},
      {&algor_item, "30 06 06 01 2A 1E 01 00", ASN1_R_BMPSTRING_IS_WRONG_LENGTH},
      {&algor_item, "30 0B 06 01 2A 1C 06 00 00 00 41 00 00", ASN1_R_UNIVERSALSTRING_IS_WRONG_LENGTH},
      {&algor_item, "30 06 06 01 2A 05 01 00", ASN1_R_NULL_IS_WRONG_LENGTH},
      {&algor_item, "30 07 06 01 2A 22 02 02 00", ASN1_R_TYPE_NOT_PRIMITIVE},
      {&algor_item, "30 05 06 01 2A 10 00", ASN1_R_TYPE_NOT_CONSTRUCTED},
      {&algor_item, "10 03 06 01 2A", ASN1_R_SEQUENCE_NOT_CONSTRUCTED},
      {&algor_item, "30 00", ASN1_R_FIELD_MISSING},
      {&algor_item, "30 08 06 01 2A 05 00 05 00 00", ASN1_R_SEQUENCE_LENGTH_MISMATCH},
      {&pick_item, "04 00", ASN1_R_NO_MATCHING_CHOICE_TYPE},
      {&sample_item, "30 0C 06 05 2B 0E 03 02 1A A0 03 04 01 00", ASN1_R_WRONG_TAG},
      {&sample_item, "30 0B 06 05 2B 0E 03 02 1A A0 02 02 01", ASN1_R_TOO_LONG},
  };
  for (const auto& c : cases) {
    bytes in = hex(c.der);
    EXPECT_EQ(decode<void>(c.it, in), nullptr) << c.der;
    EXPECT_TRUE(queue_has(c.reason)) << c.der;
  }
}

// An external item whose decoder always fails with an entry of its own.
int outside_new(ASN1_VALUE** pval, const ASN1_ITEM*) {
  *pval = nullptr;
  // Reports success although no object was made; the null value is all this item needs.
  return 1;
}
void outside_free(ASN1_VALUE** pval, const ASN1_ITEM*) { *pval = nullptr; }
int outside_d2i(ASN1_VALUE**, const unsigned char**, long, const ASN1_ITEM*, int, int, char,
                ASN1_TLC*) {
  // This entry carries no text, so any text found in the queue was added by the item code around
  // it.
  ERR_put_error(ERR_LIB_ASN1, 0, ASN1_R_DECODE_ERROR, "outside", 1);
  return 0;
}
// The null slots have no function behind them: this item is only ever decoded here, not encoded or
// printed.
constexpr ASN1_EXTERN_FUNCS outside_funcs = {nullptr, outside_new, outside_free, nullptr,
                                             outside_d2i, nullptr, nullptr};
constexpr ASN1_ITEM outside_item = asn1::extern_item(V_ASN1_SEQUENCE, "Outside", &outside_funcs);

// A failing primitive, multi-string or external item names its type.
TEST_F(ItemTest, FailingLeafItemsNameTheirType) {
  // The two DIRECTORYSTRING rows fail differently: 1E is an allowed type with an odd length, 04 is
  // a type outside the set. Both must name the item.
  struct {
    const ASN1_ITEM* it;
    const char* der;
    const char* data;
  } cases[] = {
      {ASN1_OCTET_STRING_item(), "04 01", "Type=ASN1_OCTET_STRING;"},
      {ASN1_INTEGER_item(), "04 01 00", "Type=ASN1_INTEGER;"},
      {DIRECTORYSTRING_item(), "1E 01 00", "Type=DIRECTORYSTRING;"},
      {DIRECTORYSTRING_item(), "04 01 00", "Type=DIRECTORYSTRING;"},
      {&outside_item, "30 00", "Type=Outside;"},
  };
  for (const auto& c : cases) {
    // The comparison below is exact, so text left by an earlier row would break it. Equality also
    // shows that the type is named once.
    ERR_clear_error();
    bytes in = hex(c.der);
    EXPECT_EQ(decode<void>(c.it, in), nullptr) << c.der;
    EXPECT_EQ(data_of_entries(), c.data) << c.der;
  }
}

TEST_F(ItemTest, DecodingIntoAValueReusesOrReleasesIt) {
  ASN1_VALUE* v = ASN1_item_new(&algor_item);
  bytes good = hex("30 03 06 01 2A");
  const unsigned char* p = good.data();
  // Decoding into an existing value fills it in place and returns the same pointer.
  ASSERT_EQ(ASN1_item_d2i(&v, &p, 5, &algor_item), v);
  bytes bad = hex("30 03 04 01 2A");
  p = bad.data();
  // The content is an OCTET STRING where an OBJECT is due. Failure releases the value passed in
  // and sets v to null, so the test must not release it again, and p stays where it was.
  EXPECT_EQ(ASN1_item_d2i(&v, &p, 5, &algor_item), nullptr);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(p, bad.data());
  ERR_clear_error();
}

// Wraps from the inside out. The innermost node is 30 03 02 01 00; a second gives 30 08 30 03 02
// 01 00 02 01 00, with the nested node before n as node_fields orders them.
bytes nested_nodes(int count) {
  bytes der = hex("02 01 00");
  for (int i = 0; i < count; ++i) {
    bytes inner = der;
    der = {0x30};
    size_t len = inner.size() + (i == 0 ? 0 : 3);
    // Past 127 the length takes the long form, with two bytes even where one would do: at i = 25
    // the content is 3 + 5 * 25 = 128 bytes, written 82 00 80.
    if (len > 127) {
      der.push_back(0x82);
      der.push_back(static_cast<unsigned char>(len >> 8));
    }
    der.push_back(static_cast<unsigned char>(len));
    der.insert(der.end(), inner.begin(), inner.end());
    if (i != 0) {
      bytes n = hex("02 01 00");
      der.insert(der.end(), n.begin(), n.end());
    }
  }
  return der;
}

TEST_F(ItemTest, NestingLimits) {
  // Node levels 0 to 28 and the INTEGER of the deepest at level 29.
  auto* ok = decode<Node>(&node_item, nested_nodes(29));
  ASSERT_NE(ok, nullptr);
  asn1::release(ok, &node_item);
  // One more node puts the deepest INTEGER at level 30, past the limit.
  EXPECT_EQ(decode<Node>(&node_item, nested_nodes(30)), nullptr);
  // The innermost cause has left the queue (a ring of 16) under the chain of
  // nested errors above it; the newest entries are that chain.
  std::vector<int> reasons = drain_reasons();
  ASSERT_GE(reasons.size(), 15u);
  EXPECT_EQ(reasons.back(), ERR_R_NESTED_ASN1_ERROR);

  // Each level wraps the string in a constructed OCTET STRING: two levels give 24 05 24 03 04 01
  // 41. The single length byte holds as long as the content stays below 128 bytes.
  auto nested_string = [](int levels) {
    bytes der = hex("04 01 41");
    for (int i = 0; i < levels; ++i) {
      bytes inner = der;
      der = {0x24, static_cast<unsigned char>(inner.size())};
      der.insert(der.end(), inner.begin(), inner.end());
    }
    return der;
  };
  bytes five = nested_string(6);  // the string itself and five levels of segments
  const unsigned char* p = five.data();
  ASN1_OCTET_STRING* s = d2i_ASN1_OCTET_STRING(nullptr, &p, static_cast<long>(five.size()));
  ASSERT_NE(s, nullptr);
  // Only the innermost segment has content, the byte 41.
  EXPECT_EQ(s->length, 1);
  ASN1_OCTET_STRING_free(s);
  bytes six = nested_string(7);
  p = six.data();
  EXPECT_EQ(d2i_ASN1_OCTET_STRING(nullptr, &p, static_cast<long>(six.size())), nullptr);
  EXPECT_TRUE(queue_has(ASN1_R_NESTED_ASN1_STRING));
}

TEST_F(ItemTest, BuiltInItems) {
  bytes ind = hex("24 80 04 01 01 04 01 02 00 00");
  const unsigned char* p = ind.data();
  ASN1_OCTET_STRING* os = d2i_ASN1_OCTET_STRING(nullptr, &p, static_cast<long>(ind.size()));
  ASSERT_NE(os, nullptr);
  EXPECT_EQ(bytes(os->data, os->data + os->length), hex("01 02"));
  // A zero byte follows the joined data and is not counted in length.
  EXPECT_EQ(os->data[2], 0);
  ASN1_OCTET_STRING_free(os);

  bytes printable = hex("13 02 41 42");
  p = printable.data();
  DIRECTORYSTRING* ds = d2i_DIRECTORYSTRING(nullptr, &p, 4);
  ASSERT_NE(ds, nullptr);
  // The string takes the type that was read, since the item allows several.
  EXPECT_EQ(ds->type, V_ASN1_PRINTABLESTRING);
  DIRECTORYSTRING_free(ds);
  bytes ia5 = hex("16 02 41 42");
  p = ia5.data();
  EXPECT_EQ(d2i_DIRECTORYSTRING(nullptr, &p, 4), nullptr);
  EXPECT_TRUE(queue_has(ASN1_R_MSTRING_WRONG_TAG));
  ASN1_STRING* fresh = DISPLAYTEXT_new();
  EXPECT_EQ(fresh->type, -1);
  EXPECT_EQ(fresh->flags, ASN1_STRING_FLAG_MSTRING);
  // A multi-type string whose type was never set has no encoding.
  EXPECT_LE(i2d_DISPLAYTEXT(fresh, nullptr), 0);
  DISPLAYTEXT_free(fresh);

  ASN1_TYPE* t = ASN1_TYPE_new();
  EXPECT_LE(i2d_ASN1_TYPE(t, nullptr), 0);
  ASN1_TYPE_set(t, V_ASN1_NULL, nullptr);
  EXPECT_EQ(encode(i2d_ASN1_TYPE, t), hex("05 00"));
  // For a BOOLEAN the pointer is only tested for null: any other pointer means true and is written
  // as FF. Here t itself serves as one.
  ASN1_TYPE_set(t, V_ASN1_BOOLEAN, t);
  EXPECT_EQ(encode(i2d_ASN1_TYPE, t), hex("01 01 FF"));
  EXPECT_EQ(ASN1_TYPE_get(t), V_ASN1_BOOLEAN);
  ASN1_TYPE_free(t);

  bytes set = hex("31 05 05 00 02 01 01");
  p = set.data();
  ASN1_SEQUENCE_ANY* any = d2i_ASN1_SET_ANY(nullptr, &p, 7);
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(sk_ASN1_TYPE_num(any), 2);
  unsigned char* out = nullptr;
  int len = i2d_ASN1_SET_ANY(any, &out);
  // The SET encoder sorts its elements, so 02 01 01 goes before 05 00.
  EXPECT_EQ(bytes(out, out + len), hex("31 05 02 01 01 05 00"));
  CRYPTO_free(out, __FILE__, __LINE__);
  out = nullptr;
  len = i2d_ASN1_SEQUENCE_ANY(any, &out);
  // The elements still come out in the order read: unlike the set in Sample, sorting for the SET
  // did not reorder the stack.
  EXPECT_EQ(bytes(out, out + len), hex("30 05 05 00 02 01 01"));
  CRYPTO_free(out, __FILE__, __LINE__);
  asn1::release(any, ASN1_SET_ANY_item());

  // Booleans: the defaulted items leave out their default.
  struct {
    const ASN1_ITEM* it;
    int value;
    const char* der;
  } booleans[] = {
      {ASN1_TBOOLEAN_item(), 1, ""},       {ASN1_TBOOLEAN_item(), 0, "01 01 00"},
      {ASN1_FBOOLEAN_item(), 0, ""},       {ASN1_FBOOLEAN_item(), 1, "01 01 01"},
      {ASN1_BOOLEAN_item(), 1, "01 01 01"}, {ASN1_BOOLEAN_item(), 0xFF, "01 01 FF"},
      {ASN1_BOOLEAN_item(), -1, ""},
  };
  for (const auto& b : booleans) {
    int value = b.value;
    unsigned char buf[8];
    unsigned char* q = buf;
    // A boolean is an int in the field itself, so the address of the int is passed where other
    // items take the address of a pointer.
    int n = ASN1_item_ex_i2d(reinterpret_cast<ASN1_VALUE**>(&value), &q, b.it, -1, 0);
    EXPECT_EQ(bytes(buf, buf + (n > 0 ? n : 0)), hex(b.der)) << b.it->sname << " " << b.value;
  }

  // A template that has its own tag cannot be tagged again.
  TOLVANE_STACK* sk = TOLVANE_sk_new_null();
  ASN1_VALUE* skv = reinterpret_cast<ASN1_VALUE*>(octets("01"));
  EXPECT_EQ(ASN1_item_ex_i2d(&skv, nullptr, &tagged_octets_item, 6, V_ASN1_CONTEXT_SPECIFIC), -1);
  ASN1_VALUE* stack_value = reinterpret_cast<ASN1_VALUE*>(sk);
  // An empty stack still encodes as a SEQUENCE, 30 00. With a null output only the length is
  // returned.
  EXPECT_EQ(ASN1_item_i2d(stack_value, nullptr, &octets_item), 2);
  ASN1_OCTET_STRING_free(reinterpret_cast<ASN1_OCTET_STRING*>(skv));
  TOLVANE_sk_free(sk);
}

// A multi-type string that read a signed ENUMERATED (the value type of a
// name entry takes it) keeps the sign in its type, writes it back as the
// ENUMERATED it was and prints the signed value.
TEST_F(ItemTest, MultiTypeStringKeepsASignedEnumerated) {
  // The content is two's complement: FF 7F is 65407 - 65536 = -129. The leading 00 of 00 80 keeps
  // 128 positive, where 80 alone is -128.
  const struct {
    const char* der;
    int type;
    const char* printed;
  } cases[] = {
      {"0A 01 FF", V_ASN1_NEG_ENUMERATED, "-1"},
      {"0A 02 FF 7F", V_ASN1_NEG_ENUMERATED, "-129"},
      {"0A 01 80", V_ASN1_NEG_ENUMERATED, "-128"},
      {"0A 02 00 80", V_ASN1_ENUMERATED, "128"},
  };
  BIO* out = BIO_new(BIO_s_mem());
  for (const auto& c : cases) {
    const bytes in = hex(c.der);
    const unsigned char* p = in.data();
    ASN1_PRINTABLE* s = d2i_ASN1_PRINTABLE(nullptr, &p, static_cast<long>(in.size()));
    ASSERT_NE(s, nullptr) << c.der;
    EXPECT_EQ(ASN1_STRING_type(s), c.type) << c.der;
    EXPECT_EQ(der_of(s, ASN1_PRINTABLE_item()), in) << c.der;
    ASSERT_EQ(ASN1_item_print(out, reinterpret_cast<ASN1_VALUE*>(s), 0, ASN1_PRINTABLE_item(), nullptr), 1);
    EXPECT_EQ(take_text(out), "ASN1_PRINTABLE: " + std::string(c.printed) + "\n") << c.der;
    ASN1_PRINTABLE_free(s);
  }
  BIO_free(out);
}

TEST_F(ItemTest, IndependentDecoderAcceptsOurDer) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("dumpasn1"), "dumpasn1");
  // Besides the two sample encodings, the list has a sorted SET, an indefinite length and a
  // context-specific parameter, forms the tests above get from the encoder.
  for (const char* der : {sample_der, sample_der_from_ber, "31 05 02 01 01 05 00",
                          "30 80 06 05 2B 0E 03 02 1A 05 00 00 00",
                          "30 0B 06 05 2B 0E 03 02 1A A1 02 05 00"}) {
    bytes b = hex(der);
    std::string path = ::testing::TempDir() + "qz_asn1_cross.der";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    // Closing flushes the bytes to the file before the other program opens it.
    std::fclose(f);
    std::string command = "dumpasn1 -z " + path + " > /dev/null 2>&1";
    // The printed dump is thrown away; the exit status alone decides.
    EXPECT_EQ(std::system(command.c_str()), 0) << der;
    std::remove(path.c_str());
  }
}

TEST_F(ItemTest, ErrorCodesAndTexts) {
  EXPECT_EQ(ERR_load_ASN1_strings(), 1);
  // The library takes the top byte, the function 12 bits and the reason the low 12: 0D, 0C4 and
  // 0D8 make 0D0C40D8.
  EXPECT_EQ(ERR_PACK(ERR_LIB_ASN1, ASN1_F_C2I_ASN1_OBJECT, ASN1_R_INVALID_OBJECT_ENCODING), 0x0D0C40D8UL);
  // With the function left at 0 the reason text is still found, as it is looked up by library and
  // reason.
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_ASN1, 0, ASN1_R_NESTED_TOO_DEEP)),
               "nested too deep");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_ASN1, ASN1_F_ASN1_DO_LOCK, 0)), "asn1_do_lock");
}

}  // namespace
