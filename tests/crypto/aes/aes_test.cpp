/*
 * Checks the AES block routines and their key setup against FIPS-197 and the CAVP files, then
 * their refusals, the layout of the schedule and their handling of awkward addresses. In each case
 * a key is expanded for one direction first and the resulting AES_KEY is passed to the matching
 * block function. The two directions need different schedules, so a round trip always involves two
 * setups.
 */
#include "tolvane/aes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/vector_files.h"

namespace {

using qz_test::bytes;
using qz_test::unhex;

// Handles exactly one 16-byte block and expands the key anew on each call, so callers need no
// schedule of their own.
bytes encrypt(const bytes& key, const bytes& block) {
  AES_KEY schedule;
  EXPECT_EQ(AES_set_encrypt_key(key.data(), static_cast<int>(key.size() * 8), &schedule), 0);
  bytes out(16);
  AES_encrypt(block.data(), out.data(), &schedule);
  return out;
}

// Needs the schedule from AES_set_decrypt_key; the one for encryption holds its round keys in
// another order and form.
bytes decrypt(const bytes& key, const bytes& block) {
  AES_KEY schedule;
  EXPECT_EQ(AES_set_decrypt_key(key.data(), static_cast<int>(key.size() * 8), &schedule), 0);
  bytes out(16);
  AES_decrypt(block.data(), out.data(), &schedule);
  return out;
}

TEST(Aes, Fips197AppendixC) {
  struct {
    const char* key;
    const char* ciphertext;
    int rounds;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089", 14},
  };
  const bytes plaintext = unhex("00112233445566778899aabbccddeeff");
  for (const auto& c : cases) {
    const bytes key = unhex(c.key);
    AES_KEY schedule;
    // ASSERT, because rounds is read next and a refused setup would leave it unset.
    ASSERT_EQ(AES_set_encrypt_key(key.data(), static_cast<int>(key.size() * 8), &schedule), 0);
    EXPECT_EQ(schedule.rounds, c.rounds);
    EXPECT_EQ(encrypt(key, plaintext), unhex(c.ciphertext)) << c.key;
    EXPECT_EQ(decrypt(key, unhex(c.ciphertext)), plaintext) << c.key;
  }
}

// The CAVP known-answer (GFSbox, KeySbox, VarKey, VarTxt) and multi-block
// message files, both directions, all key sizes.
TEST(Aes, CavpEcbFiles) {
  int checked = 0;
  for (const char* kind : {"GFSbox", "KeySbox", "VarKey", "VarTxt", "MMT"}) {
    for (const char* size : {"128", "192", "256"}) {
      // Gives names such as ECBGFSbox128.rsp, one file for each pair of kind and key size.
      const std::string name = std::string("cavp/ciphers/AES/ECB/ECB") + kind + size + ".rsp";
      for (const auto& record : qz_test::nist_records(name)) {
        const bytes key = unhex(record.at("KEY"));
        const bytes plaintext = unhex(record.at("PLAINTEXT"));
        const bytes ciphertext = unhex(record.at("CIPHERTEXT"));
        AES_KEY schedule;
        bytes out(plaintext.size());
        // The section a record stands in says which direction it tests, and with that which
        // schedule and which side is the input.
        if (record.at("SECTION") == "ENCRYPT") {
          AES_set_encrypt_key(key.data(), static_cast<int>(key.size() * 8), &schedule);
          // ECB treats blocks independently, so a multi-block message is just a loop over 16-byte
          // steps.
          for (size_t i = 0; i < out.size(); i += 16)
            AES_encrypt(&plaintext[i], &out[i], &schedule);
          EXPECT_EQ(out, ciphertext) << name << " COUNT " << record.at("COUNT");
        } else {
          AES_set_decrypt_key(key.data(), static_cast<int>(key.size() * 8), &schedule);
          for (size_t i = 0; i < out.size(); i += 16)
            AES_decrypt(&ciphertext[i], &out[i], &schedule);
          EXPECT_EQ(out, plaintext) << name << " COUNT " << record.at("COUNT");
        }
        ++checked;
      }
    }
  }
  // Without a lower bound the test would pass even if the files yielded no records.
  EXPECT_GT(checked, 2000);
}

TEST(Aes, KeySetupRejectsBadArguments) {
  // 64 bytes, enough for the largest size asked for below, 512 bits.
  const bytes key(64, 0x5a);
  for (int bits : {0, 64, 127, 129, 512, -128}) {
    AES_KEY schedule;
    // A known pattern, so that a refused call which had already written part of the schedule is
    // noticed.
    std::memset(&schedule, 0xee, sizeof schedule);
    const AES_KEY before = schedule;
    EXPECT_EQ(AES_set_encrypt_key(key.data(), bits, &schedule), -2) << bits;
    EXPECT_EQ(AES_set_decrypt_key(key.data(), bits, &schedule), -2) << bits;
    EXPECT_EQ(std::memcmp(&schedule, &before, sizeof schedule), 0) << bits;
  }
  AES_KEY schedule;
  // A null argument is reported before the size is looked at.
  EXPECT_EQ(AES_set_encrypt_key(nullptr, 128, &schedule), -1);
  // 100 bits is invalid as well, so getting -1 and not -2 proves the order of the checks.
  EXPECT_EQ(AES_set_encrypt_key(key.data(), 100, nullptr), -1);
  EXPECT_EQ(AES_set_decrypt_key(nullptr, 100, &schedule), -1);
  EXPECT_EQ(AES_set_decrypt_key(key.data(), 128, nullptr), -1);
}

TEST(Aes, RoundKeysSitAt240AndDecryptionScheduleIsReversed) {
  // The largest schedule has 14 rounds and so 15 round keys of 16 bytes, 240 bytes in all, and
  // rounds follows directly.
  static_assert(offsetof(AES_KEY, rounds) == 240);
  const bytes key = unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  // The shorter sizes use the front of the same 32-byte key.
  for (int bits : {128, 192, 256}) {
    AES_KEY enc, dec;
    ASSERT_EQ(AES_set_encrypt_key(key.data(), bits, &enc), 0);
    ASSERT_EQ(AES_set_decrypt_key(key.data(), bits, &dec), 0);
    ASSERT_EQ(enc.rounds, dec.rounds);
    const int r = enc.rounds;
    // The first and last round keys are swapped as they are; the middle
    // ones carry InvMixColumns and so differ.
    EXPECT_EQ(std::memcmp(dec.rd_key, enc.rd_key + 4 * r, 16), 0) << bits;
    EXPECT_EQ(std::memcmp(dec.rd_key + 4 * r, enc.rd_key, 16), 0) << bits;
    // Slot 1 of the decryption schedule corresponds to round r - 1 of encryption: with 10 rounds,
    // word 4 is compared with word 36.
    EXPECT_NE(std::memcmp(dec.rd_key + 4, enc.rd_key + 4 * (r - 1), 16), 0) << bits;
  }
}

// Buffers at odd addresses, including blocks that end at or cross a page
// boundary (the routines switch to byte access there), give the result of
// aligned separate buffers; so does in equal to out.
TEST(Aes, AnyAlignmentAndInPlace) {
  const bytes key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
  AES_KEY enc, dec;
  AES_set_encrypt_key(key.data(), 128, &enc);
  AES_set_decrypt_key(key.data(), 128, &dec);
  const bytes plaintext = unhex("3243f6a8885a308d313198a2e0370734");
  const bytes expected = unhex("3925841d02dc09fbdc118597196a0b32");

  constexpr size_t page = 4096;
  // Memory from aligned_alloc must go back through free, hence the deleter. Three pages leave room
  // for the furthest block, which starts 3 bytes before the end of the second page and runs 13
  // bytes into the third.
  std::unique_ptr<unsigned char, decltype(&std::free)> pages(
      static_cast<unsigned char*>(std::aligned_alloc(page, 3 * page)), &std::free);
  unsigned char* base = pages.get();
  // A block at page - 16 ends exactly at the boundary, one at page - 17 a byte before it, and one
  // at page - 13 has its last 3 bytes on the next page.
  for (size_t in_offset :
       {size_t{1}, size_t{3}, page - 16, page - 17, page - 15, page - 13, page - 1}) {
    for (size_t out_offset : {size_t{2}, page + page - 16, page + page - 15, page + page - 3}) {
      unsigned char* in = base + in_offset;
      unsigned char* out = base + out_offset;
      std::memcpy(in, plaintext.data(), 16);
      AES_encrypt(in, out, &enc);
      EXPECT_EQ(bytes(out, out + 16), expected) << in_offset << " " << out_offset;
      // Writes the plaintext back over in, so the in-place calls below start from the right input.
      AES_decrypt(out, in, &dec);
      EXPECT_EQ(bytes(in, in + 16), plaintext) << in_offset << " " << out_offset;
      AES_encrypt(in, in, &enc);
      EXPECT_EQ(bytes(in, in + 16), expected) << in_offset;
      AES_decrypt(in, in, &dec);
      EXPECT_EQ(bytes(in, in + 16), plaintext) << in_offset;
    }
  }
}

}  // namespace
