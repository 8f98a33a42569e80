#include <array>
#include <cstddef>

#include "platform_test.h"

namespace {

struct TestBase {
  Library library;
  uint32 zeroed[8];
};

struct InitCall {
  int calls;
  Library* base;
  BPTR seglist;
  ExecIFace* exec;
  Interface* found_during_init;
};
InitCall init_call;

Library* recording_init(Library* base, BPTR seglist, ExecIFace* exec) {
  Interface* iface = exec->GetInterface(exec, base, "first", 1, nullptr);
  init_call = {init_call.calls + 1, base, seglist, exec, iface};
  exec->DropInterface(exec, iface);
  return base;
}

Library* failing_init(Library* base, BPTR, ExecIFace* exec) {
  ++init_call.calls;
  exec->DeleteLibrary(exec, base);
  return nullptr;
}

uint32 count_obtain(Interface* self) { return ++self->Data.RefCount; }
uint32 count_release(Interface* self) { return --self->Data.RefCount; }
int answer_first(Interface*) { return 1; }
int answer_second(Interface*) { return 2; }

const APTR first_vector[] = {reinterpret_cast<APTR>(&count_obtain), reinterpret_cast<APTR>(&count_release),
                       nullptr, nullptr, reinterpret_cast<APTR>(&answer_first), VECTOR_END};
const APTR second_vector[] = {nullptr, nullptr, nullptr, nullptr, reinterpret_cast<APTR>(&answer_second),
                              nullptr, VECTOR_END};
const TagItem first_description[] = {{MIT_Name, reinterpret_cast<std::uintptr_t>("first")},
                                     {MIT_VectorTable, reinterpret_cast<std::uintptr_t>(first_vector)},
                                     {MIT_Version, 3},
                                     {TAG_DONE, 0}};
const TagItem second_description[] = {{MIT_Name, reinterpret_cast<std::uintptr_t>("second")},
                                      {MIT_VectorTable, reinterpret_cast<std::uintptr_t>(second_vector)},
                                      {MIT_Version, 1},
                                      {TAG_DONE, 0}};
const TagItem* const descriptions[] = {first_description, second_description, nullptr};

std::array<TagItem, 4> creation_tags(LibraryInitFunc init, std::size_t size = sizeof(TestBase)) {
  return {{{CLT_DataSize, size},
           {CLT_InitFunc, reinterpret_cast<std::uintptr_t>(init)},
           {CLT_Interfaces, reinterpret_cast<std::uintptr_t>(descriptions)},
           {TAG_DONE, 0}}};
}

// The method vector of an interface record follows its InterfaceData.
APTR* copied_vector(Interface* iface) {
  return reinterpret_cast<APTR*>(reinterpret_cast<std::byte*>(iface) + sizeof(InterfaceData));
}

using CreateLibrary = PlatformTest;

TEST_F(CreateLibrary, MakesTheInterfacesThenRunsInit) {
  init_call = {};
  auto tags = creation_tags(recording_init);
  auto base = reinterpret_cast<TestBase*>(exec->CreateLibrary(exec, tags.data()));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(init_call.calls, 1);
  EXPECT_EQ(init_call.base, &base->library);
  EXPECT_EQ(init_call.seglist, 0u);
  EXPECT_EQ(init_call.exec, exec);
  EXPECT_NE(init_call.found_during_init, nullptr);
  EXPECT_EQ(base->library.lib_PosSize, sizeof(TestBase));
  for (uint32 word : base->zeroed) {
    EXPECT_EQ(word, 0u);
  }
  EXPECT_EQ(standin_counts().libraries, at_start().libraries + 1);

  Interface* first = exec->GetInterface(exec, &base->library, "first", 3, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Data.RefCount, 1u) << "Obtain runs on GetInterface";
  EXPECT_EQ(first->Data.LibBase, &base->library);
  EXPECT_EQ(first->Data.Version, 3u);
  EXPECT_STREQ(first->Data.Link.ln_Name, "first");
  EXPECT_EQ(first->Data.Link.ln_Type, NT_INTERFACE);
  EXPECT_EQ(first->Data.PositiveSize, sizeof(InterfaceData) + 5 * sizeof(APTR));
  EXPECT_EQ(exec->GetInterface(exec, &base->library, "first", 4, nullptr), nullptr);

  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(copied_vector(first)[i], first_vector[i]) << "entry " << i;
  }
  exec->DropInterface(exec, first);
  EXPECT_EQ(first->Data.RefCount, 0u);

  Interface* second = exec->GetInterface(exec, &base->library, "second", 1, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(copied_vector(second)[4], reinterpret_cast<APTR>(&answer_second));
  EXPECT_EQ(copied_vector(second)[5], nullptr);
  exec->DropInterface(exec, second);

  exec->DeleteLibrary(exec, &base->library);
}

TEST_F(CreateLibrary, AFailingInitHasDeletedTheBaseItself) {
  init_call = {};
  auto tags = creation_tags(failing_init);
  EXPECT_EQ(exec->CreateLibrary(exec, tags.data()), nullptr);
  EXPECT_EQ(init_call.calls, 1);
}

TEST_F(CreateLibrary, AnAllocationFailureLeavesNothingAndRunsNoInit) {
  auto tags = creation_tags(recording_init);
  for (unsigned nth = 1; nth <= 3; ++nth) {
    SCOPED_TRACE(nth);
    init_call = {};
    standin_fail_allocation(nth);
    EXPECT_EQ(exec->CreateLibrary(exec, tags.data()), nullptr);
    EXPECT_EQ(init_call.calls, 0);
    EXPECT_EQ(standin_counts(), at_start());
  }
}

TEST_F(CreateLibrary, RefusesABaseSmallerThanTheLibraryHeader) {
  auto tags = creation_tags(recording_init, sizeof(Library) - 1);
  EXPECT_EQ(exec->CreateLibrary(exec, tags.data()), nullptr);
}

}  // namespace
