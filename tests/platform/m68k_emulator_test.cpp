// 68k code under EmulateTags: the library's fourteen trampolines calling
// 68k functions, as the library calls a 68k callback. 68k addresses are
// host addresses, so this runs on the 32-bit target only.
#include <array>
#include <vector>

#include "platform_test.h"

namespace {

constexpr int max_arguments = 13;

// Trampoline n pushes the first n of d0-d7/a0-a4, calls (a5), drops them
// and returns; trampoline 0 jumps to (a5).
constexpr unsigned char trampolines[max_arguments + 1][12] = {
    {0x4E, 0xD5, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x48, 0xE7, 0x80, 0x00, 0x4E, 0x95, 0x58, 0x8F, 0x4E, 0x75, 0x00, 0x00},
    {0x48, 0xE7, 0xC0, 0x00, 0x4E, 0x95, 0x50, 0x8F, 0x4E, 0x75, 0x00, 0x00},
    {0x48, 0xE7, 0xE0, 0x00, 0x4E, 0x95, 0xDE, 0xFC, 0x00, 0x0C, 0x4E, 0x75},
    {0x48, 0xE7, 0xF0, 0x00, 0x4E, 0x95, 0xDE, 0xFC, 0x00, 0x10, 0x4E, 0x75},
    {0x48, 0xE7, 0xF8, 0x00, 0x4E, 0x95, 0xDE, 0xFC, 0x00, 0x14, 0x4E, 0x75},
    {0x48, 0xE7, 0xFC, 0x00, 0x4E, 0x95, 0xDE, 0xFC, 0x00, 0x18, 0x4E, 0x75},
    {0x48, 0xE7, 0xFE, 0x00, 0x4E, 0x95, 0xDE, 0xFC, 0x00, 0x1C, 0x4E, 0x75},
    {0x48, 0xE7, 0xFF, 0x00, 0x4E, 0x95, 0xDE, 0xFC, 0x00, 0x20, 0x4E, 0x75},
    {0x48, 0xE7, 0xFF, 0x80, 0x4E, 0x95, 0xDE, 0xFC, 0x00, 0x24, 0x4E, 0x75},
    {0x48, 0xE7, 0xFF, 0xC0, 0x4E, 0x95, 0xDE, 0xFC, 0x00, 0x28, 0x4E, 0x75},
    {0x48, 0xE7, 0xFF, 0xE0, 0x4E, 0x95, 0xDE, 0xFC, 0x00, 0x2C, 0x4E, 0x75},
    {0x48, 0xE7, 0xFF, 0xF0, 0x4E, 0x95, 0xDE, 0xFC, 0x00, 0x30, 0x4E, 0x75},
    {0x48, 0xE7, 0xFF, 0xF8, 0x4E, 0x95, 0xDE, 0xFC, 0x00, 0x34, 0x4E, 0x75},
};

// What a 68k function saw of its call.
struct Seen {
  int arguments = 0;  // how many stack words to read
  int calls = 0;
  M68kCall call{};
  std::vector<uint32> stack;
};

uint32 record(const M68kCall* call, void* user) {
  auto* seen = static_cast<Seen*>(user);
  ++seen->calls;
  seen->call = *call;
  for (int i = 0; i < seen->arguments; ++i) seen->stack.push_back(call->stack_word(static_cast<unsigned>(i)));
  return 0xD0000000u + static_cast<uint32>(seen->arguments);
}

class M68kEmulator : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    if constexpr (sizeof(void*) != 4) {
      GTEST_SKIP() << "68k registers hold 32-bit addresses";
    }
  }

  // Calls the function through trampoline n as the library calls a 68k
  // callback: a5 and the arguments from d0 on, in a linked tag list.
  uint32 call_through_trampoline(int n, APTR function, const uint32* arguments) {
    TagItem registers[max_arguments + 1];
    for (int i = 0; i < n; ++i) registers[i] = {EMUTAG_D0 + static_cast<Tag>(i), arguments[i]};
    registers[n] = {TAG_DONE, 0};
    const TagItem call[] = {{EMUTAG_Native, 1},
                            {EMUTAG_A5, reinterpret_cast<std::uintptr_t>(function)},
                            {TAG_MORE, reinterpret_cast<std::uintptr_t>(registers)}};
    return exec->EmulateTags(exec, trampolines[n], call);
  }
};

TEST_F(M68kEmulator, EveryTrampolinePassesItsArgumentsInOrderAndReturnsD0) {
  std::array<uint32, max_arguments> arguments;
  for (int i = 0; i < max_arguments; ++i) arguments[i] = 0x11111111u * static_cast<uint32>(i + 1) + 0x100;
  for (int n = 0; n <= max_arguments; ++n) {
    SCOPED_TRACE(n);
    Seen seen;
    seen.arguments = n;
    APTR function = standin_m68k_function(record, &seen);
    EXPECT_EQ(call_through_trampoline(n, function, arguments.data()), 0xD0000000u + static_cast<uint32>(n));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.stack, std::vector<uint32>(arguments.begin(), arguments.begin() + n));
    EXPECT_EQ(seen.call.a[5], reinterpret_cast<std::uintptr_t>(function));
    standin_m68k_function_free(function);
  }
}

TEST_F(M68kEmulator, TrampolineZeroJumpsWithoutTouchingTheStack) {
  Seen seen;
  APTR function = standin_m68k_function(record, &seen);
  EXPECT_EQ(call_through_trampoline(0, function, nullptr), 0xD0000000u);
  EXPECT_EQ(seen.call.a[7], seen.call.stack_end - 4) << "only the emulator's return address is on the stack";
  standin_m68k_function_free(function);
}

TEST_F(M68kEmulator, TrampolineThirteenTakesTheLastArgumentFromA4) {
  std::array<uint32, max_arguments> arguments{};
  arguments[12] = 0xA4A4A4A4;
  Seen seen;
  seen.arguments = max_arguments;
  APTR function = standin_m68k_function(record, &seen);
  call_through_trampoline(max_arguments, function, arguments.data());
  EXPECT_EQ(seen.call.a[4], 0xA4A4A4A4u);
  EXPECT_EQ(seen.stack.back(), 0xA4A4A4A4u);
  EXPECT_EQ(seen.call.a[7], seen.call.stack_end - 4 - 4 * (max_arguments + 1)) << "13 words and two returns";
  standin_m68k_function_free(function);
}

// A 68k callback that calls back into code which runs another 68k callback.
TEST_F(M68kEmulator, AFunctionMayRunFurther68kCode) {
  Seen inner_seen;
  inner_seen.arguments = 1;
  APTR inner = standin_m68k_function(record, &inner_seen);
  APTR outer = standin_m68k_function(
      [](const M68kCall* call, void* inner_function) -> uint32 {
        ExecIFace* exec = standin_exec();
        const TagItem tags[] = {{EMUTAG_A5, reinterpret_cast<std::uintptr_t>(inner_function)},
                                {EMUTAG_D0, call->stack_word(1)},
                                {TAG_DONE, 0}};
        return exec->EmulateTags(exec, trampolines[1], tags) + call->stack_word(0);
      },
      inner);
  const uint32 arguments[] = {5, 0x77};
  EXPECT_EQ(call_through_trampoline(2, outer, arguments), 0xD0000001u + 5);
  EXPECT_EQ(inner_seen.stack, std::vector<uint32>{0x77});
  standin_m68k_function_free(outer);
  standin_m68k_function_free(inner);
}

TEST_F(M68kEmulator, FunctionsAre68kCodeAndNativeCodeIsNot) {
  Seen seen;
  APTR function = standin_m68k_function(record, &seen);
  EXPECT_EQ(exec->IsNative(exec, function), 0);
  EXPECT_NE(exec->IsNative(exec, reinterpret_cast<CONST_APTR>(&record)), 0);
  EXPECT_NE(exec->IsNative(exec, trampolines), 0) << "code the library runs itself";
  standin_m68k_function_free(function);
}

using M68kOnTheHost = PlatformTest;

TEST_F(M68kOnTheHost, EveryAddressIsNative) {
  if constexpr (sizeof(void*) == 4) {
    GTEST_SKIP() << "the 32-bit target tells 68k code apart";
  }
  Seen seen;
  APTR function = standin_m68k_function(record, &seen);
  EXPECT_NE(exec->IsNative(exec, function), 0);
  EXPECT_NE(exec->IsNative(exec, reinterpret_cast<CONST_APTR>(&record)), 0);
  standin_m68k_function_free(function);
}

using M68kEmulatorDeathTest = M68kEmulator;

TEST_F(M68kEmulatorDeathTest, AnUnknownInstructionAbortsNamingItsOpcode) {
  static const unsigned char nop_then_rts[] = {0x4E, 0x71, 0x4E, 0x75};
  const TagItem none[] = {{TAG_DONE, 0}};
  EXPECT_DEATH(exec->EmulateTags(exec, nop_then_rts, none), "unknown 68k instruction 4E71 at 0x[0-9A-F]{8}");
}

}  // namespace
