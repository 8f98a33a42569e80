// crypt(3) against the C library's crypt (libxcrypt), the checksums, the
// string-to-key derivations and the random keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/des.h"

namespace {

using qz_test::hex;
using qz_test::unhex;

// Checks password hashing, checksums and string-to-key derivation against fixed strings or against
// a second calculation made in the test. The CBC checksum is compared with the last block of an
// ordinary CBC encryption, the quadratic one with quad_model(), and a derived key with its steps
// done one by one. The DES_crypt and DES_options tests run in an opener fixture, because the
// buffer behind DES_crypt belongs to the current opener.
TEST(DesCrypt, ClassicResults) {
  struct {
    const char* password;
    const char* salt;
    const char* result;
  } cases[] = {
      {"test", "ab", "abgOeLfPimXQo"},
      {"", "..", "..X8NBuQ4l6uQ"},
      {"password", "zz", "zzXUHfURnGg8I"},
      {"passwordLONGER", "zz", "zzXUHfURnGg8I"},
      {"Hello, world!", "./", "./rn2qCe9CdkM"},
      {"\x7f\x01" "abc", "9Z", "9ZmMLu97yz7V6"},
      {"tolvane", "aZ", "aZk8Gu577PtcA"},
  };
  // The two rows that start with "password" share a result because characters after the eighth do
  // not count.
  for (const auto& c : cases) {
    char ret[14];
    // The filler makes sure that the terminator comes from the call: two salt characters, eleven
    // of hash and the zero fill all 14 bytes. Eleven characters of six bits hold 66 bits for a
    // 64-bit block, which leaves two spare bits in the last one.
    std::memset(ret, 'x', sizeof ret);
    ASSERT_EQ(DES_fcrypt(c.password, c.salt, ret), ret) << c.password;
    EXPECT_STREQ(ret, c.result) << c.password;
    // The last character's value has its two low bits clear.
    EXPECT_EQ(std::strchr("./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
                          ret[12]) - "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                  & 3,
              0);
  }
}

TEST(DesCrypt, BadSaltCharacters) {
  char ret[14] = {};
  EXPECT_EQ(DES_fcrypt("pw", "\0a", ret), nullptr);
  // The first character is stored before the second is refused, so a failed call can leave ret
  // changed.
  EXPECT_EQ(DES_fcrypt("pw", "a\x80", ret), nullptr);
  EXPECT_EQ(ret[0], 'a') << "the checked characters are stored";
  // A salt outside the alphabet is kept as given.
  ASSERT_NE(DES_fcrypt("pw", "!~", ret), nullptr);
  EXPECT_EQ(ret[0], '!');
  EXPECT_EQ(ret[1], '~');
  EXPECT_EQ(std::strlen(ret), 13u);
}

class DesOpenerBuffers : public qz_test::OpenerTest {};

TEST_F(DesOpenerBuffers, CryptSharesOneBufferPerOpener) {
  char* first = DES_crypt("test", "ab");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "abgOeLfPimXQo");
  EXPECT_EQ(DES_crypt("password", "zz"), first) << "the next call overwrites the result";
  EXPECT_STREQ(first, "zzXUHfURnGg8I");
  // The other opener is current until the end of the test, so the same call now has to use a
  // different buffer.
  frame::opener_data_scope other(other_opener().base());
  EXPECT_NE(DES_crypt("test", "ab"), first);
}

TEST_F(DesOpenerBuffers, Options) {
  const char* text = DES_options();
  EXPECT_STREQ(text, "des(long)");
  EXPECT_EQ(DES_options(), text);
}

TEST(DesChecksums, CbcChecksum) {
  DES_cblock k = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  DES_key_schedule ks;
  DES_set_key_unchecked(&k, &ks);
  DES_cblock iv = {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10}, out;
  const auto text = qz_test::text_bytes("7654321 Now is the time for ");
  // The checksum is the CBC-MAC: the last block of CBC over the zero-padded
  // text, its bytes 4 to 7 big-endian.
  std::vector<unsigned char> cbc(32);
  // CBC runs on a copy of iv, as the original is still needed for the checksum and for the empty
  // text below.
  DES_cblock chain;
  std::memcpy(chain, iv, 8);
  DES_ncbc_encrypt(text.data(), cbc.data(), static_cast<long>(text.size()), &ks, &chain,
                   DES_ENCRYPT);
  const DES_LONG sum = DES_cbc_cksum(text.data(), &out, static_cast<long>(text.size()), &ks, &iv);
  EXPECT_EQ(hex(out, 8), hex(&cbc[24], 8));
  EXPECT_EQ(sum, DES_LONG{cbc[28]} << 24 | DES_LONG{cbc[29]} << 16 | DES_LONG{cbc[30]} << 8 |
                     cbc[31]);
  // Over nothing: ivec itself, also when output is ivec.
  EXPECT_EQ(DES_cbc_cksum(text.data(), &iv, 0, &ks, &iv), 0x76543210u);
  // Output and ivec were the same block in that call, and it must come back unchanged.
  EXPECT_EQ(hex(iv, 8), "fedcba9876543210");
}

// The recurrence in the host's own arithmetic.
DES_LONG quad_model(const std::string& s, int passes, std::uint32_t z0, std::uint32_t z1,
                    std::vector<std::uint32_t>* words) {
  // z0 and z1 carry over from one pass to the next, and each pass records both. The result is the
  // z0 of the last pass.
  for (int p = 0; p < passes; ++p) {
    for (std::size_t i = 0; i < s.size(); i += 2) {
      std::uint64_t t = static_cast<unsigned char>(s[i]);
      // Two characters form a little-endian number, so "ab" gives 0x6261. The last character of an
      // odd-length text stands alone.
      if (i + 1 < s.size()) t |= std::uint64_t{static_cast<unsigned char>(s[i + 1])} << 8;
      const std::uint32_t t0 = static_cast<std::uint32_t>(z0 + t);
      // Sums and products wrap modulo 2^32 before the reduction modulo 2^31 - 1, so 64-bit
      // arithmetic would give other values. b needs the old z1 and is therefore computed before z1
      // is replaced.
      const std::uint32_t a = t0 * t0 + z1 * z1, b = t0 * (z1 + 83653421u);
      z0 = a % 0x7fffffff;
      z1 = b % 0x7fffffff;
    }
    words->push_back(z0);
    words->push_back(z1);
  }
  return z0;
}

TEST(DesChecksums, QuadraticChecksum) {
  DES_cblock seed = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  // The seed read as two little-endian words: 01 23 45 67 gives 0x67452301.
  const std::uint32_t z0 = 0x67452301, z1 = 0xefcdab89;
  for (const std::string text : {"odd length text", "even text!"}) {
    for (int count : {0, 1, 3, 6}) {
      // The count is held to the range 1 to 4: 0 runs one pass, 3 runs three and 6 runs four.
      const int passes = count < 1 ? 1 : count > 4 ? 4 : count;
      std::vector<std::uint32_t> words;
      const DES_LONG want = quad_model(text, passes, z0, z1, &words);
      DES_cblock out[6];
      // The filler marks blocks that the call must leave alone. At most four of the six are
      // written, so out[passes] stays inside the array.
      std::memset(out, 0xee, sizeof out);
      EXPECT_EQ(DES_quad_cksum(reinterpret_cast<const unsigned char*>(text.data()), out,
                               static_cast<long>(text.size()), count, &seed),
                want)
          << text << " " << count;
      std::vector<std::uint32_t> got(2 * passes);
      std::memcpy(got.data(), out, 8 * passes);
      EXPECT_EQ(got, words) << text << " " << count;
      if (passes < 6) EXPECT_EQ(out[passes][0], 0xee) << "only the passes are written";
    }
  }
}

TEST(DesStringToKey, KeysHaveOddParityAndShortTextsGiveTwoEqualKeys) {
  for (const char* text : {"", "a", "password", "a longer pass phrase of many bytes"}) {
    DES_cblock key, k1, k2;
    DES_string_to_key(text, &key);
    DES_string_to_2keys(text, &k1, &k2);
    EXPECT_EQ(DES_check_key_parity(&key), 1) << text;
    EXPECT_EQ(DES_check_key_parity(&k1), 1) << text;
    EXPECT_EQ(DES_check_key_parity(&k2), 1) << text;
    // "password" has exactly 8 characters and so tests the upper edge of the short case.
    if (std::strlen(text) <= 8) {
      EXPECT_EQ(hex(k1, 8), hex(k2, 8)) << text;
    } else {
      EXPECT_NE(hex(k1, 8), hex(k2, 8)) << text;
    }
  }
  // The derivation by hand for one text: fold, parity, CBC-MAC under the
  // folded key with the key as ivec, parity.
  DES_cblock folded = {'p' << 1, 'a' << 1, 's' << 1, 's' << 1, 'w' << 1, 'o' << 1, 'r' << 1,
                       'd' << 1};
  // The shift moves each seven-bit character into the key bits and leaves bit 0 free for parity:
  // 'p' is 0x70 and becomes 0xe0.
  DES_set_odd_parity(&folded);
  DES_key_schedule ks;
  DES_set_key_unchecked(&folded, &ks);
  DES_cblock want;
  DES_cbc_cksum(reinterpret_cast<const unsigned char*>("password"), &want, 8, &ks, &folded);
  // The MAC can be any block, so its parity has to be set again before it counts as a key.
  DES_set_odd_parity(&want);
  DES_cblock key;
  DES_string_to_key("password", &key);
  EXPECT_EQ(hex(key, 8), hex(want, 8));
}

}  // namespace
