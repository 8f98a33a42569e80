/*
 * Tests a hash table that grows and shrinks one bucket at a time, by comparing it with simpler
 * models and by reading its internal fields. The table stores pointers to items the tests own, so
 * those items must outlive their use in it. A random run checks results against a map and the
 * bucket count against the load rules, while check_table walks the buckets to verify where each
 * item sits. Further tests cover the growth threshold, deletion during a walk, the default string
 * functions, failing allocations and fixed string hashes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "crypto/lhash/lh_local.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"

namespace {

using qz_test::OpenerTest;

// Items are ints; a narrow hash makes chains and equal hashes common.
unsigned long int_hash(const void* item) { return *static_cast<const int*>(item) % 1000u; }
// Like strcmp, returns 0 for equal items and nonzero otherwise; there is no ordering.
int int_compare(const void* a, const void* b) {
  return *static_cast<const int*>(a) != *static_cast<const int*>(b);
}

// Checks the shape invariants and that every item sits in the bucket its
// hash leads to; returns the items found.
std::multiset<int> check_table(const TOLVANE_LHASH* lh) {
  // pmax is the bucket count at the start of the current round of splits, and split tells how many
  // of those buckets have been divided so far. The array has room for twice pmax, the size at the
  // end of the round.
  EXPECT_EQ(lh->num_nodes, lh->pmax + lh->split);
  EXPECT_LT(lh->split, lh->pmax);
  EXPECT_EQ(lh->num_alloc_nodes, 2 * lh->pmax);
  std::multiset<int> found;
  for (std::uint32_t b = 0; b < lh->num_alloc_nodes; ++b) {
    for (TOLVANE_LH_NODE* node = lh->buckets[b]; node != nullptr; node = node->next) {
      EXPECT_LT(b, lh->num_nodes) << "item beyond the buckets in use";
      // Buckets below split have been divided, so their items are placed by the larger modulus.
      // With pmax 8 and split 1, hash 24 gives 24 % 8 = 0, which is below 1, and so goes to 24 %
      // 16 = 8, the new bucket, while hash 16 stays in bucket 0.
      std::uint32_t expected = node->hash % lh->pmax;
      if (expected < lh->split) expected = node->hash % lh->num_alloc_nodes;
      EXPECT_EQ(b, expected);
      EXPECT_EQ(node->hash, int_hash(node->item));
      found.insert(*static_cast<int*>(node->item));
    }
  }
  return found;
}

// The number of buckets in use that the load rules give.
struct bucket_model {
  std::uint32_t nodes = 8;
  void before_insert(std::uint32_t items) {
    // Loads are scaled by 256, so 512 means two items per bucket. 16 items in 8 buckets give 16 *
    // 256 / 8 = 512, and the next insertion adds a bucket.
    if (items * 256 / nodes >= 512) ++nodes;
  }
  void after_delete(std::uint32_t items) {
    // One item per bucket or fewer removes a bucket: 17 items left in 17 buckets give exactly 256,
    // so the count falls to 16, where shrinking stops.
    if (nodes > 16 && 256 >= items * 256 / nodes) --nodes;
  }
};

class LhashTest : public OpenerTest {};

TEST_F(LhashTest, RandomOperationsMatchAMapModel) {
  TOLVANE_LHASH* lh = TOLVANE_LH_new(int_hash, int_compare);
  ASSERT_NE(lh, nullptr);
  // A fixed seed makes each run repeat the same steps, so a step number in a failure can be
  // reproduced.
  std::mt19937 random(12345);
  std::vector<int> storage(4000);
  for (int i = 0; i < 4000; ++i) storage[i] = i;
  std::map<int, int*> model;
  bucket_model buckets;
  std::uint32_t max_nodes = 0;

  for (int step = 0; step < 30000; ++step) {
    // Mostly inserts for the first half, mostly deletions after.
    int insert_percent = step < 15000 ? 60 : 15;
    int key = static_cast<int>(random() % storage.size());
    int* item = &storage[key];
    int choice = static_cast<int>(random() % 100);
    if (choice < insert_percent) {
      // The load is tested before the table looks for an equal item, so an insertion that only
      // replaces one can add a bucket too. The model therefore steps on each insertion, with the
      // count from before it.
      buckets.before_insert(static_cast<std::uint32_t>(model.size()));
      void* replaced = TOLVANE_LH_insert(lh, item);
      EXPECT_EQ(TOLVANE_LH_error(lh), 0);
      EXPECT_EQ(replaced, model.contains(key) ? model[key] : nullptr);
      model[key] = item;
    } else if (choice < 90) {
      void* removed = TOLVANE_LH_delete(lh, item);
      EXPECT_EQ(removed, model.contains(key) ? model[key] : nullptr);
      // Only a deletion that found its item may shrink the table, and the load uses the count
      // after removal.
      if (model.erase(key) == 1) buckets.after_delete(static_cast<std::uint32_t>(model.size()));
    } else {
      EXPECT_EQ(TOLVANE_LH_retrieve(lh, item), model.contains(key) ? model[key] : nullptr);
    }
    ASSERT_EQ(TOLVANE_LH_num_items(lh), model.size());
    ASSERT_EQ(lh->num_nodes, buckets.nodes) << "step " << step;
    max_nodes = std::max(max_nodes, lh->num_nodes);
    // Walking the whole table is costly, so it is done about thirty times during the run; the
    // counts are compared at each step.
    if (step % 997 == 0) {
      std::multiset<int> expected;
      for (auto& [k, v] : model) expected.insert(k);
      EXPECT_EQ(check_table(lh), expected);
    }
  }
  EXPECT_GT(max_nodes, 64u);  // went through several cycles of splits
  // Shows that the deletions of the second half made the table give back memory, so that path was
  // exercised as well.
  EXPECT_GT(lh->num_contract_reallocs, 0u);
  TOLVANE_LH_free(lh);
}

TEST_F(LhashTest, SixteenItemsFitTheNewTableTheSeventeenthGrowsIt) {
  TOLVANE_LHASH* lh = TOLVANE_LH_new(int_hash, int_compare);
  int items[17];
  for (int i = 0; i < 16; ++i) {
    items[i] = i;
    TOLVANE_LH_insert(lh, &items[i]);
  }
  EXPECT_EQ(lh->num_nodes, 8u);
  EXPECT_EQ(lh->num_alloc_nodes, 16u);
  items[16] = 16;
  TOLVANE_LH_insert(lh, &items[16]);
  EXPECT_EQ(lh->num_nodes, 9u);
  EXPECT_EQ(lh->num_expands, 1u);
  check_table(lh);

  // An equal item replaces the stored one and keeps the count.
  int again = 3;
  EXPECT_EQ(TOLVANE_LH_insert(lh, &again), &items[3]);
  EXPECT_EQ(TOLVANE_LH_num_items(lh), 17u);
  // Looking up by the old item finds the new pointer, because items are matched by value and not
  // by address.
  EXPECT_EQ(TOLVANE_LH_retrieve(lh, &items[3]), &again);

  // Never shrinks while 16 or fewer buckets are in use.
  for (int i = 0; i < 17; ++i) TOLVANE_LH_delete(lh, &items[i]);
  EXPECT_EQ(lh->num_nodes, 9u);
  EXPECT_EQ(TOLVANE_LH_num_items(lh), 0u);
  EXPECT_EQ(TOLVANE_LH_delete(lh, &items[0]), nullptr);
  // Exactly one miss is counted, so each of the 17 deletions before it found its item, including
  // the one stored as &again.
  EXPECT_EQ(lh->num_no_delete, 1u);
  TOLVANE_LH_free(lh);
}

// The plain walk passes its callback only the item, so the table and the values seen are shared
// through these globals. Both must be set before the walk.
TOLVANE_LHASH* walked_table;
std::multiset<int> walked;
void delete_while_walking(void* item) {
  walked.insert(*static_cast<int*>(item));
  TOLVANE_LH_delete(walked_table, item);
}
void count_with_arg(void* item, void* arg) {
  *static_cast<int*>(arg) += *static_cast<int*>(item);
}

TEST_F(LhashTest, WalkMayDeleteTheItemItIsGiven) {
  TOLVANE_LHASH* lh = TOLVANE_LH_new(int_hash, int_compare);
  std::vector<int> items(100);
  std::multiset<int> all;
  for (int i = 0; i < 100; ++i) {
    // The values run up to 693, below the modulus of int_hash, so all hashes differ.
    items[i] = i * 7;
    all.insert(items[i]);
    TOLVANE_LH_insert(lh, &items[i]);
  }
  int sum = 0;
  TOLVANE_LH_doall_arg(lh, count_with_arg, &sum);
  EXPECT_EQ(sum, 7 * 99 * 100 / 2);

  walked_table = lh;
  walked.clear();
  // Each item must be visited exactly once although the table loses items during the walk; a
  // skipped or repeated one would make the multisets differ.
  TOLVANE_LH_doall(lh, delete_while_walking);
  EXPECT_EQ(walked, all);
  EXPECT_EQ(TOLVANE_LH_num_items(lh), 0u);
  TOLVANE_LH_doall(nullptr, delete_while_walking);
  TOLVANE_LH_free(lh);
  TOLVANE_LH_free(nullptr);
  EXPECT_EQ(TOLVANE_LH_num_items(nullptr), 0u);
}

TEST_F(LhashTest, DefaultFunctionsAreForStrings) {
  TOLVANE_LHASH* lh = TOLVANE_LH_new(nullptr, nullptr);
  char one[] = "one";
  char two[] = "two";
  TOLVANE_LH_insert(lh, one);
  TOLVANE_LH_insert(lh, two);
  std::string key = "two";
  // The key lies in another buffer than the stored string, so the match must come from the
  // contents.
  EXPECT_EQ(TOLVANE_LH_retrieve(lh, key.c_str()), two);
  EXPECT_EQ(TOLVANE_LH_retrieve(lh, "three"), nullptr);
  EXPECT_EQ(lh->num_retrieve, 1u);
  EXPECT_EQ(lh->num_retrieve_miss, 1u);
  TOLVANE_LH_set_down_load(lh, 300);
  EXPECT_EQ(TOLVANE_LH_get_down_load(lh), 300u);
  TOLVANE_LH_free(lh);
}

// Allocation hooks that fail on demand.
bool fail_allocations = false;
// All three hooks must be installed together, since blocks from std::malloc have to go back to
// std::free.
void* failing_malloc(size_t size, const char*, int) {
  return fail_allocations ? nullptr : std::malloc(size);
}
void* failing_realloc(void* block, size_t size, const char*, int) {
  return fail_allocations ? nullptr : std::realloc(block, size);
}
void plain_free(void* block, const char*, int) { std::free(block); }

TEST_F(LhashTest, FailedInsertionsAndGrowthLoseNothing) {
  ASSERT_EQ(CRYPTO_set_mem_functions(failing_malloc, failing_realloc, plain_free), 1);
  TOLVANE_LHASH* lh = TOLVANE_LH_new(int_hash, int_compare);
  std::vector<int> items(200);
  std::multiset<int> stored;
  for (int i = 0; i < 200; ++i) {
    items[i] = i;
    // Every third insertion, starting with the very first, runs without memory. This also hits
    // insertions at which the table is due to grow.
    fail_allocations = i % 3 == 0;
    // Null is returned both for a new item and for a failure, so only the error count tells the
    // two apart.
    EXPECT_EQ(TOLVANE_LH_insert(lh, &items[i]), nullptr);
    if (fail_allocations) {
      EXPECT_GT(TOLVANE_LH_error(lh), 0);
    } else {
      stored.insert(i);
    }
  }
  fail_allocations = false;
  EXPECT_EQ(check_table(lh), stored);
  EXPECT_EQ(TOLVANE_LH_num_items(lh), stored.size());

  // A failed shrink keeps every item too.
  for (int i = 0; i < 200; ++i) {
    fail_allocations = i % 2 == 0;
    // Items whose insertion failed are not in the table, so their deletion returns null and the
    // model is left alone.
    if (TOLVANE_LH_delete(lh, &items[i]) != nullptr) stored.erase(i);
  }
  fail_allocations = false;
  EXPECT_EQ(check_table(lh), stored);
  TOLVANE_LH_free(lh);
}

TEST(StrhashTest, FixedValues) {
  EXPECT_EQ(TOLVANE_LH_strhash("abc"), 0xF547AD32u);
  EXPECT_EQ(TOLVANE_LH_strhash(nullptr), 0u);
  EXPECT_EQ(TOLVANE_LH_strhash(""), 0u);
  EXPECT_EQ(tolv_lh_strcasehash("ABC"), tolv_lh_strcasehash("abc"));
  // The case-blind hash equals the plain hash of the lower-case text, so both functions agree on
  // strings that have no capitals.
  EXPECT_EQ(tolv_lh_strcasehash("abc"), 0xF547AD32u);
  EXPECT_NE(TOLVANE_LH_strhash("ABC"), TOLVANE_LH_strhash("abc"));
  // Bytes above 127 count as unsigned and are not lowered.
  EXPECT_EQ(tolv_lh_strcasehash("\xC4"), TOLVANE_LH_strhash("\xC4"));
}

}  // namespace
