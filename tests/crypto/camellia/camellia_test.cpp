// Camellia: RFC 3713's examples, NTT's known-answer files, Wycheproof's
// CBC file, the key-size rules and the wrappers' direction tests.
#include "tolvane/camellia.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "support/cipher128_harness.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::unhex;

// Adapts the typed call to the untyped key pointer used by the harness and the generic mode
// routines. The pointer must refer to a CAMELLIA_KEY.
void encrypt_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  Camellia_encrypt(in, out, static_cast<const CAMELLIA_KEY*>(key));
}
void decrypt_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  Camellia_decrypt(in, out, static_cast<const CAMELLIA_KEY*>(key));
}

// Ties a key schedule to the cipher description the harness works with. The description keeps this
// and the address of ks, so a fixture must stay where it was built: a copy would still use the
// schedule of the first object. A key has to be set before any block is processed.
struct camellia_fixture {
  CAMELLIA_KEY ks;
  qz_test::cipher128 c{
      [this](const bytes& k) {
        // The library wants the size in bits. A failed ASSERT leaves only this lambda, so the test
        // itself goes on.
        ASSERT_EQ(Camellia_set_key(k.data(), static_cast<int>(8 * k.size()), &ks), 0);
      },
      encrypt_block, decrypt_block, &ks, &ks};
};

TEST(Camellia, Rfc3713Examples) {
  const bytes pt = unhex("0123456789abcdeffedcba9876543210");
  struct {
    const char* key;
    const char* ct;
    // Camellia has 18 rounds for 128-bit keys and 24 for longer ones, counted here in groups of
    // six: 3 or 4.
    int grand_rounds;
  } cases[] = {
      {"0123456789abcdeffedcba9876543210", "67673138549669730857065648eabe43", 3},
      {"0123456789abcdeffedcba98765432100011223344556677", "b4993401b3e996f84ee5cee7d79b09b9", 4},
      {"0123456789abcdeffedcba987654321000112233445566778899aabbccddeeff",
       "9acc237dff16d76c20ef7c919e3a7509", 4},
  };
  for (const auto& c : cases) {
    camellia_fixture f;
    f.c.set_key(unhex(c.key));
    EXPECT_EQ(f.ks.grand_rounds, c.grand_rounds);
    bytes out = pt;
    // Input and output are the same buffer, so this also checks working in place, in both
    // directions.
    Camellia_encrypt(out.data(), out.data(), &f.ks);
    EXPECT_EQ(hex(out), c.ct) << c.key;
    Camellia_decrypt(out.data(), out.data(), &f.ks);
    EXPECT_EQ(out, pt) << c.key;
  }
}

// NTT's files: "K No.n : key", then pairs of "P No.n : ..." and "C No.n : ...".
TEST(Camellia, NttKnownAnswers) {
  int checked = 0;
  for (const char* size : {"128", "192", "256"}) {
    const std::string name = std::string("cavp/ciphers/Camellia/camellia-") + size + "-ecb.txt";
    std::istringstream lines(qz_test::read_file(name));
    camellia_fixture f;
    bytes pt;
    for (std::string line; std::getline(lines, line);) {
      // Passes over headings and blank lines: a data line has a space as its second character and
      // a colon further on.
      if (line.size() < 10 || line[1] != ' ' || line.find(':') == std::string::npos) continue;
      const bytes value = unhex(line.substr(line.find(':') + 1));
      // The key and the plaintext outlive the line they came from. One K line serves all the pairs
      // after it, and a C line starts the check of both directions against the latest P.
      if (line[0] == 'K') f.c.set_key(value);
      if (line[0] == 'P') pt = value;
      if (line[0] == 'C') {
        bytes out(16), back(16);
        Camellia_encrypt(pt.data(), out.data(), &f.ks);
        Camellia_decrypt(value.data(), back.data(), &f.ks);
        EXPECT_EQ(hex(out), hex(value)) << name << " " << line;
        EXPECT_EQ(back, pt) << name << " " << line;
        ++checked;
      }
    }
  }
  // Without this, files in which no line was recognised would pass unnoticed.
  EXPECT_GT(checked, 0);
}

TEST(Camellia, WycheproofCbc) {
  camellia_fixture f;
  qz_test::check_wycheproof_cbc_pkcs5(f.c, "camellia_cbc_pkcs5_test.json");
}

TEST(Camellia, KeySetUpRefusals) {
  const bytes key(32, 7);
  CAMELLIA_KEY ks, before;
  // The pattern makes any write to the schedule visible, since a refused call must leave it
  // untouched.
  std::memset(&ks, 0x5a, sizeof ks);
  before = ks;
  // Only 128, 192 and 256 bits are accepted. A wrong size gives -2 and a null pointer -1, so a
  // caller can tell them apart.
  for (int bits : {64, 512, 0, 129}) EXPECT_EQ(Camellia_set_key(key.data(), bits, &ks), -2);
  EXPECT_EQ(Camellia_set_key(nullptr, 128, &ks), -1);
  EXPECT_EQ(Camellia_set_key(key.data(), 128, nullptr), -1);
  EXPECT_EQ(std::memcmp(&ks, &before, sizeof ks), 0);
}

// A 192-bit key is the 256-bit key whose last eight bytes are the
// complement of bytes 16 to 23.
TEST(Camellia, Key192IsAKey256) {
  bytes k24 = unhex("0123456789abcdeffedcba98765432100011223344556677"), k32 = k24;
  // Byte 16 is 0x00, so 0xff is appended first, then 0xee for 0x11, and so on up to 32 bytes.
  for (int i = 16; i < 24; ++i) k32.push_back(static_cast<std::uint8_t>(~k24[i]));
  camellia_fixture a, b;
  a.c.set_key(k24);
  b.c.set_key(k32);
  const bytes pt(16, 0x42);
  bytes ca(16), cb(16);
  Camellia_encrypt(pt.data(), ca.data(), &a.ks);
  Camellia_encrypt(pt.data(), cb.data(), &b.ks);
  EXPECT_EQ(ca, cb);
}

TEST(Camellia, WrapperDirections) {
  camellia_fixture f;
  f.c.set_key(unhex("0123456789abcdeffedcba9876543210"));
  const bytes pt = unhex("0123456789abcdeffedcba9876543210");
  const bytes ct = unhex("67673138549669730857065648eabe43");
  bytes out(16);
  // The value 2 separates the two tests of the direction argument: ECB compares with 1 and
  // decrypts, CBC asks for non-zero and encrypts.
  Camellia_ecb_encrypt(ct.data(), out.data(), &f.ks, 2);
  EXPECT_EQ(out, pt) << "ECB encrypts only for enc 1";
  // With a zero IV the first CBC block is the plain block encryption, so the ECB ciphertext serves
  // as the expected value.
  bytes iv(16, 0), cbc(16);
  Camellia_cbc_encrypt(pt.data(), cbc.data(), 16, &f.ks, iv.data(), 2);
  EXPECT_EQ(cbc, ct) << "CBC encrypts for any non-zero enc";
  // Unaligned buffers give the same bytes.
  bytes big(40);
  std::memcpy(&big[3], pt.data(), 16);
  Camellia_encrypt(&big[3], &big[21], &f.ks);
  EXPECT_EQ(bytes(big.begin() + 21, big.begin() + 37), ct);
  // The counter and feedback wrappers are the generic routines.
  bytes ctr(16, 0), ecount(16), a(37), b(37);
  // The counter, the saved keystream block and num together are the state of the stream, and the
  // call advances them. The generic routine therefore gets a fresh set of its own. The 37 bytes
  // are two blocks and a partial one.
  unsigned int num = 0;
  const bytes text(37, 0x61);
  Camellia_ctr128_encrypt(text.data(), a.data(), 37, &f.ks, ctr.data(), ecount.data(), &num);
  bytes ctr2(16, 0), ecount2(16);
  unsigned int num2 = 0;
  CRYPTO_ctr128_encrypt(text.data(), b.data(), 37, &f.ks, ctr2.data(), ecount2.data(), &num2,
                        encrypt_block);
  EXPECT_EQ(a, b);
  for (auto* wrapper : {Camellia_cfb8_encrypt, Camellia_cfb128_encrypt}) {
    bytes ivw(16, 9), enc(37), dec(37);
    int n = 0;
    wrapper(text.data(), enc.data(), 37, &f.ks, ivw.data(), &n, 1);
    // Encryption has changed the IV and the position, so both go back to their starting values
    // before decryption.
    ivw.assign(16, 9);
    n = 0;
    wrapper(enc.data(), dec.data(), 37, &f.ks, ivw.data(), &n, 0);
    EXPECT_EQ(dec, text);
  }
  // For the one-bit mode the length counts bits: 37 is four whole bytes and five bits more, hence
  // buffers of five bytes.
  bytes ivw(16, 9), enc(5), dec(5);
  int n = 0;
  Camellia_cfb1_encrypt(text.data(), enc.data(), 37, &f.ks, ivw.data(), &n, 1);
  ivw.assign(16, 9);
  Camellia_cfb1_encrypt(enc.data(), dec.data(), 37, &f.ks, ivw.data(), &n, 0);
  EXPECT_EQ(hex(dec.data(), 4), hex(text.data(), 4));
  EXPECT_EQ(dec[4] & 0xe0, text[4] & 0xe0) << "37 bits";
}

}  // namespace
