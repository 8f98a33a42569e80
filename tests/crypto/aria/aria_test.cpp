// ARIA: RFC 5794's examples with both schedules, Wycheproof's CBC and GCM
// files through the generic routines, and the refusals.
#include "crypto/aria/aria.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/cipher128_harness.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::unhex;

// The harness hands keys over as const void*, so this adapter restores the type. One function
// serves both directions: ARIA decryption runs the same rounds as encryption and differs only in
// the key schedule it is given.
void block(const unsigned char in[16], unsigned char out[16], const void* key) {
  aria_encrypt(in, out, static_cast<const ARIA_KEY*>(key));
}

// The setup lambda captures this, and c keeps the addresses of ek and dk, so a fixture has to stay
// where it was built: a copy's c would still work on the original's schedules.
struct aria_fixture {
  ARIA_KEY ek, dk;
  qz_test::cipher128 c{[this](const bytes& k) {
                         const int bits = static_cast<int>(8 * k.size());
                         ASSERT_EQ(aria_set_encrypt_key(k.data(), bits, &ek), 0);
                         ASSERT_EQ(aria_set_decrypt_key(k.data(), bits, &dk), 0);
                       },
                       block, block, &ek, &dk};
};

TEST(Aria, Rfc5794Examples) {
  const bytes pt = unhex("00112233445566778899aabbccddeeff");
  struct {
    const char* key;
    const char* ct;
    unsigned rounds;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "d718fbd6ab644c739da95f3be6451778", 12},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "26449c1805dbe7aa25a468ce263a9e79",
       14},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "f92bd7c79fb72e2f2b8f80c1972d24fc", 16},
  };
  for (const auto& c : cases) {
    aria_fixture f;
    f.c.set_key(unhex(c.key));
    EXPECT_EQ(f.ek.rounds, c.rounds);
    bytes out(16), back(16);
    aria_encrypt(pt.data(), out.data(), &f.ek);
    EXPECT_EQ(hex(out), c.ct) << c.key;
    // Decryption is the same call with the other schedule, so this also checks that dk inverts ek.
    aria_encrypt(out.data(), back.data(), &f.dk);
    EXPECT_EQ(back, pt) << c.key;
  }
}

TEST(Aria, WycheproofCbcAndGcm) {
  aria_fixture f;
  qz_test::check_wycheproof_cbc_pkcs5(f.c, "aria_cbc_pkcs5_test.json");
  qz_test::check_wycheproof_gcm(f.c, "aria_gcm_test.json");
}

TEST(Aria, Refusals) {
  const bytes key(32, 1);
  ARIA_KEY ks, before;
  // A recognisable fill makes a stray write by any refused call show up in the memcmp below.
  std::memset(&ks, 0x5a, sizeof ks);
  before = ks;
  for (auto* set_up : {aria_set_encrypt_key, aria_set_decrypt_key}) {
    // A bad key size and a null pointer are told apart: 64 bits gives -2, null gives -1.
    EXPECT_EQ(set_up(key.data(), 64, &ks), -2);
    EXPECT_EQ(set_up(nullptr, 128, &ks), -1);
    EXPECT_EQ(set_up(key.data(), 128, nullptr), -1);
  }
  EXPECT_EQ(std::memcmp(&ks, &before, sizeof ks), 0);
  // A record without a valid round count, or a null pointer, writes nothing.
  ARIA_KEY zero;
  std::memset(&zero, 0, sizeof zero);
  bytes out(16, 0xee);
  aria_encrypt(key.data(), out.data(), &zero);
  aria_encrypt(nullptr, out.data(), &ks);
  EXPECT_EQ(out, bytes(16, 0xee));
}

}  // namespace
