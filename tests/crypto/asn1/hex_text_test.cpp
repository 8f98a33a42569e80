// Hex text of integers and strings, the small printers and the item list.
#include <gtest/gtest.h>

#include <string>

#include "crypto/asn1/asn1_test_util.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/asn1t.h"
#include "tolvane/bio.h"
#include "tolvane/bn.h"
#include "tolvane/pkcs7.h"
#include "tolvane/x509.h"

namespace {

using namespace asn1_test;

// The printers write into out_, and take collects the text and leaves the sink empty for the next
// check. The readers go through read, which builds its own input and target on each call.
class HexTextTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    out_ = BIO_new(BIO_s_mem());
  }
  void TearDown() override {
    BIO_free(out_);
    qz_test::OpenerTest::TearDown();
  }
  std::string take() { return take_text(out_); }
  // a2i of the text into a fresh string of the given reader; the bytes as
  // hex, or "<fail:reason>".
  static std::string read(int (*a2i)(BIO*, ASN1_STRING*, char*, int), const std::string& text,
                          int size = 256) {
    // The BIO reads the caller's text in place, and is freed before that text can go away.
    BIO* in = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    ASN1_STRING* bs = ASN1_STRING_type_new(V_ASN1_OCTET_STRING);
    // Old content in the target shows two things: a successful read replaces it whole, and a
    // failed one leaves it alone.
    ASN1_STRING_set(bs, "old", 3);
    // This is the line buffer the reader works in, so size limits a line. A size of 5 holds four
    // digits and the terminator, which is why 010203 comes back as 0102.
    std::string buf(static_cast<size_t>(size), '\0');
    std::string result;
    if (a2i(in, bs, buf.data(), size) == 1) {
      static constexpr char digits[] = "0123456789ABCDEF";
      for (int i = 0; i < bs->length; ++i) {
        result += digits[bs->data[i] >> 4];
        result += digits[bs->data[i] & 15];
      }
    } else {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(bs->data), 3), "old");
      // The newest entry names the reason; the queue is cleared next so that the following read
      // reports its own.
      result = "<fail:" + std::to_string(ERR_GET_REASON(ERR_peek_last_error())) + ">";
      ERR_clear_error();
    }
    ASN1_STRING_free(bs);
    BIO_free(in);
    return result;
  }
  BIO* out_ = nullptr;
};

TEST_F(HexTextTest, IntegersAndStringsWritten) {
  ASN1_INTEGER* a = ASN1_INTEGER_new();
  ASN1_INTEGER_set(a, -1);
  EXPECT_EQ(i2a_ASN1_INTEGER(out_, a), 3);
  EXPECT_EQ(take(), "-01");
  // Empties the content. The type is then set back by hand, since storing -1 had left the negative
  // type behind.
  ASN1_STRING_set(a, nullptr, 0);
  a->type = V_ASN1_INTEGER;
  EXPECT_EQ(i2a_ASN1_INTEGER(out_, a), 2);
  EXPECT_EQ(take(), "00");
  // For empty content the string printer writes one character, the integer printer two.
  EXPECT_EQ(i2a_ASN1_STRING(out_, a, V_ASN1_OCTET_STRING), 1);
  EXPECT_EQ(take(), "0");
  EXPECT_EQ(i2a_ASN1_INTEGER(out_, nullptr), 0);

  bytes long_value(36);
  for (size_t i = 0; i < long_value.size(); ++i) long_value[i] = static_cast<unsigned char>(0xA0 + i);
  ASN1_STRING_set(a, long_value.data(), 36);
  // 36 octets make 72 digits. A backslash and a newline go in after the first 35 octets, which
  // gives 74 characters.
  EXPECT_EQ(i2a_ASN1_INTEGER(out_, a), 74);
  const std::string text = take();
  // Position 70 is right behind the digits of 35 octets; the last octet is 0xA0 + 35 = 0xC3.
  EXPECT_EQ(text.substr(70), "\\\nC3");
  // Read back, with the line end the reader wants.
  EXPECT_EQ(read(a2i_ASN1_INTEGER, text + "\n").size(), 72u);
  EXPECT_EQ(read(a2i_ASN1_INTEGER, text + "\n").substr(0, 4), "A0A1");
  // Octets 34 and 35 start at digit 68. They arrive joined, so the line continuation has been
  // removed, and the CR LF ending is accepted.
  EXPECT_EQ(read(a2i_ASN1_STRING, text + "\r\n").substr(68), "C2C3");
  // A buffer filter with nothing behind it has nowhere to write, which makes both printers report
  // -1.
  BIO* failing = BIO_new(BIO_f_buffer());
  EXPECT_EQ(i2a_ASN1_INTEGER(failing, a), -1);
  EXPECT_EQ(i2a_ASN1_STRING(failing, a, 0), -1);
  BIO_free(failing);
  ASN1_INTEGER_free(a);
}

// Runs the same text through both readers, because they differ. The integer reader drops a leading
// 00 and cuts the line at the first character that is not hex, so 0102 trailing gives 0102 and -01
// leaves nothing, a short line. The string reader keeps the 00 and refuses the stray characters.
// Empty input is an error for an integer and an empty string for the other.
TEST_F(HexTextTest, IntegerLinesRead) {
  const std::string short_line = "<fail:" + std::to_string(ASN1_R_SHORT_LINE) + ">";
  const std::string odd = "<fail:" + std::to_string(ASN1_R_ODD_NUMBER_OF_CHARS) + ">";
  struct {
    std::string text;
    std::string integer;
    std::string string;
  } cases[] = {
      {"00FF\n", "FF", "00FF"},
      {"ABC\n", odd, odd},
      {"A\n", short_line, short_line},
      {"", short_line, ""},
      {"\n", short_line, short_line},
      {"\r\n", short_line, short_line},
      {"-01\n", short_line, odd},
      {"0102 trailing\n", "0102", "<fail:" + std::to_string(ASN1_R_NON_HEX_CHARACTERS) + ">"},
      {"0102:\n", "0102", "0102"},
      {"01\\\n02\n", "0102", "0102"},
      {"01\\\n", short_line, short_line},
      {"G102\n", short_line, "<fail:" + std::to_string(ASN1_R_NON_HEX_CHARACTERS) + ">"},
      {"aBcD\n", "ABCD", "ABCD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(a2i_ASN1_INTEGER, c.text), c.integer) << c.text;
    EXPECT_EQ(read(a2i_ASN1_STRING, c.text), c.string) << c.text;
  }
  // A line longer than the buffer is cut to what fits.
  EXPECT_EQ(read(a2i_ASN1_STRING, "010203\n", 5), "0102");
}

// Small values are printed in decimal and hex beside the label. Larger ones go to a
// colon-separated dump on a new line, with a 00 in front when the top bit is set: 0x8000000000
// starts 00:80.
TEST_F(HexTextTest, BigNumbersAndBuffers) {
  BIGNUM* bn = BN_new();
  struct {
    const char* hex;
    std::string printed;
  } cases[] = {
      {"0", "  n: 0\n"},
      {"FF", "  n: 255 (0xff)\n"},
      {"-FF", "  n: -255 (-0xff)\n"},
      {"100000000", "  n:\n      01:00:00:00:00\n"},
      {"-8000000000", "  n: (Negative)\n      00:80:00:00:00:00\n"},
  };
  for (const auto& c : cases) {
    // bn is already allocated, so each call overwrites the same number and a single free at the
    // end is enough.
    BN_hex2bn(&bn, c.hex);
    EXPECT_EQ(ASN1_bn_print(out_, "n:", bn, nullptr, 2), 1);
    EXPECT_EQ(take(), c.printed) << c.hex;
  }
  // A missing number prints nothing and still counts as success.
  EXPECT_EQ(ASN1_bn_print(out_, "n:", nullptr, nullptr, 2), 1);
  EXPECT_EQ(take(), "");
  BN_free(bn);

  bytes sixteen(16, 0xAB);
  // Fifteen octets fit on a line. The sixteenth moves to the next, and the last octet has no colon
  // after it.
  EXPECT_EQ(ASN1_buf_print(out_, sixteen.data(), sixteen.size(), 1), 1);
  EXPECT_EQ(take(), " " + std::string("ab:") + "ab:ab:ab:ab:ab:ab:ab:ab:ab:ab:ab:ab:ab:ab:\n ab\n");
}

TEST_F(HexTextTest, NamedBits) {
  // Each entry holds a bit number, a long name and a short name; the entry with null names ends
  // the table.
  BIT_STRING_BITNAME table[] = {{0, "Digital Signature", "digitalSignature"},
                                {2, "Key Encipherment", "keyEncipherment"},
                                {5, "Certificate Sign", "keyCertSign"},
                                {-1, nullptr, nullptr}};
  ASN1_BIT_STRING* bs = ASN1_BIT_STRING_new();
  // Either name finds the bit. An unknown name gives 0, while a known name with a null string
  // still gives 1.
  EXPECT_EQ(ASN1_BIT_STRING_set_asc(bs, "keyCertSign", 1, table), 1);
  EXPECT_EQ(ASN1_BIT_STRING_set_asc(bs, "Digital Signature", 1, table), 1);
  EXPECT_EQ(ASN1_BIT_STRING_set_asc(bs, "nonRepudiation", 1, table), 0);
  EXPECT_EQ(ASN1_BIT_STRING_set_asc(nullptr, "keyEncipherment", 1, table), 1);
  EXPECT_EQ(ASN1_BIT_STRING_num_asc("Key Encipherment", table), 2);
  // Long names come out in table order, not in the order the bits were set: keyCertSign was set
  // first but is printed last.
  EXPECT_EQ(ASN1_BIT_STRING_name_print(out_, bs, table, 4), 1);
  EXPECT_EQ(take(), "    Digital Signature, Certificate Sign\n");
  ASN1_BIT_STRING_free(bs);
}

// The list has 144 items, at indexes 0 to 143, and -1 turns into the largest size_t. Adding or
// moving an item means changing the numbers here.
TEST_F(HexTextTest, ItemList) {
  EXPECT_EQ(ASN1_ITEM_by_index(144), nullptr);
  EXPECT_EQ(ASN1_ITEM_by_index(static_cast<size_t>(-1)), nullptr);
  EXPECT_EQ(ASN1_ITEM_by_name("X509_ALGOR"), X509_ALGOR_item());
  EXPECT_EQ(ASN1_ITEM_by_name("ZUINT64"), ZUINT64_item());
  EXPECT_EQ(ASN1_ITEM_by_name("no such item"), nullptr);
  EXPECT_EQ(ASN1_ITEM_by_index(4), ASN1_ANY_item());
  EXPECT_EQ(ASN1_ITEM_by_index(143), ZUINT64_item());
  EXPECT_EQ(ASN1_ITEM_by_name("PKCS7_SIGNER_INFO"), PKCS7_SIGNER_INFO_item());
  // Every item is found under its own name at its own place.
  for (size_t i = 0; i < 144; ++i) {
    const ASN1_ITEM* it = ASN1_ITEM_by_index(i);
    ASSERT_NE(it, nullptr) << i;
    // Pointers are compared, so two items sharing a name would fail: the lookup can return just
    // one of them.
    EXPECT_EQ(ASN1_ITEM_by_name(it->sname), it) << i;
  }
}

}  // namespace
