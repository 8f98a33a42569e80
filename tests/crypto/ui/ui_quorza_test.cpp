/*
 * Runs the built-in UI method and checks the requesters it puts on the screen. A test queues typed
 * texts and button presses, calls UI_process and then takes the list of requesters shown, with
 * their titles, bodies, buttons and images. The queues must be filled before the session starts,
 * since UI_process runs through its prompts in one call. Taking the list also empties it, so the
 * loops count from zero each time round. After the tests, the fixture checks that no screen lock
 * or requester object is left over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/standin.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "ui_test_method.h"

namespace {

using Buttons = std::vector<std::string>;

class QuorzaUiTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    // Drops requesters left from before, so that a test counts its own.
    standin_take_requesters();
    ui_ = UI_new();
    ASSERT_NE(ui_, nullptr);
  }
  void TearDown() override {
    UI_free(ui_);
    ERR_clear_error();
    standin_take_requesters();
    // Checked after the UI is freed, when every lock and object it used must have been given back.
    EXPECT_EQ(standin_public_screen_locks(), 0);
    EXPECT_EQ(standin_requester_objects(), 0);
    OpenerTest::TearDown();
  }

  // Queues the button pressed and the text typed for one string requester.
  static void type(const char* text, int button = 1) {
    // A string requester needs a text and a button, even when the button is Cancel. Questions and
    // messages take a button alone.
    standin_queue_requester_text(text);
    standin_queue_requester_answer(button);
  }

  UI* ui_ = nullptr;
};

TEST_F(QuorzaUiTest, TheBuiltinMethodIsTheDefault) {
  EXPECT_EQ(UI_get_method(ui_), UI_builtin_method());
}

TEST_F(QuorzaUiTest, PromptResultRules) {
  struct Case {
    const char* typed;
    int button;
    int minsize;
    int maxsize;
    int outcome;
    const char* stored;  // nullptr: the buffer keeps its old text
  };
  const Case cases[] = {
      {"secret", 1, 0, 1023, 0, "secret"},
      {"", 1, 0, 1023, 0, ""},
      {"secret", 0, 0, 1023, -1, nullptr},      // Cancel
      {"abc", 1, 4, 1023, -1, nullptr},         // too short
      {"abcdef", 1, 0, 5, -1, nullptr},         // too long
      {"abcde", 1, 0, 5, 0, "abcde"},           // exactly the maximum
  };
  for (const Case& c : cases) {
    char buf[1024] = "old";
    UI* ui = UI_new();
    UI_add_input_string(ui, "Pass phrase", 0, buf, c.minsize, c.maxsize);
    type(c.typed, c.button);
    EXPECT_EQ(UI_process(ui), c.outcome) << c.typed;
    // A cancelled or refused answer must leave the buffer as it was.
    EXPECT_STREQ(buf, c.stored != nullptr ? c.stored : "old") << c.typed;
    UI_free(ui);
    ERR_clear_error();
    auto shown = standin_take_requesters();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].string_input);
    EXPECT_EQ(shown[0].title, "Please enter a string");
    EXPECT_EQ(shown[0].body, "Pass phrase");
    EXPECT_EQ(shown[0].buttons, (Buttons{"_OK", "_Cancel"}));
    // The requester accepts far more characters than the entries allow, so the length is checked
    // after typing and the user is not stopped while typing.
    EXPECT_EQ(shown[0].max_chars, 8191u);
    EXPECT_EQ(shown[0].image, 4u);
  }
}

TEST_F(QuorzaUiTest, AnAnswerAboveTheMaximumFailsTheRead) {
  char buf[1024] = "old";
  UI_add_input_string(ui_, "P", 0, buf, 0, 1023);
  // 2000 characters fit the requester's limit of 8191 but exceed the entry's maximum of 1023.
  type(std::string(2000, 'k').c_str());
  EXPECT_EQ(UI_process(ui_), -1);
  EXPECT_STREQ(buf, "old");
  const char* data = nullptr;
  int flags = 0;
  // This takes the oldest error from the queue, so the length error must have been queued before
  // the one for the failed session.
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error_line_data(nullptr, nullptr, &data, &flags)), UI_R_RESULT_TOO_LARGE);
}

TEST_F(QuorzaUiTest, EchoFlagDecidesWhetherTypingIsHidden) {
  char hidden[8];
  char shown_buf[8];
  UI_add_input_string(ui_, "hidden", 0, hidden, 0, 7);
  UI_add_input_string(ui_, "shown", UI_INPUT_FLAG_ECHO, shown_buf, 0, 7);
  // Answers are used in the order they were queued, one pair for each prompt.
  type("a");
  type("b");
  EXPECT_EQ(UI_process(ui_), 0);
  auto shown = standin_take_requesters();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].typing_hidden);
  EXPECT_FALSE(shown[1].typing_hidden);
}

TEST_F(QuorzaUiTest, VerificationComparesWithTheFirstAnswer) {
  // "sam" and "samex" would pass a comparison that stopped at the shorter of the two texts.
  for (const char* second : {"same", "other", "sam", "samex"}) {
    char first_buf[16];
    char second_buf[16];
    UI* ui = UI_new();
    UI_add_input_string(ui, "Pass", 0, first_buf, 0, 15);
    // The verify entry compares with first_buf, which is filled earlier in the same session, so
    // the entry it verifies has to be added before it.
    UI_add_verify_string(ui, "Pass", 0, second_buf, 0, 15, first_buf);
    type("same");
    type(second);
    bool same = std::strcmp(second, "same") == 0;
    EXPECT_EQ(UI_process(ui), same ? 0 : -1) << second;
    UI_free(ui);
    ERR_clear_error();
    auto shown = standin_take_requesters();
    // A mismatch shows a third requester with the error and makes the session fail.
    ASSERT_EQ(shown.size(), same ? 2u : 3u);
    EXPECT_EQ(shown[1].title, "Verifying input");
    if (!same) {
      EXPECT_EQ(shown[2].title, "Error");
      EXPECT_EQ(shown[2].body, "Verify error!");
      EXPECT_EQ(shown[2].buttons, Buttons{"Cancel"});
      EXPECT_EQ(shown[2].image, 3u);
    }
  }
}

TEST_F(QuorzaUiTest, QuestionsUseYesNoOnlyForYAndN) {
  struct Case {
    const char* ok;
    const char* cancel;
    int button;
    Buttons buttons;
    char stored;
  };
  // Yes and No appear when one set is made of y and Y and the other of n and N, in either order.
  // In the last row the cancel set is "x", so the buttons are OK and Cancel. Button 1 stores the
  // first character of the ok set and button 0 that of the cancel set: "yY" and "Nn" with button 0
  // give 'N'.
  const Case cases[] = {
      {"Yy", "nN", 1, {"Yes", "No"}, 'Y'},
      {"yY", "Nn", 0, {"Yes", "No"}, 'N'},
      {"ab", "bc", 1, {"OK", "Cancel"}, 'a'},
      {"y", "x", 0, {"OK", "Cancel"}, 'x'},
  };
  for (const Case& c : cases) {
    char buf[2] = "?";
    UI* ui = UI_new();
    UI_add_input_boolean(ui, "Overwrite?", "act", c.ok, c.cancel, 0, buf);
    // The sets "ab" and "bc" share a character, which queues an error when the entry is added
    // although the entry remains usable.
    ERR_clear_error();
    standin_queue_requester_answer(c.button);
    EXPECT_EQ(UI_process(ui), 0);
    EXPECT_EQ(buf[0], c.stored);
    UI_free(ui);
    auto shown = standin_take_requesters();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Question");
    EXPECT_EQ(shown[0].body, "Overwrite?");
    EXPECT_EQ(shown[0].buttons, c.buttons);
    EXPECT_EQ(shown[0].image, 4u);
  }
}

TEST_F(QuorzaUiTest, TextsAreShownBeforeThePrompts) {
  char buf[8];
  // The prompt is added first but shown last, because messages appear while entries are written
  // and prompts while they are read.
  UI_add_input_string(ui_, "P", 0, buf, 0, 7);
  UI_add_info_string(ui_, "info %s%n");
  UI_add_error_string(ui_, "error");
  type("x");
  EXPECT_EQ(UI_process(ui_), 0);
  auto shown = standin_take_requesters();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].title, "Quorza caller information");
  EXPECT_EQ(shown[0].body, "info %s%n");
  EXPECT_EQ(shown[0].image, 1u);
  EXPECT_EQ(shown[0].buttons, Buttons{"Continue"});
  EXPECT_EQ(shown[1].title, "Quorza caller error");
  EXPECT_EQ(shown[1].image, 3u);
  EXPECT_TRUE(shown[2].string_input);
}

TEST_F(QuorzaUiTest, WithoutTheClassMessagesUseTheEasyRequesterAndPromptsFail) {
  // The class can be missing in two ways: the library does not open, or it opens but its interface
  // cannot be obtained. Both must lead to the same requesters.
  for (bool interface_missing : {false, true}) {
    if (interface_missing) {
      standin_fail_interface("requester.class", "main");
    } else {
      standin_fail_library("requester.class");
    }
    UI* ui = UI_new();
    char answer[2];
    char buf[8] = "old";
    UI_add_info_string(ui, "file Work:%s%n.pem");
    UI_add_input_boolean(ui, "Go?", nullptr, "y", "n", 0, answer);
    UI_add_input_string(ui, "P", 0, buf, 0, 7);
    standin_queue_requester_answer(0);  // the info requester
    standin_queue_requester_answer(1);  // Yes
    // The message and the question work without the class, but a string cannot be typed, so the
    // session fails as a whole. The question's answer has been stored by then.
    EXPECT_EQ(UI_process(ui), -1);
    EXPECT_EQ(answer[0], 'y');
    EXPECT_STREQ(buf, "old");
    UI_free(ui);
    ERR_clear_error();
    // The failure has to be lifted before the next round, which sets up the other one.
    standin_clear_failures();
    auto shown = standin_take_requesters();
    ASSERT_EQ(shown.size(), 3u);
    for (const StandinRequester& requester : shown) EXPECT_FALSE(requester.from_class);
    EXPECT_EQ(shown[0].body, "file Work:%s%n.pem") << "the body is no format";
    EXPECT_EQ(shown[1].buttons, (Buttons{"Yes", "No"}));
    EXPECT_EQ(shown[2].title, "Quorza error");
    // This message takes the place of the string prompt.
    EXPECT_EQ(shown[2].body, "Could not open string requester!");
    EXPECT_EQ(shown[2].buttons, Buttons{"Cancel"});
  }
}

TEST_F(QuorzaUiTest, APromptConstructedForAFileIsShownAsItStands) {
  char* prompt = UI_construct_prompt(ui_, "pass phrase", "Work:%s%n.pem");
  char buf[8];
  UI_add_input_string(ui_, prompt, 0, buf, 0, 7);
  // The same text is also an error message, since messages are still shown when the prompt cannot
  // be opened.
  UI_add_error_string(ui_, prompt);
  // Forces the easy requester, where a body used as a format would have its percent signs
  // interpreted.
  standin_fail_library("requester.class");
  EXPECT_EQ(UI_process(ui_), -1);
  standin_clear_failures();
  auto shown = standin_take_requesters();
  ASSERT_GE(shown.size(), 1u);
  EXPECT_EQ(shown[0].body, "Please enter pass phrase for Work:%s%n.pem");
  // The entries were added without duplicating the text, so it is freed only after the session has
  // used it.
  CRYPTO_free(prompt, __FILE__, __LINE__);
}

}  // namespace
