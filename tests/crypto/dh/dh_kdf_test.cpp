// The X9.42 key derivation: its block counting and limits, and its output
// beside Botan's X9.42 PRF.
#include <vector>

#include "dh_support.h"
#include "support/vector_files.h"
#include "tolvane/asn1.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

#ifdef QZ_HAVE_PEER_BOTAN
#include <botan/prf_x942.h>
#endif

namespace {

using namespace dh_test;

// Derives key bytes with DH_KDF_X9_42, using SHA-1 and one fixed key-wrap identifier, and compares
// them between neighbouring calls and, where Botan is built in, with its X9.42 PRF. Tests that
// look at output go through one helper that sizes the buffer and frees the identifier. The limits
// test calls the function directly, because the lengths it claims don't match its buffers.
class DhKdfTest : public qz_test::OpenerTest {};

constexpr const char* des3_wrap = "1.2.840.113549.1.9.16.3.6";

// Without ok a failed derivation is reported here; with ok the return value goes to the caller,
// who must judge it.
std::vector<unsigned char> kdf(size_t outlen, const std::vector<unsigned char>& z,
                               const unsigned char* ukm, size_t ukmlen, int* ok = nullptr) {
  ASN1_OBJECT* oid = OBJ_txt2obj(des3_wrap, 1);
  std::vector<unsigned char> out(outlen);
  const int ret =
      DH_KDF_X9_42(out.data(), outlen, z.data(), z.size(), oid, ukm, ukmlen, EVP_sha1());
  ASN1_OBJECT_free(oid);
  if (ok != nullptr) *ok = ret;
  EXPECT_TRUE(ok != nullptr || ret == 1);
  return out;
}

TEST_F(DhKdfTest, BlocksAndKeyingMaterial) {
  const std::vector<unsigned char> z(20, 0x5A);
  const auto one = kdf(20, z, nullptr, 0);
  const auto more = kdf(21, z, nullptr, 0);
  // The length is part of the input: the 21-byte output is not an extension.
  EXPECT_NE(std::vector<unsigned char>(more.begin(), more.begin() + 20), one);
  int ok = 0;
  kdf(0, z, nullptr, 0, &ok);
  EXPECT_EQ(ok, 1);
  // The pointer decides whether keying material is part of the input, not its length: an empty
  // non-null ukm and a null one give different keys.
  const unsigned char empty[1] = {};
  EXPECT_NE(kdf(16, z, empty, 0), kdf(16, z, nullptr, 0));
}

TEST_F(DhKdfTest, InputLimits) {
  const std::vector<unsigned char> z(4, 1);
  // One more than 2^30. The calls claim it in turn for the secret, the ukm and the output, while
  // the real buffers hold 4 or 8 bytes, so the refusal has to come before any of them is walked.
  const size_t too_long = (size_t{1} << 30) + 1;
  unsigned char out[8];
  ASN1_OBJECT* oid = OBJ_txt2obj(des3_wrap, 1);
  EXPECT_EQ(DH_KDF_X9_42(out, sizeof(out), z.data(), too_long, oid, nullptr, 0, EVP_sha1()), 0);
  EXPECT_EQ(DH_KDF_X9_42(out, sizeof(out), z.data(), z.size(), oid, z.data(), too_long,
                         EVP_sha1()),
            0);
  EXPECT_EQ(DH_KDF_X9_42(out, too_long, z.data(), z.size(), oid, nullptr, 0, EVP_sha1()), 0);
  ASN1_OBJECT_free(oid);
}

#ifdef QZ_HAVE_PEER_BOTAN
TEST_F(DhKdfTest, MatchesBotan) {
  Botan::X942_PRF botan(des3_wrap);
  std::vector<unsigned char> z(128);
  for (size_t i = 0; i < z.size(); ++i) z[i] = static_cast<unsigned char>(i * 7 + 1);
  const std::vector<unsigned char> ukm = qz_test::text_bytes("party A info");
  // SHA-1 yields 20 bytes a block: 16 cuts the first block, 20 fills it, 24 and 41 end inside the
  // second and third, and 64 needs a fourth.
  for (size_t outlen : {16u, 20u, 24u, 41u, 64u}) {
    for (bool with_ukm : {false, true}) {
      std::vector<uint8_t> expected(outlen);
      botan.kdf(expected.data(), outlen, z.data(), z.size(), with_ukm ? ukm.data() : nullptr,
                with_ukm ? ukm.size() : 0, nullptr, 0);
      EXPECT_EQ(kdf(outlen, z, with_ukm ? ukm.data() : nullptr, with_ukm ? ukm.size() : 0),
                expected)
          << outlen << " " << with_ukm;
    }
  }
}
#endif

}  // namespace
