// Which back end each dispatcher runs for a capability word. The AltiVec
// and PowerPC forms exist only where the PowerPC back ends are built; there
// both choices of every dispatcher are made here. (Poly1305 and AES check
// their own dispatchers beside their forms.)
#include <gtest/gtest.h>

#include <cstdint>

#include "crypto/chacha/chacha.h"
#include "crypto/ppc_arch.h"
#include "crypto/sha/sha_local.h"

namespace {

#ifdef QZ_PPC_ASM
constexpr bool ppc_back_ends = true;
#else
constexpr bool ppc_back_ends = false;
#endif

class CapabilityWord : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  void SetUp() override {
    saved_ = *TOLVANE_ppccap_P;
    *TOLVANE_ppccap_P = GetParam();
  }
  void TearDown() override { *TOLVANE_ppccap_P = saved_; }

 private:
  std::uint32_t saved_ = 0;
};

TEST_P(CapabilityWord, ChaCha20TakesTheAltiVecFormOnItsBitAlone) {
  const bool altivec = ppc_back_ends && (GetParam() & PPC_ALTIVEC) != 0;
  EXPECT_EQ(chacha20_select_backend(), altivec ? &ChaCha20_ctr32_vmx : &ChaCha20_ctr32_int);
}

// No processor of the platform has the POWER8 instructions: whatever the
// word says, the PowerPC forms run where they are built.
TEST_P(CapabilityWord, ShaTakesThePowerPcFormWhereverItIsBuilt) {
  if constexpr (ppc_back_ends) {
    EXPECT_EQ(sha256_select_block(), &sha256_block_ppc);
    EXPECT_EQ(sha512_select_block(), &sha512_block_ppc);
  } else {
    EXPECT_EQ(sha256_select_block(), &sha256_block_portable);
    EXPECT_EQ(sha512_select_block(), &sha512_block_portable);
  }
}

INSTANTIATE_TEST_SUITE_P(Words, CapabilityWord,
                         ::testing::Values(0u, PPC_FPU, PPC_ALTIVEC, PPC_FPU | PPC_FPU64,
                                           PPC_FPU | PPC_ALTIVEC | PPC_FPU64, PPC_CRYPTO207 | PPC_ALTIVEC));

}  // namespace
