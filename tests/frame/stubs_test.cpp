// The stub kinds: each enters the data copy of the interface it was called
// through, forwards the arguments unchanged and restores the caller's copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "frame/arglist.h"
#include "frame/stubs.h"

namespace {

// Calls the stub templates on interfaces bound to separate data copies and uses this per-copy
// variable to tell which copy was active. A Copy clones the opener's segment and sets its own
// marker; several target functions add the marker to their result, so entering the wrong copy
// gives a wrong sum. Outside those copies it reads 0, which shows that a stub put the caller's
// data back. The other targets check that values survive the array, variadic and tag list forms.
OPENER_GLOBAL(int, marker, 0);

// A data copy of its own with the marker set, and an interface bound to it.
struct Copy {
  explicit Copy(int value) {
    auto segment = frame::opener_data_segment();
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100
    // bytes become 128.
    data = static_cast<std::byte*>(std::aligned_alloc(64, (segment.size() + 63) / 64 * 64));
    std::memcpy(data, segment.data(), segment.size());
    iface.Data.EnvironmentVector = data;
    // Makes the marker below resolve inside the clone; without it the write would land in the
    // caller's data and spoil the checks for 0.
    frame::opener_data_scope scope(data);
    *marker = value;
  }
  ~Copy() { std::free(data); }
  Interface* self() { return &iface; }
  std::byte* data;
  Interface iface{};
};

int seen_marker() { return *marker; }

// An array-form argument: one word each, except a 64-bit value on the
// 32-bit platform, which takes two, high word first.
void push_wide(std::vector<std::uintptr_t>& words, std::uint64_t value) {
  if constexpr (sizeof(std::uintptr_t) == 4) {
    words.push_back(static_cast<std::uintptr_t>(value >> 32));
    words.push_back(static_cast<std::uintptr_t>(value & 0xFFFFFFFFu));
  } else {
    words.push_back(static_cast<std::uintptr_t>(value));
  }
}

int add3(int a, long b, const char* c) { return *marker + a + static_cast<int>(b) + (c[0] - '0'); }
// The different weights make a swapped or damaged argument change the result.
std::uint64_t widen(std::uint64_t a, int b, std::uint64_t c) { return a * 1000 + b * 100 + c; }
// Expects count 32-bit values followed by one 64-bit value; callers must supply them in that
// order.
std::uint64_t sum_list(int count, ArgListRecord* list) {
  std::uint64_t total = 0;
  for (int i = 0; i < count; ++i) total += frame::arglist_next_u32(list);
  return total + frame::arglist_next_u64(list);
}
// The integer is taken before the double because each read advances the list.
double mixed(const char* tag, int* out, ArgListRecord* list) {
  *out = static_cast<int>(frame::arglist_next_u32(list)) + (tag[0] == 'x');
  return frame::arglist_next_double(list);
}
// Adds up the data values rather than counting entries. TAG_MORE jumps to the list in its data and
// adds nothing itself, and TAG_DONE ends the walk.
int count_tags(Interface*, const TagItem* tags) {
  int n = 0;
  for (const TagItem* t = tags; t->ti_Tag != TAG_DONE;) {
    if (t->ti_Tag == TAG_MORE) {
      t = reinterpret_cast<const TagItem*>(t->ti_Data);
      continue;
    }
    n += static_cast<int>(t->ti_Data);
    ++t;
  }
  return n + *marker;
}

TEST(Stubs, PlainForwardsArgumentsAndEntersTheInterfacesCopy) {
  Copy one(100), two(200);
  // 100 from the marker, then 1 + 2 + 3, the last from the digit in the string.
  EXPECT_EQ(frame::stubs::forward<&add3>::call(one.self(), 1, 2, "3"), 106);
  EXPECT_EQ(frame::stubs::forward<&add3>::call(two.self(), 1, 2, "3"), 206);
  EXPECT_EQ(seen_marker(), 0) << "the caller's data is restored";
}

TEST(Stubs, NestedCallsRestoreTheOuterCopy) {
  Copy outer(1), inner(2);
  // Stands in for a caller already inside a copy: the inner stub must return to marker 1, not to
  // the default 0.
  frame::opener_data_scope in_outer(outer.data);
  EXPECT_EQ(frame::stubs::forward<&seen_marker>::call(inner.self()), 2);
  EXPECT_EQ(seen_marker(), 1);
}

TEST(Stubs, WideningZeroExtendsTheMarkedWords) {
  Copy c(0);
  // Mask bits 0 and 2 mark the first and third arguments; the int between them is left alone.
  auto call = &frame::stubs::widening<&widen, 0b101>::call;
  // Sign extension would turn 0xFFFFFFFF into a 64-bit all-ones value and break the sum.
  EXPECT_EQ(call(c.self(), 0x8000u, 3, 0xFFFFFFFFu), 32768ull * 1000 + 300 + 0xFFFFFFFFull);
}

TEST(Stubs, ArrayFormAndVariadicTwinReadTheSameValues) {
  Copy c(0);
  std::vector<std::uintptr_t> words{5, 7};
  push_wide(words, 0x100000002ull);
  // The template's 1 is the number of arguments ahead of the list. The words give 5 + 7 = 12 plus
  // the wide value.
  EXPECT_EQ((frame::stubs::array_form<&sum_list, 1>::call(c.self(), 2, words.data())), 12 + 0x100000002ull);
  EXPECT_EQ((frame::stubs::variadic_twin<&sum_list, 1>::call(c.self(), 2, 5u, 7u, 0x100000002ull)),
            12 + 0x100000002ull);
}

TEST(Stubs, ArrayFormTakesAnIntegerThenADouble) {
  Copy c(0);
  std::uint64_t bits;
  double value = 2.5;
  std::memcpy(&bits, &value, sizeof bits);
  std::vector<std::uintptr_t> words{41};
  push_wide(words, bits);
  ASSERT_EQ(words.size(), sizeof(std::uintptr_t) == 4 ? 3u : 2u);
  int out = 0;
  EXPECT_EQ((frame::stubs::array_form<&mixed, 2>::call(c.self(), "x", &out, words.data())), 2.5);
  // 41 from the list plus 1 because the tag starts with x; the "y" call below adds nothing and
  // leaves 9.
  EXPECT_EQ(out, 42);
  EXPECT_EQ((frame::stubs::variadic_twin<&mixed, 2>::call(c.self(), "y", &out, 9u, 2.5)), 2.5);
  EXPECT_EQ(out, 9);
}

TEST(Stubs, TagListTwinGathersListsOfAnyLength) {
  Copy c(1000);
  auto twin = &frame::stubs::taglist_twin<&count_tags>::call;
  EXPECT_EQ(twin(c.self(), TAG_DONE), 1000);
  EXPECT_EQ(twin(c.self(), TAG_USER + 1, std::uintptr_t{2}, TAG_USER + 2, std::uintptr_t{3}, TAG_DONE), 1005);
  // 35 pairs span three of the stub's chunks.
#define ONE TAG_USER, std::uintptr_t{1}
#define FIVE ONE, ONE, ONE, ONE, ONE
  // Seven groups of five pairs, each worth 1, give 1000 + 35, so a pair lost or repeated where
  // chunks meet changes the total.
  EXPECT_EQ(twin(c.self(), FIVE, FIVE, FIVE, FIVE, FIVE, FIVE, FIVE, TAG_DONE), 1035);
#undef FIVE
#undef ONE
}

TEST(Stubs, ReservedAndNoopChangeNothing) {
  Copy c(7);
  frame::stubs::iface_noop(c.self());
  EXPECT_EQ(frame::stubs::reserved_slot(), 0u);
  EXPECT_EQ(seen_marker(), 0);
  frame::opener_data_scope in_copy(c.data);
  EXPECT_EQ(seen_marker(), 7);
}

TEST(Stubs, ThreadsCallingThroughTwoCopiesSeeTheirOwnData) {
  Copy one(1), two(2);
  // Both threads switch copies at the same time; if the active copy were shared between them, one
  // would read the other's marker. Each writes its own flag, read only after the joins.
  auto worker = [](Interface* self, int expected, bool* ok) {
    for (int i = 0; i < 20000; ++i) {
      if (frame::stubs::forward<&seen_marker>::call(self) != expected) *ok = false;
    }
  };
  bool ok1 = true, ok2 = true;
  std::thread a(worker, one.self(), 1, &ok1), b(worker, two.self(), 2, &ok2);
  a.join();
  b.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
}

}  // namespace

namespace {

// An ordinary global rather than per-copy data, so the value written inside a stub can still be
// read after the caller's copy is restored.
int last_sum = 0;  // test-only state outside the library
void store_sum(int count, ArgListRecord* list) {
  last_sum = 0;
  for (int i = 0; i < count; ++i) last_sum += static_cast<int>(frame::arglist_next_u32(list));
}

TEST(Stubs, ListFormsOfOperationsWithoutAResult) {
  Copy c(0);
  std::vector<std::uintptr_t> words{3, 4};
  frame::stubs::array_form<&store_sum, 1>::call(c.self(), 2, words.data());
  EXPECT_EQ(last_sum, 7);
  // The sum restarts on each call, so this gives 6 and not 13.
  frame::stubs::variadic_twin<&store_sum, 1>::call(c.self(), 3, 1u, 2u, 3u);
  EXPECT_EQ(last_sum, 6);
}

}  // namespace
