// DSA keys made by GnuTLS's certtool decode here, encode back to the same
// bytes, and sign.
#include <vector>

#include "dsa_support.h"
#include "support/certtool.h"
#include "support/missing_peer.h"

namespace {

using namespace dsa_test;

using DsaCerttoolTest = DsaOpenerTest;

// Loads a private key made by the certtool program, compares its re-encoding byte for byte, then
// signs and verifies with the loaded key. The test depends on that program being at hand.
TEST_F(DsaCerttoolTest, PrivateKeyLoadsAndSigns) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("certtool"), "certtool");
  const auto der = qz_test::certtool_der("--generate-privkey --key-type dsa --bits 2048");
  ASSERT_FALSE(der.empty()) << "certtool failed";
  const unsigned char* p = der.data();
  dsa_ptr dsa(d2i_DSAPrivateKey(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_NE(dsa, nullptr);
  // The decoder leaves p after the last byte it used, so this shows that nothing trails the key.
  EXPECT_EQ(p, der.data() + der.size());
  EXPECT_EQ(DSA_bits(dsa.get()), 2048);
  unsigned char* again = nullptr;
  const int len = i2d_DSAPrivateKey(dsa.get(), &again);
  ASSERT_EQ(len, static_cast<int>(der.size()));
  EXPECT_EQ(std::vector<unsigned char>(again, again + len), der);
  // The encoding contains the private value, so it is wiped before release.
  CRYPTO_clear_free(again, static_cast<size_t>(len), __FILE__, __LINE__);
  const qz_test::bytes dgst = digest(EVP_sha256(), qz_test::text_bytes("certtool"));
  sig_ptr sig(DSA_do_sign(dgst.data(), 32, dsa.get()));
  ASSERT_NE(sig, nullptr);
  EXPECT_EQ(DSA_do_verify(dgst.data(), 32, sig.get(), dsa.get()), 1);
}

}  // namespace
