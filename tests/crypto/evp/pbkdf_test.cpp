// PBKDF2 and scrypt against published vectors, and their bounds.
#include <string>

#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

using qz_test::bytes;
using qz_test::hex;

// Each derivation becomes one string: the two helpers return the key in hex, or the word "failed"
// when the call returns 0, so a refusal is compared like any other result. Tests that need null
// pointers, negative lengths or a preset buffer call the EVP functions directly. The fixture adds
// nothing to its base. The sampling step thins the Wycheproof vectors alone; the RFC vectors run
// in full.
class PbkdfTest : public qz_test::OpenerTest {};

// The emulator and the sanitizer build take every few vectors only.
#if defined(__powerpc__) || defined(__SANITIZE_ADDRESS__)
constexpr int sample_step = 7;
#else
// With step 1 the test n++ % 1 is 0 for each vector, so none is skipped by sampling. With step 7,
// vectors 0, 7, 14 and so on are kept.
constexpr int sample_step = 1;
#endif

// Lengths come from size(), so NUL bytes inside the password or salt count. "failed" holds letters
// that are not hex digits and cannot equal a derived key. A negative len must not be passed: it
// sizes the buffer before the library sees it.
std::string pbkdf2(const std::string& pass, const std::string& salt, int iter, const EVP_MD* md, int len) {
  bytes out(static_cast<size_t>(len));
  if (!PKCS5_PBKDF2_HMAC(pass.data(), static_cast<int>(pass.size()),
                         reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), iter,
                         md, len, out.data()))
    return "failed";
  return hex(out);
}

// RFC 6070 (the 2^24-iteration vector is left to the Wycheproof run, which
// skips it too: it takes seconds even natively).
TEST_F(PbkdfTest, Rfc6070) {
  const EVP_MD* sha1 = EVP_sha1();
  EXPECT_EQ(pbkdf2("password", "salt", 1, sha1, 20), "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6");
  EXPECT_EQ(pbkdf2("password", "salt", 2, sha1, 20), "ea600e44311f192490414fa62d3027f05da0c066");
  EXPECT_EQ(pbkdf2("password", "salt", 4096, sha1, 20), "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633");
  // 25 bytes is more than one 20-byte SHA-1 block, so this vector needs a second block, of which 5
  // bytes are kept.
  EXPECT_EQ(pbkdf2("passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, sha1, 25),
            "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
  // The explicit lengths, 4+1+4 = 9 and 2+1+2 = 5, are needed because a std::string built from a
  // bare literal would end at the embedded NUL.
  EXPECT_EQ(pbkdf2(std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, sha1, 16),
            "56fa6aa75548099dcc37d7f03425e0c3");
  unsigned char out[20];
  ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1("password", -1, reinterpret_cast<const unsigned char*>("salt"), 4, 1, 20, out), 1)
      << "length -1: the text's length";
  EXPECT_EQ(hex(out, 20), "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6");
}

TEST_F(PbkdfTest, WycheproofEveryDigest) {
  struct {
    const char* file;
    const EVP_MD* md;
  } files[] = {{"pbkdf2_hmacsha1_test.json", EVP_sha1()},     {"pbkdf2_hmacsha224_test.json", EVP_sha224()},
               {"pbkdf2_hmacsha256_test.json", EVP_sha256()}, {"pbkdf2_hmacsha384_test.json", EVP_sha384()},
               {"pbkdf2_hmacsha512_test.json", EVP_sha512()}};
  for (const auto& f : files) {
    const qz_test::json doc = qz_test::wycheproof(f.file);
    int n = 0, run = 0;
    for (const auto& group : doc["testGroups"].items) {
      for (const auto& t : group["tests"].items) {
        // The counter runs over all groups of a file and advances even for a vector then dropped
        // for its iteration count, since the sampling test stands first. A dropped vector is not
        // replaced by its neighbour.
        if (n++ % sample_step != 0 || t["iterationCount"].integer() > 100000) continue;
        ++run;
        const bytes pw = t["password"].hex_bytes(), salt = t["salt"].hex_bytes();
        EXPECT_EQ(pbkdf2(std::string(pw.begin(), pw.end()), std::string(salt.begin(), salt.end()),
                         t["iterationCount"].integer(), f.md, t["dkLen"].integer()),
                  t["dk"].str)
            << f.file << " tcId " << t["tcId"].integer();
      }
    }
    // At least six vectors must have run, so a file that yields no groups, or a filter that drops
    // nearly all, fails instead of passing silently.
    EXPECT_GT(run, 5) << f.file;
  }
}

TEST_F(PbkdfTest, Pbkdf2EdgeLengths) {
  // The preset pattern makes a stray write visible in the comparison after the zero-length call.
  unsigned char out[4] = {1, 2, 3, 4};
  EXPECT_EQ(PKCS5_PBKDF2_HMAC("p", 1, nullptr, 0, 1, EVP_sha256(), 0, out), 1);
  EXPECT_EQ(hex(out, 4), "01020304") << "key length 0 writes nothing";
  // Only -1 asks for the text to be measured; -2 is expected to be refused.
  EXPECT_EQ(PKCS5_PBKDF2_HMAC("p", -2, nullptr, 0, 1, EVP_sha256(), 4, out), 0);
  // A null password is the empty one; iteration counts below 1 count once.
  EXPECT_EQ(pbkdf2("", "salt", 1, EVP_sha1(), 20), pbkdf2("", "salt", 0, EVP_sha1(), 20));
  unsigned char a[20], b[20];
  ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(nullptr, 0, reinterpret_cast<const unsigned char*>("salt"), 4, 1, 20, a), 1);
  ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1("", 0, reinterpret_cast<const unsigned char*>("salt"), 4, 1, 20, b), 1);
  EXPECT_EQ(hex(a, 20), hex(b, 20));
}

// A maxmem of 0 selects the library's default limit, which the RFC vectors rely on.
std::string scrypt(const std::string& pass, const std::string& salt, uint64_t n, uint64_t r, uint64_t p,
                   size_t len, uint64_t maxmem = 0) {
  bytes out(len);
  if (!EVP_PBE_scrypt(pass.data(), pass.size(), reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), n,
                      r, p, maxmem, out.data(), len))
    return "failed";
  return hex(out);
}

// RFC 7914 section 12; the 1 GiB vector stands below as a refusal.
TEST_F(PbkdfTest, Rfc7914) {
  EXPECT_EQ(scrypt("", "", 16, 1, 1, 64),
            "77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442"
            "fcd0069ded0948f8326a753a0fc81f17e8d3e0fb2e0d3628cf35e20c38d18906");
  EXPECT_EQ(scrypt("password", "NaCl", 1024, 8, 16, 64),
            "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"
            "2eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640");
  EXPECT_EQ(scrypt("pleaseletmein", "SodiumChloride", 16384, 8, 1, 64),
            "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2"
            "d5432955613f0fcf62d49705242a9af9e61e85dc0d651e40dfcf017b45575887");
}

TEST_F(PbkdfTest, ScryptParameterBounds) {
  // A null output buffer asks for the parameter check alone: nothing is derived, so large but
  // acceptable costs stay quick to test.
  auto check = [](uint64_t n, uint64_t r, uint64_t p, uint64_t maxmem = 0) {
    return EVP_PBE_scrypt(nullptr, 0, nullptr, 0, n, r, p, maxmem, nullptr, 0);
  };
  // Plainly invalid parameters: 0 without an error entry.
  for (auto [n, r, p] : {std::array<uint64_t, 3>{1, 1, 1}, {3, 1, 1}, {16, 0, 1}, {16, 1, 0}, {0, 1, 1}}) {
    // In order: N of 1 is too small, 3 is no power of two, then r, p and N are zero.
    EXPECT_EQ(check(n, r, p), 0) << n << " " << r << " " << p;
  }
  // This must come before the refusals below, which do queue entries.
  EXPECT_EQ(ERR_get_error(), 0u);
  EXPECT_EQ(check(16, 1, 1), 1);
  // The main table takes 128 * 8 * 16384 bytes, exactly 16 MiB, and the smaller buffers come on
  // top. That is why the same cost is refused below under a limit of exactly 16 MiB.
  EXPECT_EQ(check(16384, 8, 1), 1) << "just over 16 MiB fits the 32 MiB default";
  struct {
    // Worked values: for r = 1 the bound on N is 2^16 = 65536, so 65536 itself is refused. B takes
    // 128 * r * p bytes, here 2^7 * 2^24 * 2^6 = 2^37. In the last row the limit is the largest
    // possible, so the refusal has to come from the size overflowing, not from the limit.
    uint64_t n, r, p, maxmem;
  } refused[] = {{65536, 1, 1, 0},                    // N must stay below 2^(16 r)
                 {1048576, 8, 1, 0},                  // 1 GiB
                 {16384, 8, 1, 16 * 1024 * 1024},     // over an explicit limit
                 {2, 1, uint64_t{1} << 30, 0},        // p r above 2^30 - 1
                 {2, uint64_t{1} << 24, 64, 0},       // B over 2^31 - 1 bytes
                 {uint64_t{1} << 62, 8, 1, UINT64_MAX}};  // V does not fit 64 bits
  for (const auto& c : refused) {
    EXPECT_EQ(check(c.n, c.r, c.p, c.maxmem), 0) << c.n << " " << c.r << " " << c.p;
    // ERR_get_error removes the entry it returns, so the next row's check reads its own entry.
    EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_EVP, EVP_F_EVP_PBE_SCRYPT, EVP_R_MEMORY_LIMIT_EXCEEDED));
  }
  EXPECT_EQ(scrypt("password", "NaCl", 1048576, 8, 1, 64), "failed");
  // The refusal through the helper left its error entry queued, as the helper does not read it.
  ERR_clear_error();
}

}  // namespace
