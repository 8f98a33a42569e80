// Pass-phrase texts in BMP form and the PKCS#12 key derivation, the latter
// against a small reference of RFC 7292 appendix B written in Python.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "p12_fixtures.h"
#include "support/opener_fixture.h"
#include "support/python_peer.h"
#include "support/vector_files.h"

namespace {

using qz_test::hex;
using qz_test::unhex;

class Pkcs12TextTest : public qz_test::OpenerTest {};

std::string utf82uni(const std::string& text) {
  unsigned char* uni = nullptr;
  int len = 0;
  if (TOLVANE_utf82uni(text.data(), static_cast<int>(text.size()), &uni, &len) == nullptr) return "null";
  const std::string out = hex(uni, static_cast<size_t>(len));
  CRYPTO_free(uni, __FILE__, __LINE__);
  return out;
}

// The result's bytes up to and including its terminator.
std::string uni2utf8(const std::string& bmp_hex) {
  const qz_test::bytes bmp = unhex(bmp_hex);
  char* text = TOLVANE_uni2utf8(bmp.data(), static_cast<int>(bmp.size()));
  if (text == nullptr) return "null";
  const std::string out = hex(reinterpret_cast<unsigned char*>(text), std::strlen(text) + 1);
  CRYPTO_free(text, __FILE__, __LINE__);
  return out;
}

TEST_F(Pkcs12TextTest, Utf8ToBmp) {
  const struct {
    std::string in;
    const char* bmp;
  } cases[] = {
      {"", "0000"},
      {"\xC3\xA9", "00e90000"},
      {"\xF0\x9F\x98\x80", "d83dde000000"},  // U+1F600 as a surrogate pair
      {"\xE9", "00e90000"},                  // not UTF-8: taken as 8-bit
      {"Server", "0053006500720076006500720000"},
      {"\xF4\x90\x80\x80", "null"},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf82uni(c.in), c.bmp) << hex(reinterpret_cast<const unsigned char*>(c.in.data()), c.in.size());
  }
}

TEST_F(Pkcs12TextTest, AsciiToBmpAndBack) {
  unsigned char* uni = nullptr;
  int len = -1;
  ASSERT_NE(TOLVANE_asc2uni("", 0, &uni, &len), nullptr);
  EXPECT_EQ(hex(uni, static_cast<size_t>(len)), "0000");
  CRYPTO_free(uni, __FILE__, __LINE__);
  ASSERT_NE(TOLVANE_asc2uni("\xE9z", -1, &uni, &len), nullptr);
  EXPECT_EQ(hex(uni, static_cast<size_t>(len)), "00e9007a0000");
  char* back = TOLVANE_uni2asc(uni, len);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back, "\xE9z");
  CRYPTO_free(back, __FILE__, __LINE__);
  // Without a terminator in the input one is added.
  back = TOLVANE_uni2asc(uni, len - 2);
  EXPECT_STREQ(back, "\xE9z");
  CRYPTO_free(back, __FILE__, __LINE__);
  CRYPTO_free(uni, __FILE__, __LINE__);
  EXPECT_EQ(TOLVANE_uni2asc(reinterpret_cast<const unsigned char*>("abc"), 3), nullptr);
  EXPECT_EQ(TOLVANE_uni2utf8(reinterpret_cast<const unsigned char*>("abc"), 3), nullptr);
}

// Only a high surrogate followed by a low one is a pair; anything else in
// the surrogate range is read as 8-bit units, by both passes alike.
TEST_F(Pkcs12TextTest, BmpToUtf8) {
  const struct {
    const char* bmp;
    const char* utf8;
  } cases[] = {
      {"0053006500720076006500720000", "53657276657200"},
      {"00530065", "536500"},              // no terminator in the input
      {"d83dde000000", "f09f988000"},      // U+1F600
      {"00e9", "c3a900"},
      {"d83d", "3d00"},                    // lone high surrogate: falls back
      {"d83d0041", "3d4100"},              // high surrogate, then no low one
      {"de00d83d", "00"},                  // leading low surrogate: falls back ("\0=")
      {"dc00dc00dc00dc00", "00"},          // low surrogates only: falls back
      {"dbffdfff0000", "f48fbfbf00"},      // U+10FFFF, the highest pair
      {"", "00"},
  };
  for (const auto& c : cases) EXPECT_EQ(uni2utf8(c.bmp), c.utf8) << c.bmp;
  // The fallback is the 8-bit conversion, byte for byte.
  const qz_test::bytes low_first = unhex("de00d83d");
  char* text = TOLVANE_uni2utf8(low_first.data(), 4);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(hex(reinterpret_cast<unsigned char*>(text), 3), "003d00");
  CRYPTO_free(text, __FILE__, __LINE__);
}

std::string derive(const char* pass, int passlen, const std::string& salt_hex, int id, int iter, int n,
                    bool utf8 = true) {
  qz_test::bytes salt = unhex(salt_hex);
  qz_test::bytes out(static_cast<size_t>(n));
  const int ok = utf8 ? PKCS12_key_gen_utf8(pass, passlen, salt.data(), static_cast<int>(salt.size()), id, iter, n,
                                            out.data(), EVP_sha1())
                      : PKCS12_key_gen_asc(pass, passlen, salt.data(), static_cast<int>(salt.size()), id, iter, n,
                                           out.data(), EVP_sha1());
  return ok ? hex(out) : "failed";
}

// RFC 7292 B.2 over the BMP bytes, with Python's own SHA-1 and SHA-256.
std::string reference(const std::string& bmp_hex, const std::string& salt_hex, int id, int iter, int n,
                      const char* digest = "sha1") {
  const std::string program = std::string(qz_test::python_prelude) +
                              "import hashlib, sys\n"
                              "P = bytes.fromhex(sys.argv[1]); S = bytes.fromhex(sys.argv[2])\n"
                              "ID, it, n, h = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), sys.argv[6]\n"
                              "u = hashlib.new(h).digest_size; v = hashlib.new(h).block_size\n"
                              "def ext(x): return (x * v)[:v * (-(-len(x) // v))]\n"
                              "I = bytearray(ext(S) + ext(P)); D = bytes([ID]) * v; out = b''\n"
                              "while True:\n"
                              "    A = hashlib.new(h, D + bytes(I)).digest()\n"
                              "    for _ in range(it - 1): A = hashlib.new(h, A).digest()\n"
                              "    out += A\n"
                              "    if len(out) >= n: break\n"
                              "    B = int.from_bytes((A * v)[:v], 'big')\n"
                              "    for j in range(0, len(I), v):\n"
                              "        x = (int.from_bytes(I[j:j + v], 'big') + B + 1) % (1 << (8 * v))\n"
                              "        I[j:j + v] = x.to_bytes(v, 'big')\n"
                              "print(out[:n].hex())\n";
  p12_test::write_text("/tmp/qz_p12_kdf.py", program);
  std::string out = p12_test::output_of("/usr/bin/python3 /tmp/qz_p12_kdf.py '" + bmp_hex + "' '" + salt_hex +
                                        "' " + std::to_string(id) + " " + std::to_string(iter) + " " +
                                        std::to_string(n) + " " + digest);
  std::remove("/tmp/qz_p12_kdf.py");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST_F(Pkcs12TextTest, DerivationMatchesTheReference) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("/usr/bin/python3"), "python3");
  // 24 bytes take two passes: I is stepped by B + 1 in between.
  EXPECT_EQ(derive("smeg", -1, "0a58cf64530d823f", 1, 1, 24), reference("0073006d006500670000", "0a58cf64530d823f", 1, 1, 24));
  EXPECT_EQ(derive("queeg", -1, "1682c0fc5b3f7ec5", 2, 1000, 8),
            reference("007100750065006500670000", "1682c0fc5b3f7ec5", 2, 1000, 8));
  // An empty salt and no pass phrase: only D is hashed.
  EXPECT_EQ(derive(nullptr, 0, "", 3, 1, 20), reference("", "", 3, 1, 20));
  // A salt and a pass phrase longer than one block.
  const std::string long_pass(70, 'p');
  std::string long_bmp;
  for (int i = 0; i < 70; ++i) long_bmp += "0070";
  EXPECT_EQ(derive(long_pass.c_str(), -1, std::string(130, 'a'), 1, 3, 64),
            reference(long_bmp + "0000", std::string(130, 'a'), 1, 3, 64));
  qz_test::bytes out(32), salt = unhex("0102030405060708");
  unsigned char bmp[] = {0, 'k', 0, 'e', 0, 'y', 0, 0};
  ASSERT_EQ(PKCS12_key_gen_uni(bmp, sizeof bmp, salt.data(), 8, 3, 2, 32, out.data(), EVP_sha256()), 1);
  EXPECT_EQ(hex(out), reference("006b006500790000", "0102030405060708", 3, 2, 32, "sha256"));
}

TEST_F(Pkcs12TextTest, NullAndEmptyPassPhrasesDiffer) {
  const std::string null_key = derive(nullptr, 0, "0102030405060708", 1, 2048, 24);
  const std::string empty_key = derive("", 0, "0102030405060708", 1, 2048, 24);
  EXPECT_NE(null_key, empty_key);
  EXPECT_EQ(derive("", -1, "0102030405060708", 1, 2048, 24), empty_key);
  EXPECT_EQ(derive(nullptr, 0, "0102030405060708", 1, 2048, 24, false), null_key);
  // A Latin-1 byte is not UTF-8: the same key as the 8-bit form.
  EXPECT_EQ(derive("caf\xE9", -1, "0102030405060708", 1, 5, 24),
            derive("caf\xE9", -1, "0102030405060708", 1, 5, 24, false));
  EXPECT_NE(derive("caf\xC3\xA9", -1, "0102030405060708", 1, 5, 24),
            derive("caf\xC3\xA9", -1, "0102030405060708", 1, 5, 24, false));
}

}  // namespace
