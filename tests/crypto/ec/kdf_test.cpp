// The X9.63 key derivation: the published component-test value, and
// values of Botan's KDF2, which is the same construction.
#include "ec_support.h"
#include "tolvane/evp.h"

namespace {

using EcKdfTest = ec_test::EcOpenerTest;

struct KdfCase {
  const char* digest;
  const char* z;
  const char* info;
  const char* key;
};

// The first row is the NIST component test of ANS X9.63 (SHA-256, no shared
// information); the others were computed with Botan's KDF2.
const KdfCase kdf_cases[] = {
    {"SHA256", "96c05619d56c328ab95fe84b18264b08725b85e33fd34f08", "",
     "443024c3dae66b95e6f5670601558f71"},
    {"SHA256", "96c05619d56c328ab95fe84b18264b08725b85e33fd34f08",
     "443024c3dae66b95e6f5670601558f71",
     "c5c3368474669e95f8767ef8aad418cff62de1d8ffe6b904ae232cf276b91d7c90aeaa3eb0be0258d74ebb6e2a4a"
     "56eba2f89c43107f356a6823a12532896172073110588b3cb876117ca34da7ef4ea6"},
    {"SHA1", "96c05619d56c328ab95fe84b18264b08725b85e33fd34f08", "443024c3dae66b95e6f5670601558f71",
     "b01f57f3f6abe585d020f6408022376f000db811789abc34be6bb9045a426e5d30"},
};

TEST_F(EcKdfTest, DerivesTheKnownKeys) {
  for (const KdfCase& c : kdf_cases) {
    SCOPED_TRACE(c.key);
    const qz_test::bytes z = qz_test::unhex(c.z);
    const qz_test::bytes info = qz_test::unhex(c.info);
    const qz_test::bytes expected = qz_test::unhex(c.key);
    qz_test::bytes out(expected.size());
    ASSERT_EQ(ECDH_KDF_X9_62(out.data(), out.size(), z.data(), z.size(), info.data(), info.size(),
                             EVP_get_digestbyname(c.digest)),
              1);
    EXPECT_EQ(out, expected);
  }
}

TEST_F(EcKdfTest, RefusesLengthsBeyondTheLimit) {
  // ECDH_KDF_X9_63 is ECDH_KDF_X9_62 under the derivation's own name.
  unsigned char z[4] = {1, 2, 3, 4}, out[4];
  EXPECT_EQ(ECDH_KDF_X9_63(out, sizeof(out), z, (size_t{1} << 30) + 1, nullptr, 0, EVP_sha256()), 0);
}

}  // namespace
