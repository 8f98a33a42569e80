// The item printer against the layouts it promises, and its print context.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "crypto/asn1/asn1_test_util.h"
#include "crypto/asn1/item.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

// A value with one field for each layout under test. A null pointer stands for an absent field;
// number is the only one that is not optional.
struct Record {
  ASN1_INTEGER* number;
  TOLVANE_STACK* names;
  ASN1_BIT_STRING* bits;
  ASN1_UTF8STRING* text;
  ASN1_ENUMERATED* kind;
};

// offsetof ties each entry to its member, so the item accessor named here has to match that
// member's type. The order of the table is the order in which fields are printed, and the quoted
// names are the ones that appear in the output.
constexpr ASN1_TEMPLATE record_fields[] = {
    asn1::field(offsetof(Record, number), "number", ASN1_INTEGER_item),
    asn1::field(offsetof(Record, names), "names", ASN1_UTF8STRING_item).set_of().optional(),
    asn1::field(offsetof(Record, bits), "bits", ASN1_BIT_STRING_item).optional(),
    asn1::field(offsetof(Record, text), "text", ASN1_UTF8STRING_item).optional(),
    asn1::field(offsetof(Record, kind), "kind", ASN1_ENUMERATED_item).optional(),
};
constexpr ASN1_ITEM record_item = asn1::sequence<Record>("Record", record_fields);
const ASN1_ITEM* Record_item() { return &record_item; }

// Each test gets a fresh memory sink in bio_, and print empties it through take_text, so several
// layouts can be checked one after another.
class ItemPrintTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    bio_ = BIO_new(BIO_s_mem());
    ASSERT_NE(bio_, nullptr);
  }
  void TearDown() override {
    BIO_free(bio_);
    qz_test::OpenerTest::TearDown();
  }
  // Checks the printer's return value itself and returns the text, so callers compare the layout
  // alone. A null pctx selects the default print context.
  std::string print(void* value, const ASN1_ITEM* it, int indent, const ASN1_PCTX* pctx,
                    int expected = 1) {
    EXPECT_EQ(ASN1_item_print(bio_, static_cast<ASN1_VALUE*>(value), indent, it, pctx), expected);
    return asn1_test::take_text(bio_);
  }
  X509_ALGOR* sha256_rsa_algor(int ptype) {
    X509_ALGOR* alg = X509_ALGOR_new();
    // The 1 makes the text be read as a dotted number and not as a name. The object passes to the
    // algorithm and is freed with it. V_ASN1_NULL stores a NULL parameter; V_ASN1_UNDEF leaves the
    // parameter out.
    X509_ALGOR_set0(alg, OBJ_txt2obj("1.2.840.113549.1.1.11", 1), ptype, nullptr);
    return alg;
  }
  BIO* bio_ = nullptr;
};

TEST_F(ItemPrintTest, AlgorithmIdentifierLayouts) {
  X509_ALGOR* alg = sha256_rsa_algor(V_ASN1_NULL);
  EXPECT_EQ(print(alg, X509_ALGOR_item(), 0, nullptr),
            "X509_ALGOR: \n"
            "  algorithm: sha256WithRSAEncryption (1.2.840.113549.1.1.11)\n"
            "  parameter: NULL\n");
  ASN1_PCTX* pctx = ASN1_PCTX_new();
  ASSERT_NE(pctx, nullptr);
  // Setting flags replaces the earlier ones. That is why the braces asked for here are gone from
  // the two layouts that follow.
  ASN1_PCTX_set_flags(pctx, ASN1_PCTX_FLAGS_SHOW_ABSENT | ASN1_PCTX_FLAGS_SHOW_SEQUENCE);
  EXPECT_EQ(print(alg, X509_ALGOR_item(), 0, pctx),
            "X509_ALGOR:  {\n"
            "  algorithm: sha256WithRSAEncryption (1.2.840.113549.1.1.11)\n"
            "  parameter: NULL\n"
            "}\n");
  // Without the structure name the fields keep their indent. The type is put before the value, but
  // NULL is not written twice.
  ASN1_PCTX_set_flags(pctx, ASN1_PCTX_FLAGS_NO_STRUCT_NAME | ASN1_PCTX_FLAGS_SHOW_TYPE);
  EXPECT_EQ(print(alg, X509_ALGOR_item(), 0, pctx),
            "  algorithm: OBJECT:sha256WithRSAEncryption (1.2.840.113549.1.1.11)\n"
            "  parameter: NULL\n");
  // With field names off, the name of each field's item stands in their place.
  ASN1_PCTX_set_flags(pctx, ASN1_PCTX_FLAGS_SHOW_FIELD_STRUCT_NAME | ASN1_PCTX_FLAGS_NO_FIELD_NAME);
  EXPECT_EQ(print(alg, X509_ALGOR_item(), 0, pctx),
            "X509_ALGOR: \n"
            "  ASN1_OBJECT: sha256WithRSAEncryption (1.2.840.113549.1.1.11)\n"
            "  ASN1_ANY: NULL\n");
  ASN1_PCTX_free(pctx);
  X509_ALGOR_free(alg);
}

TEST_F(ItemPrintTest, AbsentFieldsOnlyWithTheFlag) {
  X509_ALGOR* alg = sha256_rsa_algor(V_ASN1_UNDEF);
  // A null context behaves as if absent fields were to be shown, unlike a new context with no
  // flags, which leaves the parameter line out altogether.
  EXPECT_NE(print(alg, X509_ALGOR_item(), 0, nullptr).find("  parameter: <ABSENT>\n"), std::string::npos);
  ASN1_PCTX* pctx = ASN1_PCTX_new();
  EXPECT_EQ(print(alg, X509_ALGOR_item(), 0, pctx).find("parameter"), std::string::npos);
  ASN1_PCTX_free(pctx);
  X509_ALGOR_free(alg);
}

TEST_F(ItemPrintTest, CollectionsStringsAndBits) {
  // The template allocates the required number; the optional members start out null and print as
  // absent below.
  auto* rec = static_cast<Record*>(static_cast<void*>(ASN1_item_new(Record_item())));
  ASSERT_NE(rec, nullptr);
  ASN1_INTEGER_set(rec->number, -300);
  // No collection, then an empty one.
  EXPECT_EQ(print(rec, Record_item(), 0, nullptr),
            "Record: \n"
            "  number: -300\n"
            "  names:\n"
            "    <ABSENT>\n"
            "  bits: <ABSENT>\n"
            "  text: <ABSENT>\n"
            "  kind: <ABSENT>\n");
  // A null stack is an absent collection, a stack without elements an empty one, and the two print
  // differently.
  rec->names = TOLVANE_sk_new_null();
  rec->bits = ASN1_BIT_STRING_new();
  const unsigned char octets[] = {0xA8};
  ASN1_STRING_set(rec->bits, octets, 1);
  // The flag says that the low bits hold the count of unused bits. A8 is 1010 1000, so its three
  // lowest bits are the unused ones.
  rec->bits->flags = ASN1_STRING_FLAG_BITS_LEFT | 3;
  // An empty text is a value like any other.
  rec->text = ASN1_UTF8STRING_new();
  rec->kind = ASN1_ENUMERATED_new();
  ASN1_ENUMERATED_set(rec->kind, 7);
  ASN1_PCTX* pctx = ASN1_PCTX_new();
  // Shows the SET OF words and the opening brace. The closing brace depends on the sequence flag,
  // which is not set here, so the expected text has none.
  ASN1_PCTX_set_flags(pctx, ASN1_PCTX_FLAGS_SHOW_SSOF);
  EXPECT_EQ(print(rec, Record_item(), 0, pctx),
            "Record: \n"
            "  number: -300\n"
            "  SET OF names {\n"
            "    <EMPTY>\n"
            "  bits:  (3 unused bits)\n"
            "    0000 - a8                                                .\n"
            "  text: \n"
            "  kind: 7\n");
  ASN1_UTF8STRING* one = ASN1_UTF8STRING_new();
  ASN1_STRING_set(one, "ab", 2);
  ASN1_UTF8STRING* two = ASN1_UTF8STRING_new();
  ASN1_STRING_set(two, "c", 1);
  // The stack takes the pointers, and freeing the record at the end releases both strings with it.
  TOLVANE_sk_push(rec->names, one);
  TOLVANE_sk_push(rec->names, two);
  // Replaces the earlier flag: the SET OF words go and the closing brace appears. A blank line
  // separates the two elements. The other fields were compared above, so a search for this part is
  // enough.
  ASN1_PCTX_set_flags(pctx, ASN1_PCTX_FLAGS_SHOW_SEQUENCE);
  EXPECT_NE(print(rec, Record_item(), 0, pctx).find("  names:\n    ab\n\n    c\n  }\n"), std::string::npos);
  ASN1_PCTX_free(pctx);
  ASN1_item_free(static_cast<ASN1_VALUE*>(static_cast<void*>(rec)), Record_item());
}

TEST_F(ItemPrintTest, LongIndentAndAnyValues) {
  ASN1_INTEGER* number = ASN1_INTEGER_new();
  ASN1_INTEGER_set(number, 5);
  // The indent must be exact even when it is wider than the usual nesting.
  EXPECT_EQ(print(number, ASN1_INTEGER_item(), 45, nullptr), std::string(45, ' ') + "ASN1_INTEGER: 5\n");
  ASN1_INTEGER_free(number);

  ASN1_TYPE* any = ASN1_TYPE_new();
  ASN1_OCTET_STRING* oct = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(oct, reinterpret_cast<const unsigned char*>("\x01\x02"), 2);
  // The ANY value takes over oct, so freeing any later frees both.
  ASN1_TYPE_set(any, V_ASN1_OCTET_STRING, oct);
  EXPECT_EQ(print(any, ASN1_ANY_item(), 0, nullptr),
            "ASN1_ANY: OCTET STRING:\n"
            "  0000 - 01 02                                             ..\n");
  ASN1_PCTX* pctx = ASN1_PCTX_new();
  ASN1_PCTX_set_flags(pctx, ASN1_PCTX_FLAGS_NO_ANY_TYPE);
  // Eleven characters cover the label and its newline, where OCTET STRING stood before; the dump
  // behind it is not compared.
  EXPECT_EQ(print(any, ASN1_ANY_item(), 0, pctx).substr(0, 11), "ASN1_ANY: \n");
  ASN1_PCTX_free(pctx);
  ASN1_TYPE_free(any);
}

// Calls the printer directly, since the helper is bound to the memory sink. The same number prints
// with 1 and fails with 0, so the sink alone makes the difference.
TEST_F(ItemPrintTest, FailedWriteFailsThePrint) {
  BIO* null_sink = BIO_new(BIO_s_null());
  ASN1_INTEGER* number = ASN1_INTEGER_new();
  ASN1_INTEGER_set(number, 5);
  // The null sink accepts everything; a sink without a next BIO accepts
  // nothing.
  EXPECT_EQ(ASN1_item_print(null_sink, reinterpret_cast<ASN1_VALUE*>(number), 0, ASN1_INTEGER_item(), nullptr), 1);
  BIO* dead_end = BIO_new(BIO_f_buffer());
  EXPECT_EQ(ASN1_item_print(dead_end, reinterpret_cast<ASN1_VALUE*>(number), 0, ASN1_INTEGER_item(), nullptr), 0);
  BIO_free(dead_end);
  BIO_free(null_sink);
  ASN1_INTEGER_free(number);
}

}  // namespace
