/*
 * Drives UI sessions through a scripted method and checks the order of slot calls, the stored
 * answers and the queued errors. The fixture attaches its Script to the UI as user data; a test
 * fills in answers and slot results, runs UI_process and then reads the recorded calls. Entries
 * stay in the UI between sessions, so several tests add one entry and process it once per table
 * row. Tests that need other slots or other user data build their own method or change the one of
 * the fixture. The default method outlives a single UI, so tests that change it set it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "ui_test_method.h"

namespace {

using ui_test::Script;
using ui_test::take_error;
using Calls = std::vector<std::string>;

class UiLibTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    method_ = ui_test::scripted_method();
    ui_ = UI_new_method(method_);
    ASSERT_NE(ui_, nullptr);
    // The UI holds a pointer to the member, not a copy, so a test can change the script between
    // sessions.
    UI_add_user_data(ui_, &script_);
  }
  void TearDown() override {
    // The UI still refers to the method, so it goes first.
    UI_free(ui_);
    UI_destroy_method(method_);
    ERR_clear_error();
    OpenerTest::TearDown();
  }

  UI_METHOD* method_ = nullptr;
  UI* ui_ = nullptr;
  Script script_;
};

TEST_F(UiLibTest, ProcessWritesEveryEntryThenReadsAndStoresTheAnswers) {
  char first[16] = "untouched";
  char second[16] = "";
  EXPECT_EQ(UI_add_info_string(ui_, "info"), 1);
  // Adding returns the number of entries so far, while results are looked up from zero: this
  // prompt returns 2 and has index 1. The maximum of 15 leaves room for the terminator in a buffer
  // of 16.
  EXPECT_EQ(UI_add_input_string(ui_, "Prompt", UI_INPUT_FLAG_ECHO, first, 0, 15), 2);
  EXPECT_EQ(UI_dup_verify_string(ui_, "Again", 0, second, 0, 15, first), 3);
  script_.answers = {"secret", "secret"};
  EXPECT_EQ(UI_process(ui_), 0);
  // Writing is finished for the whole list before the flush, and reading starts after it. The read
  // slot is called for the info entry as well, although there is nothing to answer.
  EXPECT_EQ(script_.calls, (Calls{"open", "write:info", "write:Prompt", "write:Again", "flush", "read:info",
                                  "read:Prompt", "read:Again", "close"}));
  EXPECT_STREQ(UI_get0_result(ui_, 1), "secret");
  EXPECT_EQ(UI_get_result_length(ui_, 2), 6);
  EXPECT_EQ(UI_get0_result(ui_, 0), nullptr) << "an info entry has no answer";
  // Asking an info entry for its length gives -1 but queues no error, as the last check shows.
  EXPECT_EQ(UI_get_result_length(ui_, 0), -1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(UiLibTest, AnEmptyUiOnlyOpensFlushesAndCloses) {
  EXPECT_EQ(UI_process(ui_), 0);
  EXPECT_EQ(script_.calls, (Calls{"open", "flush", "close"}));
}

TEST_F(UiLibTest, SlotResultsDecideTheOutcomeAndTheErrorData) {
  struct Case {
    std::map<std::string, int> results;
    // 0 is success, -1 a failure with a queued error, and -2 an interruption without one.
    int outcome;
    const char* data;  // nullptr: no error
    Calls calls;
  };
  // The close slot runs even when opening failed. A slot result of 0 fails, -1 from flush or read
  // interrupts, and a positive one such as 7 counts as success. A failing close turns an
  // interruption from -2 into -1, and the error then says "while processing" instead of "while
  // closing session".
  const Case cases[] = {
      {{{"open", 0}}, -1, "while opening session", {"open", "close"}},
      {{{"write", 0}}, -1, "while writing strings", {"open", "write:P", "close"}},
      {{{"flush", 0}}, -1, "while flushing", {"open", "write:P", "flush", "close"}},
      {{{"flush", -1}}, -2, nullptr, {"open", "write:P", "flush", "close"}},
      {{{"read", 0}}, -1, "while reading strings", {"open", "write:P", "flush", "read:P", "close"}},
      {{{"read", -1}}, -2, nullptr, {"open", "write:P", "flush", "read:P", "close"}},
      {{{"read", -1}, {"close", 0}}, -1, "while processing", {"open", "write:P", "flush", "read:P", "close"}},
      {{{"close", 0}}, -1, "while closing session", {"open", "write:P", "flush", "read:P", "close"}},
      {{{"read", 7}}, 0, nullptr, {"open", "write:P", "flush", "read:P", "close"}},
  };
  char buf[8];
  ASSERT_EQ(UI_add_input_string(ui_, "P", 0, buf, 0, 7), 1);
  for (const Case& c : cases) {
    script_.results = c.results;
    // The slots append to this list, so the calls of the previous case have to go first.
    script_.calls.clear();
    EXPECT_EQ(UI_process(ui_), c.outcome) << c.calls.size();
    EXPECT_EQ(script_.calls, c.calls);
    if (c.data == nullptr) {
      EXPECT_EQ(ERR_peek_error(), 0u);
    } else {
      ui_test::RaisedError raised = take_error();
      EXPECT_EQ(raised.lib, ERR_LIB_UI);
      EXPECT_EQ(raised.reason, UI_R_PROCESSING_ERROR);
      EXPECT_EQ(raised.data, c.data);
    }
  }
}

TEST_F(UiLibTest, AnInterruptedReadIsNotRedoable) {
  char buf[4];
  UI_add_input_string(ui_, "P", 0, buf, 2, 3);
  script_.answers = {"toolong"};
  // A refused answer by itself leaves the session redoable, as the next test shows; the
  // interruption must win over that.
  script_.results = {{"read", -1}};
  EXPECT_EQ(UI_process(ui_), -2);
  EXPECT_EQ(UI_ctrl(ui_, UI_CTRL_IS_REDOABLE, 0, nullptr, nullptr), 0);
  ERR_clear_error();
}

TEST_F(UiLibTest, TextAnswersObeyTheLengthBounds) {
  struct Case {
    const char* answer;
    int result;
    int reason;
    int redoable;
  };
  // With bounds of 2 and 4, "ab" and "abcd" sit exactly on the limits, and "a" and "abcde" are one
  // character outside them.
  const Case cases[] = {
      {"", -1, UI_R_RESULT_TOO_SMALL, 1},
      {"a", -1, UI_R_RESULT_TOO_SMALL, 1},
      {"ab", 0, 0, 0},
      {"abcd", 0, 0, 0},
      {"abcde", -1, UI_R_RESULT_TOO_LARGE, 1},
  };
  // Four characters at most plus the terminator.
  char buf[5];
  ASSERT_EQ(UI_add_input_string(ui_, "P", 0, buf, 2, 4), 1);
  script_.results = {{"read", 0}};
  UI_process(ui_);  // only to reach the entry through a read slot
  ERR_clear_error();
  for (const Case& c : cases) {
    // Fills the buffer with a mark so that a refused answer can be seen to have written nothing.
    std::memset(buf, 'x', sizeof(buf));
    script_.answers = {c.answer};
    script_.results = {{"read", 1}};
    UI_process(ui_);
    EXPECT_EQ(UI_ctrl(ui_, UI_CTRL_IS_REDOABLE, 0, nullptr, nullptr), c.redoable) << c.answer;
    if (c.result == 0) {
      EXPECT_STREQ(UI_get0_result(ui_, 0), c.answer);
      EXPECT_EQ(UI_get_result_length(ui_, 0), static_cast<int>(std::strlen(c.answer)));
    } else {
      EXPECT_EQ(buf[0], 'x') << "a refused answer leaves the buffer alone";
      ui_test::RaisedError raised = take_error();
      EXPECT_EQ(raised.reason, c.reason);
      EXPECT_EQ(raised.data, "You must type in 2 to 4 characters");
    }
  }
}

// Result setting straight from a read slot, with lengths no text has.
int store_with_length(UI* ui, UI_STRING* uis) {
  // Reads the length through the user data, so the UI must carry a pointer to an int here and not
  // a Script. The slot returns 1 even if the result is refused.
  UI_set_result_ex(ui, uis, "abc", *static_cast<int*>(UI_get0_user_data(ui)));
  return 1;
}

TEST_F(UiLibTest, ANegativeLengthIsTooSmallEvenWithANegativeMinimum) {
  UI_METHOD* method = UI_create_method("lengths");
  UI_method_set_reader(method, store_with_length);
  UI* ui = UI_new_method(method);
  char buf[4] = "old";
  // A plain comparison would accept a length of -1, since -1 is not below the minimum of -5. The
  // negative length has to be refused on its own account.
  UI_add_input_string(ui, "P", 0, buf, -5, 3);
  int length = -1;
  UI_add_user_data(ui, &length);
  // The session succeeds although the result was refused, because the slot reported success; the
  // refusal shows in the error queue and the unchanged buffer.
  EXPECT_EQ(UI_process(ui), 0);
  EXPECT_STREQ(buf, "old");
  EXPECT_EQ(take_error().reason, UI_R_RESULT_TOO_SMALL);
  length = 3;
  UI_process(ui);
  EXPECT_STREQ(buf, "abc");
  UI_free(ui);
  UI_destroy_method(method);
}

TEST_F(UiLibTest, BooleanAnswersStoreTheFirstCharacterOfTheMatchingSet) {
  struct Case {
    const char* answer;
    char stored;
  };
  // The first character found in either set decides, and the first character of that set is
  // stored. In "xn" the x belongs to neither set and is passed over, so n decides; in "Nyes" the N
  // decides before y is reached. Without a match the terminator is stored.
  const Case cases[] = {{"Y", 'y'}, {"xn", 'n'}, {"zzz", '\0'}, {"", '\0'}, {"Nyes", 'n'}};
  char buf[2];
  ASSERT_EQ(UI_add_input_boolean(ui_, "Go on?", "action", "yY", "nN", 0, buf), 1);
  for (const Case& c : cases) {
    // The mark proves that '\0' was really stored for an answer without a match.
    buf[0] = '?';
    script_.answers = {c.answer};
    EXPECT_EQ(UI_process(ui_), 0);
    EXPECT_EQ(buf[0], c.stored) << c.answer;
  }
}

TEST_F(UiLibTest, AddingChecksItsArguments) {
  char buf[4];
  EXPECT_EQ(UI_add_input_string(ui_, nullptr, 0, buf, 0, 3), -1);
  // A queued error keeps its reason in the low twelve bits, so the general constant is cut to the
  // same width before comparing.
  EXPECT_EQ(take_error().reason, ERR_R_PASSED_NULL_PARAMETER & 0xFFF);
  EXPECT_EQ(UI_dup_verify_string(ui_, "P", 0, nullptr, 0, 3, buf), -1);
  EXPECT_EQ(take_error().reason, UI_R_NO_RESULT_BUFFER);
  EXPECT_EQ(UI_dup_input_boolean(ui_, "Q", nullptr, nullptr, "n", 0, buf), -1);
  EXPECT_EQ(take_error().reason, ERR_R_PASSED_NULL_PARAMETER & 0xFFF);
  // The action text may be null: this call gets as far as the check of the result buffer.
  EXPECT_EQ(UI_dup_input_boolean(ui_, "Q", nullptr, "y", "n", 0, nullptr), -1);
  EXPECT_EQ(take_error().reason, UI_R_NO_RESULT_BUFFER);
  // The count starts at 1, which shows that the refused calls above left no entry behind.
  EXPECT_EQ(UI_add_error_string(ui_, "fine"), 1);
  EXPECT_EQ(UI_dup_info_string(ui_, "also fine"), 2);
}

TEST_F(UiLibTest, CommonOkAndCancelCharactersAreReportedButTheEntryIsAdded) {
  char buf[2];
  // Both sets contain y. That queues an error, yet the return value is the entry count and not -1.
  EXPECT_EQ(UI_dup_input_boolean(ui_, "Q", "act", "yx", "ny", 0, buf), 1);
  EXPECT_EQ(take_error().reason, UI_R_COMMON_OK_AND_CANCEL_CHARACTERS);
}

TEST_F(UiLibTest, DuplicatedTextsBelongToTheEntry) {
  char text[] = "changing";
  char buf[2];
  UI_dup_info_string(ui_, text);
  char ok[] = "y";
  UI_dup_input_boolean(ui_, text, text, ok, "n", 0, buf);
  // The originals change after the entries were made and before the session runs, so a kept
  // pointer would show up as "changed".
  std::strcpy(text, "changed");
  ok[0] = 'q';
  EXPECT_EQ(UI_process(ui_), 0);
  EXPECT_EQ(script_.calls[1], "write:changing");
  EXPECT_EQ(script_.calls[2], "write:changing");
}

TEST_F(UiLibTest, ResultIndexesAreChecked) {
  char buf[4];
  UI_add_input_string(ui_, "P", 0, buf, 0, 3);
  // With a single entry only index 0 is valid. A bad index gives a null result or a length of -1,
  // and the error tells on which side it missed.
  EXPECT_EQ(UI_get0_result(ui_, -1), nullptr);
  EXPECT_EQ(take_error().reason, UI_R_INDEX_TOO_SMALL);
  EXPECT_EQ(UI_get_result_length(ui_, 1), -1);
  EXPECT_EQ(take_error().reason, UI_R_INDEX_TOO_LARGE);
}

TEST_F(UiLibTest, ConstructPromptBuildsTheGenericTextUnlessTheMethodHasItsOwn) {
  // The percent signs must come through as plain text, which they would not if the name were used
  // as a format.
  char* prompt = UI_construct_prompt(ui_, "pass phrase", "Work:%s%n.pem");
  EXPECT_STREQ(prompt, "Please enter pass phrase for Work:%s%n.pem");
  CRYPTO_free(prompt, __FILE__, __LINE__);
  prompt = UI_construct_prompt(ui_, "PIN", nullptr);
  EXPECT_STREQ(prompt, "Please enter PIN");
  CRYPTO_free(prompt, __FILE__, __LINE__);
  // Without a description there is no prompt, and no error is queued either.
  EXPECT_EQ(UI_construct_prompt(ui_, nullptr, "name"), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);

  // The caller releases the prompt with CRYPTO_free, so the constructor has to allocate it with
  // the matching function.
  UI_method_set_prompt_constructor(method_, [](UI*, const char* desc, const char*) {
    return CRYPTO_strdup(desc, __FILE__, __LINE__);
  });
  prompt = UI_construct_prompt(ui_, "own", "ignored");
  EXPECT_STREQ(prompt, "own");
  CRYPTO_free(prompt, __FILE__, __LINE__);
}

// Lambdas passed as plain function pointers cannot capture anything, so the counts live at file
// scope. The object also serves as the duplicate: its address is what the duplicator returns.
struct Copies {
  int made = 0;
  int destroyed = 0;
  int value = 0;
};
Copies copies;

TEST_F(UiLibTest, DuplicatedUserDataGoesThroughTheMethod) {
  int original = 42;
  EXPECT_EQ(UI_dup_user_data(ui_, &original), -1);
  EXPECT_EQ(take_error().reason, UI_R_USER_DATA_DUPLICATION_UNSUPPORTED);

  // The object is global and would otherwise carry its counts into a repeated run of the test.
  copies = {};
  UI_method_set_data_duplicator(
      method_,
      [](UI*, void* data) -> void* {
        ++copies.made;
        copies.value = *static_cast<int*>(data);
        return &copies;
      },
      [](UI*, void*) { ++copies.destroyed; });
  // The script attached in SetUp is replaced without a call to the destructor, because it was
  // added and not duplicated; the count of 1 further down confirms this.
  EXPECT_EQ(UI_dup_user_data(ui_, &original), 0);
  EXPECT_EQ(UI_get0_user_data(ui_), &copies);
  EXPECT_EQ(copies.value, 42);
  EXPECT_EQ(UI_add_user_data(ui_, &script_), nullptr) << "duplicated data is destroyed, not handed back";
  EXPECT_EQ(copies.destroyed, 1);
  // This time the previous data was added by pointer, so the caller gets it back.
  EXPECT_EQ(UI_add_user_data(ui_, &script_), &script_);

  UI_dup_user_data(ui_, &original);
  UI_free(ui_);
  // Freeing the UI destroys the second duplicate. The member is cleared because the pointer is no
  // longer valid.
  ui_ = nullptr;
  EXPECT_EQ(copies.destroyed, 2);
  EXPECT_EQ(copies.made, 2);

  // A duplicator that returns null is reported as an allocation failure.
  UI_method_set_data_duplicator(method_, [](UI*, void*) -> void* { return nullptr; }, [](UI*, void*) {});
  ui_ = UI_new_method(method_);
  EXPECT_EQ(UI_dup_user_data(ui_, &original), -1);
  EXPECT_EQ(take_error().reason, ERR_R_MALLOC_FAILURE & 0xFFF);
  UI_add_user_data(ui_, &script_);
}

TEST_F(UiLibTest, CtrlCommands) {
  // The command returns the previous setting and stores the new one as 0 or 1: the 5 set here
  // comes back as 1 from the next call.
  EXPECT_EQ(UI_ctrl(ui_, UI_CTRL_PRINT_ERRORS, 5, nullptr, nullptr), 0);
  EXPECT_EQ(UI_ctrl(ui_, UI_CTRL_PRINT_ERRORS, 0, nullptr, nullptr), 1);
  EXPECT_EQ(UI_ctrl(ui_, UI_CTRL_PRINT_ERRORS, 0, nullptr, nullptr), 0);
  EXPECT_EQ(UI_ctrl(ui_, 99, 0, nullptr, nullptr), -1);
  EXPECT_EQ(take_error().reason, UI_R_UNKNOWN_CONTROL_COMMAND);
  EXPECT_EQ(UI_ctrl(nullptr, UI_CTRL_IS_REDOABLE, 0, nullptr, nullptr), -1);
  EXPECT_EQ(take_error().reason, ERR_R_PASSED_NULL_PARAMETER & 0xFFF);
}

TEST_F(UiLibTest, PrintErrorsWritesOnlyTheOldestQueuedError) {
  // Without the loaded texts the printed error could not be matched by its words below.
  ERR_load_UI_strings();
  ERR_put_error(ERR_LIB_UI, UI_F_UI_CTRL, UI_R_INDEX_TOO_SMALL, "first", 1);
  ERR_put_error(ERR_LIB_UI, UI_F_UI_CTRL, UI_R_INDEX_TOO_LARGE, "second", 2);
  ERR_put_error(ERR_LIB_UI, UI_F_UI_CTRL, UI_R_NO_RESULT_BUFFER, "third", 3);
  char buf[4];
  UI_add_info_string(ui_, "info");
  UI_add_input_string(ui_, "P", 0, buf, 0, 3);
  UI_ctrl(ui_, UI_CTRL_PRINT_ERRORS, 1, nullptr, nullptr);
  EXPECT_EQ(UI_process(ui_), 0);
  ASSERT_GE(script_.calls.size(), 3u);
  // The error is written between opening the session and the first entry. It leaves the queue by
  // being printed, while the two later errors stay there in order.
  EXPECT_NE(script_.calls[1].find("index too small"), std::string::npos) << script_.calls[1];
  EXPECT_EQ(script_.calls[2], "write:info");
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), UI_R_INDEX_TOO_LARGE);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), UI_R_NO_RESULT_BUFFER);
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(UiLibTest, TheNullMethodShowsAndStoresNothing) {
  UI* ui = UI_new_method(UI_null());
  char buf[4] = "old";
  UI_add_input_string(ui, "P", 0, buf, 0, 3);
  // The session succeeds although nothing answers the prompt, so the buffer keeps its text and the
  // length is 0.
  EXPECT_EQ(UI_process(ui), 0);
  EXPECT_STREQ(buf, "old");
  EXPECT_EQ(UI_get_result_length(ui, 0), 0);
  UI_free(ui);
  EXPECT_EQ(UI_get_default_method(), UI_builtin_method());
  // With no default set, a new UI falls back to the null method.
  UI_set_default_method(nullptr);
  ui = UI_new();
  EXPECT_EQ(UI_get_method(ui), UI_null());
  UI_free(ui);
  UI_set_default_method(UI_builtin_method());
}

TEST_F(UiLibTest, TheDefaultMethodBelongsToTheOpener) {
  UI_set_default_method(method_);
  UI* ui = UI_new();
  EXPECT_EQ(UI_get_method(ui), method_);
  UI_free(ui);
  const UI_METHOD* other_default = nullptr;
  const UI_METHOD* other_builtin = nullptr;
  other_opener().run_in_task([&] {
    other_default = UI_get_default_method();
    other_builtin = UI_builtin_method();
  });
  EXPECT_EQ(other_default, other_builtin);
  EXPECT_NE(other_builtin, UI_builtin_method()) << "each opener has its own record";
  // TearDown destroys method_, so it must not remain the default.
  UI_set_default_method(UI_builtin_method());
}

TEST_F(UiLibTest, MethodRecordsAndTheirSlots) {
  // On a null method the setters return -1 and the getters return null.
  EXPECT_EQ(UI_method_set_opener(nullptr, ui_test::open_slot), -1);
  EXPECT_EQ(UI_method_set_data_duplicator(nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(UI_method_get_reader(nullptr), nullptr);
  EXPECT_EQ(UI_method_get_reader(method_), &ui_test::read_slot);
  EXPECT_EQ(UI_method_get_closer(method_), &ui_test::close_slot);
  EXPECT_EQ(UI_method_get_prompt_constructor(method_), nullptr);
  EXPECT_EQ(UI_method_get_data_destructor(UI_null()), nullptr);
  int index = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_UI_METHOD, 0, nullptr, nullptr, nullptr, nullptr);
  int value = 0;
  EXPECT_EQ(UI_method_set_ex_data(method_, index, &value), 1);
  EXPECT_EQ(UI_method_get_ex_data(method_, index), &value);
  // The return value is the method just set, not the one it replaced.
  EXPECT_EQ(UI_set_method(ui_, UI_null()), UI_null());
  EXPECT_EQ(UI_get_method(ui_), UI_null());
}

TEST_F(UiLibTest, ErrorTexts) {
  EXPECT_EQ(ERR_load_UI_strings(), 1);
  EXPECT_STREQ(ERR_lib_error_string(ERR_PACK(ERR_LIB_UI, 0, 0)), "UI routines");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_UI, UI_F_GENERAL_ALLOCATE_PROMPT, 0)),
               "general_allocate_prompt");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_UI, 0, UI_R_USER_DATA_DUPLICATION_UNSUPPORTED)),
               "user data duplication unsupported");
  // The text has a dollar sign that its constant lacks, so it cannot be formed from the constant's
  // name.
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_UI, 0, UI_R_SYSDASSGN_ERROR)), "sys$dassgn error");
}

}  // namespace
