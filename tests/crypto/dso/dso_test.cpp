/*
 * Checks the DSO handle layer, first with a default method that can't load anything and then with
 * test functions put into its slots. Handles, names, flags and references work without a back end,
 * while loading, binding and address lookups fail with a definite error. Expected errors are taken
 * from the queue with ERR_get_error, which removes them, so the order of these checks matters and
 * a final 0 shows that nothing more was queued. The allocation tests watch a count of live blocks
 * instead, which has to return to zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "crypto/dso/dso_local.h"
#include "support/counting_allocator.h"
#include "support/opener_fixture.h"
#include "crypto/dso/dso.h"
#include "tolvane/err.h"

namespace {

using DsoTest = qz_test::OpenerTest;
using qz_test::counting_allocator;

// The library, function and reason are all compared, so the right reason reported by the wrong
// function still fails.
unsigned long dso_error(int func, int reason) { return ERR_PACK(ERR_LIB_DSO, func, reason); }

// Installs the hooks after a first failed load, so that the error queue's
// own set-up is not counted.
void count_blocks_from_here() {
  ASSERT_TRUE(counting_allocator::install());
  DSO_load(nullptr, "warm-up", nullptr, 0);
  ERR_clear_error();
  counting_allocator::live_blocks = 0;
}

TEST_F(DsoTest, LoadWithoutAHandleFailsUnsupportedAndFreesTheHandleItMade) {
  count_blocks_from_here();
  // With no handle given, DSO_load makes one itself, and nobody else could free it after a
  // failure. The block count shows that it is gone.
  EXPECT_EQ(DSO_load(nullptr, "Quorza:libs/any.so", nullptr, 0), nullptr);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_LOAD, DSO_R_UNSUPPORTED));
  EXPECT_EQ(ERR_get_error(), 0u);
  EXPECT_EQ(counting_allocator::live_blocks, 0);
}

TEST_F(DsoTest, EveryFailedAllocationOfANewHandleLeavesNothing) {
  count_blocks_from_here();
  // Each round lets one more allocation succeed: with 0 the first one fails, with 1 the second,
  // until DSO_new gets through. This reaches each failure point without fixing the number of
  // allocations in the test.
  for (int succeeding = 0;; ++succeeding) {
    counting_allocator::live_blocks = 0;
    counting_allocator::allocations_left = succeeding;
    DSO* dso = DSO_new();
    // The limit is lifted at once, so that the checks which follow can allocate again.
    counting_allocator::allocations_left = -1;
    if (dso != nullptr) {
      // A success at 0 would mean that no failure had been tried at all.
      EXPECT_GT(succeeding, 0);
      EXPECT_EQ(DSO_free(dso), 1);
      EXPECT_EQ(counting_allocator::live_blocks, 0);
      break;
    }
    EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_NEW_METHOD, ERR_R_MALLOC_FAILURE)) << succeeding;
    EXPECT_EQ(counting_allocator::live_blocks, 0) << succeeding;
  }
}

TEST_F(DsoTest, LoadKeepsACallersHandleOnFailure) {
  DSO* dso = DSO_new();
  ASSERT_NE(dso, nullptr);
  // Neither the call nor the handle has a name. Unlike a handle made by DSO_load, the caller's own
  // survives the failure and is used again below.
  EXPECT_EQ(DSO_load(dso, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_LOAD, DSO_R_NO_FILENAME));

  EXPECT_EQ(DSO_set_filename(dso, "first"), 1);
  // A handle that has a name counts as loaded, even though nothing was ever loaded through it, and
  // the refused call mustn't change that name.
  EXPECT_EQ(DSO_load(dso, "second", nullptr, 0), nullptr);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_LOAD, DSO_R_DSO_ALREADY_LOADED));
  EXPECT_STREQ(DSO_get_filename(dso), "first");

  EXPECT_EQ(DSO_set_filename(dso, "third"), 1);
  EXPECT_STREQ(DSO_get_filename(dso), "third");
  EXPECT_EQ(DSO_free(dso), 1);
}

TEST_F(DsoTest, FlagsThroughCtrl) {
  DSO* dso = DSO_new();
  // Setting flags answers 0 for success, and only the get command returns the flags. OR adds to
  // what is there, while SET replaces it, so SET with 0 clears both.
  EXPECT_EQ(DSO_ctrl(dso, DSO_CTRL_OR_FLAGS, DSO_FLAG_NO_UNLOAD_ON_FREE, nullptr), 0);
  EXPECT_EQ(DSO_ctrl(dso, DSO_CTRL_GET_FLAGS, 0, nullptr), DSO_FLAG_NO_UNLOAD_ON_FREE);
  EXPECT_EQ(DSO_ctrl(dso, DSO_CTRL_OR_FLAGS, DSO_FLAG_NO_NAME_TRANSLATION, nullptr), 0);
  EXPECT_EQ(DSO_flags(dso), DSO_FLAG_NO_UNLOAD_ON_FREE | DSO_FLAG_NO_NAME_TRANSLATION);
  EXPECT_EQ(DSO_ctrl(dso, DSO_CTRL_SET_FLAGS, 0, nullptr), 0);
  EXPECT_EQ(DSO_flags(dso), 0);
  EXPECT_EQ(ERR_get_error(), 0u);

  EXPECT_EQ(DSO_ctrl(dso, 4, 0, nullptr), -1);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_CTRL, DSO_R_UNSUPPORTED));
  // The answer is -1 because 0 would read as "no flags set". DSO_flags has no such error value and
  // gives 0 for null.
  EXPECT_EQ(DSO_ctrl(nullptr, DSO_CTRL_GET_FLAGS, 0, nullptr), -1);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_CTRL, ERR_R_PASSED_NULL_PARAMETER));
  EXPECT_EQ(DSO_flags(nullptr), 0);
  DSO_free(dso);
}

TEST_F(DsoTest, ConvertedNamesAreCopiesAndNothingMerges) {
  DSO* dso = DSO_new();
  char* converted = DSO_convert_filename(dso, "engine");
  ASSERT_NE(converted, nullptr);
  EXPECT_STREQ(converted, "engine");
  // The converted name is a block of its own that the caller frees, here and for the second
  // conversion below.
  CRYPTO_free(converted, __FILE__, __LINE__);

  EXPECT_EQ(DSO_convert_filename(dso, nullptr), nullptr);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_CONVERT_FILENAME, DSO_R_NO_FILENAME));
  DSO_set_filename(dso, "own");
  // With no name given, the handle's own name is used; it was an error above because the handle
  // had none yet. The result is again a copy, so freeing it leaves the handle's name intact.
  converted = DSO_convert_filename(dso, nullptr);
  EXPECT_STREQ(converted, "own");
  EXPECT_NE(converted, DSO_get_filename(dso));
  CRYPTO_free(converted, __FILE__, __LINE__);

  // A merge that isn't supported returns null without an error, so null alone doesn't mean
  // failure; only a missing first name is reported.
  EXPECT_EQ(DSO_merge(dso, "engine", "Quorza:libs"), nullptr);
  EXPECT_EQ(ERR_get_error(), 0u);
  EXPECT_EQ(DSO_merge(dso, nullptr, "Quorza:libs"), nullptr);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_MERGE, ERR_R_PASSED_NULL_PARAMETER));
  DSO_free(dso);
}

TEST_F(DsoTest, ReferencesKeepTheHandleUntilTheLastFree) {
  DSO* dso = DSO_new();
  DSO_set_filename(dso, "shared");
  EXPECT_EQ(DSO_up_ref(dso), 1);
  // DSO_free answers 1 for a dropped reference as well as for the last one, so its result doesn't
  // tell whether the handle still exists.
  EXPECT_EQ(DSO_free(dso), 1);
  EXPECT_STREQ(DSO_get_filename(dso), "shared");  // still alive
  EXPECT_EQ(DSO_free(dso), 1);
  EXPECT_EQ(DSO_free(nullptr), 1);
  EXPECT_EQ(DSO_up_ref(nullptr), 0);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_UP_REF, ERR_R_PASSED_NULL_PARAMETER));
}

TEST_F(DsoTest, NoSymbolAddressOrGlobalCanBeFound) {
  DSO* dso = DSO_new();
  EXPECT_EQ(DSO_bind_func(dso, "TOLVANE_init"), nullptr);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_BIND_FUNC, DSO_R_UNSUPPORTED));
  EXPECT_EQ(DSO_bind_func(dso, nullptr), nullptr);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_BIND_FUNC, ERR_R_PASSED_NULL_PARAMETER));
  EXPECT_EQ(DSO_global_lookup("TOLVANE_init"), nullptr);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_GLOBAL_LOOKUP, DSO_R_UNSUPPORTED));
  char path[16];
  EXPECT_EQ(DSO_pathbyaddr(dso, path, sizeof path), -1);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_PATHBYADDR, DSO_R_UNSUPPORTED));
  // The error carries the function code of DSO_pathbyaddr, not one of its own.
  EXPECT_EQ(DSO_dsobyaddr(dso, 0), nullptr);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_PATHBYADDR, DSO_R_UNSUPPORTED));
  EXPECT_EQ(ERR_get_error(), 0u);
  DSO_free(dso);
}

// Slots of the default method, filled in by the tests below: the
// bookkeeping around them is what a back end would rely on.
int slot_answer = 0;
// One function serves as load, unload, finish and init slot; the test sets slot_answer before each
// call to choose success or refusal.
int answering_slot(DSO*) { return slot_answer; }
DSO_FUNC_TYPE no_symbol(DSO*, const char*) { return nullptr; }

TEST_F(DsoTest, LoadBindAndFreeFollowTheMethodsAnswers) {
  // This record is shared by the handles that use the default method, so a slot changed here takes
  // effect at once, even for a handle that already exists.
  DSO_METHOD* meth = DSO_METHOD_default();
  meth->dso_load = answering_slot;
  meth->dso_bind_func = no_symbol;

  slot_answer = 0;
  EXPECT_EQ(DSO_load(nullptr, "object", nullptr, 0), nullptr);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_LOAD, DSO_R_LOAD_FAILED));
  slot_answer = 1;
  DSO* dso = DSO_load(nullptr, "object", nullptr, DSO_FLAG_NO_NAME_TRANSLATION);
  ASSERT_NE(dso, nullptr);
  EXPECT_EQ(DSO_flags(dso), DSO_FLAG_NO_NAME_TRANSLATION);
  // The slot is there but finds nothing, which gives a symbol failure instead of the "unsupported"
  // of an empty slot.
  EXPECT_EQ(DSO_bind_func(dso, "missing"), nullptr);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_BIND_FUNC, DSO_R_SYM_FAILURE));

  // A refused unload keeps the handle; without the unload flag set again
  // the next free goes through.
  meth->dso_unload = answering_slot;
  slot_answer = 0;
  EXPECT_EQ(DSO_free(dso), 0);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_FREE, DSO_R_UNLOAD_FAILED));
  // With this flag the unload slot is skipped, so the same answer of 0 is now met by finish and
  // the error changes to a failed cleanup.
  DSO_ctrl(dso, DSO_CTRL_OR_FLAGS, DSO_FLAG_NO_UNLOAD_ON_FREE, nullptr);
  meth->finish = answering_slot;
  EXPECT_EQ(DSO_free(dso), 0);
  EXPECT_EQ(ERR_get_error(), dso_error(DSO_F_DSO_FREE, DSO_R_CLEANUP_FAILED));
  slot_answer = 1;
  // Both refusals must have left the reference in place; otherwise this call would work on a
  // handle already released.
  EXPECT_EQ(DSO_free(dso), 1);

  // These slots are emptied before init is set, so the last check depends on init alone: its
  // refusal makes DSO_new return null.
  meth->dso_unload = nullptr;
  meth->finish = nullptr;
  meth->init = answering_slot;
  slot_answer = 0;
  EXPECT_EQ(DSO_new(), nullptr);
}

TEST_F(DsoTest, ErrorTexts) {
  ERR_load_DSO_strings();
  // Each lookup uses only its part of the code: the library alone, the library with the function,
  // or the library with the reason. The unused parts can therefore be 0.
  EXPECT_STREQ(ERR_lib_error_string(dso_error(0, 0)), "DSO support routines");
  EXPECT_STREQ(ERR_func_error_string(dso_error(DSO_F_DSO_LOAD, 0)), "DSO_load");
  EXPECT_STREQ(ERR_reason_error_string(dso_error(0, DSO_R_UNSUPPORTED)),
               "functionality not supported");
  EXPECT_STREQ(ERR_reason_error_string(dso_error(0, DSO_R_DSO_ALREADY_LOADED)),
               "dso already loaded");
}

}  // namespace
