// DH parameters made by GnuTLS's certtool decode here, encode back to the
// same bytes, and agree.
#include <vector>

#include "dh_support.h"
#include "support/certtool.h"
#include "support/missing_peer.h"
#include "support/test_random.h"

namespace {

// Has certtool generate a 2048-bit group, decodes and re-encodes it, and runs an agreement between
// two keys made from it. SetUp switches to the test random source once the base fixture is in
// place, so that key generation comes after both. QZ_REQUIRE_PEER deals with an absent certtool
// before its output is needed.
class DhCerttoolTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    qz_test::use_test_random();
  }
};

TEST_F(DhCerttoolTest, ParametersLoadAndAgree) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("certtool"), "certtool");
  const auto der = qz_test::certtool_der("--generate-dh-params --bits 2048");
  ASSERT_FALSE(der.empty()) << "certtool failed";
  // The decoder moves p forward, while der keeps the start for the comparison.
  const unsigned char* p = der.data();
  DH* params = d2i_DHparams(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(DH_bits(params), 2048);
  unsigned char* again = nullptr;
  const int len = i2d_DHparams(params, &again);
  ASSERT_EQ(len, static_cast<int>(der.size()));
  EXPECT_EQ(std::vector<unsigned char>(again, again + len), der);
  CRYPTO_free(again, __FILE__, __LINE__);
  // A DH object holds one key pair, so each side needs its own copy of the parameters.
  DH* a = DHparams_dup(params);
  DH* b = DHparams_dup(params);
  ASSERT_EQ(DH_generate_key(a), 1);
  ASSERT_EQ(DH_generate_key(b), 1);
  std::vector<unsigned char> ab(256), ba(256);
  ASSERT_EQ(DH_compute_key_padded(ab.data(), DH_get0_pub_key(b), a), 256);
  ASSERT_EQ(DH_compute_key_padded(ba.data(), DH_get0_pub_key(a), b), 256);
  EXPECT_EQ(ab, ba);
  DH_free(a);
  DH_free(b);
  DH_free(params);
}

}  // namespace
