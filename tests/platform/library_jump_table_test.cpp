// CreateLibrary's 68k side: the LibraryExtension behind a base, and the
// jump table built from the creation tags' 68k vector, whose trap records
// lead 68k code to native functions.
#include <array>
#include <cstddef>
#include <vector>

#include "platform_test.h"
#include "support/m68k_code.h"

namespace {

const APTR empty_vector[] = {nullptr, nullptr, nullptr, nullptr, VECTOR_END};
const TagItem manager_description[] = {{MIT_Name, reinterpret_cast<std::uintptr_t>("__library")},
                                       {MIT_VectorTable, reinterpret_cast<std::uintptr_t>(empty_vector)},
                                       {MIT_Version, 1},
                                       {TAG_DONE, 0}};
const TagItem other_description[] = {{MIT_Name, reinterpret_cast<std::uintptr_t>("other")},
                                     {MIT_VectorTable, reinterpret_cast<std::uintptr_t>(empty_vector)},
                                     {MIT_Version, 1},
                                     {TAG_DONE, 0}};
const TagItem main_description[] = {{MIT_Name, reinterpret_cast<std::uintptr_t>("main")},
                                    {MIT_VectorTable, reinterpret_cast<std::uintptr_t>(empty_vector)},
                                    {MIT_Version, 1},
                                    {TAG_DONE, 0}};
const TagItem* const descriptions[] = {manager_description, other_description, main_description, nullptr};

// A trap record as the system reads it: instruction words, type, function.
struct [[gnu::packed]] TrapRecord {
  uint8 bytes[6];
  uint32 (*function)(uint32* frame);
};

uint32 first_function(uint32* frame) { return frame[0] + 1; }  // d0 + 1
// Hands back a0 in d0 and d2 + d3 in d1, as a 64-bit result does.
uint32 second_function(uint32* frame) {
  frame[1] = frame[2] + frame[3];
  return frame[8];
}

constexpr TrapRecord record(uint32 (*function)(uint32*)) { return {{0x4E, 0xF8, 0x00, 0x00, 0x00, 0x04}, function}; }
const TrapRecord first_record = record(&first_function);
const TrapRecord second_record = record(&second_function);
const APTR trap_vector[] = {const_cast<TrapRecord*>(&first_record), const_cast<TrapRecord*>(&second_record),
                            VECTOR_END};

std::array<TagItem, 4> tags_with(const APTR* vector) {
  return {{{CLT_DataSize, sizeof(Library) + 6},
           {CLT_Interfaces, reinterpret_cast<std::uintptr_t>(descriptions)},
           {CLT_Vector68K, reinterpret_cast<std::uintptr_t>(vector)},
           {TAG_DONE, 0}}};
}

const LibraryExtension& extension_of(const Library* base) {
  return *reinterpret_cast<const LibraryExtension*>(reinterpret_cast<const std::byte*>(base) + base->lib_PosSize);
}

uint32 big_endian(const std::byte* at) {
  return std::to_integer<uint32>(at[0]) << 24 | std::to_integer<uint32>(at[1]) << 16 |
         std::to_integer<uint32>(at[2]) << 8 | std::to_integer<uint32>(at[3]);
}

using LibraryJumpTable = PlatformTest;

TEST_F(LibraryJumpTable, TheExtensionNamesTheManagerAndTheMainInterface) {
  auto tags = tags_with(nullptr);
  Library* base = exec->CreateLibrary(exec, tags.data());
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->lib_PosSize % alignof(LibraryExtension), 0u);
  EXPECT_GE(base->lib_PosSize, sizeof(Library) + 6);
  EXPECT_EQ(base->lib_NegSize, 0u);
  const LibraryExtension& extension = extension_of(base);
  Interface* manager = exec->GetInterface(exec, base, "__library", 1, nullptr);
  Interface* main = exec->GetInterface(exec, base, "main", 1, nullptr);
  EXPECT_EQ(extension.manager, manager);
  EXPECT_EQ(extension.main, main);
  exec->DropInterface(exec, manager);
  exec->DropInterface(exec, main);
  exec->DeleteLibrary(exec, base);
}

class LibraryJumpTable68k : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    if constexpr (sizeof(void*) != 4) {
      GTEST_SKIP() << "68k jumps reach 32-bit addresses";
    }
  }
};

TEST_F(LibraryJumpTable68k, EntryNJumpsToTheNthTrapRecord) {
  auto tags = tags_with(trap_vector);
  Library* base = exec->CreateLibrary(exec, tags.data());
  ASSERT_NE(base, nullptr);
  ASSERT_GE(base->lib_NegSize, 12u);
  auto* bytes = reinterpret_cast<const std::byte*>(base);
  for (unsigned n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    const std::byte* entry = bytes - 6 * n;
    EXPECT_EQ(std::to_integer<uint32>(entry[0]) << 8 | std::to_integer<uint32>(entry[1]), 0x4EF9u);
    EXPECT_EQ(big_endian(entry + 2), reinterpret_cast<std::uintptr_t>(trap_vector[n - 1]));
  }
  using qz_test::m68k_call_code;
  EXPECT_EQ(m68k_call_code(base, 1).set(qz_test::D0, 41).run(exec), 42u);
  EXPECT_EQ(m68k_call_code(base, 2).set(qz_test::A0, 0x1234).run(exec), 0x1234u);
  // What the native function leaves in the frame stays with the caller.
  EXPECT_EQ(m68k_call_code(base, 2).set(qz_test::D2, 5).set(qz_test::D3, 6).answer_d1().run(exec), 11u);
  exec->DeleteLibrary(exec, base);
}

TEST_F(LibraryJumpTable68k, AJumpTableBeyondTheNegativeSizeFailsTheCreation) {
  // The 16-bit negative size, rounded up to 16 bytes, holds 10920 entries.
  std::vector<APTR> vector(10923, const_cast<TrapRecord*>(&first_record));
  vector.push_back(VECTOR_END);
  auto tags = tags_with(vector.data());
  EXPECT_EQ(exec->CreateLibrary(exec, tags.data()), nullptr);
  vector.resize(10920);
  vector.push_back(VECTOR_END);
  tags = tags_with(vector.data());
  Library* base = exec->CreateLibrary(exec, tags.data());
  ASSERT_NE(base, nullptr);
  // Beyond the reach of jsr d16(a6), but there all the same.
  const std::byte* last = reinterpret_cast<const std::byte*>(base) - 6 * 10920;
  EXPECT_EQ(std::to_integer<uint32>(last[0]) << 8 | std::to_integer<uint32>(last[1]), 0x4EF9u);
  EXPECT_EQ(big_endian(last + 2), reinterpret_cast<std::uintptr_t>(&first_record));
  exec->DeleteLibrary(exec, base);
}

}  // namespace
