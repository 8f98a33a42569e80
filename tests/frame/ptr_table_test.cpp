#include "frame/ptr_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

// The table's allocator is a plain function without a context, so the
// counting and failure injection live here.
struct AllocatorState {
  int live_blocks = 0;
  int allocations = 0;
  int fail_at = -1;                // allocation number that fails, -1 for none
  std::mt19937* random = nullptr;  // when set, about one allocation in eight fails
  std::uint32_t last_request = 0;
};
AllocatorState allocator;

void* counting_alloc(std::uint32_t size) {
  const int number = allocator.allocations++;
  allocator.last_request = size;
  if (number == allocator.fail_at) return nullptr;
  if (allocator.random != nullptr && (*allocator.random)() % 8 == 0) return nullptr;
  ++allocator.live_blocks;
  return std::malloc(size);
}

void counting_free(void* memory) {
  --allocator.live_blocks;
  std::free(memory);
}

void fail_next_allocation() { allocator.fail_at = allocator.allocations; }

void* key_at(std::uintptr_t bits) { return reinterpret_cast<void*>(bits); }

std::uintptr_t top_bit() { return ~(std::numeric_limits<std::uintptr_t>::max() >> 1); }

std::multiset<std::pair<std::uintptr_t, void*>> live_pairs(const PtrTable* table) {
  std::multiset<std::pair<std::uintptr_t, void*>> pairs;
  for (std::int32_t i = 0; i < table->size; ++i) {
    if (table->slots[i].key > 1) pairs.emplace(table->slots[i].key, table->slots[i].value);
  }
  return pairs;
}

std::int32_t slot_of(const PtrTable* table, std::uintptr_t key) {
  for (std::int32_t i = 0; i < table->size; ++i) {
    if (table->slots[i].key == key) return i;
  }
  return -1;
}

int values[64];
void* value(int i) { return &values[i]; }

class PtrTableTest : public ::testing::Test {
 protected:
  void SetUp() override { allocator = AllocatorState{}; }
  void TearDown() override {
    ptr_table_free(table);
    EXPECT_EQ(allocator.live_blocks, 0);
  }
  void create(std::int32_t size) {
    table = ptr_table_new(size, counting_alloc, counting_free);
    ASSERT_NE(table, nullptr);
  }
  // The pairs (8 * i, value(i)) for i from first to last.
  void insert_keys(int first, int last) {
    for (int i = first; i <= last; ++i)
      ASSERT_EQ(ptr_table_insert(table, key_at(8u * i), value(i)), 1);
  }
  PtrTable* table = nullptr;
};

TEST_F(PtrTableTest, NewTableIsEmptyAndAsksForRecordAndSlots) {
  table = ptr_table_new(7, counting_alloc, counting_free);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(allocator.last_request, 7 * sizeof(PtrTableSlot));
  EXPECT_EQ(table->min_size, 7);
  EXPECT_EQ(table->size, 7);
  EXPECT_EQ(table->count, 0);
  EXPECT_EQ(table->busy, 0);
  EXPECT_TRUE(live_pairs(table).empty());
  EXPECT_EQ(ptr_table_find(table, key_at(8), nullptr), nullptr);
}

TEST_F(PtrTableTest, NewFailsWhenEitherAllocationFailsOrSizeIsTooSmall) {
  for (int failing : {0, 1}) {
    allocator.fail_at = allocator.allocations + failing;
    EXPECT_EQ(ptr_table_new(7, counting_alloc, counting_free), nullptr);
    EXPECT_EQ(allocator.live_blocks, 0) << "allocation " << failing;
  }
  allocator.fail_at = -1;
  EXPECT_EQ(ptr_table_new(2, counting_alloc, counting_free), nullptr);
  ptr_table_free(nullptr);
}

// A table grows before an insert that finds more pairs than half its size.
TEST_F(PtrTableTest, GrowsToTwiceAndOneBeforeAnInsertIntoAHalfFullTable) {
  struct Case {
    std::int32_t size;
    int pairs_held;
    std::int32_t grown;
  };
  for (const Case& c : {Case{7, 4, 15}, Case{8, 5, 17}, Case{3, 2, 7}, Case{15, 8, 31}}) {
    create(c.size);
    insert_keys(1, c.pairs_held);
    EXPECT_EQ(table->size, c.size);
    insert_keys(c.pairs_held + 1, c.pairs_held + 1);
    EXPECT_EQ(table->size, c.grown) << "from " << c.size;
    EXPECT_EQ(table->count, c.pairs_held + 1);
    EXPECT_EQ(allocator.live_blocks, 2);
    EXPECT_EQ(allocator.last_request, c.grown * sizeof(PtrTableSlot));
    for (int i = 1; i <= c.pairs_held + 1; ++i)
      EXPECT_EQ(ptr_table_find(table, key_at(8u * i), nullptr), value(i));
    ptr_table_free(table);
    table = nullptr;
  }
}

TEST_F(PtrTableTest, ShrinksAtThreePairsButNeverBelowTheCreationSize) {
  create(7);
  insert_keys(1, 5);
  ASSERT_EQ(table->size, 15);
  ptr_table_remove(table, key_at(8), nullptr);
  EXPECT_EQ(table->size, 15);  // 4 pairs: 16 is not below 15
  ptr_table_remove(table, key_at(16), nullptr);
  EXPECT_EQ(table->size, 7);
  EXPECT_EQ(table->count, 3);
  for (int i = 3; i <= 5; ++i) EXPECT_EQ(ptr_table_find(table, key_at(8u * i), nullptr), value(i));
  for (int i = 3; i <= 5; ++i) ptr_table_remove(table, key_at(8u * i), nullptr);
  EXPECT_EQ(table->size, 7);
  EXPECT_EQ(table->count, 0);
}

TEST_F(PtrTableTest, ShrinkStopsAtALargerCreationSize) {
  create(15);
  insert_keys(1, 9);
  ASSERT_EQ(table->size, 31);
  for (int i = 1; i <= 9; ++i) ptr_table_remove(table, key_at(8u * i), nullptr);
  EXPECT_EQ(table->size, 15);
}

TEST_F(PtrTableTest, DuplicateKeysAreKeptAndRemovedOneAtATime) {
  create(7);
  void* key = key_at(0x1238);
  ASSERT_EQ(ptr_table_insert(table, key, value(1)), 1);
  ASSERT_EQ(ptr_table_insert(table, key, value(2)), 1);
  ASSERT_EQ(ptr_table_insert(table, key, value(3)), 1);
  EXPECT_EQ(table->count, 3);
  EXPECT_EQ(ptr_table_find(table, key, nullptr), value(1));
  EXPECT_EQ(ptr_table_find(table, key, [](void* v) { return v == value(3); }), value(3));
  EXPECT_EQ(ptr_table_find(table, key, [](void*) { return false; }), nullptr);

  ptr_table_remove(table, key, value(2));
  EXPECT_EQ(ptr_table_find(table, key, [](void* v) { return v == value(2); }), nullptr);
  ptr_table_remove(table, key, value(9));  // no such pair: no change
  EXPECT_EQ(table->count, 2);
  ptr_table_remove(table, key, nullptr);
  EXPECT_EQ(ptr_table_find(table, key, nullptr), value(3));  // passes over deleted slots
  // The first free slot along the probe order is the one the first pair left.
  ASSERT_EQ(ptr_table_insert(table, key, value(4)), 1);
  EXPECT_EQ(ptr_table_find(table, key, nullptr), value(4));
  ptr_table_remove(table, key, nullptr);
  ptr_table_remove(table, key, nullptr);
  ptr_table_remove(table, key, nullptr);
  EXPECT_EQ(table->count, 0);
  EXPECT_EQ(ptr_table_find(table, key, nullptr), nullptr);
}

// Growth moves pairs from the highest old index down, so of two pairs with
// one key the one at the higher old index comes first afterwards. In 7
// slots h = 5 puts its pairs at 5 and 6, h = 6 at 6 and 1.
TEST_F(PtrTableTest, GrowthMovesFromTheHighestIndexDown) {
  struct Case {
    std::uintptr_t h;
    int first_after_growth;
  };
  for (const Case& c : {Case{5, 2}, Case{6, 1}}) {
    create(7);
    const std::uintptr_t key = 8 * c.h;
    ASSERT_EQ(ptr_table_insert(table, key_at(key), value(1)), 1);
    ASSERT_EQ(ptr_table_insert(table, key_at(key), value(2)), 1);
    ASSERT_EQ(ptr_table_find(table, key_at(key), nullptr), value(1));
    for (std::uintptr_t filler : {30u, 31u, 40u})
      ASSERT_EQ(ptr_table_insert(table, key_at(8 * filler), value(0)), 1);
    ASSERT_EQ(table->size, 15);
    EXPECT_EQ(ptr_table_find(table, key_at(key), nullptr), value(c.first_after_growth))
        << "h " << c.h;
    ptr_table_free(table);
    table = nullptr;
  }
}

TEST_F(PtrTableTest, ReservedKeysAreRefusedAndNeverFound) {
  create(7);
  EXPECT_EQ(ptr_table_insert(table, key_at(0), value(1)), 0);
  EXPECT_EQ(ptr_table_insert(table, key_at(1), value(1)), 0);
  insert_keys(1, 1);
  ptr_table_remove(table, key_at(8), nullptr);  // leaves a deleted slot (key 1)
  EXPECT_EQ(ptr_table_find(table, key_at(1), nullptr), nullptr);
  ptr_table_remove(table, key_at(1), nullptr);
  EXPECT_EQ(table->count, 0);
}

// 15 slots: h = 15 gives start 0 and step 15 mod 13 + 1 = 3, which shares a
// factor with 15, so the first pass only covers slots 0, 3, 6, 9, 12. The
// fillers' h is their slot plus 7 * 15, so each starts at its own slot.
TEST_F(PtrTableTest, ProbeMovesOnToTheNextPassWhenTheStepSharesAFactor) {
  create(15);
  for (std::uintptr_t slot : {0u, 3u, 6u, 9u, 12u}) {
    const std::uintptr_t filler = 8 * (slot + 7 * 15);
    ASSERT_EQ(ptr_table_insert(table, key_at(filler), value(0)), 1);
    ASSERT_EQ(slot_of(table, filler), static_cast<std::int32_t>(slot));
  }
  const std::uintptr_t key = 8 * 15;
  ASSERT_EQ(ptr_table_insert(table, key_at(key), value(1)), 1);
  ASSERT_EQ(ptr_table_insert(table, key_at(key), value(2)), 1);
  EXPECT_EQ(table->slots[1].key, key);  // second pass starts at 1 ...
  EXPECT_EQ(table->slots[1].value, value(1));
  EXPECT_EQ(table->slots[4].key, key);  // ... and keeps the step
  EXPECT_EQ(table->slots[4].value, value(2));
  EXPECT_EQ(ptr_table_find(table, key_at(key), [](void* v) { return v == value(2); }), value(2));
}

struct VisitLog {
  PtrTable* table = nullptr;
  std::map<std::uintptr_t, int> seen;
  std::vector<std::int32_t> sizes_during_visit;
  int inserts_accepted = 0;
};

void remove_visited(void* key, void* held, void* arg) {
  auto* log = static_cast<VisitLog*>(arg);
  ++log->seen[reinterpret_cast<std::uintptr_t>(key)];
  ptr_table_remove(log->table, key, held);
  log->inserts_accepted += ptr_table_insert(log->table, key_at(0x4000), value(0));
  log->sizes_during_visit.push_back(log->table->size);
}

TEST_F(PtrTableTest, VisitSeesEveryPairOnceWhileItsPairsAreRemoved) {
  create(7);
  insert_keys(1, 10);
  ASSERT_EQ(table->size, 31);
  VisitLog log{.table = table};
  ptr_table_foreach(table, remove_visited, &log);
  ASSERT_EQ(log.seen.size(), 10u);
  for (const auto& [key, times] : log.seen) EXPECT_EQ(times, 1) << key;
  EXPECT_EQ(log.inserts_accepted, 0);
  for (std::int32_t size : log.sizes_during_visit) EXPECT_EQ(size, 31);
  EXPECT_EQ(table->busy, 0);
  EXPECT_EQ(table->count, 0);
  EXPECT_EQ(table->size, 15);  // the visit's end shrinks, one step
}

void visit_nested(void* key, void*, void* arg) {
  auto* log = static_cast<VisitLog*>(arg);
  if (reinterpret_cast<std::uintptr_t>(key) == 8)
    ptr_table_foreach(log->table, remove_visited, log);
}

TEST_F(PtrTableTest, OnlyTheOutermostVisitShrinks) {
  create(7);
  insert_keys(1, 10);
  VisitLog log{.table = table};
  ptr_table_foreach(table, visit_nested, &log);
  EXPECT_EQ(log.seen.size(), 10u);
  for (std::int32_t size : log.sizes_during_visit) EXPECT_EQ(size, 31);
  EXPECT_EQ(table->size, 15);
}

TEST_F(PtrTableTest, FailedGrowthLeavesTheTableAsItWas) {
  create(7);
  insert_keys(1, 4);
  const PtrTableSlot* slots = table->slots;
  const auto before = live_pairs(table);
  fail_next_allocation();
  EXPECT_EQ(ptr_table_insert(table, key_at(8 * 5), value(5)), 0);
  EXPECT_EQ(table->size, 7);
  EXPECT_EQ(table->count, 4);
  EXPECT_EQ(table->slots, slots);
  EXPECT_EQ(live_pairs(table), before);
  EXPECT_EQ(ptr_table_find(table, key_at(8 * 5), nullptr), nullptr);
  insert_keys(5, 5);  // the next attempt grows
  EXPECT_EQ(table->size, 15);
}

TEST_F(PtrTableTest, FailedShrinkKeepsTheOldArray) {
  create(7);
  insert_keys(1, 5);
  ptr_table_remove(table, key_at(8), nullptr);
  const PtrTableSlot* slots = table->slots;
  fail_next_allocation();
  ptr_table_remove(table, key_at(16), nullptr);
  EXPECT_EQ(table->size, 15);
  EXPECT_EQ(table->count, 3);
  EXPECT_EQ(table->slots, slots);
  for (int i = 3; i <= 5; ++i) EXPECT_EQ(ptr_table_find(table, key_at(8u * i), nullptr), value(i));
  ptr_table_remove(table, key_at(24), nullptr);  // the next removal shrinks
  EXPECT_EQ(table->size, 7);
  EXPECT_EQ(ptr_table_find(table, key_at(32), nullptr), value(4));
}

// A signed hash would give a negative start index for these keys.
TEST_F(PtrTableTest, KeysWithTheTopBitSetHashUnsigned) {
  create(7);
  const std::uintptr_t keys[] = {top_bit(), top_bit() | 8,
                                 std::numeric_limits<std::uintptr_t>::max() & ~std::uintptr_t{7}};
  for (std::uintptr_t key : keys) {
    ASSERT_EQ(ptr_table_insert(table, key_at(key), value(1)), 1);
    EXPECT_EQ(slot_of(table, key), static_cast<std::int32_t>((key / 8) % 7)) << std::hex << key;
    EXPECT_EQ(ptr_table_find(table, key_at(key), nullptr), value(1));
    ptr_table_remove(table, key_at(key), nullptr);
    EXPECT_EQ(ptr_table_find(table, key_at(key), nullptr), nullptr);
  }
  EXPECT_EQ(table->count, 0);
}

// Random inserts, removals and lookups against a multimap, with some
// allocations failing; keys come from a small pool (so duplicates are
// common) that includes keys with the top bit set.
TEST_F(PtrTableTest, MatchesAMultimapUnderRandomOperations) {
  std::mt19937 random(20261221);
  create(7);
  allocator.random = &random;
  std::vector<std::uintptr_t> pool;
  for (std::uintptr_t i = 1; i <= 120; ++i)
    pool.push_back(i % 3 == 0 ? top_bit() | (i * 8) : i * 40);
  std::multimap<std::uintptr_t, void*> model;
  std::int32_t largest = 0;
  for (int round = 0; round < 40000; ++round) {
    // Long stretches of mostly inserts, then mostly removals, so the table
    // grows and shrinks across several sizes.
    const bool filling = (round / 4000) % 2 == 0;
    const std::uintptr_t key = pool[random() % pool.size()];
    void* held = value(static_cast<int>(random() % 64));
    const unsigned action = random() % 10;
    if (action < (filling ? 7u : 3u)) {
      if (ptr_table_insert(table, key_at(key), held) == 1) model.emplace(key, held);
    } else if (action < 9) {
      const bool exact = random() % 2 == 0;
      void* expected = exact ? held : ptr_table_find(table, key_at(key), nullptr);
      ptr_table_remove(table, key_at(key), exact ? held : nullptr);
      auto [first, last] = model.equal_range(key);
      for (auto it = first; it != last; ++it) {
        if (it->second == expected) {
          model.erase(it);
          break;
        }
      }
    } else {
      void* found = ptr_table_find(table, key_at(key), nullptr);
      bool in_model = false;
      auto [first, last] = model.equal_range(key);
      for (auto it = first; it != last; ++it) in_model = in_model || it->second == found;
      ASSERT_EQ(found == nullptr, first == last) << "round " << round;
      ASSERT_TRUE(found == nullptr || in_model) << "round " << round;
    }
    ASSERT_EQ(table->count, static_cast<std::int32_t>(model.size())) << "round " << round;
    ASSERT_LE(2 * table->count, table->size + 1);
    largest = std::max(largest, table->size);
    if (round % 500 == 0) {
      ASSERT_EQ(live_pairs(table),
                (std::multiset<std::pair<std::uintptr_t, void*>>(model.begin(), model.end())));
    }
  }
  EXPECT_GE(largest, 127);
  allocator.random = nullptr;
}

}  // namespace
