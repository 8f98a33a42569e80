// Introsort: quicksort with a median of three, insertion sort for short
// runs, heapsort when the partitions degenerate. No allocation, no
// recursion deeper than the logarithm of the count.
#include "crypto/stack/stack_sort.h"

#include <bit>
#include <utility>

#include "frame/callback.h"

namespace {

constexpr int insertion_limit = 16;

// Sorts in place over half-open index ranges [low, high) of slots. sort() partitions until a range
// is short enough for insertion_sort() and turns to heap_sort() when its depth budget runs out.
struct slot_sorter {
  const void** slots;
  TOLVANE_sk_compfunc compare;

  bool less(int a, int b) const {
    // compare receives the addresses of the two slots, not the elements, so the callback has to
    // dereference once more, as with qsort.
    return frame::invoke_callback(compare, static_cast<const void*>(&slots[a]),
                                  static_cast<const void*>(&slots[b])) < 0;
  }
  void swap(int a, int b) const { std::swap(slots[a], slots[b]); }

  void insertion_sort(int low, int high) const {
    for (int i = low + 1; i < high; ++i) {
      // The strict test stops at an equal neighbour, so equal elements don't pass each other here.
      // An empty or single-element range does nothing.
      for (int j = i; j > low && less(j, j - 1); --j) swap(j, j - 1);
    }
  }

  void sift_down(int low, int root, int count) const {
    for (;;) {
      // Heap positions count from low, so the children of root 1 are 3 and 4, and low is added
      // just for the slot access.
      int child = 2 * root + 1;
      if (child >= count) return;
      if (child + 1 < count && less(low + child, low + child + 1)) ++child;
      if (!less(low + root, low + child)) return;
      swap(low + root, low + child);
      root = child;
    }
  }

  void heap_sort(int low, int high) const {
    int count = high - low;
    // Starts at the last position that has a child: with 5 elements that is 5 / 2 - 1 = 1.
    for (int root = count / 2 - 1; root >= 0; --root) sift_down(low, root, count);
    for (int end = count - 1; end > 0; --end) {
      swap(low, low + end);
      sift_down(low, 0, end);
    }
  }

  // Leaves the pivot at low and returns its final place.
  int partition(int low, int high) const {
    int mid = low + (high - low) / 2;
    int last = high - 1;
    if (less(mid, low)) swap(mid, low);
    if (less(last, mid)) swap(last, mid);
    if (less(mid, low)) swap(mid, low);
    // The three swaps above leave low <= mid <= last, so this puts the median at low as the pivot.
    swap(low, mid);
    int i = low;
    int j = high;
    for (;;) {
      // Both scans stop at elements equal to the pivot, which keeps the sides balanced when there
      // are many duplicates. The left scan is bounded by last, the right one by the pivot itself
      // at low.
      while (less(++i, low) && i < last) {
      }
      while (less(low, --j)) {
      }
      if (i >= j) break;
      swap(i, j);
    }
    swap(low, j);
    return j;
  }

  void sort(int low, int high, int depth) const {
    while (high - low > insertion_limit) {
      if (depth-- == 0) {
        heap_sort(low, high);
        return;
      }
      int pivot = partition(low, high);
      // Recurse into the smaller side, loop on the larger.
      if (pivot - low < high - pivot - 1) {
        // The smaller side is at most half the range, which bounds the recursion. With low 0, high
        // 100 and pivot 30, [0, 30) is sorted by the call and the loop goes on with [31, 100).
        sort(low, pivot, depth);
        low = pivot + 1;
      } else {
        sort(pivot + 1, high, depth);
        high = pivot;
      }
    }
    insertion_sort(low, high);
  }
};

}  // namespace

void stack_sort_slots(const void** slots, int count, TOLVANE_sk_compfunc compare) {
  if (count < 2) return;
  slot_sorter sorter{slots, compare};
  // Allows about twice the partitions of an even split: 1000 elements have a bit width of 10, so
  // depth is 20.
  int depth = 2 * std::bit_width(static_cast<unsigned int>(count));
  sorter.sort(0, count, depth);
}
