/*
 * Checks how utility.library walks tag lists, control tags included. The fixture opens the library
 * and its interface for each test, and both tests read the same constant list, which runs on into
 * a second array.
 */
#include <cstdint>

#include "platform/utility.h"
#include "platform_test.h"

namespace {

constexpr Tag tag_a = TAG_USER + 1;
constexpr Tag tag_b = TAG_USER + 2;
constexpr Tag tag_c = TAG_USER + 3;
constexpr Tag tag_absent = TAG_USER + 9;

class TagLists : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    utility_base_ = exec->OpenLibrary(exec, "utility.library", 50);
    utility = reinterpret_cast<UtilityIFace*>(exec->GetInterface(exec, utility_base_, "main", 1, nullptr));
    ASSERT_NE(utility, nullptr);
  }
  void TearDown() override {
    // The interface goes back before the library it came from is closed.
    exec->DropInterface(exec, reinterpret_cast<Interface*>(utility));
    exec->CloseLibrary(exec, utility_base_);
    PlatformTest::TearDown();
  }

  UtilityIFace* utility = nullptr;

 private:
  Library* utility_base_ = nullptr;
};

// tag_b's first two items are skipped or ignored; tag_c lives in the list
// that TAG_MORE continues in; the items after TAG_DONE are never read.
const TagItem continued[] = {{tag_c, 30}, {TAG_DONE, 0}, {tag_absent, 1}};
// TAG_SKIP with 2 passes over the items at index 2 and 3, and TAG_IGNORE only over itself, so the
// first tag_b met is index 5 with the value 20.
const TagItem tags[] = {
    {tag_a, 10},
    {TAG_SKIP, 2},
    {tag_b, 1},
    {tag_c, 1},
    {TAG_IGNORE, 0},
    {tag_b, 20},
    {TAG_MORE, reinterpret_cast<std::uintptr_t>(continued)},
    {tag_absent, 2},
};

TEST_F(TagLists, GetTagDataFollowsTheListAsTheSystemReadsIt) {
  struct Case {
    Tag tag;
    std::uintptr_t expected;
  };
  for (Case c :
       {Case{tag_a, 10}, Case{tag_b, 20}, Case{tag_c, 30}, Case{tag_absent, 77}, Case{TAG_SKIP, 77}}) {
    SCOPED_TRACE(c.tag);
    // No item holds 77, so that result can only be the default; asking for TAG_SKIP gives it too,
    // since control tags are not found as data.
    EXPECT_EQ(utility->GetTagData(utility, c.tag, 77, tags), c.expected);
  }
  EXPECT_EQ(utility->GetTagData(utility, tag_a, 77, nullptr), 77u);
}

TEST_F(TagLists, FindTagItemFindsTheItemItself) {
  EXPECT_EQ(utility->FindTagItem(utility, tag_c, tags), &continued[0]);
  EXPECT_EQ(utility->FindTagItem(utility, tag_b, tags), &tags[5]);
  EXPECT_EQ(utility->FindTagItem(utility, tag_absent, tags), nullptr);
  // A TAG_MORE with a null address ends the list. No TAG_DONE follows it, so a reader that went on
  // would leave the array.
  const TagItem ends_in_null_more[] = {{tag_a, 1}, {TAG_MORE, 0}};
  EXPECT_EQ(utility->FindTagItem(utility, tag_b, ends_in_null_more), nullptr);
}

}  // namespace
