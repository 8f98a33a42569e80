// Failed allocations on the way to the software engine's cipher: each one
// fails the call that met it, and the opener's clean-up releases all that
// the engine layer kept (the engine list, the cipher table).
#include <gtest/gtest.h>

#include <cstring>

#include "support/counting_allocator.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/engine.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/rc4.h"

namespace {

constexpr int nid_rc4 = 5;

using EngineAllocationTest = qz_test::OpenerTest;

enum class outcome { init_failed, failed, used };

// The software engine found, its ciphers registered, the engine initialised,
// its RC4 record used (checked against RC4 itself) and the engine finished.
outcome use_software_cipher() {
  if (TOLVANE_init_crypto(TOLVANE_INIT_ENGINE_TOLVANE, nullptr) != 1) return outcome::init_failed;
  ENGINE* sw = ENGINE_by_id("tolvane");
  if (sw == nullptr) return outcome::failed;
  bool ok = ENGINE_register_ciphers(sw) == 1 && ENGINE_init(sw) == 1;
  if (ok) {
    const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const unsigned char zeros[8] = {0};
    unsigned char out[8];
    int n = 0;
    const EVP_CIPHER* rc4 = ENGINE_get_cipher(sw, nid_rc4);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ok = rc4 != nullptr && ctx != nullptr && EVP_EncryptInit_ex(ctx, rc4, sw, key, nullptr) == 1 &&
         EVP_EncryptUpdate(ctx, out, &n, zeros, sizeof zeros) == 1 && n == sizeof zeros;
    EVP_CIPHER_CTX_free(ctx);
    if (ok) {
      RC4_KEY schedule;
      RC4_set_key(&schedule, sizeof key, key);
      unsigned char expected[8];
      RC4(&schedule, sizeof zeros, zeros, expected);
      EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);
    }
    ENGINE_finish(sw);
  }
  ENGINE_free(sw);
  return ok ? outcome::used : outcome::failed;
}

// Every allocation refused in turn: the run either completes or meets the
// refusal, and after the opener's clean-up no block is left; a clean-up
// registration that cannot be made is reported under int_cleanup_item.
TEST_F(EngineAllocationTest, EveryFailedAllocationFailsTheCallAndLeavesNothing) {
  using qz_test::counting_allocator;
  int registrations_refused = 0;
  for (int succeeding = 0;; ++succeeding) {
    bool refused;
    {
      // A fresh opener each time: the engine layer's state is the opener's.
      qz_test::opener_copy opener;
      frame::opener_data_scope scope(opener.base());
      ASSERT_TRUE(counting_allocator::install());
      // The error queue first, so that it can report what fails.
      ERR_put_error(ERR_LIB_ENGINE, 0, ERR_R_MALLOC_FAILURE, "test", 1);
      ERR_clear_error();
      counting_allocator::allocations_left = succeeding;
      const outcome result = use_software_cipher();
      refused = counting_allocator::allocations_left == 0;
      counting_allocator::allocations_left = -1;
      EXPECT_TRUE(result == outcome::used || refused) << succeeding;
      for (unsigned long e; (e = ERR_get_error()) != 0;) {
        if (ERR_GET_LIB(e) == ERR_LIB_ENGINE && ERR_GET_FUNC(e) == ENGINE_F_INT_CLEANUP_ITEM) {
          EXPECT_EQ(ERR_GET_REASON(e), ERR_GET_REASON(ERR_R_MALLOC_FAILURE));
          EXPECT_NE(result, outcome::used) << succeeding;
          ++registrations_refused;
        }
      }
    }
    EXPECT_EQ(counting_allocator::live_blocks, 0) << succeeding;
    if (!refused || HasFailure()) break;
  }
  EXPECT_GT(registrations_refused, 0);
}

}  // namespace
