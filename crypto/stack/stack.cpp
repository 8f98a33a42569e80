/*
 * A growable array of untyped pointers with an optional comparison function. The stack owns its
 * slot array but not the elements, which are released only through a caller's free function.
 * Additions all go through one insert, which grows the array via sk_reserve and clears the sorted
 * flag. Sorting is put off until a search or an explicit sort needs it, so with a comparison
 * function a find can reorder the elements and make earlier indexes stale.
 */
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/stack/stack_local.h"
#include "crypto/stack/stack_sort.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char* source_path = "crypto/stack/stack";
constexpr int min_nodes = 4;
// Beyond two thirds of the limit, growth by half would pass it.
constexpr int max_growable = stack_max_elements / 3 * 2;

// The capacity after growing by half until target fits, or 0 past the limit.
int grown_capacity(int current, int target) {
  while (current < target) {
    if (current == stack_max_elements) return 0;
    // From 4 the steps are 6, 9, 13, so a target of 10 gives 13. The last step goes to the limit
    // itself, which keeps the addition from overflowing.
    current = current < max_growable ? current + current / 2 : stack_max_elements;
  }
  return current;
}

bool sk_reserve(TOLVANE_STACK* st, int n, bool exact) {
  // Subtracting from the limit avoids the overflow that num + n could cause.
  if (n > stack_max_elements - st->num) return false;
  int target = st->num + n;
  if (target < min_nodes) target = min_nodes;

  // The first allocation takes the target as it is, at least 4 slots, whether or not exact is set.
  if (st->data == nullptr) {
    st->data = static_cast<const void**>(
        CRYPTO_zalloc(sizeof(void*) * static_cast<size_t>(target), source_path, __LINE__));
    if (st->data == nullptr) {
      err_raise(ERR_LIB_CRYPTO, CRYPTO_F_SK_RESERVE, ERR_R_MALLOC_FAILURE, source_path);
      return false;
    }
    st->num_alloc = target;
    return true;
  }

  int capacity;
  if (exact) {
    // An exact request can also shrink the array: 2 elements in 10 slots with n = 3 end up with 5
    // slots.
    if (target == st->num_alloc) return true;
    capacity = target;
  } else {
    if (target <= st->num_alloc) return true;
    capacity = grown_capacity(st->num_alloc, target);
    if (capacity == 0) return false;
  }
  auto* data = static_cast<const void**>(CRYPTO_realloc(
      st->data, sizeof(void*) * static_cast<size_t>(capacity), source_path, __LINE__));
  // A failed realloc leaves the old block valid, so the stack is still usable with its former
  // capacity.
  if (data == nullptr) return false;
  st->data = data;
  st->num_alloc = capacity;
  return true;
}

// The zeroed record has no slot array and is marked unsorted; the array comes with the first
// reserve.
TOLVANE_STACK* new_record(TOLVANE_sk_compfunc compare) {
  auto* st = static_cast<TOLVANE_STACK*>(CRYPTO_zalloc(sizeof(TOLVANE_STACK), source_path,
                                                      __LINE__));
  if (st != nullptr) st->comp = compare;
  return st;
}

void free_record(TOLVANE_STACK* st) {
  CRYPTO_free(st->data, source_path, __LINE__);
  CRYPTO_free(st, source_path, __LINE__);
}

// A copy of the five fields with no slot array yet; raises func on failure.
TOLVANE_STACK* copy_record(const TOLVANE_STACK* st, int func) {
  auto* copy = static_cast<TOLVANE_STACK*>(CRYPTO_malloc(sizeof(TOLVANE_STACK), source_path,
                                                        __LINE__));
  if (copy == nullptr) {
    err_raise(ERR_LIB_CRYPTO, func, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  *copy = *st;
  // Drops the pointer copied from the source, so that the two records never share a slot array.
  copy->data = nullptr;
  if (st->num == 0) copy->num_alloc = 0;
  return copy;
}

void sort_if_needed(TOLVANE_STACK* st) {
  if (st->sorted || st->comp == nullptr) return;
  // Zero or one element needs no sorting and is simply marked sorted. Without a comparison
  // function the flag is never set here.
  if (st->num > 1) stack_sort_slots(st->data, st->num, st->comp);
  st->sorted = 1;
}

int compare_key(const TOLVANE_STACK* st, const void* const* key, int i) {
  // The function gets the addresses of two slots, as with qsort, not the elements themselves.
  return frame::invoke_callback(st->comp, static_cast<const void*>(key),
                                static_cast<const void*>(&st->data[i]));
}

enum class find_mode { first_equal, any_near };

int internal_find(TOLVANE_STACK* st, const void* key, find_mode mode) {
  if (st == nullptr || st->num == 0) return -1;
  // Without a comparison function only the identical pointer matches, and the order is left alone.
  if (st->comp == nullptr) {
    for (int i = 0; i < st->num; ++i) {
      if (st->data[i] == key) return i;
    }
    return -1;
  }
  // Comes before the null test, so even a search for null sorts the stack.
  sort_if_needed(st);
  if (key == nullptr) return -1;

  int low = 0;
  int high = st->num;
  int i = -1;
  int c = 1;
  while (low < high) {
    i = (low + high) / 2;
    c = compare_key(st, &key, i);
    if (c < 0) {
      high = i;
    } else if (c > 0) {
      low = i + 1;
    } else {
      break;
    }
  }
  // i is the last slot probed, which may lie on either side of the key. In 10, 20, 30 a search for
  // 25 ends at index 2 (30), while 15 ends at index 0 (10).
  if (c != 0) return mode == find_mode::any_near ? i : -1;
  // The halving may land anywhere in a run of equal elements, so this walks back to its first one.
  if (mode == find_mode::first_equal) {
    while (i > 0 && compare_key(st, &key, i - 1) == 0) --i;
  }
  return i;
}

}  // namespace

extern "C" TOLVANE_STACK* TOLVANE_sk_new_null(void) { return new_record(nullptr); }

extern "C" TOLVANE_STACK* TOLVANE_sk_new(TOLVANE_sk_compfunc compare) {
  return new_record(compare);
}

extern "C" TOLVANE_STACK* TOLVANE_sk_new_reserve(TOLVANE_sk_compfunc compare, int n) {
  TOLVANE_STACK* st = new_record(compare);
  if (st == nullptr) return nullptr;
  if (n > 0 && !sk_reserve(st, n, true)) {
    // The record is enough: a failed first reserve has left no slot array.
    CRYPTO_free(st, source_path, __LINE__);
    return nullptr;
  }
  return st;
}

extern "C" int TOLVANE_sk_reserve(TOLVANE_STACK* st, int n) {
  if (st == nullptr) return 0;
  // A negative count is accepted and does nothing. Zero is passed on and trims the array to the
  // elements held, but not below 4 slots.
  if (n < 0) return 1;
  return sk_reserve(st, n, true);
}

extern "C" void TOLVANE_sk_free(TOLVANE_STACK* st) {
  if (st != nullptr) free_record(st);
}

extern "C" void TOLVANE_sk_pop_free(TOLVANE_STACK* st, TOLVANE_sk_freefunc free_func) {
  if (st == nullptr) return;
  for (int i = 0; i < st->num; ++i) {
    // Null elements are skipped, so free_func never sees one from here.
    if (st->data[i] != nullptr) frame::invoke_callback(free_func, const_cast<void*>(st->data[i]));
  }
  free_record(st);
}

extern "C" void TOLVANE_sk_zero(TOLVANE_STACK* st) {
  if (st == nullptr || st->num == 0) return;
  // Forgets the elements without freeing them; the array and its capacity stay for reuse.
  std::memset(st->data, 0, sizeof(void*) * static_cast<size_t>(st->num));
  st->num = 0;
}

extern "C" int TOLVANE_sk_num(const TOLVANE_STACK* st) { return st != nullptr ? st->num : -1; }

extern "C" void* TOLVANE_sk_value(const TOLVANE_STACK* st, int index) {
  if (st == nullptr || index < 0 || index >= st->num) return nullptr;
  return const_cast<void*>(st->data[index]);
}

extern "C" void* TOLVANE_sk_set(TOLVANE_STACK* st, int index, const void* element) {
  if (st == nullptr || index < 0 || index >= st->num) return nullptr;
  st->data[index] = element;
  // The new element may break the order, so the next search has to sort again.
  st->sorted = 0;
  return const_cast<void*>(element);
}

extern "C" int TOLVANE_sk_insert(TOLVANE_STACK* st, const void* element, int position) {
  if (st == nullptr || st->num == stack_max_elements) return 0;
  if (!sk_reserve(st, 1, false)) return 0;
  // Any position outside the present elements appends, including a negative one.
  if (position < 0 || position >= st->num) {
    st->data[st->num] = element;
  } else {
    std::memmove(&st->data[position + 1], &st->data[position],
                 sizeof(void*) * static_cast<size_t>(st->num - position));
    st->data[position] = element;
  }
  ++st->num;
  st->sorted = 0;
  // Returns the new count, so success is always above zero.
  return st->num;
}

extern "C" int TOLVANE_sk_push(TOLVANE_STACK* st, const void* element) {
  if (st == nullptr) return -1;
  return TOLVANE_sk_insert(st, element, st->num);
}

extern "C" int TOLVANE_sk_unshift(TOLVANE_STACK* st, const void* element) {
  return TOLVANE_sk_insert(st, element, 0);
}

extern "C" void* TOLVANE_sk_delete(TOLVANE_STACK* st, int index) {
  if (st == nullptr || index < 0 || index >= st->num) return nullptr;
  const void* element = st->data[index];
  // Closes the gap and returns the element to the caller. Removal keeps the order, so the sorted
  // flag stays as it is.
  std::memmove(&st->data[index], &st->data[index + 1],
               sizeof(void*) * static_cast<size_t>(st->num - index - 1));
  --st->num;
  return const_cast<void*>(element);
}

extern "C" void* TOLVANE_sk_pop(TOLVANE_STACK* st) {
  if (st == nullptr || st->num == 0) return nullptr;
  return TOLVANE_sk_delete(st, st->num - 1);
}

extern "C" void* TOLVANE_sk_shift(TOLVANE_STACK* st) {
  if (st == nullptr || st->num == 0) return nullptr;
  return TOLVANE_sk_delete(st, 0);
}

extern "C" void* TOLVANE_sk_delete_ptr(TOLVANE_STACK* st, const void* element) {
  if (st == nullptr) return nullptr;
  // Compares pointers, never calls the comparison function, and removes only the first match.
  for (int i = 0; i < st->num; ++i) {
    if (st->data[i] == element) return TOLVANE_sk_delete(st, i);
  }
  return nullptr;
}

extern "C" int TOLVANE_sk_find(TOLVANE_STACK* st, const void* key) {
  return internal_find(st, key, find_mode::first_equal);
}

extern "C" int TOLVANE_sk_find_ex(TOLVANE_STACK* st, const void* key) {
  return internal_find(st, key, find_mode::any_near);
}

extern "C" void TOLVANE_sk_sort(TOLVANE_STACK* st) {
  if (st != nullptr) sort_if_needed(st);
}

extern "C" int TOLVANE_sk_is_sorted(const TOLVANE_STACK* st) {
  // A missing stack counts as sorted.
  return st != nullptr ? st->sorted : 1;
}

extern "C" TOLVANE_sk_compfunc TOLVANE_sk_set_cmp_func(TOLVANE_STACK* st,
                                                      TOLVANE_sk_compfunc compare) {
  if (st == nullptr) return nullptr;
  TOLVANE_sk_compfunc previous = st->comp;
  // An order made by another function is worth nothing to the new one; setting the same function
  // again keeps the flag.
  if (previous != compare) st->sorted = 0;
  st->comp = compare;
  return previous;
}

extern "C" TOLVANE_STACK* TOLVANE_sk_dup(const TOLVANE_STACK* st) {
  if (st == nullptr) return nullptr;
  TOLVANE_STACK* copy = copy_record(st, CRYPTO_F_TOLVANE_SK_DUP);
  if (copy == nullptr || st->num == 0) return copy;
  // Copies the pointers only, so both stacks refer to the same elements. The capacity is kept, but
  // just the first num slots are filled.
  copy->data = static_cast<const void**>(CRYPTO_malloc(
      sizeof(void*) * static_cast<size_t>(st->num_alloc), source_path, __LINE__));
  if (copy->data == nullptr) {
    CRYPTO_free(copy, source_path, __LINE__);
    return nullptr;
  }
  std::memcpy(copy->data, st->data, sizeof(void*) * static_cast<size_t>(st->num));
  return copy;
}

extern "C" TOLVANE_STACK* TOLVANE_sk_deep_copy(const TOLVANE_STACK* st,
                                               TOLVANE_sk_copyfunc copy_func,
                                               TOLVANE_sk_freefunc free_func) {
  if (st == nullptr) return nullptr;
  TOLVANE_STACK* copy = copy_record(st, CRYPTO_F_TOLVANE_SK_DEEP_COPY);
  if (copy == nullptr || st->num == 0) return copy;
  // Takes only the room the elements need, at least 4 slots, not the source's capacity.
  copy->num_alloc = st->num > min_nodes ? st->num : min_nodes;
  copy->data = static_cast<const void**>(CRYPTO_zalloc(
      sizeof(void*) * static_cast<size_t>(copy->num_alloc), source_path, __LINE__));
  if (copy->data == nullptr) {
    CRYPTO_free(copy, source_path, __LINE__);
    return nullptr;
  }
  for (int i = 0; i < st->num; ++i) {
    // Null elements stay null, as the array starts zeroed, so a null from copy_func can only mean
    // failure.
    if (st->data[i] == nullptr) continue;
    copy->data[i] = frame::invoke_callback(copy_func, st->data[i]);
    if (copy->data[i] == nullptr) {
      // Undoes the copies already made, newest first, before dropping the array; the source stack
      // is untouched.
      for (int j = i - 1; j >= 0; --j) {
        if (copy->data[j] != nullptr) {
          frame::invoke_callback(free_func, const_cast<void*>(copy->data[j]));
        }
      }
      free_record(copy);
      return nullptr;
    }
  }
  return copy;
}
