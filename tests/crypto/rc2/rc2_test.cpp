// RC2: RFC 2268's vectors with their effective key lengths, the limits of
// the key and effective lengths, and the 64-bit mode rules.
#include "tolvane/rc2.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/key_refusal.h"
#include "support/cipher64_harness.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::unhex;

// Encrypts one block and decrypts it again, so every vector checks both directions although only
// the ciphertext is returned.
std::string encrypt(const bytes& key, int bits, const char* plaintext) {
  RC2_KEY ks;
  RC2_set_key(&ks, static_cast<int>(key.size()), key.data(), bits);
  const bytes pt = unhex(plaintext);
  bytes ct(8), back(8);
  RC2_ecb_encrypt(pt.data(), ct.data(), &ks, RC2_ENCRYPT);
  RC2_ecb_encrypt(ct.data(), back.data(), &ks, RC2_DECRYPT);
  EXPECT_EQ(back, pt);
  return hex(ct);
}

TEST(Rc2, Rfc2268Vectors) {
  struct {
    const char* key;
    // The effective length is independent of the key's own: a key of one byte runs with 64 bits
    // here, and the same 16-byte key gives different ciphertexts at 64, 128 and 1024.
    int bits;
    const char* pt;
    const char* ct;
  } cases[] = {
      {"0000000000000000", 63, "0000000000000000", "ebb773f993278eff"},
      {"ffffffffffffffff", 64, "ffffffffffffffff", "278b27e42e2f0d49"},
      {"3000000000000000", 64, "1000000000000001", "30649edf9be7d2c2"},
      {"88", 64, "0000000000000000", "61a8a244adacccf0"},
      {"88bca90e90875a", 64, "0000000000000000", "6ccf4308974c267f"},
      {"88bca90e90875a7f0f79c384627bafb2", 64, "0000000000000000", "1a807d272bbe5db1"},
      {"88bca90e90875a7f0f79c384627bafb2", 128, "0000000000000000", "2269552ab0f85ca6"},
      {"88bca90e90875a7f0f79c384627bafb216f80a6f85920584c42fceb0be255daf1e", 129,
       "0000000000000000", "5b78d3a43dfff1f1"},
      // Beside the RFC, from pycryptodome: 40 effective bits, and the default.
      {"0123456789", 40, "0011223344556677", "e3070f59b3d45e63"},
      {"88bca90e90875a7f0f79c384627bafb2", 1024, "0011223344556677", "11eb2151f75eb722"},
  };
  for (const auto& c : cases) EXPECT_EQ(encrypt(unhex(c.key), c.bits, c.pt), c.ct) << c.key;
}

TEST(Rc2, EffectiveLengthsOutsideTheRangeAreTheDefault) {
  const bytes key = unhex("88bca90e90875a7f0f79c384627bafb2");
  const std::string standard = encrypt(key, 1024, "0011223344556677");
  // Zero, negative and too large values all act as 1024 bits, the largest effective length.
  for (int bits : {0, -5, 1025}) EXPECT_EQ(encrypt(key, bits, "0011223344556677"), standard);
  // At most 128 key bytes count (1024 bits), so the 200-byte key must encrypt like its first 128
  // bytes.
  bytes long_key(200);
  for (int i = 0; i < 200; ++i) long_key[i] = static_cast<unsigned char>(i);
  EXPECT_EQ(encrypt(long_key, 1024, "0011223344556677"),
            encrypt(bytes(long_key.begin(), long_key.begin() + 128), 1024, "0011223344556677"));
}

// A key with no bytes is refused: nothing is read, the record stays.
TEST(Rc2, EmptyKeyIsRefused) {
  // The key data is null, so an attempt to read key bytes would not go unnoticed.
  for (int len : {0, -1})
    qz_test::expect_record_untouched<RC2_KEY>(
        [len](RC2_KEY* key) { RC2_set_key(key, len, nullptr, 64); }, "no key bytes");
}

TEST(Rc2, ModeRules) {
  // Shared by reference among the callbacks below: the first one fills it and the others use it,
  // so a key must be set before any cipher call, and the record has to outlive the harness object.
  RC2_KEY key;
  qz_test::cipher64 c{
      [&](const bytes& k) { RC2_set_key(&key, static_cast<int>(k.size()), k.data(), 128); },
      [&](const unsigned char* in, unsigned char* out, int enc) {
        RC2_ecb_encrypt(in, out, &key, enc);
      },
      [&](const unsigned char* in, unsigned char* out, long n, unsigned char* iv, int enc) {
        RC2_cbc_encrypt(in, out, n, &key, iv, enc);
      },
      [&](const unsigned char* in, unsigned char* out, long n, unsigned char* iv, int* num,
          int enc) { RC2_cfb64_encrypt(in, out, n, &key, iv, num, enc); },
      [&](const unsigned char* in, unsigned char* out, long n, unsigned char* iv, int* num) {
        // Takes no direction, since output feedback applies the same key stream to encrypt and to
        // decrypt.
        RC2_ofb64_encrypt(in, out, n, &key, iv, num);
      }};
  qz_test::check_mode_rules64(c);
}

}  // namespace
