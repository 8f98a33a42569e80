/*
 * Checks the pointer stack against independent models: a std::vector for mixed edits, std::sort
 * for ordering, and a small growth formula for capacity. The tests go through the public calls but
 * also read num_alloc and data from the local header, so they pin the memory layout as well as the
 * results. Elements are mostly addresses of local ints, which is why a plain free of the stack is
 * enough except after a deep copy. The copy, free and allocation callbacks report through
 * file-level variables, which a test must set or reset before the step it measures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "crypto/stack/stack_local.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/stack.h"

namespace {

using StackTest = qz_test::OpenerTest;

// The stack passes pointers to its slots, not the elements, hence the double dereference. A null
// element would be dereferenced too, so stacks that hold one must not be sorted with this.
// Comparing instead of subtracting avoids overflow: 3 against 5 gives 0 - 1 = -1.
int compare_ints(const void* a, const void* b) {
  int x = **static_cast<int* const*>(a);
  int y = **static_cast<int* const*>(b);
  return (x > y) - (x < y);
}

// The capacity after growing by half from 4 until n elements fit.
int expected_capacity(int n) {
  // Integer halves give 4, 6, 9, 13, 19, 28, 42, 63; for n = 10 the loop stops at 13.
  int capacity = 4;
  while (capacity < n) capacity += capacity / 2;
  return capacity;
}

// A null stack gives an empty vector, because its count is -1 and the loop never runs.
std::vector<void*> contents(const TOLVANE_STACK* st) {
  std::vector<void*> out;
  for (int i = 0; i < TOLVANE_sk_num(st); ++i) out.push_back(TOLVANE_sk_value(st, i));
  return out;
}

TEST_F(StackTest, RandomOperationsMatchAVectorModel) {
  TOLVANE_STACK* st = TOLVANE_sk_new_null();
  std::vector<int> storage(64);
  std::vector<void*> model;
  // The fixed seed makes a failing step repeatable.
  std::mt19937 random(99);
  int max_capacity = 0;
  for (int step = 0; step < 20000; ++step) {
    // Drawing from just 64 addresses makes duplicates common, which the delete by pointer needs in
    // order to show which copy it removes.
    void* element = &storage[random() % storage.size()];
    int size = static_cast<int>(model.size());
    // The index runs from -1 to size, one past the valid range at both ends: with 3 elements, 0..4
    // less 1 gives -1..3.
    int index = size == 0 ? 0 : static_cast<int>(random() % (size + 2)) - 1;
    // In the first half four of eight cases add and at most three remove, so the stack tends to
    // grow. Later, 8 and 9 reach the default case, five of ten can remove, and it tends to shrink,
    // which puts the kept capacity to the test.
    switch (random() % (step < 10000 ? 8 : 10)) {
      case 0:
        EXPECT_EQ(TOLVANE_sk_push(st, element), size + 1);
        model.push_back(element);
        break;
      case 1:
        EXPECT_EQ(TOLVANE_sk_unshift(st, element), size + 1);
        model.insert(model.begin(), element);
        break;
      case 2:
      case 3:
        EXPECT_EQ(TOLVANE_sk_insert(st, element, index), size + 1);
        // An insert outside 0..size-1 appends instead of failing, for -1 as well as for size.
        if (index < 0 || index >= size) {
          model.push_back(element);
        } else {
          model.insert(model.begin() + index, element);
        }
        break;
      case 4:
        EXPECT_EQ(TOLVANE_sk_set(st, index, element),
                  index >= 0 && index < size ? element : nullptr);
        if (index >= 0 && index < size) model[index] = element;
        break;
      case 5:
        // The expected value is worked out before the model changes. With duplicates only the
        // first match goes, as std::find picks it.
        EXPECT_EQ(TOLVANE_sk_delete_ptr(st, element),
                  std::find(model.begin(), model.end(), element) != model.end() ? element
                                                                                : nullptr);
        if (auto it = std::find(model.begin(), model.end(), element); it != model.end()) {
          model.erase(it);
        }
        break;
      case 6:
        EXPECT_EQ(TOLVANE_sk_pop(st), size == 0 ? nullptr : model.back());
        if (size > 0) model.pop_back();
        break;
      case 7:
        EXPECT_EQ(TOLVANE_sk_shift(st), size == 0 ? nullptr : model.front());
        if (size > 0) model.erase(model.begin());
        break;
      default:
        EXPECT_EQ(TOLVANE_sk_delete(st, index), index >= 0 && index < size ? model[index] : nullptr);
        if (index >= 0 && index < size) model.erase(model.begin() + index);
    }
    ASSERT_EQ(TOLVANE_sk_num(st), static_cast<int>(model.size()));
    // A capacity in the growth series maps to itself, so after 13 has been seen the check demands
    // 13 even when few elements remain.
    max_capacity = std::max(max_capacity, st->num_alloc);
    // The capacity only grows, by half at a time, and never shrinks.
    ASSERT_EQ(st->num_alloc, expected_capacity(max_capacity)) << step;
    // A full comparison copies the whole stack, so it runs on every 101st step and once more after
    // the loop.
    if (step % 101 == 0) ASSERT_EQ(contents(st), model);
  }
  EXPECT_EQ(contents(st), model);
  TOLVANE_sk_free(st);
}

TEST_F(StackTest, GrowthPoints) {
  TOLVANE_STACK* st = TOLVANE_sk_new_null();
  EXPECT_EQ(st->data, nullptr);
  int element = 0;
  std::vector<std::pair<int, int>> capacity_after_push;
  // 43 is the first count that no longer fits in 42, so the last push forces the step to 63.
  for (int n = 1; n <= 43; ++n) {
    TOLVANE_sk_push(st, &element);
    capacity_after_push.push_back({n, st->num_alloc});
  }
  for (auto [n, capacity] : capacity_after_push) EXPECT_EQ(capacity, expected_capacity(n)) << n;
  // Literal values back up the formula. Entry i belongs to push i + 1, so entry 4 is the fifth
  // push, the first that 4 slots can't hold.
  EXPECT_EQ(capacity_after_push[0].second, 4);
  EXPECT_EQ(capacity_after_push[4].second, 6);
  EXPECT_EQ(capacity_after_push[6].second, 9);
  EXPECT_EQ(capacity_after_push[9].second, 13);
  EXPECT_EQ(capacity_after_push[13].second, 19);
  TOLVANE_sk_free(st);
}

TEST_F(StackTest, ExactReservations) {
  TOLVANE_STACK* st = TOLVANE_sk_new_reserve(nullptr, 28);
  EXPECT_EQ(st->num_alloc, 28);
  int element = 0;
  for (int i = 0; i < 3; ++i) TOLVANE_sk_push(st, &element);
  // Reserving nothing extra trims the array from 28, but for 3 elements it stops at the minimum of
  // 4.
  EXPECT_EQ(TOLVANE_sk_reserve(st, 0), 1);
  EXPECT_EQ(st->num_alloc, 4);
  // A negative request succeeds like zero.
  EXPECT_EQ(TOLVANE_sk_reserve(st, -1), 1);
  EXPECT_EQ(TOLVANE_sk_reserve(st, 10), 1);
  // The 3 elements held plus the 10 asked for make 13.
  EXPECT_EQ(st->num_alloc, 13);
  // The refused request must leave the elements as they were, which the contents check below
  // confirms.
  EXPECT_EQ(TOLVANE_sk_reserve(st, stack_max_elements), 0);
  EXPECT_EQ(TOLVANE_sk_reserve(nullptr, 1), 0);
  EXPECT_EQ(contents(st), std::vector<void*>(3, &element));
  TOLVANE_sk_free(st);

  TOLVANE_STACK* small = TOLVANE_sk_new_reserve(nullptr, 1);
  EXPECT_EQ(small->num_alloc, 4);
  TOLVANE_sk_free(small);
  // A reservation of zero allocates no array, while a reservation of one gets the minimum of 4.
  TOLVANE_STACK* none = TOLVANE_sk_new_reserve(nullptr, 0);
  EXPECT_EQ(none->data, nullptr);
  TOLVANE_sk_free(none);
}

TEST_F(StackTest, NullStacks) {
  int element = 0;
  EXPECT_EQ(TOLVANE_sk_num(nullptr), -1);
  // Push reports a null stack as -1, unlike unshift and insert, which return 0.
  EXPECT_EQ(TOLVANE_sk_push(nullptr, &element), -1);
  EXPECT_EQ(TOLVANE_sk_unshift(nullptr, &element), 0);
  EXPECT_EQ(TOLVANE_sk_insert(nullptr, &element, 0), 0);
  EXPECT_EQ(TOLVANE_sk_value(nullptr, 0), nullptr);
  EXPECT_EQ(TOLVANE_sk_pop(nullptr), nullptr);
  EXPECT_EQ(TOLVANE_sk_shift(nullptr), nullptr);
  EXPECT_EQ(TOLVANE_sk_find(nullptr, &element), -1);
  EXPECT_EQ(TOLVANE_sk_is_sorted(nullptr), 1);
  // These calls return nothing; the test only requires that they come back.
  TOLVANE_sk_sort(nullptr);
  TOLVANE_sk_zero(nullptr);
  TOLVANE_sk_free(nullptr);
  TOLVANE_sk_pop_free(nullptr, nullptr);
}

TEST_F(StackTest, SortAgreesWithTheStandardSort) {
  std::mt19937 random(5);
  for (int count : {0, 1, 2, 3, 15, 16, 17, 100, 1000, 5000}) {
    for (int range : {3, 1000000}) {  // many equal elements, then few
      std::vector<int> values(count);
      for (int& v : values) v = static_cast<int>(random() % range);
      TOLVANE_STACK* st = TOLVANE_sk_new(compare_ints);
      // The elements point into values, so the vector must not be resized while the stack is in
      // use.
      for (int& v : values) TOLVANE_sk_push(st, &v);
      TOLVANE_sk_sort(st);
      EXPECT_EQ(TOLVANE_sk_is_sorted(st), 1);
      std::vector<int> sorted_values;
      // The numbers have to be read out before std::sort rearranges values in place, since the
      // stack's pointers would then see the new order. Only values are compared, so the order
      // among equal elements is left open.
      for (void* p : contents(st)) sorted_values.push_back(*static_cast<int*>(p));
      std::sort(values.begin(), values.end());
      EXPECT_EQ(sorted_values, values) << count << " " << range;
      TOLVANE_sk_free(st);
    }
  }
  // Already ordered and reversed inputs (the quicksort's worst shapes).
  for (bool reversed : {false, true}) {
    std::vector<int> values(3000);
    for (int i = 0; i < 3000; ++i) values[i] = reversed ? 3000 - i : i;
    TOLVANE_STACK* st = TOLVANE_sk_new(compare_ints);
    for (int& v : values) TOLVANE_sk_push(st, &v);
    TOLVANE_sk_sort(st);
    for (int i = 1; i < 3000; ++i) {
      ASSERT_LE(*static_cast<int*>(TOLVANE_sk_value(st, i - 1)),
                *static_cast<int*>(TOLVANE_sk_value(st, i)));
    }
    TOLVANE_sk_free(st);
  }
}

TEST_F(StackTest, FindSortsFirstAndReturnsTheFirstEqual) {
  int values[] = {5, 3, 3, 9, 3, 1};
  TOLVANE_STACK* st = TOLVANE_sk_new(compare_ints);
  for (int& v : values) TOLVANE_sk_push(st, &v);
  EXPECT_EQ(TOLVANE_sk_is_sorted(st), 0);
  int key = 3;
  // Sorting gives 1, 3, 3, 3, 5, 9, so the first 3 is at index 1. The search reorders the stack
  // itself, which callers holding indexes must expect.
  EXPECT_EQ(TOLVANE_sk_find(st, &key), 1);
  EXPECT_EQ(TOLVANE_sk_is_sorted(st), 1);
  int missing = 4;
  EXPECT_EQ(TOLVANE_sk_find(st, &missing), -1);
  // For a missing key find_ex gives a nearby index instead of -1; the test asks only that it is
  // valid.
  int found_near = TOLVANE_sk_find_ex(st, &missing);
  EXPECT_GE(found_near, 0);
  EXPECT_LT(found_near, 6);
  // Here any of the three equal elements is accepted, so the value is checked and not the index.
  int found_equal = TOLVANE_sk_find_ex(st, &key);
  EXPECT_EQ(*static_cast<int*>(TOLVANE_sk_value(st, found_equal)), 3);
  // With a compare function a null key finds nothing.
  EXPECT_EQ(TOLVANE_sk_find(st, nullptr), -1);

  // Setting an element forgets the order.
  TOLVANE_sk_set(st, 0, &values[3]);
  EXPECT_EQ(TOLVANE_sk_is_sorted(st), 0);
  EXPECT_EQ(TOLVANE_sk_set(st, 6, &values[3]), nullptr);
  TOLVANE_sk_free(st);
}

TEST_F(StackTest, FindWithoutACompareFunctionComparesPointers) {
  // Equal values at different addresses show that the address decides.
  int a = 1;
  int b = 1;
  TOLVANE_STACK* st = TOLVANE_sk_new_null();
  TOLVANE_sk_push(st, &a);
  TOLVANE_sk_push(st, nullptr);
  TOLVANE_sk_push(st, &b);
  EXPECT_EQ(TOLVANE_sk_find(st, &b), 2);
  EXPECT_EQ(TOLVANE_sk_find(st, nullptr), 1);
  int c = 1;
  EXPECT_EQ(TOLVANE_sk_find(st, &c), -1);
  // The call returns the previous function, null at first. It comes after the searches because
  // compare_ints can't handle the null element.
  EXPECT_EQ(TOLVANE_sk_set_cmp_func(st, compare_ints), nullptr);
  EXPECT_EQ(TOLVANE_sk_set_cmp_func(st, compare_ints), compare_ints);
  TOLVANE_sk_free(st);
}

TEST_F(StackTest, ZeroKeepsTheCapacity) {
  int element = 0;
  TOLVANE_STACK* st = TOLVANE_sk_new_null();
  for (int i = 0; i < 10; ++i) TOLVANE_sk_push(st, &element);
  TOLVANE_sk_zero(st);
  EXPECT_EQ(TOLVANE_sk_num(st), 0);
  // Ten pushes grow the array through 4, 6 and 9 to 13, and emptying the stack keeps it.
  EXPECT_EQ(st->num_alloc, 13);
  TOLVANE_sk_free(st);
}

// A negative value stands for a copy that fails, so a test can choose where a deep copy breaks
// off.
void* copy_int(const void* element) {
  if (*static_cast<const int*>(element) < 0) return nullptr;
  return CRYPTO_memdup(element, sizeof(int), "t", 1);
}
int freed_count = 0;
// Copies come from CRYPTO_memdup, so they must go back through CRYPTO_free.
void free_int(void* element) {
  ++freed_count;
  CRYPTO_free(element, "t", 2);
}

TEST_F(StackTest, ShallowAndDeepCopies) {
  int values[] = {4, 2, 8};
  TOLVANE_STACK* sorted = TOLVANE_sk_new(compare_ints);
  for (int& v : values) TOLVANE_sk_push(sorted, &v);
  TOLVANE_sk_sort(sorted);
  TOLVANE_STACK* shallow = TOLVANE_sk_dup(sorted);
  EXPECT_EQ(contents(shallow), contents(sorted));
  // The copy takes over the sorted state along with the pointers.
  EXPECT_EQ(TOLVANE_sk_is_sorted(shallow), 1);
  TOLVANE_sk_free(shallow);
  TOLVANE_sk_free(sorted);

  TOLVANE_STACK* st = TOLVANE_sk_new_null();
  // A leading null checks that the copier is not called for it, as copy_int would dereference it.
  TOLVANE_sk_push(st, nullptr);
  for (int& v : values) TOLVANE_sk_push(st, &v);

  TOLVANE_STACK* deep = TOLVANE_sk_deep_copy(st, copy_int, free_int);
  ASSERT_EQ(TOLVANE_sk_num(deep), 4);
  EXPECT_EQ(TOLVANE_sk_value(deep, 0), nullptr);  // kept without a copy
  for (int i = 1; i < 4; ++i) {
    EXPECT_NE(TOLVANE_sk_value(deep, i), TOLVANE_sk_value(st, i));
    EXPECT_EQ(*static_cast<int*>(TOLVANE_sk_value(deep, i)),
              *static_cast<int*>(TOLVANE_sk_value(st, i)));
  }
  freed_count = 0;
  TOLVANE_sk_pop_free(deep, free_int);
  // Four elements but three frees: the null is skipped.
  EXPECT_EQ(freed_count, 3);

  // A failed copy frees the copies made so far.
  int bad = -1;
  // The failing element comes last, so three copies exist by then and must be released.
  TOLVANE_sk_push(st, &bad);
  freed_count = 0;
  EXPECT_EQ(TOLVANE_sk_deep_copy(st, copy_int, free_int), nullptr);
  EXPECT_EQ(freed_count, 3);
  TOLVANE_sk_free(st);

  TOLVANE_STACK* empty = TOLVANE_sk_new_null();
  TOLVANE_STACK* empty_copy = TOLVANE_sk_dup(empty);
  EXPECT_EQ(empty_copy->data, nullptr);
  EXPECT_EQ(empty_copy->num_alloc, 0);
  TOLVANE_sk_free(empty_copy);
  TOLVANE_sk_free(empty);
}

bool fail_allocations = false;
// The flag lets one test switch between working and failing memory; while it is clear these act as
// plain malloc and realloc.
void* failing_malloc(size_t size, const char*, int) {
  return fail_allocations ? nullptr : std::malloc(size);
}
void* failing_realloc(void* block, size_t size, const char*, int) {
  return fail_allocations ? nullptr : std::realloc(block, size);
}
// Freeing ignores the flag, so blocks can be released while allocations fail.
void plain_free(void* block, const char*, int) { std::free(block); }

TEST_F(StackTest, AllocationFailures) {
  ASSERT_EQ(CRYPTO_set_mem_functions(failing_malloc, failing_realloc, plain_free), 1);
  int element = 0;
  TOLVANE_STACK* st = TOLVANE_sk_new_null();
  ERR_clear_error();  // the queue exists before allocations fail
  fail_allocations = true;
  // An empty stack has no array yet, so the push must allocate one; this failure returns 0 and
  // does raise an error.
  EXPECT_EQ(TOLVANE_sk_push(st, &element), 0);
  EXPECT_EQ(ERR_GET_FUNC(ERR_peek_last_error()), CRYPTO_F_SK_RESERVE);
  EXPECT_EQ(TOLVANE_sk_dup(st), nullptr);
  EXPECT_EQ(ERR_GET_FUNC(ERR_peek_last_error()), CRYPTO_F_TOLVANE_SK_DUP);
  EXPECT_EQ(TOLVANE_sk_deep_copy(st, copy_int, free_int), nullptr);
  EXPECT_EQ(ERR_GET_FUNC(ERR_peek_last_error()), CRYPTO_F_TOLVANE_SK_DEEP_COPY);
  fail_allocations = false;
  ERR_clear_error();

  // Four elements fill the first array exactly, so the next insert has to reallocate.
  for (int i = 0; i < 4; ++i) TOLVANE_sk_push(st, &element);
  fail_allocations = true;
  // Growing an existing array fails without raising and changes nothing.
  EXPECT_EQ(TOLVANE_sk_insert(st, &element, 0), 0);
  EXPECT_EQ(TOLVANE_sk_num(st), 4);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // The flag is global and must be cleared before anything else allocates.
  fail_allocations = false;
  TOLVANE_sk_free(st);
}

}  // namespace
