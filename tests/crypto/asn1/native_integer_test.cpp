// INTEGER items whose values live as bignums, 32-bit and 64-bit integers and
// longs: their content octets both ways, their range rules and defaults.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "crypto/asn1/asn1_test_util.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/asn1t.h"
#include "tolvane/bio.h"
#include "tolvane/bn.h"

namespace {

using namespace asn1_test;

// Helpers for values reached through an ASN1_VALUE pointer, whose meaning depends on the item: it
// points to a BIGNUM or to a 32-bit or 64-bit integer, but for the long items the pointer's own
// bits are the number. The tests cast accordingly before they call these.
class NativeIntegerTest : public qz_test::OpenerTest {
 protected:
  // The encoding of the value in the slot; empty when it is omitted.
  bytes encode_slot(ASN1_VALUE* slot, const ASN1_ITEM* it) {
    unsigned char* out = nullptr;
    int len = ASN1_item_i2d(slot, &out, it);
    bytes result;
    // An omitted value has length 0 and a failed encoding a negative one; both leave the result
    // empty.
    if (len > 0) result.assign(out, out + len);
    CRYPTO_free(out, __FILE__, __LINE__);
    return result;
  }
  // Decodes into the slot; the reason of the oldest error on failure, else 0.
  int decode_slot(ASN1_VALUE** slot, const char* der, const ASN1_ITEM* it) {
    bytes b = hex(der);
    const unsigned char* p = b.data();
    // Failure is recognised from the queue and not from the decoder's return value, so entries
    // from earlier calls have to go first.
    ERR_clear_error();
    ASN1_item_d2i(slot, &p, static_cast<long>(b.size()), it);
    unsigned long e = ERR_peek_error();
    int reason = 0;
    // The innermost cause is the oldest entry; the decoder adds its own.
    while (unsigned long next = ERR_get_error()) {
      if (reason == 0) reason = ERR_GET_REASON(next);
    }
    return e == 0 ? 0 : reason;
  }
  std::string print_slot(ASN1_VALUE** slot, const ASN1_ITEM* it) {
    BIO* b = BIO_new(BIO_s_mem());
    // Calls the print routine straight from the item's function table, so the item must be a
    // primitive one whose funcs field holds such a table.
    auto* funcs = static_cast<const ASN1_PRIMITIVE_FUNCS*>(it->funcs);
    int ok = funcs->prim_print(b, slot, it, 0, nullptr);
    char* data = nullptr;
    long n = BIO_get_mem_data(b, &data);
    // The text is copied before the stream is freed, because data points into the stream's own
    // buffer.
    std::string text = ok > 0 ? std::string(data, static_cast<size_t>(n)) : "<failed>";
    BIO_free(b);
    return text;
  }
};

TEST_F(NativeIntegerTest, BignumContent) {
  // Content is the magnitude, with a zero octet in front when its top bit is set: 80 becomes 00
  // 80, while 7F needs none. The sign is not written, so -5 encodes like 5.
  struct {
    const char* hex_value;
    const char* der;
  } cases[] = {
      {"0", "02 01 00"},         {"80", "02 02 00 80"}, {"7F", "02 01 7F"},
      {"-5", "02 01 05"},        {"FF", "02 02 00 FF"},
      {"123456789ABCDEF0", "02 08 12 34 56 78 9A BC DE F0"},
      {"F23456789ABCDEF0", "02 09 00 F2 34 56 78 9A BC DE F0"},
  };
  for (const auto& c : cases) {
    BIGNUM* bn = nullptr;
    // With a null pointer the call allocates the number; its result is the count of digits read,
    // which is 0 on failure.
    ASSERT_GT(BN_hex2bn(&bn, c.hex_value), 0);
    EXPECT_EQ(encode_slot(reinterpret_cast<ASN1_VALUE*>(bn), BIGNUM_item()), hex(c.der))
        << c.hex_value;
    BN_free(bn);
  }
  // The content is read as a magnitude: FF is 255, not -1.
  ASN1_VALUE* slot = nullptr;
  ASSERT_EQ(decode_slot(&slot, "02 01 FF", BIGNUM_item()), 0);
  auto* bn = reinterpret_cast<BIGNUM*>(slot);
  EXPECT_EQ(BN_get_word(bn), 255u);
  EXPECT_FALSE(BN_is_negative(bn));
  // An ordinary bignum does not get the constant-time flag; the next test expects it from the
  // other item.
  EXPECT_EQ(BN_get_flags(bn, BN_FLG_CONSTTIME), 0);
  EXPECT_EQ(print_slot(&slot, BIGNUM_item()), "FF\n");
  ASN1_item_free(slot, BIGNUM_item());
}

TEST_F(NativeIntegerTest, SecureBignumIsConstantTime) {
  ASN1_VALUE* slot = nullptr;
  ASSERT_EQ(decode_slot(&slot, "02 03 01 00 01", CBIGNUM_item()), 0);
  auto* bn = reinterpret_cast<BIGNUM*>(slot);
  EXPECT_EQ(BN_get_word(bn), 0x10001u);
  EXPECT_NE(BN_get_flags(bn, BN_FLG_CONSTTIME), 0);
  EXPECT_NE(BN_get_flags(bn, BN_FLG_SECURE), 0);
  ASN1_item_free(slot, CBIGNUM_item());
}

TEST_F(NativeIntegerTest, FixedWidthEncoding) {
  // Shortest two's complement content. -129 needs two octets, FF 7F, as one octet reaches only to
  // -128. Unsigned 0xFFFFFFFF needs a fifth, leading zero octet, or it would read as negative. The
  // items with Z in front leave out a zero, while the others write it.
  struct {
    const ASN1_ITEM* (*item)();
    int64_t value;
    const char* der;  // "" when omitted
  } cases[] = {
      {INT32_item, 0, "02 01 00"},
      {ZINT32_item, 0, ""},
      {ZUINT32_item, 0, ""},
      {INT32_item, -1, "02 01 FF"},
      {INT32_item, INT32_MIN, "02 04 80 00 00 00"},
      {INT32_item, INT32_MAX, "02 04 7F FF FF FF"},
      {UINT32_item, 0xFFFFFFFF, "02 05 00 FF FF FF FF"},
      {ZINT32_item, -129, "02 02 FF 7F"},
      {INT64_item, INT64_MIN, "02 08 80 00 00 00 00 00 00 00"},
      {INT64_item, -1, "02 01 FF"},
      {UINT64_item, -1, "02 09 00 FF FF FF FF FF FF FF FF"},
      {ZUINT64_item, 0, ""},
      {ZINT64_item, 128, "02 02 00 80"},
  };
  for (const auto& c : cases) {
    const ASN1_ITEM* it = c.item();
    // The value is prepared in both widths and the item's name decides which one is used. The
    // encoder reads as many octets as its item is wide, so a 64-bit item must not be given the
    // 32-bit variable. The cast turns -1 into all ones for UINT64.
    uint32_t v32 = static_cast<uint32_t>(c.value);
    uint64_t v64 = static_cast<uint64_t>(c.value);
    bool wide = std::string(it->sname).find("64") != std::string::npos;
    ASN1_VALUE* slot = wide ? reinterpret_cast<ASN1_VALUE*>(&v64)
                            : reinterpret_cast<ASN1_VALUE*>(&v32);
    EXPECT_EQ(encode_slot(slot, it), hex(c.der)) << it->sname << " " << c.value;
  }
}

TEST_F(NativeIntegerTest, FixedWidthDecoding) {
  // Values are compared as int64_t, so the largest unsigned 64-bit number is listed as -1, while
  // the printed text shows it as unsigned. FF 7F FF FF FF is -2^31 - 1, one below what 32 bits
  // hold, hence too small. Content of no octets reads as 0.
  struct {
    const ASN1_ITEM* (*item)();
    const char* der;
    int reason;
    int64_t value;
    const char* printed;
  } cases[] = {
      {UINT32_item, "02 01 FF", ASN1_R_ILLEGAL_NEGATIVE_VALUE, 0, nullptr},
      {UINT32_item, "02 05 01 00 00 00 00", ASN1_R_TOO_LARGE, 0, nullptr},
      {UINT32_item, "02 05 00 FF FF FF FF", 0, 0xFFFFFFFF, "4294967295\n"},
      {INT32_item, "02 05 FF 7F FF FF FF", ASN1_R_TOO_SMALL, 0, nullptr},
      {INT32_item, "02 04 80 00 00 00", 0, INT32_MIN, "-2147483648\n"},
      {INT32_item, "02 05 00 80 00 00 00", ASN1_R_TOO_LARGE, 0, nullptr},
      {INT32_item, "02 00", 0, 0, "0\n"},
      {UINT64_item, "02 09 00 FF FF FF FF FF FF FF FF", 0, -1, "18446744073709551615\n"},
      {INT64_item, "02 09 00 FF FF FF FF FF FF FF FF", ASN1_R_TOO_LARGE, 0, nullptr},
      {INT64_item, "02 08 80 00 00 00 00 00 00 00", 0, INT64_MIN, "-9223372036854775808\n"},
      // Below -2^63 a signed 64-bit value would wrap: refused as too small.
      {INT64_item, "02 09 FF 7F FF FF FF FF FF FF FF", ASN1_R_TOO_SMALL, 0, nullptr},
      {INT64_item, "02 09 FF 7F FF FF FF FF FF FF FE", ASN1_R_TOO_SMALL, 0, nullptr},
      // -2^64 has a magnitude beyond 64 bits, which the content routine refuses.
      {INT64_item, "02 09 FF 00 00 00 00 00 00 00 00", ASN1_R_TOO_LARGE, 0, nullptr},
      {UINT64_item, "02 00", 0, 0, "0\n"},
      {UINT64_item, "02 0A 01 00 00 00 00 00 00 00 00 00", ASN1_R_TOO_LARGE, 0, nullptr},
  };
  for (const auto& c : cases) {
    const ASN1_ITEM* it = c.item();
    // Starting from null makes the decoder allocate the integer; it is freed through the same item
    // at the end of the round.
    ASN1_VALUE* slot = nullptr;
    int reason = decode_slot(&slot, c.der, it);
    EXPECT_EQ(reason, c.reason) << it->sname << " " << c.der;
    if (c.reason == 0 && slot != nullptr) {
      bool wide = std::string(it->sname).find("64") != std::string::npos;
      // INT32 is read as signed so that INT32_MIN stays negative when widened. Other 32-bit items
      // are read as unsigned, which keeps FF FF FF FF at 4294967295. The test is for the exact
      // name, so a signed item under another name would need its own case.
      int64_t got = wide ? static_cast<int64_t>(*reinterpret_cast<uint64_t*>(slot))
                         : (std::string(it->sname) == "INT32"
                                ? *reinterpret_cast<int32_t*>(slot)
                                : static_cast<int64_t>(*reinterpret_cast<uint32_t*>(slot)));
      EXPECT_EQ(got, c.value) << it->sname << " " << c.der;
      EXPECT_EQ(print_slot(&slot, it), c.printed) << it->sname << " " << c.der;
    }
    // The value checks above are skipped for a null slot; this line makes a success without a
    // value fail.
    if (c.reason == 0) EXPECT_NE(slot, nullptr) << c.der;
    ASN1_item_free(slot, it);
  }
}

// The number is stored in the pointer variable itself and not at an address. Copying the octets
// reads it back without ever following the pointer.
long long_in(ASN1_VALUE* slot) {
  long v;
  std::memcpy(&v, &slot, sizeof v);
  return v;
}

// The reverse of long_in. Starting from null leaves zeros in whatever part of the pointer a long
// does not cover, on platforms where it is the narrower of the two.
ASN1_VALUE* slot_of(long v) {
  ASN1_VALUE* slot = nullptr;
  std::memcpy(&slot, &v, sizeof v);
  return slot;
}

TEST_F(NativeIntegerTest, LongEncoding) {
  // Each item has one value that means "absent" and encodes to nothing: 0x7FFFFFFF for LONG, 0 for
  // ZLONG. The other item writes that same number normally. The lowest value is spelled
  // -2147483647L - 1 because 2147483648 does not fit a 32-bit long.
  struct {
    const ASN1_ITEM* (*item)();
    long value;
    const char* der;
  } cases[] = {
      {LONG_item, 0, "02 01 00"},        {LONG_item, 128, "02 02 00 80"},
      {LONG_item, -129, "02 02 FF 7F"},  {LONG_item, 0x7FFFFFFF, ""},
      {LONG_item, -1, "02 01 FF"},       {LONG_item, -128, "02 01 80"},
      {LONG_item, 255, "02 02 00 FF"},   {LONG_item, -2147483647L - 1, "02 04 80 00 00 00"},
      {ZLONG_item, 0, ""},               {ZLONG_item, 0x7FFFFFFF, "02 04 7F FF FF FF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(encode_slot(slot_of(c.value), c.item()), hex(c.der)) << c.value;
}

TEST_F(NativeIntegerTest, LongDecoding) {
  // Content equal to the item's "absent" value is refused, since it could not be told from a
  // missing one: 7F FF FF FF for LONG and 00 for ZLONG, both with the too-large reason. The range
  // is 32 bits however wide a long is, so 00 FF FF FF FF fails too. 00 7F and FF 80 carry a first
  // octet that adds nothing and count as bad padding.
  struct {
    const ASN1_ITEM* (*item)();
    const char* der;
    int reason;
    long value;
  } cases[] = {
      {LONG_item, "02 02 00 7F", ASN1_R_ILLEGAL_PADDING, 0},
      {LONG_item, "02 02 FF 80", ASN1_R_ILLEGAL_PADDING, 0},
      {LONG_item, "02 04 80 00 00 00", 0, -2147483647L - 1},
      {LONG_item, "02 05 00 FF FF FF FF", ASN1_R_INTEGER_TOO_LARGE_FOR_LONG, 0},
      {LONG_item, "02 05 01 00 00 00 00", ASN1_R_INTEGER_TOO_LARGE_FOR_LONG, 0},
      {LONG_item, "02 04 7F FF FF FF", ASN1_R_INTEGER_TOO_LARGE_FOR_LONG, 0},
      {LONG_item, "02 02 FF 7F", 0, -129},
      {LONG_item, "02 02 00 80", 0, 128},
      {LONG_item, "02 01 00", 0, 0},
      {LONG_item, "02 00", 0, 0},
      {ZLONG_item, "02 01 00", ASN1_R_INTEGER_TOO_LARGE_FOR_LONG, 0},
      {ZLONG_item, "02 04 7F FF FF FF", 0, 0x7FFFFFFF},
  };
  for (const auto& c : cases) {
    ASN1_VALUE* slot = nullptr;
    EXPECT_EQ(decode_slot(&slot, c.der, c.item()), c.reason) << c.der;
    if (c.reason == 0) EXPECT_EQ(long_in(slot), c.value) << c.der;
  }
  // The print routine takes the address of the slot, so the number needs a variable to live in.
  ASN1_VALUE* slot = slot_of(-129);
  EXPECT_EQ(print_slot(&slot, LONG_item()), "-129\n");
}

}  // namespace
