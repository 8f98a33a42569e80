// The padding encoders and decoders, on blocks built byte by byte.
#include <vector>

#include "rsa_support.h"

namespace {

using namespace rsa_test;
using RsaPaddingTest = rsa_test::RsaOpenerTest;
using block = std::vector<unsigned char>;

// The block length in bytes for all the tests here, as for a 512-bit modulus.
constexpr int num = 64;

// Builds 00, second, pad_len padding bytes, 00 and the message, so the length is pad_len + msg_len
// + 3: 40 and 21 give 64. The caller must pick lengths that add up to num.
block type2_block(int pad_len, int msg_len, unsigned char second = 2) {
  block b;
  b.push_back(0);
  b.push_back(second);
  // The padding runs from 0x11 to 0xd8 and then repeats. It never holds 0, which would end the
  // padding early, nor 3, which the rollback check counts.
  for (int i = 0; i < pad_len; ++i) b.push_back(static_cast<unsigned char>(0x11 + i % 200));
  b.push_back(0);
  for (int i = 0; i < msg_len; ++i) b.push_back(static_cast<unsigned char>(0xa0 + i));
  return b;
}

TEST_F(RsaPaddingTest, Type1EncodingNeedsEightPaddingBytes) {
  // The largest message that fits: 64 bytes less 00 01, eight FF bytes and the 00 separator leave
  // 53.
  block to(num), msg(num - 11, 0x5a);
  ASSERT_EQ(RSA_padding_add_PKCS1_type_1(to.data(), num, msg.data(), num - 11), 1);
  EXPECT_EQ(to[0], 0);
  EXPECT_EQ(to[1], 1);
  for (int i = 2; i < 10; ++i) EXPECT_EQ(to[i], 0xff);
  EXPECT_EQ(to[10], 0);
  block out(num);
  EXPECT_EQ(RSA_padding_check_PKCS1_type_1(out.data(), num, to.data(), num, num), num - 11);
  // The same block without its leading zero, as it looks when a number is written without padding;
  // the decoder must accept both lengths.
  EXPECT_EQ(RSA_padding_check_PKCS1_type_1(out.data(), num, to.data() + 1, num - 1, num), num - 11);

  // With 54 bytes of data only seven FF bytes would fit, so the encoder refuses.
  msg.push_back(0);
  EXPECT_EQ(RSA_padding_add_PKCS1_type_1(to.data(), num, msg.data(), num - 10), 0);
  EXPECT_EQ(last_rsa_reason(), RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
}

TEST_F(RsaPaddingTest, Type1DecodingRefusesMalformedBlocks) {
  struct bad_case {
    const char* what;
    int edit_index;
    unsigned char value;
    int reason;
  };
  // A valid block of 64 bytes: 00 01, 50 x FF, 00, 11 bytes of data.
  const bad_case cases[] = {
      {"leading byte", 0, 0x01, RSA_R_INVALID_PADDING},
      {"block type", 1, 0x02, RSA_R_BLOCK_TYPE_IS_NOT_01},
      {"padding byte", 5, 0xfe, RSA_R_BAD_FIXED_HEADER_DECRYPT},
      {"seven FF bytes", 9, 0x00, RSA_R_BAD_PAD_BYTE_COUNT},
  };
  block msg(11, 0x42), good(num);
  ASSERT_EQ(RSA_padding_add_PKCS1_type_1(good.data(), num, msg.data(), 11), 1);
  for (const auto& c : cases) {
    block b = good, out(num);
    // Each row spoils one byte of a fresh copy. A zero at index 9 ends the run after indexes 2 to
    // 8, which is seven FF bytes, one too few; FE at index 5 breaks the run before any separator.
    b[static_cast<size_t>(c.edit_index)] = c.value;
    ERR_clear_error();
    EXPECT_EQ(RSA_padding_check_PKCS1_type_1(out.data(), num, b.data(), num, num), -1) << c.what;
    EXPECT_EQ(last_rsa_reason(), c.reason) << c.what;
  }
  block no_zero = good, out(num);
  // The FF run now reaches the end of the block, so no separator is ever found.
  for (int i = 2; i < num; ++i) no_zero[static_cast<size_t>(i)] = 0xff;
  EXPECT_EQ(RSA_padding_check_PKCS1_type_1(out.data(), num, no_zero.data(), num, num), -1);
  EXPECT_EQ(last_rsa_reason(), RSA_R_NULL_BEFORE_BLOCK_MISSING);
  // The block is valid, but its 11 bytes of data do not fit an output of 10.
  EXPECT_EQ(RSA_padding_check_PKCS1_type_1(out.data(), 10, good.data(), num, num), -1);
  EXPECT_EQ(last_rsa_reason(), RSA_R_DATA_TOO_LARGE);
}

TEST_F(RsaPaddingTest, Type2AndRollbackEncodersEmitNoZeroInTheRandomRun) {
  // The message is all zeros, so a zero can be told from the padding by its position only: the
  // separator sits at index 58, after 56 random bytes.
  block to(num), msg(5, 0x00);
  // A random byte is zero once in 256 times, so a single block would often hide an encoder that
  // lets zeros through. Fifty rounds check 2800 bytes of type 2 padding.
  for (int round = 0; round < 50; ++round) {
    ASSERT_EQ(RSA_padding_add_PKCS1_type_2(to.data(), num, msg.data(), 5), 1);
    for (int i = 2; i < num - 6; ++i) ASSERT_NE(to[static_cast<size_t>(i)], 0);
    ASSERT_EQ(to[static_cast<size_t>(num - 6)], 0);
    ASSERT_EQ(RSA_padding_add_SSLv23(to.data(), num, msg.data(), 5), 1);
    for (int i = 2; i < num - 14; ++i) ASSERT_NE(to[static_cast<size_t>(i)], 0);
    // The rollback encoder ends its padding with eight bytes of 3, at indexes 50 to 57, right
    // before the separator.
    for (int i = num - 14; i < num - 6; ++i) ASSERT_EQ(to[static_cast<size_t>(i)], 3);
  }
}

TEST_F(RsaPaddingTest, Type2DecodingIsAllOrNothing) {
  // The ends of the range matter most: an empty message with 61 padding bytes, and 53 bytes of
  // message with the least padding allowed, eight bytes.
  for (int msg_len : {0, 1, 20, num - 11}) {
    block b = type2_block(num - 3 - msg_len, msg_len), out(num, 0xee);
    ERR_clear_error();
    ASSERT_EQ(RSA_padding_check_PKCS1_type_2(out.data(), num, b.data(), num, num), msg_len);
    EXPECT_EQ(ERR_peek_last_error(), 0u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + msg_len, b.end() - msg_len));
  }
  // The decrypted number without its leading zero byte.
  block b = type2_block(40, 21), out(num);
  EXPECT_EQ(RSA_padding_check_PKCS1_type_2(out.data(), num, b.data() + 1, num - 1, num), 21);

  struct bad_case {
    const char* what;
    block data;
    int tlen;
  };
  // Four different faults that must all look the same to the caller: one return value, one reason
  // and no output. In the last row the block is valid, but 21 bytes do not fit in 20.
  const bad_case cases[] = {
      {"second byte 1", type2_block(40, 21, 1), num},
      {"seven padding bytes", type2_block(7, num - 10), num},
      {"no separator", block(num, 0x33), num},
      {"message longer than the output", type2_block(40, 21), 20},
  };
  for (const auto& c : cases) {
    // The 0xee filling makes any write to the output visible, even one of zeros.
    block out_bad(num, 0xee);
    block data = c.data;
    // The table holds a uniform block for this row, so the header is put in here; otherwise the
    // row would fail for its first bytes and not for the missing separator.
    if (data.size() > 1 && std::string(c.what) == "no separator") data[0] = 0, data[1] = 2;
    ERR_clear_error();
    EXPECT_EQ(RSA_padding_check_PKCS1_type_2(out_bad.data(), c.tlen, data.data(), num, num), -1)
        << c.what;
    EXPECT_EQ(last_rsa_reason(), RSA_R_PKCS_DECODING_ERROR) << c.what;
    EXPECT_EQ(out_bad, block(num, 0xee)) << c.what << ": the output is left alone";
  }
  ERR_clear_error();
  // Ten bytes cannot hold the 11 bytes of header, padding and separator that even an empty message
  // needs.
  EXPECT_EQ(RSA_padding_check_PKCS1_type_2(out.data(), num, b.data(), 10, 10), -1);
  EXPECT_EQ(last_rsa_reason(), RSA_R_PKCS_DECODING_ERROR);
  ERR_clear_error();
  // An output length of zero is refused too, but unlike the failures above it leaves no error in
  // the queue.
  EXPECT_EQ(RSA_padding_check_PKCS1_type_2(out.data(), 0, b.data(), num, num), -1);
  EXPECT_EQ(ERR_peek_last_error(), 0u);
}

TEST_F(RsaPaddingTest, RollbackDecodingRefusesEightMarkerBytes) {
  auto marked = [](int threes) {
    // Padding takes indexes 2 to 52, the separator is at 53 and the message starts at 54. The
    // threes are written downwards from index 52, so they always touch the separator, which is
    // where the decoder counts them.
    block b = type2_block(num - 3 - 10, 10);
    for (int i = 0; i < threes; ++i) b[static_cast<size_t>(num - 11 - 1 - i)] = 3;
    return b;
  };
  block out(num);
  // Seven is the longest run of threes that must still decode normally.
  block seven = marked(7);
  ERR_clear_error();
  EXPECT_EQ(RSA_padding_check_SSLv23(out.data(), num, seven.data(), num, num), 10);
  EXPECT_EQ(ERR_peek_last_error(), 0u);
  struct bad_case {
    const char* what;
    block data;
    int tlen;
    int reason;
  };
  block no_zero(num, 0x44);
  no_zero[0] = 0;
  no_zero[1] = 2;
  // Eight threes or more mean refusal. Unlike the type 2 decoder, this one gives different reasons
  // for a wrong type, a missing separator and a short output.
  const bad_case cases[] = {
      {"eight threes", marked(8), num, RSA_R_SSLV3_ROLLBACK_ATTACK},
      {"twelve threes", marked(12), num, RSA_R_SSLV3_ROLLBACK_ATTACK},
      {"block type", type2_block(40, 21, 1), num, RSA_R_BLOCK_TYPE_IS_NOT_02},
      {"no separator", no_zero, num, RSA_R_NULL_BEFORE_BLOCK_MISSING},
      {"output too short", seven, 9, RSA_R_DATA_TOO_LARGE},
  };
  for (const auto& c : cases) {
    ERR_clear_error();
    EXPECT_EQ(RSA_padding_check_SSLv23(out.data(), c.tlen, c.data.data(), num, num), -1) << c.what;
    EXPECT_EQ(last_rsa_reason(), c.reason) << c.what;
  }
  // Here only the stated modulus length is too short, below the 11 bytes a block needs at least.
  EXPECT_EQ(RSA_padding_check_SSLv23(out.data(), num, seven.data(), num, 10), -1);
  EXPECT_EQ(last_rsa_reason(), RSA_R_DATA_TOO_SMALL);
}

TEST_F(RsaPaddingTest, NoneFillsExactlyTheModulus) {
  block to(num), msg(num, 7);
  EXPECT_EQ(RSA_padding_add_none(to.data(), num, msg.data(), num), 1);
  // No padding means nothing can fill a gap, so a message one byte short is an error, as is one
  // that is too long.
  EXPECT_EQ(RSA_padding_add_none(to.data(), num, msg.data(), num - 1), 0);
  EXPECT_EQ(last_rsa_reason(), RSA_R_DATA_TOO_SMALL_FOR_KEY_SIZE);
  EXPECT_EQ(RSA_padding_add_none(to.data(), num - 1, msg.data(), num), 0);
  EXPECT_EQ(last_rsa_reason(), RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
  block out(num, 0xee);
  // The decoder aligns the data to the right: three bytes land at indexes 61 to 63, and the 61
  // bytes before them are overwritten with zeros. It returns the full output length, not 3.
  EXPECT_EQ(RSA_padding_check_none(out.data(), num, msg.data(), 3, num), num);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[num - 4], 0);
  EXPECT_EQ(out[num - 1], 7);
  EXPECT_EQ(RSA_padding_check_none(out.data(), 2, msg.data(), 3, num), -1);
  EXPECT_EQ(last_rsa_reason(), RSA_R_DATA_TOO_LARGE);
}

TEST_F(RsaPaddingTest, X931BlocksByPaddingLength) {
  struct x931_case {
    int flen;
    block expected_head;  // the bytes before the data
    int check_result;     // -1: refused with "invalid padding"
  };
  // Header and trailer take two bytes, and the rest is filled. No room left gives 6A; one byte
  // gives 6B BA; two give 6B BB BA. The encoder produces the 6B BA form, but the decoder wants at
  // least one BB and refuses it. For 20 bytes of data only the result is checked.
  const x931_case cases[] = {
      {num - 2, {0x6a}, num - 2},
      {num - 3, {0x6b, 0xba}, -1},
      {num - 4, {0x6b, 0xbb, 0xba}, num - 4},
      {20, {}, 20},
  };
  for (const auto& c : cases) {
    block to(num), data(static_cast<size_t>(c.flen), 0x5c), out(num);
    ASSERT_EQ(RSA_padding_add_X931(to.data(), num, data.data(), c.flen), 1);
    EXPECT_TRUE(std::equal(c.expected_head.begin(), c.expected_head.end(), to.begin())) << c.flen;
    EXPECT_EQ(to[num - 1], 0xcc);
    ERR_clear_error();
    EXPECT_EQ(RSA_padding_check_X931(out.data(), num, to.data(), num, num), c.check_result) << c.flen;
    if (c.check_result < 0) EXPECT_EQ(last_rsa_reason(), RSA_R_INVALID_PADDING);
  }
  block to(num), data(num);
  // 63 bytes of data leave one byte for both header and trailer. This encoder reports failure with
  // -1, where the type 1 encoder returns 0.
  EXPECT_EQ(RSA_padding_add_X931(to.data(), num, data.data(), num - 1), -1);
  EXPECT_EQ(last_rsa_reason(), RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
  EXPECT_EQ(RSA_X931_hash_id(672), 0x34);
  EXPECT_EQ(RSA_X931_hash_id(675), -1);  // SHA-224
}

TEST_F(RsaPaddingTest, X931CheckRefusesDataLongerThanTheOutput) {
  block to(num), data(40, 0x5c);
  ASSERT_EQ(RSA_padding_add_X931(to.data(), num, data.data(), 40), 1);
  // The output buffer is as long as tlen says; a longer write would overrun it.
  std::vector<unsigned char> out(39 + 8, 0xee);
  EXPECT_EQ(RSA_padding_check_X931(out.data(), 39, to.data(), num, num), -1);
  EXPECT_EQ(last_rsa_reason(), RSA_R_DATA_TOO_LARGE);
  EXPECT_EQ(out, std::vector<unsigned char>(47, 0xee));
  // With room for exactly 40 bytes the same block decodes, so the refusal came from the length
  // alone.
  EXPECT_EQ(RSA_padding_check_X931(out.data(), 40, to.data(), num, num), 40);

  block bad = to;
  bad[0] = 0x6c;
  EXPECT_EQ(RSA_padding_check_X931(out.data(), num, bad.data(), num, num), -1);
  EXPECT_EQ(last_rsa_reason(), RSA_R_INVALID_HEADER);
  // Restores the header, so that the trailer is the only fault left.
  bad = to;
  bad[num - 1] = 0xcd;
  EXPECT_EQ(RSA_padding_check_X931(out.data(), num, bad.data(), num, num), -1);
  EXPECT_EQ(last_rsa_reason(), RSA_R_INVALID_TRAILER);
}

}  // namespace
