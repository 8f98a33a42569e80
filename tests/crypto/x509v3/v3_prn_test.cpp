/*
 * Prints X.509 extensions and name/value lists into memory and compares the text, down to
 * indentation and line ends. Extensions are built from an object identifier and raw octets, not
 * from configuration text, so a value can be unknown to the library or malformed. Each print goes
 * to an Output, whose text is read back once the printer returns. The flag passed to the printer
 * decides what becomes of a value it cannot decode. One test registers its own method in the
 * extension table and has to clear the table again before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using V3PrnTest = qz_test::OpenerTest;

class Output {
 public:
  Output() : bio_(BIO_new(BIO_s_mem())) {}
  ~Output() { BIO_free(bio_); }
  BIO* bio() { return bio_; }
  // Copies the text out by length and does not consume it, so it can be called again on the same
  // output.
  std::string text() {
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio_, &data);
    return std::string(data, static_cast<std::size_t>(len));
  }

 private:
  BIO* bio_;
};

// Wraps the octets as the extension's value without checking them. The object and the octet string
// are freed here, so the extension relies on its own copies; the caller frees the extension.
X509_EXTENSION* extension(const char* oid, bool crit, const std::vector<unsigned char>& value) {
  ASN1_OBJECT* obj = OBJ_txt2obj(oid, 1);
  ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(os, value.data(), static_cast<int>(value.size()));
  X509_EXTENSION* ext = X509_EXTENSION_create_by_OBJ(nullptr, obj, crit, os);
  ASN1_OBJECT_free(obj);
  ASN1_OCTET_STRING_free(os);
  return ext;
}

// The three entries cover a name with a value, a name alone and a value alone. On a single line
// the indent comes once, the separator is a comma and no line end follows; on several lines each
// entry has its own indent and line end.
TEST_F(V3PrnTest, ValuePrinterSingleAndMultiLine) {
  STACK_OF(CONF_VALUE)* list = nullptr;
  X509V3_add_value("a", "1", &list);
  X509V3_add_value("b", nullptr, &list);
  X509V3_add_value(nullptr, "v", &list);
  Output single, multi, empty_ml, empty_sl;
  X509V3_EXT_val_prn(single.bio(), list, 2, 0);
  X509V3_EXT_val_prn(multi.bio(), list, 2, 1);
  STACK_OF(CONF_VALUE)* none = sk_CONF_VALUE_new_null();
  X509V3_EXT_val_prn(empty_ml.bio(), none, 3, 1);
  X509V3_EXT_val_prn(empty_sl.bio(), none, 1, 0);
  // Written to the same output as the empty list before it, yet the text holds one <EMPTY>: a null
  // list prints nothing.
  X509V3_EXT_val_prn(empty_sl.bio(), nullptr, 1, 0);
  EXPECT_EQ(single.text(), "  a:1, b, v");
  EXPECT_EQ(multi.text(), "  a:1\n  b\n  v\n");
  EXPECT_EQ(empty_ml.text(), "   <EMPTY>\n");
  EXPECT_EQ(empty_sl.text(), " <EMPTY>\n");
  // Here the entries are freed with the list; the other list never had entries.
  sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
  sk_CONF_VALUE_free(none);
}

TEST_F(V3PrnTest, UnknownAndUndecodableExtensionsByFlag) {
  X509_EXTENSION* unknown = extension("1.2.3.4", false, {0x04, 0x01, 0x41});
  // The sequence announces five octets but one follows, so a known extension fails to decode.
  X509_EXTENSION* broken = extension("2.5.29.19", false, {0x30, 0x05, 0x01});
  struct {
    unsigned long flag;
    const char* unknown_text;
    const char* broken_text;
    int result;
  } cases[] = {
      {X509V3_EXT_DEFAULT, "", "", 0},
      {X509V3_EXT_ERROR_UNKNOWN, "  <Not Supported>", "  <Parse Error>", 1},
      {X509V3_EXT_DUMP_UNKNOWN, "  0000 - 04 01 41                                          ..A\n",
       "  0000 - 30 05 01                                          0..\n", 1},
      {0x40000, "", "", 1},
  };
  for (const auto& c : cases) {
    Output a, b;
    const int ra = X509V3_EXT_print(a.bio(), unknown, c.flag, 2);
    const int rb = X509V3_EXT_print(b.bio(), broken, c.flag, 2);
    EXPECT_EQ(a.text(), c.unknown_text) << c.flag;
    EXPECT_EQ(b.text(), c.broken_text) << c.flag;
    // For a dump only the sign of the result is checked, so the 1 in that row of the table is not
    // used. In the last row an unnamed flag prints nothing and still returns 1, where the default
    // returns 0.
    if (c.flag != X509V3_EXT_DUMP_UNKNOWN) {
      EXPECT_EQ(ra, c.result) << c.flag;
      EXPECT_EQ(rb, c.result) << c.flag;
    } else {
      EXPECT_GT(ra, 0);
      EXPECT_GT(rb, 0);
    }
  }
  Output parsed;
  EXPECT_GT(X509V3_EXT_print(parsed.bio(), unknown, X509V3_EXT_PARSE_UNKNOWN, 0), 0);
  EXPECT_NE(parsed.text().find("OCTET STRING"), std::string::npos) << parsed.text();
  X509_EXTENSION_free(unknown);
  X509_EXTENSION_free(broken);
  ERR_clear_error();
}

// A raw printer that reports failure with -1 fails the print.
int failing_i2r(const X509V3_EXT_METHOD*, void*, BIO* out, int) {
  BIO_puts(out, "partial");
  return -1;
}

// The same extension is printed alone, where the failure shows as 0, and in a list, where the
// failing entry is dumped and the list still returns 1. With indent 2 the name stands at column 6,
// and the dump adds ten spaces after the partial text.
TEST_F(V3PrnTest, NegativeRawPrinterResultIsAFailure) {
  X509V3_EXT_METHOD method = {};
  method.ext_nid = NID_commonName;
  method.it = ASN1_OCTET_STRING_item;
  method.i2r = failing_i2r;
  ASSERT_EQ(X509V3_EXT_add(&method), 1);
  X509_EXTENSION* ext = extension("2.5.4.3", false, {0x04, 0x01, 0x41});
  Output out;
  EXPECT_EQ(X509V3_EXT_print(out.bio(), ext, X509V3_EXT_DEFAULT, 0), 0);
  STACK_OF(X509_EXTENSION)* exts = sk_X509_EXTENSION_new_null();
  // From here the list owns the extension and frees it.
  sk_X509_EXTENSION_push(exts, ext);
  Output list;
  ASSERT_EQ(X509V3_extensions_print(list.bio(), "Exts", exts, X509V3_EXT_DEFAULT, 2), 1);
  // The fallback prints the raw octets after what the printer wrote.
  EXPECT_EQ(list.text(), "  Exts:\n      commonName: \npartial          ..A\n");
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  // The registered method is a local variable, so the table is cleared before it goes out of
  // scope.
  X509V3_EXT_cleanup();
}

// An empty list prints nothing, not even its title. Without a title the names start at the given
// indent and the values four columns further in.
TEST_F(V3PrnTest, ExtensionListPrintsNameCriticalAndValue) {
  STACK_OF(X509_EXTENSION)* exts = sk_X509_EXTENSION_new_null();
  Output nothing;
  EXPECT_EQ(X509V3_extensions_print(nothing.bio(), "X", exts, 0, 0), 1);
  EXPECT_EQ(nothing.text(), "");
  sk_X509_EXTENSION_push(exts, extension("2.5.29.19", true, {0x30, 0x03, 0x01, 0x01, 0xff}));
  sk_X509_EXTENSION_push(exts, extension("2.5.29.15", false, {0x03, 0x02, 0x05, 0xa0}));
  sk_X509_EXTENSION_push(exts, extension("1.2.3.4", false, {0x05, 0x00}));
  Output out;
  ASSERT_EQ(X509V3_extensions_print(out.bio(), nullptr, exts, X509V3_EXT_ERROR_UNKNOWN, 0), 1);
  EXPECT_EQ(out.text(),
            "X509v3 Basic Constraints: critical\n    CA:TRUE\n"
            "X509v3 Key Usage: \n    Digital Signature, Key Encipherment\n"
            "1.2.3.4: \n    <Not Supported>\n");
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
}

}  // namespace
