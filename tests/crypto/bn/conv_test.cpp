// Text, MPI and option forms.
#include <cstring>
#include <vector>

#include "bn_support.h"
#include "tolvane/bio.h"

namespace {

using namespace bn_test;
using BnConvTest = bn_test::BnOpenerTest;

// The text is copied into a string without a null check, so pass only values that BN_bn2dec
// converts. The test of the 65536-bit bound calls BN_bn2dec itself where it expects null.
std::string dec(const BIGNUM* b) {
  char* text = BN_bn2dec(b);
  std::string out = text;
  CRYPTO_free(text, __FILE__, __LINE__);
  return out;
}

TEST_F(BnConvTest, HexText) {
  EXPECT_EQ(to_hex(word(255).get()), "FF");
  // Output comes in whole bytes: 256 needs three hex digits and gets a leading zero to make four.
  EXPECT_EQ(to_hex(word(256).get()), "0100");
  EXPECT_EQ(to_hex(hex("-1").get()), "-01");
  EXPECT_EQ(to_hex(hex("-1abc").get()), "-1ABC");
  bn_ptr zero(BN_new());
  EXPECT_EQ(to_hex(zero.get()), "0");
  // Without a destination the call just counts what it would read: the sign and two digits of
  // "-12zz" make 3.
  EXPECT_EQ(BN_hex2bn(nullptr, "-12zz"), 3);
  EXPECT_EQ(BN_hex2bn(nullptr, "zz"), 0);
  BIGNUM* b = nullptr;
  // Nine digits are 36 bits. The low eight fill the first 32-bit word and the leading 1 lands in
  // the second.
  ASSERT_EQ(BN_hex2bn(&b, "123456789"), 9);
  EXPECT_EQ(b->top, 2);
  EXPECT_EQ(b->d[0], 0x23456789U);
  EXPECT_EQ(b->d[1], 1U);
  // Both characters are consumed, but zero must not keep the minus sign.
  ASSERT_EQ(BN_hex2bn(&b, "-0"), 2);
  EXPECT_FALSE(BN_is_negative(b));
  BN_free(b);
}

TEST_F(BnConvTest, DecimalText) {
  bn_ptr billion = word(1000000000);
  EXPECT_EQ(dec(billion.get()), "1000000000");
  EXPECT_EQ(dec(hex("-01").get()), "-1");
  bn_ptr zero(BN_new());
  EXPECT_EQ(dec(zero.get()), "0");
  BIGNUM* b = nullptr;
  // The run of zeros inside the number must survive both directions; a converter that works in
  // groups of digits has to pad each lower group.
  ASSERT_EQ(BN_dec2bn(&b, "1000000000000000005"), 19);
  EXPECT_EQ(dec(b), "1000000000000000005");
  ASSERT_EQ(BN_dec2bn(&b, "-0"), 2);
  EXPECT_TRUE(BN_is_zero(b));
  EXPECT_FALSE(BN_is_negative(b));
  // Parsing stops at the first character that is no digit, so the return value is 2 and the number
  // 12.
  ASSERT_EQ(BN_dec2bn(&b, "12ab"), 2);
  EXPECT_TRUE(BN_is_word(b, 12));
  EXPECT_EQ(BN_dec2bn(&b, "x"), 0);
  const char* long_text = "-123456789012345678901234567890123456789012345678901234567890";
  ASSERT_EQ(BN_dec2bn(&b, long_text), static_cast<int>(std::strlen(long_text)));
  EXPECT_EQ(dec(b), long_text);
  // BN_asc2bn picks the base from the prefix: "-0x10" is minus sixteen, while "255" without a
  // prefix is decimal and prints as FF.
  ASSERT_TRUE(BN_asc2bn(&b, "-0x10"));
  EXPECT_EQ(to_hex(b), "-10");
  ASSERT_TRUE(BN_asc2bn(&b, "255"));
  EXPECT_EQ(to_hex(b), "FF");
  EXPECT_FALSE(BN_asc2bn(&b, "0x"));
  BN_free(b);
}

// Decimal text is bounded to numbers of 65536 bits both ways (the
// conversions take time quadratic in the length): every value in range
// converts back and forth, anything longer is refused.
TEST_F(BnConvTest, DecimalTextIsBoundedTo65536Bits) {
  // Setting bit 65536 and subtracting 1 leaves 65536 one bits, the largest magnitude in range. As
  // 65536 * log10(2) is about 19728.3, it has 19729 digits, and the sign adds one character.
  bn_ptr largest(BN_new());
  ASSERT_TRUE(BN_set_bit(largest.get(), 65536));
  ASSERT_TRUE(BN_sub_word(largest.get(), 1));
  BN_set_negative(largest.get(), 1);
  std::string text = dec(largest.get());
  ASSERT_EQ(text.size(), 1u + 19729u);
  BIGNUM* b = nullptr;
  ASSERT_EQ(BN_dec2bn(&b, text.c_str()), static_cast<int>(text.size()));
  EXPECT_EQ(BN_cmp(b, largest.get()), 0);

  ERR_clear_error();
  // 2^65536 itself takes 65537 bits, one more than the bound allows.
  bn_ptr past(BN_new());
  ASSERT_TRUE(BN_set_bit(past.get(), 65536));
  EXPECT_EQ(BN_bn2dec(past.get()), nullptr);
  EXPECT_EQ(last_bn_reason(), BN_R_BIGNUM_TOO_LONG);
  // 19729 nines pass 2^65536; 19730 digits are refused before any work.
  for (const std::string& refused : {std::string(19729, '9'), std::string(19730, '1'), "-" + std::string(19730, '0')}) {
    BN_set_word(b, 5);
    EXPECT_EQ(BN_dec2bn(&b, refused.c_str()), 0) << refused.size();
  }
  // 10^19728 - 1 lies below 2^65536, so this is the longest text of nines still in range.
  std::string nines(19728, '9');
  ASSERT_EQ(BN_dec2bn(&b, nines.c_str()), 19728);
  EXPECT_EQ(dec(b), nines);
  BN_free(b);
  ERR_clear_error();
}

// An MPI is a four-byte big-endian length followed by the magnitude, whose first bit is the sign.
// 0x80 already uses that bit, so it gets a zero byte in front and a length of 2, and the negative
// sets the bit in that extra byte.
TEST_F(BnConvTest, MpiForm) {
  unsigned char out[16];
  struct row {
    const char* value;
    std::vector<unsigned char> mpi;
  } rows[] = {{"80", {0, 0, 0, 2, 0, 0x80}},
              {"-80", {0, 0, 0, 2, 0x80, 0x80}},
              {"0", {0, 0, 0, 0}},
              {"-0123", {0, 0, 0, 2, 0x81, 0x23}}};
  for (const row& r : rows) {
    bn_ptr v = hex(r.value);
    // A null buffer asks for the length alone; the longest row takes 6 bytes of the 16 in out.
    int len = BN_bn2mpi(v.get(), nullptr);
    ASSERT_EQ(len, static_cast<int>(r.mpi.size()));
    ASSERT_EQ(BN_bn2mpi(v.get(), out), len);
    EXPECT_EQ(std::vector<unsigned char>(out, out + len), r.mpi) << r.value;
    bn_ptr back(BN_mpi2bn(out, len, nullptr));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(BN_cmp(back.get(), v.get()), 0) << r.value;
  }
  // A body of just the sign bit has magnitude zero and must read back as a plain, non-negative
  // zero.
  const unsigned char sign_only[] = {0, 0, 0, 1, 0x80};
  bn_ptr z(BN_mpi2bn(sign_only, 5, nullptr));
  ASSERT_NE(z, nullptr);
  EXPECT_TRUE(BN_is_zero(z.get()));
  EXPECT_FALSE(BN_is_negative(z.get()));
  ERR_clear_error();
  // The length field has its top bit set, which is refused as a bad length.
  const unsigned char bad_length[] = {0x80, 0, 0, 0};
  EXPECT_EQ(BN_mpi2bn(bad_length, 4, nullptr), nullptr);
  EXPECT_EQ(last_bn_reason(), BN_R_INVALID_LENGTH);
  // The header promises three bytes and one follows, which is reported as an encoding error
  // instead.
  const unsigned char short_body[] = {0, 0, 0, 3, 1};
  EXPECT_EQ(BN_mpi2bn(short_body, 5, nullptr), nullptr);
  EXPECT_EQ(last_bn_reason(), BN_R_ENCODING_ERROR);
}

TEST_F(BnConvTest, PrintToAStream) {
  // Unlike BN_bn2hex, BN_print writes no padding zero: 256 prints as "100", not "0100".
  for (auto [value, text] : {std::pair{"0100", "100"}, {"05", "5"}, {"-1ABC", "-1ABC"}, {"0", "0"},
                             {"0123456789ABCDEF0", "123456789ABCDEF0"}}) {
    BIO* bio = BIO_new(BIO_s_mem());
    ASSERT_EQ(BN_print(bio, hex(value).get()), 1);
    char* data = nullptr;
    // The pointer refers to the stream's own buffer, so the bytes are compared before BIO_free.
    long len = BIO_get_mem_data(bio, &data);
    EXPECT_EQ(std::string(data, static_cast<size_t>(len)), text);
    BIO_free(bio);
  }
}

TEST_F(BnConvTest, Options) {
  const char* text = BN_options();
  EXPECT_STREQ(text, "bn(64,32)");
  // This compares pointers, not text: repeated calls hand out the same string, which the caller
  // does not free.
  EXPECT_EQ(BN_options(), text);
}

}  // namespace
