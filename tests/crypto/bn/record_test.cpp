// The bignum record: growth, copies, swaps, bits, comparisons, byte strings.
#include <cstring>
#include <vector>

#include "bn_support.h"

namespace {

using namespace bn_test;
using BnRecordTest = bn_test::BnOpenerTest;

TEST_F(BnRecordTest, ValuesAndPredicates) {
  bn_ptr two_words = hex("0100000000");
  // The value is 2^32, which takes two 32-bit words, so it cannot be returned in one. The result
  // is then all ones, the same answer a one-word 0xFFFFFFFF would give.
  EXPECT_EQ(BN_get_word(two_words.get()), 0xFFFFFFFFU);
  bn_ptr zero(BN_new());
  EXPECT_EQ(BN_get_word(zero.get()), 0U);
  // Zero carries no sign: the request to make it negative has no effect.
  BN_set_negative(zero.get(), 1);
  EXPECT_FALSE(BN_is_negative(zero.get()));
  bn_ptr m1 = hex("-01");
  EXPECT_FALSE(BN_is_one(m1.get()));
  // The sign decides between the two predicates: -1 matches 1 by magnitude only.
  EXPECT_TRUE(BN_abs_is_word(m1.get(), 1));
  EXPECT_FALSE(BN_is_word(m1.get(), 1));
  EXPECT_TRUE(BN_is_word(zero.get(), 0));
  EXPECT_TRUE(BN_is_one(BN_value_one()));
}

TEST_F(BnRecordTest, Comparisons) {
  // The names count words, not values: 2^64 takes three 32-bit words, and one holds 5. BN_ucmp
  // answers with the difference in word counts, 3 - 1 = 2, so a caller must test the sign of the
  // result and not compare it with 1.
  bn_ptr three = hex("010000000000000000");
  bn_ptr one = word(5);
  EXPECT_EQ(BN_ucmp(three.get(), one.get()), 2);
  // A null pointer sorts after a number, and two nulls are equal.
  EXPECT_EQ(BN_cmp(nullptr, one.get()), 1);
  EXPECT_EQ(BN_cmp(one.get(), nullptr), -1);
  EXPECT_EQ(BN_cmp(nullptr, nullptr), 0);
  bn_ptr m5 = hex("-05");
  bn_ptr m7 = hex("-07");
  // Between negatives the larger magnitude is the smaller number, so -5 ranks above -7.
  EXPECT_EQ(BN_cmp(m5.get(), m7.get()), 1);
  EXPECT_EQ(BN_cmp(m7.get(), one.get()), -1);
}

TEST_F(BnRecordTest, BitOperations) {
  bn_ptr a(BN_new());
  ASSERT_TRUE(BN_set_bit(a.get(), 100));
  // Bit 100 is 3 * 32 + 4, so it lands in word 3 as 1 << 4 = 0x10. The record grows from empty to
  // four words, and the three words below must be zeroed on the way.
  EXPECT_EQ(a->top, 4);
  EXPECT_EQ(a->d[3], 0x10U);
  EXPECT_EQ(a->d[0] | a->d[1] | a->d[2], 0U);
  EXPECT_EQ(BN_num_bits(a.get()), 101);
  EXPECT_FALSE(BN_set_bit(a.get(), -1));
  // Bit 128 would be in word 4, past the four words in use. Clearing it reports failure, even
  // though the bit already reads as zero.
  EXPECT_FALSE(BN_clear_bit(a.get(), 128));
  ASSERT_TRUE(BN_clear_bit(a.get(), 100));
  EXPECT_TRUE(BN_is_zero(a.get()));

  bn_ptr b = hex("123456789ABCDEF0");
  // Masking to 32 bits drops the upper word, and top must fall from 2 to 1 with it.
  ASSERT_TRUE(BN_mask_bits(b.get(), 32));
  EXPECT_EQ(b->top, 1);
  EXPECT_EQ(to_hex(b.get()), "9ABCDEF0");
  // With one word left, bit 64 is out of range and the call fails instead of leaving the value as
  // it is and reporting success.
  EXPECT_FALSE(BN_mask_bits(b.get(), 64));
  // The low four bits of 9ABCDEF0 are all clear, so the masked value must count as zero.
  ASSERT_TRUE(BN_mask_bits(b.get(), 4));
  EXPECT_TRUE(BN_is_zero(b.get()));
}

TEST_F(BnRecordTest, NumBitsWordAndTheMaskedForm) {
  // The words sit on both sides of the places where the length changes: 0xFFFF needs 16 bits and
  // 0x10000 needs 17. Zero has length 0.
  const BN_ULONG words[] = {0, 1, 2, 3, 0x80, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, BN_MASK2};
  const int bits[] = {0, 1, 2, 2, 8, 16, 17, 31, 32, 32};
  for (size_t i = 0; i < std::size(words); ++i) EXPECT_EQ(BN_num_bits_word(words[i]), bits[i]);
  bn_ptr a = hex("0123456789");
  // The value uses two words and has 33 bits. Room for eight leaves spare words that must not
  // alter the count once the constant-time flag is set.
  ASSERT_NE(bn_wexpand(a.get(), 8), nullptr);
  int plain = BN_num_bits(a.get());
  BN_set_flags(a.get(), BN_FLG_CONSTTIME);
  EXPECT_EQ(BN_num_bits(a.get()), plain);
  BN_zero_ex(a.get());
  EXPECT_EQ(BN_num_bits(a.get()), 0);
}

TEST_F(BnRecordTest, CopyOfAFlaggedValueCopiesAllWordsButNotTheFlag) {
  bn_ptr a = hex("0102");
  ASSERT_NE(bn_wexpand(a.get(), 6), nullptr);
  BN_set_flags(a.get(), BN_FLG_CONSTTIME);
  bn_ptr b(BN_new());
  ASSERT_EQ(BN_copy(b.get(), a.get()), b.get());
  // The flagged source has one word in use and six allocated. The copy is sized by the allocation,
  // so its dmax shows nothing of the real length, while top stays 1.
  EXPECT_EQ(b->dmax, 6);
  EXPECT_EQ(b->top, 1);
  EXPECT_FALSE(BN_get_flags(b.get(), BN_FLG_CONSTTIME));
  bn_ptr c(BN_dup(a.get()));
  EXPECT_EQ(BN_cmp(c.get(), a.get()), 0);
}

TEST_F(BnRecordTest, SwapsKeepEachRecordsOwnership) {
  bn_ptr a = hex("-0A");
  bn_ptr b = hex("0B0000000000");
  BN_set_flags(b.get(), BN_FLG_CONSTTIME);
  // The words, the sign and the constant-time flag change places. BN_FLG_MALLOCED stays with its
  // record, because it tells BN_free whether the structure itself came from the heap.
  BN_swap(a.get(), b.get());
  EXPECT_EQ(to_hex(a.get()), "0B0000000000");
  EXPECT_EQ(to_hex(b.get()), "-0A");
  EXPECT_TRUE(BN_get_flags(a.get(), BN_FLG_CONSTTIME));
  EXPECT_TRUE(BN_get_flags(a.get(), BN_FLG_MALLOCED));
  EXPECT_TRUE(BN_get_flags(b.get(), BN_FLG_MALLOCED));

  // The constant-time swap is told to work through three words whatever top says, so both records
  // need that much room beforehand.
  ASSERT_NE(bn_wexpand(a.get(), 3), nullptr);
  ASSERT_NE(bn_wexpand(b.get(), 3), nullptr);
  BN_consttime_swap(0, a.get(), b.get(), 3);
  EXPECT_EQ(to_hex(a.get()), "0B0000000000");
  // Any non-zero condition swaps, not only 1, and the sign moves with the words.
  BN_consttime_swap(7, a.get(), b.get(), 3);
  EXPECT_EQ(to_hex(a.get()), "-0A");
  EXPECT_EQ(to_hex(b.get()), "0B0000000000");
}

TEST_F(BnRecordTest, GrowthLimitsAndBorrowedWords) {
  bn_ptr a(BN_new());
  ERR_clear_error();
  // 16777216 words are 2^29 bits at 32 bits a word, more than a record may hold. The refusal comes
  // with its own reason code.
  EXPECT_EQ(bn_wexpand(a.get(), 16777216), nullptr);
  EXPECT_EQ(last_bn_reason(), BN_R_BIGNUM_TOO_LONG);
  BIGNUM view;
  bn_init(&view);
  // The view borrows the words of the constant one. Growing it must fail, since it does not own
  // that storage, and the value must still be readable afterwards.
  BN_with_flags(&view, BN_value_one(), 0);
  EXPECT_EQ(bn_wexpand(&view, 2), nullptr);
  EXPECT_EQ(last_bn_reason(), BN_R_EXPAND_ON_STATIC_BIGNUM_DATA);
  EXPECT_TRUE(BN_is_one(&view));
}

TEST_F(BnRecordTest, ByteStrings) {
  const unsigned char zeros[4] = {0, 0, 0, 0};
  bn_ptr neg = hex("-05");
  // The target held -5, so reading zero bytes into it has to clear the sign as well as the words.
  ASSERT_EQ(BN_bin2bn(zeros, 4, neg.get()), neg.get());
  EXPECT_TRUE(BN_is_zero(neg.get()));
  EXPECT_FALSE(BN_is_negative(neg.get()));
  bn_ptr empty(BN_bin2bn(zeros, 0, nullptr));
  EXPECT_TRUE(BN_is_zero(empty.get()));

  const unsigned char be[] = {0, 0x01, 0x02, 0x03, 0x04, 0x05};
  // Read as big-endian, the first zero byte is a leading zero and disappears. Read as
  // little-endian, the same byte is the least significant one and stays as the final 00.
  bn_ptr v(BN_bin2bn(be, sizeof be, nullptr));
  EXPECT_EQ(to_hex(v.get()), "0102030405");
  bn_ptr le(BN_lebin2bn(be, sizeof be, nullptr));
  EXPECT_EQ(to_hex(le.get()), "050403020100");

  unsigned char out[8];
  EXPECT_EQ(BN_bn2bin(v.get(), out), 5);
  EXPECT_EQ(std::memcmp(out, be + 1, 5), 0);
  EXPECT_EQ(BN_bn2binpad(v.get(), out, 8), 8);
  const unsigned char padded[] = {0, 0, 0, 1, 2, 3, 4, 5};
  EXPECT_EQ(std::memcmp(out, padded, 8), 0);
  EXPECT_EQ(BN_bn2lebinpad(v.get(), out, 7), 7);
  const unsigned char lepad[] = {5, 4, 3, 2, 1, 0, 0};
  EXPECT_EQ(std::memcmp(out, lepad, 7), 0);
  // The value needs five bytes, so four are too few. A negative length gets the same -1.
  EXPECT_EQ(BN_bn2binpad(v.get(), out, 4), -1);
  EXPECT_EQ(BN_bn2binpad(v.get(), out, -1), -1);

  bn_ptr zero(BN_new());
  // The fill makes sure that the zeros compared below were written by the call.
  std::memset(out, 0xAA, sizeof out);
  EXPECT_EQ(BN_bn2binpad(zero.get(), out, 4), 4);
  EXPECT_EQ(std::memcmp(out, zeros, 4), 0);

  // A fixed-width value with leading zero words still fits its true length.
  ASSERT_NE(bn_wexpand(v.get(), 5), nullptr);
  // Growing only makes room, so words 2 to 4 are set before top covers them. Five words could mean
  // 20 bytes, but the value still fits in 5.
  v->d[2] = v->d[3] = v->d[4] = 0;
  v->top = 5;
  EXPECT_EQ(BN_bn2binpad(v.get(), out, 5), 5);
  EXPECT_EQ(std::memcmp(out, be + 1, 5), 0);
}

TEST_F(BnRecordTest, SecurityBitsAndParams) {
  // An N of -1 leaves the modulus length L alone to decide. Otherwise the result is the smaller of
  // the strength for L and N / 2: 15360 with 300 gives 150. Anything under 80 becomes 0, as 3072
  // with 150 does, where N / 2 is 75.
  struct row {
    int L, N, bits;
  } rows[] = {{1023, -1, 0}, {1024, -1, 80}, {2048, 224, 112}, {3072, 256, 128},
              {3072, 150, 0}, {7680, 384, 192}, {15360, 512, 256}, {15360, 300, 150}};
  for (const row& r : rows) EXPECT_EQ(BN_security_bits(r.L, r.N), r.bits) << r.L << " " << r.N;
  // 40 is capped at 31, the negative argument leaves its setting at 0, and an index outside 0 to 3
  // reads as 0.
  BN_set_params(40, -1, 5, 0);
  EXPECT_EQ(BN_get_params(0), 31);
  EXPECT_EQ(BN_get_params(1), 0);
  EXPECT_EQ(BN_get_params(2), 5);
  EXPECT_EQ(BN_get_params(3), 0);
  EXPECT_EQ(BN_get_params(9), 0);
}

TEST_F(BnRecordTest, ErrorTextsAreRegistered) {
  ASSERT_EQ(ERR_load_BN_strings(), 1);
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_BN, BN_F_BN_DIV, 0)), "BN_div");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_BN, 0, BN_R_DIV_BY_ZERO)), "div by zero");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_BN, BN_F_BNRAND, 0)), "bnrand");
}

}  // namespace
