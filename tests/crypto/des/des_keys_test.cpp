// Key parity, the weak-key list, the checked schedule with the opener's
// check flag, and triple DES on the block words.
#include <gtest/gtest.h>

#include <cstring>

#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/des.h"

namespace {

using qz_test::unhex;

// Checks the DES key functions by their return codes: 0 for an accepted key, -1 for wrong parity,
// -2 for a weak key, with parity tested before weakness. key_of turns hex text into a key block;
// it copies whatever unhex returns, so the text must give exactly 8 bytes. The plain tests call
// the checking functions directly, the DesCheckFlag tests turn checking on for the current opener,
// and the last test uses unchecked schedules for triple DES.
void key_of(const char* text, DES_cblock& k) {
  const auto b = unhex(text);
  std::copy(b.begin(), b.end(), k);
}

TEST(DesKeys, ParityCheck) {
  DES_cblock k;
  key_of("0123456789abcdef", k);
  DES_set_odd_parity(&k);
  EXPECT_EQ(DES_check_key_parity(&k), 1);
  // 0xab has five bits set; the flip makes it 0xaa with four, an even count.
  k[5] ^= 1;
  EXPECT_EQ(DES_check_key_parity(&k), 0);
  DES_key_schedule ks, before;
  // The fill pattern lets the later comparison show a write to the schedule.
  std::memset(&ks, 0x5a, sizeof ks);
  before = ks;
  EXPECT_EQ(DES_set_key_checked(&k, &ks), -1);
  EXPECT_EQ(std::memcmp(&ks, &before, sizeof ks), 0) << "a refused key leaves the schedule";
}

// Every table key is refused with -2; the weak key without its parity bits
// is not in the table but fails the parity test first.
TEST(DesKeys, WeakAndSemiWeakKeys) {
  // Every byte in these keys has odd parity, so they pass the parity test and reach the weak-key
  // test.
  const char* weak[] = {"0101010101010101", "fefefefefefefefe", "1f1f1f1f0e0e0e0e",
                        "e0e0e0e0f1f1f1f1", "01fe01fe01fe01fe", "fe01fe01fe01fe01",
                        "1fe01fe00ef10ef1", "e01fe01ff10ef10e", "01e001e001f101f1",
                        "e001e001f101f101", "1ffe1ffe0efe0efe", "fe1ffe1ffe0efe0e",
                        "011f011f010e010e", "1f011f010e010e01", "e0fee0fef1fef1fe",
                        "fee0fee0fef1fef1"};
  for (const char* text : weak) {
    DES_cblock k;
  key_of(text, k);
    DES_key_schedule ks;
    EXPECT_EQ(DES_is_weak_key(&k), 1) << text;
    EXPECT_EQ(DES_set_key_checked(&k, &ks), -2) << text;
  }
  DES_cblock zero = {};
  DES_key_schedule ks;
  EXPECT_EQ(DES_is_weak_key(&zero), 0);
  EXPECT_EQ(DES_set_key_checked(&zero, &ks), -1);
  DES_cblock good;
  key_of("0123456789abcdef", good);
  DES_set_odd_parity(&good);
  EXPECT_EQ(DES_set_key_checked(&good, &ks), 0);
}

class DesCheckFlag : public qz_test::OpenerTest {};

TEST_F(DesCheckFlag, SetKeyChecksOnlyWhileTheFlagIsSet) {
  DES_cblock weak;
  key_of("0101010101010101", weak);
  DES_key_schedule ks;
  ASSERT_EQ(*DES_check_key_ptr(), 0);
  // With the flag at 0 even a weak key is scheduled. The flag is consulted on each call, so
  // setting it changes the very next result.
  EXPECT_EQ(DES_set_key(&weak, &ks), 0);
  *DES_check_key_ptr() = 1;
  EXPECT_EQ(DES_set_key(&weak, &ks), -2);
  EXPECT_EQ(DES_key_sched(&weak, &ks), -2);
  DES_cblock bad_parity;
  key_of("0000000000000000", bad_parity);
  EXPECT_EQ(DES_key_sched(&bad_parity, &ks), -1);
}

TEST_F(DesCheckFlag, EachOpenerHasItsOwnFlag) {
  *DES_check_key_ptr() = 1;
  // While this scope is alive the flag is looked up in the other opener's data, so the 1 set above
  // must not show.
  frame::opener_data_scope other(other_opener().base());
  EXPECT_EQ(*DES_check_key_ptr(), 0);
}

TEST(DesKeys, TripleDesOnTheBlockWords) {
  DES_key_schedule a, b, c;
  DES_cblock ka, kb, kc;
  key_of("0123456789abcdef", ka);
  key_of("23456789abcdef01", kb);
  key_of("456789abcdef0123", kc);
  DES_set_key_unchecked(&ka, &a);
  DES_set_key_unchecked(&kb, &b);
  DES_set_key_unchecked(&kc, &c);
  DES_LONG single[2] = {0x01234567, 0x89abcdef}, triple[2] = {0x01234567, 0x89abcdef};
  DES_encrypt1(single, &a, DES_ENCRYPT);
  // Triple DES encrypts, decrypts and encrypts again. With one schedule for all three steps the
  // first two cancel, which leaves single DES.
  DES_encrypt3(triple, &a, &a, &a);
  EXPECT_EQ(single[0], triple[0]);
  EXPECT_EQ(single[1], triple[1]);
  DES_LONG data[2] = {0xdeadbeef, 0x00c0ffee};
  DES_encrypt3(data, &a, &b, &c);
  // Decryption takes the schedules in the same order as encryption.
  DES_decrypt3(data, &a, &b, &c);
  EXPECT_EQ(data[0], 0xdeadbeefu);
  EXPECT_EQ(data[1], 0x00c0ffeeu);
}

}  // namespace
