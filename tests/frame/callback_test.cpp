// Calls through function pointers: native code directly, 68k code under the
// emulator through the trampoline of its argument count.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frame/callback.h"
#include "platform/standin.h"

namespace {

struct Seen {
  unsigned expected_arguments = 0;
  int calls = 0;
  std::vector<std::uint32_t> arguments;
};

uint32 record_arguments(const M68kCall* call, void* user) {
  auto* seen = static_cast<Seen*>(user);
  ++seen->calls;
  seen->arguments.clear();
  for (unsigned i = 0; i < seen->expected_arguments; ++i) seen->arguments.push_back(call->stack_word(i));
  return 0xC0FFEE;
}

int native_add(int a, int b) { return a + b; }

TEST(Callbacks, NativeCodeIsCalledDirectly) {
  Seen seen;
  APTR m68k = standin_m68k_function(record_arguments, &seen);
  EXPECT_EQ(frame::invoke_callback(&native_add, 2, 3), 5);
  EXPECT_EQ(seen.calls, 0);
  standin_m68k_function_free(m68k);
}

// The shortcut past exec's test covers the file's own code and nothing
// else: not a 68k function, the trampolines' bytes or data.
TEST(Callbacks, OwnCodeIsTheLinkedFileOnly) {
  Seen seen;
  APTR m68k = standin_m68k_function(record_arguments, &seen);
  int on_stack = 0;
  EXPECT_TRUE(frame::fnptr_in_own_code(reinterpret_cast<const void*>(&native_add)));
  EXPECT_TRUE(frame::fnptr_in_own_code(reinterpret_cast<const void*>(&frame::fnptr_is_native)));
  EXPECT_FALSE(frame::fnptr_in_own_code(m68k));
  EXPECT_FALSE(frame::fnptr_in_own_code(frame::m68k_trampolines));
  EXPECT_FALSE(frame::fnptr_in_own_code(&on_stack));
  standin_m68k_function_free(m68k);
}

class M68kCallbacks : public ::testing::Test {
 protected:
  void SetUp() override {
    if constexpr (sizeof(void*) != 4) GTEST_SKIP() << "no 68k code on a 64-bit host";
    function_ = standin_m68k_function(record_arguments, &seen_);
  }
  void TearDown() override {
    if (function_ != nullptr) standin_m68k_function_free(function_);
  }
  Seen seen_;
  APTR function_ = nullptr;
};

TEST_F(M68kCallbacks, NoArgumentRunsTrampolineZero) {
  auto* fn = reinterpret_cast<std::uint32_t (*)()>(function_);
  EXPECT_EQ(frame::invoke_callback(fn), 0xC0FFEEu);
  EXPECT_EQ(seen_.calls, 1);
}

TEST_F(M68kCallbacks, ArgumentsArriveInOrderAsStackWords) {
  using three = void* (*)(int, const char*, unsigned);
  const char* text = "x";
  seen_.expected_arguments = 3;
  void* result = frame::invoke_callback(reinterpret_cast<three>(function_), -2, text, 7u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(result), 0xC0FFEEu);
  ASSERT_EQ(seen_.calls, 1);
  EXPECT_EQ(seen_.arguments[0], 0xFFFFFFFEu);
  EXPECT_EQ(seen_.arguments[1], static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(text)));
  EXPECT_EQ(seen_.arguments[2], 7u);
}

TEST_F(M68kCallbacks, ThirteenArgumentsTakeTheLastFromA4) {
  using thirteen = int (*)(int, int, int, int, int, int, int, int, int, int, int, int, int);
  seen_.expected_arguments = 13;
  int result = frame::invoke_callback(reinterpret_cast<thirteen>(function_), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                      11, 12, 13);
  EXPECT_EQ(result, 0xC0FFEE);
  for (unsigned i = 0; i < 13; ++i) EXPECT_EQ(seen_.arguments[i], i + 1) << i;
}

}  // namespace
