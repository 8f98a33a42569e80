#include <gtest/gtest.h>

#include <string>

#include "crypto/modes/aes_functions.h"
#include "support/vector_files.h"

namespace {

using qz_test::bytes;
using qz_test::unhex;

// XTS over the portable AES: the data key in both directions and the
// tweak key, from the two halves of an XTS key.
struct aes_xts {
  AES_KEY data_enc, data_dec, tweak;
  XTS128_CONTEXT enc_ctx, dec_ctx;
  explicit aes_xts(const bytes& key) {
    const size_t half = key.size() / 2;
    const bytes k1(key.begin(), key.begin() + static_cast<long>(half));
    const bytes k2(key.begin() + static_cast<long>(half), key.end());
    data_enc = aes_modes::encryption_key(k1);
    data_dec = aes_modes::decryption_key(k1);
    tweak = aes_modes::encryption_key(k2);
    enc_ctx = {&data_enc, &tweak, aes_modes::encrypt_block, aes_modes::encrypt_block};
    dec_ctx = {&data_dec, &tweak, aes_modes::decrypt_block, aes_modes::encrypt_block};
  }
  aes_xts(const aes_xts&) = delete;

  int crypt(const bytes& iv, const unsigned char* in, unsigned char* out, size_t len,
            bool encrypt) const {
    return CRYPTO_xts128_encrypt(encrypt ? &enc_ctx : &dec_ctx, iv.data(), in, out, len,
                                 encrypt ? 1 : 0);
  }
};

// The CAVP XTSGen files: the tweak given as 16 bytes and as a data unit
// sequence number (little-endian), both directions, in place too. Units
// of 130 and 200 bits are not whole bytes and are left out.
TEST(Xts, CavpFiles) {
  for (const char* tweak_form : {"tweak-128hexstr", "tweak-dataunitseqno"}) {
    for (const char* size : {"128", "256"}) {
      const std::string name =
          std::string("cavp/ciphers/AES/XTS/") + tweak_form + "/XTSGenAES" + size + ".rsp";
      for (const auto& r : qz_test::nist_records(name)) {
        const unsigned long bits = std::stoul(r.at("DataUnitLen"));
        if (bits % 8 != 0) continue;
        const aes_xts xts(unhex(r.at("Key")));
        bytes iv(16);
        if (r.count("i") != 0) {
          iv = unhex(r.at("i"));
        } else {
          unsigned long long n = std::stoull(r.at("DataUnitSeqNumber"));
          for (size_t k = 0; k < 8; ++k, n >>= 8) iv[k] = static_cast<unsigned char>(n);
        }
        const bool encrypt = r.at("SECTION") == "ENCRYPT";
        const bytes in = unhex(encrypt ? r.at("PT") : r.at("CT"));
        const bytes want = unhex(encrypt ? r.at("CT") : r.at("PT"));
        bytes out(in.size());
        ASSERT_EQ(xts.crypt(iv, in.data(), out.data(), in.size(), encrypt), 0);
        EXPECT_EQ(out, want) << name << " COUNT " << r.at("COUNT");
        bytes buffer = in;
        xts.crypt(iv, buffer.data(), buffer.data(), buffer.size(), encrypt);
        EXPECT_EQ(buffer, want) << name << " in place, COUNT " << r.at("COUNT");
      }
    }
  }
}

// The IEEE 1619 vectors whose data units end in a partial block (17 to 20
// bytes, AES-128), which exercise ciphertext stealing in both directions.
TEST(Xts, Ieee1619Stealing) {
  const bytes key = unhex("fffefdfcfbfaf9f8f7f6f5f4f3f2f1f0bfbebdbcbbbab9b8b7b6b5b4b3b2b1b0");
  const bytes iv = unhex("9a785634120000000000000000000000");
  const bytes plain = unhex("000102030405060708090a0b0c0d0e0f10111213");
  const struct {
    size_t len;
    const char* cipher;
  } cases[] = {
      {17, "6c1625db4671522d3d7599601de7ca09ed"},
      {18, "d069444b7a7e0cab09e24447d24deb1fedbf"},
      {19, "e5df1351c0544ba1350b3363cd8ef4beedbf9d"},
      {20, "9d84c813f719aa2c7be3f66171c7c5c2edbf9dac"},
  };
  const aes_xts xts(key);
  for (const auto& c : cases) {
    bytes out(c.len), back(c.len);
    ASSERT_EQ(xts.crypt(iv, plain.data(), out.data(), c.len, true), 0);
    EXPECT_EQ(out, unhex(c.cipher)) << c.len;
    ASSERT_EQ(xts.crypt(iv, out.data(), back.data(), c.len, false), 0);
    EXPECT_EQ(back, bytes(plain.begin(), plain.begin() + static_cast<long>(c.len))) << c.len;
  }
}

// 20 bytes: bytes 16..19 are the start of the first block's encryption,
// and bytes 0..15 the last four input bytes with the rest of that block,
// encrypted under the second tweak. Below 16 bytes nothing is written.
TEST(Xts, StealingLayoutAndShortUnits) {
  const bytes key(32, 0x21);
  const aes_xts xts(key);
  const bytes iv = unhex("00112233445566778899aabbccddeeff");
  bytes plain(20);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i + 100);

  bytes first(16), out(20);
  ASSERT_EQ(xts.crypt(iv, plain.data(), first.data(), 16, true), 0);
  ASSERT_EQ(xts.crypt(iv, plain.data(), out.data(), 20, true), 0);
  EXPECT_EQ(bytes(out.begin() + 16, out.end()), bytes(first.begin(), first.begin() + 4));

  // The second tweak is E(iv) times x; the stolen block is that XTS block.
  unsigned char t[16];
  AES_encrypt(iv.data(), t, &xts.tweak);
  const unsigned char carry = t[15] >> 7;
  for (int i = 15; i > 0; --i) t[i] = static_cast<unsigned char>(t[i] << 1 | t[i - 1] >> 7);
  t[0] = static_cast<unsigned char>(t[0] << 1) ^ (carry ? 0x87 : 0);
  unsigned char block[16];
  for (int i = 0; i < 16; ++i) block[i] = (i < 4 ? plain[16 + i] : first[i]) ^ t[i];
  AES_encrypt(block, block, &xts.data_enc);
  for (int i = 0; i < 16; ++i) block[i] ^= t[i];
  EXPECT_EQ(bytes(out.begin(), out.begin() + 16), bytes(block, block + 16));

  bytes untouched(16, 0xee);
  EXPECT_EQ(xts.crypt(iv, plain.data(), untouched.data(), 15, true), -1);
  EXPECT_EQ(xts.crypt(iv, plain.data(), untouched.data(), 15, false), -1);
  EXPECT_EQ(untouched, bytes(16, 0xee));
}

}  // namespace
