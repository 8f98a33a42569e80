/*
 * Checks that initialisation steps run once per opener, that cleanup is final, and that exit
 * handlers and per-task error queues are released when they should be. The tests pass option bits
 * to TOLVANE_init_crypto and watch the effect from outside, mainly by asking whether the error
 * texts can be looked up. They depend on starting with an opener on which no step has run, because
 * the first choice about loading the texts holds for the rest of its life.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using InitTest = qz_test::OpenerTest;

// The reason part is 0 because the lookup below asks for the function's name only.
const unsigned long memdup_code = ERR_PACK(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_MEMDUP, 0);

bool crypto_texts_loaded() { return ERR_func_error_string(memdup_code) != nullptr; }

TEST_F(InitTest, LoadingTheTextsRunsOnce) {
  ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_LOAD_CRYPTO_STRINGS, nullptr), 1);
  EXPECT_TRUE(crypto_texts_loaded());
  // Taken out again, the texts stay out: the step does not run twice.
  ERR_STRING_DATA memdup[] = {{memdup_code, "CRYPTO_memdup"}, {0, nullptr}};
  ERR_unload_strings(ERR_LIB_CRYPTO, memdup);
  ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_LOAD_CRYPTO_STRINGS, nullptr), 1);
  EXPECT_FALSE(crypto_texts_loaded());
}

TEST_F(InitTest, TheNoLoadVariantDecidesForTheOpenersLife) {
  EXPECT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_NO_LOAD_CRYPTO_STRINGS, nullptr), 1);
  EXPECT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_LOAD_CRYPTO_STRINGS, nullptr), 1);
  EXPECT_FALSE(crypto_texts_loaded());
  // Recording an error must not load the texts by a side door either.
  ERR_put_error(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_MEMDUP, ERR_R_MALLOC_FAILURE, "t", 1);
  EXPECT_FALSE(crypto_texts_loaded());
}

TEST_F(InitTest, BothVariantsInOneCallLoadNothing) {
  EXPECT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_NO_LOAD_CRYPTO_STRINGS |
                                    TOLVANE_INIT_LOAD_CRYPTO_STRINGS,
                                nullptr),
            1);
  EXPECT_FALSE(crypto_texts_loaded());
}

TEST_F(InitTest, AtForkFailsAfterTheEarlierSteps) {
  // The call as a whole reports failure, yet the texts are loaded afterwards: a result of 0 does
  // not mean that nothing was done.
  EXPECT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ATFORK | TOLVANE_INIT_LOAD_CRYPTO_STRINGS |
                                    TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS,
                                nullptr),
            0);
  EXPECT_TRUE(crypto_texts_loaded());
}

TEST_F(InitTest, EveryOtherOptionSucceeds) {
  // The low 20 bits without two options: ATFORK, which makes the call fail, and BASE_ONLY. The
  // mask therefore holds both the load and the no-load variant of the texts.
  const uint64_t everything =
      0xFFFFF & ~static_cast<uint64_t>(TOLVANE_INIT_ATFORK | TOLVANE_INIT_BASE_ONLY);
  EXPECT_EQ(TOLVANE_init_crypto(everything, nullptr), 1);
  EXPECT_EQ(TOLVANE_init_crypto(everything, nullptr), 1);
  EXPECT_EQ(TOLVANE_init_crypto(0, nullptr), 1);
}

TEST_F(InitTest, AfterCleanupInitialisationFailsAndNothingIsRecorded) {
  ASSERT_EQ(TOLVANE_init_crypto(0, nullptr), 1);
  TOLVANE_cleanup();
  EXPECT_EQ(TOLVANE_init_crypto(0, nullptr), 0);
  EXPECT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_BASE_ONLY, nullptr), 0);
  EXPECT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_LOAD_CRYPTO_STRINGS, nullptr), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(ERR_get_state(), nullptr);
  // The texts' module is gone too: the text forms fall back to numbers.
  char text[256];
  ERR_error_string_n(ERR_PACK(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_MEMDUP, ERR_R_MALLOC_FAILURE),
                     text, sizeof text);
  // The packed code read in hex: 0F is library 15, 073 is function 115 and 041 is reason 65.
  EXPECT_STREQ(text, "error:0F073041:lib(15):func(115):reason(65)");
  TOLVANE_cleanup();
}

std::vector<std::string> handler_order;
void handler_a() { handler_order.push_back("A"); }
void handler_b() { handler_order.push_back("B"); }

TEST_F(InitTest, ExitHandlersRunNewestFirstAtCleanup) {
  handler_order.clear();
  ASSERT_EQ(TOLVANE_init_crypto(0, nullptr), 1);
  EXPECT_EQ(TOLVANE_atexit(handler_a), 1);
  EXPECT_EQ(TOLVANE_atexit(handler_b), 1);
  EXPECT_TRUE(handler_order.empty());
  TOLVANE_cleanup();
  EXPECT_EQ(handler_order, (std::vector<std::string>{"B", "A"}));
  TOLVANE_cleanup();
  // The second cleanup must not run the handlers again, which would make four entries.
  EXPECT_EQ(handler_order.size(), 2u);
}

TEST_F(InitTest, ThreadStopBeforeInitialisationDoesNothing) {
  TOLVANE_thread_stop();
  EXPECT_EQ(TOLVANE_init_crypto(0, nullptr), 1);
}

TEST_F(InitTest, ThreadStopReleasesTheTasksQueue) {
  opener().run_in_task([] {
    ERR_put_error(ERR_LIB_CRYPTO, 1, 2, "t", 1);
    ERR_STATE* before = ERR_get_state();
    ASSERT_NE(before, nullptr);
    // Peeking leaves the error queued, so the 0 seen after the stop comes from the release and not
    // from this read.
    EXPECT_EQ(ERR_peek_error(), ERR_PACK(ERR_LIB_CRYPTO, 1, 2));
    TOLVANE_thread_stop();
    // A new, empty queue.
    EXPECT_EQ(ERR_peek_error(), 0u);
    TOLVANE_thread_stop();
  });
}

}  // namespace
