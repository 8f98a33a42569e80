// A method record built by a 68k application: its slots run under the
// emulator with their arguments as 32-bit words.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/m68k_function.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/ui.h"

namespace {

using qz_test::word;

class UiM68kTest : public qz_test::M68kFunctionTest<qz_test::OpenerTest> {
 protected:
  void SetUp() override {
    M68kFunctionTest::SetUp();
    // Without a 68k function there is nothing to call, so no method is made; TearDown checks the
    // same condition before destroying it.
    if (function_ == nullptr) return;
    // A slot that answers 1 succeeds, so tests change this value only to get another outcome.
    answer_ = 1;
    method_ = UI_create_method("68k");
  }
  void TearDown() override {
    if (function_ == nullptr) return;
    UI_destroy_method(method_);
    ERR_clear_error();
    M68kFunctionTest::TearDown();
  }
  UI_METHOD* method_ = nullptr;
};

TEST_F(UiM68kTest, SessionSlotsGetTheUi) {
  UI_method_set_opener(method_, m68k<int (*)(UI*)>());
  UI_method_set_closer(method_, m68k<int (*)(UI*)>());
  UI* ui = UI_new_method(method_);
  // Matches the number of parameters the slot takes: one here, two for an entry slot and three for
  // the prompt constructor.
  arguments_ = 1;
  EXPECT_EQ(UI_process(ui), 0);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0][0], word(ui));
  answer_ = 0;
  EXPECT_EQ(UI_process(ui), -1);
  UI_free(ui);
}

TEST_F(UiM68kTest, EntrySlotsGetTheUiAndTheEntryAndTheirResultIsSigned) {
  UI_method_set_reader(method_, m68k<int (*)(UI*, UI_STRING*)>());
  UI* ui = UI_new_method(method_);
  char buf[4];
  UI_add_input_string(ui, "P", 0, buf, 0, 3);
  arguments_ = 2;
  answer_ = 0xFFFFFFFF;  // -1 from the 68k side interrupts
  // Read as unsigned, the word would be a large positive number and count as success; the -2
  // proves that it was taken as -1.
  EXPECT_EQ(UI_process(ui), -2);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0][0], word(ui));
  EXPECT_NE(calls_[0][1], 0u);
  UI_free(ui);
}

TEST_F(UiM68kTest, PromptConstructorReturnsThe68kText) {
  static char text[] = "from 68k";
  UI_method_set_prompt_constructor(method_, m68k<char* (*)(UI*, const char*, const char*)>());
  UI* ui = UI_new_method(method_);
  arguments_ = 3;
  answer_ = word(text);
  // The pointer comes back unchanged and leads to a static array, so it is not freed here.
  EXPECT_EQ(UI_construct_prompt(ui, "desc", "name"), text);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0][0], word(ui));
  UI_free(ui);
}

}  // namespace
