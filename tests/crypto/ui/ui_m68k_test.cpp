// A method record built by a 68k application: its slots run under the
// emulator with their arguments as 32-bit words.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/standin.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/ui.h"

namespace {

struct Seen {
  unsigned arguments = 0;
  std::vector<std::vector<std::uint32_t>> calls;
  std::uint32_t answer = 1;
};

uint32 record(const M68kCall* call, void* user) {
  auto* seen = static_cast<Seen*>(user);
  std::vector<std::uint32_t> words;
  for (unsigned i = 0; i < seen->arguments; ++i) words.push_back(call->stack_word(i));
  seen->calls.push_back(words);
  return seen->answer;
}

std::uint32_t word(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

class UiM68kTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    if constexpr (sizeof(void*) != 4) GTEST_SKIP() << "no 68k code on a 64-bit host";
    OpenerTest::SetUp();
    function_ = standin_m68k_function(record, &seen_);
    method_ = UI_create_method("68k");
  }
  void TearDown() override {
    if (function_ == nullptr) return;
    UI_destroy_method(method_);
    standin_m68k_function_free(function_);
    ERR_clear_error();
    OpenerTest::TearDown();
  }
  template <class F>
  F m68k() {
    return reinterpret_cast<F>(function_);
  }
  Seen seen_;
  APTR function_ = nullptr;
  UI_METHOD* method_ = nullptr;
};

TEST_F(UiM68kTest, SessionSlotsGetTheUi) {
  UI_method_set_opener(method_, m68k<int (*)(UI*)>());
  UI_method_set_closer(method_, m68k<int (*)(UI*)>());
  UI* ui = UI_new_method(method_);
  seen_.arguments = 1;
  EXPECT_EQ(UI_process(ui), 0);
  ASSERT_EQ(seen_.calls.size(), 2u);
  EXPECT_EQ(seen_.calls[0][0], word(ui));
  seen_.answer = 0;
  EXPECT_EQ(UI_process(ui), -1);
  UI_free(ui);
}

TEST_F(UiM68kTest, EntrySlotsGetTheUiAndTheEntryAndTheirResultIsSigned) {
  UI_method_set_reader(method_, m68k<int (*)(UI*, UI_STRING*)>());
  UI* ui = UI_new_method(method_);
  char buf[4];
  UI_add_input_string(ui, "P", 0, buf, 0, 3);
  seen_.arguments = 2;
  seen_.answer = 0xFFFFFFFF;  // -1 from the 68k side interrupts
  EXPECT_EQ(UI_process(ui), -2);
  ASSERT_EQ(seen_.calls.size(), 1u);
  EXPECT_EQ(seen_.calls[0][0], word(ui));
  EXPECT_NE(seen_.calls[0][1], 0u);
  UI_free(ui);
}

TEST_F(UiM68kTest, PromptConstructorReturnsThe68kText) {
  static char text[] = "from 68k";
  UI_method_set_prompt_constructor(method_, m68k<char* (*)(UI*, const char*, const char*)>());
  UI* ui = UI_new_method(method_);
  seen_.arguments = 3;
  seen_.answer = word(text);
  EXPECT_EQ(UI_construct_prompt(ui, "desc", "name"), text);
  ASSERT_EQ(seen_.calls.size(), 1u);
  EXPECT_EQ(seen_.calls[0][0], word(ui));
  UI_free(ui);
}

}  // namespace
