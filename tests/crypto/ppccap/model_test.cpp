// What the library chooses on the processor model the tests run on: the
// capability word from the platform's real answer, and the back end of
// every dispatcher that reads it.
#include <gtest/gtest.h>

#include <string>

#include "crypto/aes/aes_backend.h"
#include "crypto/chacha/chacha.h"
#include "crypto/poly1305/poly1305_core.h"
#include "crypto/ppc_arch.h"
#include "support/opener_fixture.h"
#include "support/processor_model.h"
#include "tolvane/crypto.h"

namespace {

using RunningModel = qz_test::OpenerTest;

TEST_F(RunningModel, DispatchersChooseWhatTheProcessorRuns) {
  ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_BASE_ONLY, nullptr), 1);
  alignas(double) unsigned char poly1305_state[poly1305_state_size];
  poly1305_funcs poly1305{};
  const unsigned char key[16] = {1};
  ASSERT_EQ(poly1305_init(poly1305_state, key, &poly1305), 1);
#ifdef QZ_PPC_ASM
  const qz_test::processor_model* model = qz_test::running_processor_model();
  if (model == nullptr) GTEST_SKIP() << "the emulator names no processor model the test knows";
  // Both models have the floating-point unit.
  EXPECT_EQ(*TOLVANE_ppccap_P, model->altivec ? PPC_FPU | PPC_ALTIVEC : PPC_FPU) << model->name;
  EXPECT_EQ(std::string(aes_select_backend().name), model->altivec ? "vpaes" : "portable") << model->name;
  EXPECT_EQ(chacha20_select_backend(), model->altivec ? &ChaCha20_ctr32_vmx : &ChaCha20_ctr32_int)
      << model->name;
  EXPECT_EQ(poly1305.blocks, &poly1305_blocks_fpu) << model->name;
#else
  EXPECT_EQ(*TOLVANE_ppccap_P, PPC_FPU);
  EXPECT_EQ(std::string(aes_select_backend().name), "portable");
  EXPECT_EQ(chacha20_select_backend(), &ChaCha20_ctr32_int);
  EXPECT_EQ(poly1305.blocks, &poly1305_blocks_int);
#endif
}

}  // namespace
