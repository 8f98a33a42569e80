// RC4: the RFC 6229 keystreams at their offsets, splits across calls and
// the key-length limits.
#include "tolvane/rc4.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/key_refusal.h"
#include "support/vector_files.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::unhex;

bytes keystream(const bytes& key, std::size_t n) {
  RC4_KEY ks;
  RC4_set_key(&ks, static_cast<int>(key.size()), key.data());
  bytes zero(n), out(n);
  RC4(&ks, n, zero.data(), out.data());
  return out;
}

TEST(Rc4, Rfc6229Keystreams) {
  int checked = 0;
  for (const char* bits : {"40", "56", "64", "80", "128", "192", "256"}) {
    const std::string file = std::string("cavp/ciphers/ARC4/rfc-6229-") + bits + ".txt";
    for (const auto& r : qz_test::nist_records(file)) {
      const std::size_t offset = std::stoul(r.at("OFFSET"));
      const bytes stream = keystream(unhex(r.at("KEY")), offset + 16);
      const bytes pt = unhex(r.at("PLAINTEXT"));
      bytes ct(16);
      for (int i = 0; i < 16; ++i) ct[i] = pt[i] ^ stream[offset + i];
      EXPECT_EQ(hex(ct), r.at("CIPHERTEXT")) << file << " COUNT " << r.at("COUNT");
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(Rc4, SplitsGiveTheSameStream) {
  const bytes key = unhex("0102030405");
  const bytes whole = keystream(key, 1025);
  RC4_KEY ks;
  RC4_set_key(&ks, 5, key.data());
  bytes in(1025, 0), out(1025, 0xee);
  std::size_t at = 0;
  for (std::size_t piece : {0u, 1u, 7u, 8u, 9u, 1000u}) {
    RC4(&ks, piece, in.data() + at, out.data() + at);
    at += piece;
  }
  EXPECT_EQ(out, whole);
  // In place.
  RC4_set_key(&ks, 5, key.data());
  RC4(&ks, in.size(), in.data(), in.data());
  EXPECT_EQ(in, whole);
}

TEST(Rc4, KeyLengths) {
  bytes long_key(256);
  for (int i = 0; i < 256; ++i) long_key[i] = static_cast<unsigned char>(255 - i);
  // pycryptodome's keystream for the 256-byte key.
  EXPECT_EQ(hex(keystream(long_key, 16)), "2ef8cd77a97824fef60e05feaede477c");
  // A one-byte key cycles like that byte repeated.
  EXPECT_EQ(keystream(bytes(1, 0x42), 64), keystream(bytes(4, 0x42), 64));
}

// A key with no bytes is refused: nothing is read, the state stays.
TEST(Rc4, EmptyKeyIsRefused) {
  for (int len : {0, -1})
    qz_test::expect_record_untouched<RC4_KEY>(
        [len](RC4_KEY* key) { RC4_set_key(key, len, nullptr); }, "no key bytes");
}

TEST(Rc4, Options) { EXPECT_STREQ(RC4_options(), "rc4(char)"); }

}  // namespace
