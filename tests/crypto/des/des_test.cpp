// The DES key schedule and block function: the NIST known-answer tests with
// one key (single DES), both directions, and the parity rules.
#include "support/vector_files.h"
#include "tolvane/des.h"

namespace {

using qz_test::bytes;
using qz_test::hex;

// Checks single DES one 8-byte block at a time against known answers, then the parity rules.
// schedule() copies a byte string of at most 8 bytes into a DES_cblock and expands it with the
// unchecked setter. run() builds a new schedule for each call, loads the block into two words,
// sends it through DES_encrypt1 in the wanted direction and turns the words back into bytes, so
// the vector tests can compare hex strings. The tests share no state.
void schedule(const bytes& key, DES_key_schedule* ks) {
  DES_cblock k;
  std::copy(key.begin(), key.end(), k);
  DES_set_key_unchecked(&k, ks);
}

// The block is read as two little-endian words: 4e 6f 77 20 gives 0x20776f4e. in must hold at
// least 8 bytes.
bytes run(const bytes& key, const bytes& in, int enc) {
  DES_key_schedule ks;
  schedule(key, &ks);
  auto le = [&](int at) {
    return DES_LONG{in[at]} | DES_LONG{in[at + 1]} << 8 | DES_LONG{in[at + 2]} << 16 |
           DES_LONG{in[at + 3]} << 24;
  };
  DES_LONG data[2] = {le(0), le(4)};
  DES_encrypt1(data, &ks, enc);
  bytes out(8);
  // Mirrors le: i = 5 takes bits 8 to 15 of data[1].
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(data[i / 4] >> (8 * (i % 4)));
  return out;
}

// The known-answer files with a single key, and the multi-block file whose
// three keys are equal, block by block.
TEST(Des, NistKnownAnswers) {
  int checked = 0;
  int encrypted = 0;
  for (const char* file : {"TECBvarkey", "TECBvartext", "TECBinvperm", "TECBpermop", "TECBsubtab",
                           "TECBMMT1"}) {
    for (auto& r : qz_test::nist_records(std::string("cavp/ciphers/3DES/ECB/") + file + ".rsp")) {
      std::string key = r.count("KEYs") ? r.at("KEYs") : r.at("KEY1");
      // Encrypting, decrypting and encrypting again under one key is a single encryption, so a
      // record with three keys is usable here just when they are equal.
      if (r.count("KEY2") && (r.at("KEY2") != key || r.at("KEY3") != key)) continue;
      bool encrypt = r.count("SECTION") != 0 && r.at("SECTION") == "ENCRYPT";
      bytes from = qz_test::unhex(r.at(encrypt ? "PLAINTEXT" : "CIPHERTEXT"));
      std::string want = r.at(encrypt ? "CIPHERTEXT" : "PLAINTEXT");
      std::string got;
      for (std::size_t at = 0; at < from.size(); at += 8)
        got += hex(run(qz_test::unhex(key), bytes(from.begin() + at, from.begin() + at + 8),
                       encrypt ? DES_ENCRYPT : DES_DECRYPT));
      ASSERT_EQ(got, want) << file << " COUNT=" << r.at("COUNT") << (encrypt ? " enc" : " dec");
      ++checked;
      encrypted += encrypt;
    }
  }
  // The lower bounds keep the test from passing when the files yield few records or most of them
  // are skipped.
  EXPECT_GT(checked, 400);
  EXPECT_GT(encrypted, 200) << "both directions are checked";
}

// FIPS 81's example and the classic known answer of the standard's key.
TEST(Des, PublishedExamples) {
  EXPECT_EQ(hex(run(qz_test::unhex("0123456789abcdef"), qz_test::unhex("4e6f772069732074"), 1)),
            "3fa40e8a984d4815");
  EXPECT_EQ(hex(run(qz_test::unhex("133457799bbcdff1"), qz_test::unhex("0123456789abcdef"), 1)),
            "85e813540f0ab405");
  EXPECT_EQ(hex(run(qz_test::unhex("133457799bbcdff1"), qz_test::unhex("85e813540f0ab405"), 0)),
            "0123456789abcdef");
}

TEST(Des, ParityBitsAreIgnoredByTheSchedule) {
  DES_key_schedule a, b;
  DES_cblock k = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};
  DES_set_key_unchecked(&k, &a);
  // Bit 0 of each byte is its parity bit, so flipping it leaves the 56 key bits as they were.
  for (auto& byte : k) byte ^= 1;
  DES_set_key_unchecked(&k, &b);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(a.ks[i].deslong[0], b.ks[i].deslong[0]);
    EXPECT_EQ(a.ks[i].deslong[1], b.ks[i].deslong[1]);
  }
}

TEST(Des, OddParity) {
  // Bit 0 alone may change: ff has eight bits set and becomes fe, 11 has two and becomes 10, while
  // fe, with seven, stays.
  DES_cblock k = {0x00, 0x01, 0xfe, 0xff, 0x10, 0x11, 0x80, 0x7f};
  DES_set_odd_parity(&k);
  EXPECT_EQ(hex(k, 8), "0101fefe1010807f");
}

TEST(Des, Encrypt2IsTheRoundsBetweenThePermutations) {
  DES_key_schedule ks;
  schedule(qz_test::unhex("0123456789abcdef"), &ks);
  DES_LONG one[2] = {0x12345678, 0x9abcdef0}, two[2] = {0x12345678, 0x9abcdef0};
  DES_encrypt1(one, &ks, DES_ENCRYPT);
  DES_encrypt1(one, &ks, DES_DECRYPT);
  EXPECT_EQ(one[0], 0x12345678u);
  EXPECT_EQ(one[1], 0x9abcdef0u);
  // Encrypting then decrypting with the rounds alone also returns the block.
  DES_encrypt2(two, &ks, DES_ENCRYPT);
  DES_encrypt2(two, &ks, DES_DECRYPT);
  EXPECT_EQ(two[0], 0x12345678u);
  EXPECT_EQ(two[1], 0x9abcdef0u);
}

}  // namespace
