// The library's hash table and stack beside the standard containers, as a
// sanity ratio: linear hashing and the library's own sort (called through
// the callback path) should stay within a small factor of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <unordered_set>
#include <vector>

#include "bench/opener.h"
#include "platform/standin.h"
#include "tolvane/crypto.h"
#include "tolvane/lhash.h"
#include "tolvane/stack.h"

namespace {

// The fixed seed gives every benchmark here the same key sequence on each run, so the library's
// and the standard containers work on equal data. Values may repeat. Callers store the addresses
// of the elements, so the vector must stay alive and unresized while a container holds them.
std::vector<unsigned> random_keys(std::size_t count) {
  std::mt19937 random(42);
  std::vector<unsigned> keys(count);
  for (unsigned& k : keys) k = random();
  return keys;
}

// The product wraps at 32 bits before it widens to unsigned long: key 2 gives 5308871522 -
// 4294967296 = 1013904226. The multiplier is odd, so distinct keys never share a full hash value.
unsigned long key_hash(const void* item) {
  unsigned k = *static_cast<const unsigned*>(item);
  return k * 2654435761u;
}
// Tells only equal (0) from unequal (1) and gives no order, so it cannot serve as a sort callback.
int key_compare(const void* a, const void* b) {
  return *static_cast<const unsigned*>(a) != *static_cast<const unsigned*>(b);
}
// The sort passes the addresses of stack slots, hence the double dereference. Subtracting instead
// would wrap: 1 - 3000000000 becomes 1294967297, which would put 1 after 3000000000.
int slot_compare(const void* a, const void* b) {
  unsigned x = **static_cast<const unsigned* const*>(a);
  unsigned y = **static_cast<const unsigned* const*>(b);
  return (x > y) - (x < y);
}

void lhash_insert_lookup(benchmark::State& state) {
  opener_for_benchmark opener;
  auto keys = random_keys(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    TOLVANE_LHASH* lh = TOLVANE_LH_new(key_hash, key_compare);
    for (unsigned& k : keys) TOLVANE_LH_insert(lh, &k);
    std::size_t found = 0;
    for (unsigned& k : keys) found += TOLVANE_LH_retrieve(lh, &k) != nullptr;
    benchmark::DoNotOptimize(found);
    TOLVANE_LH_free(lh);
  }
  // An item is one key both inserted and looked up, so a round over 1000 keys counts 1000 items
  // for 2000 table operations.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(lhash_insert_lookup)->Arg(1000)->Arg(100000);

struct key_pointer_hash {
  std::size_t operator()(const unsigned* k) const { return key_hash(k); }
};
// Compares the values pointed to; the default for pointers would compare addresses and keep equal
// keys apart.
struct key_pointer_equal {
  bool operator()(const unsigned* a, const unsigned* b) const { return *a == *b; }
};

void unordered_set_insert_lookup(benchmark::State& state) {
  auto keys = random_keys(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::unordered_set<const unsigned*, key_pointer_hash, key_pointer_equal> set;
    for (unsigned& k : keys) set.insert(&k);
    std::size_t found = 0;
    for (unsigned& k : keys) found += set.count(&k);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(unordered_set_insert_lookup)->Arg(1000)->Arg(100000);

void stack_push_sort(benchmark::State& state) {
  opener_for_benchmark opener;
  auto keys = random_keys(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    TOLVANE_STACK* st = TOLVANE_sk_new(slot_compare);
    for (unsigned& k : keys) TOLVANE_sk_push(st, &k);
    TOLVANE_sk_sort(st);
    benchmark::DoNotOptimize(TOLVANE_sk_value(st, 0));
    TOLVANE_sk_free(st);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(stack_push_sort)->Arg(1000)->Arg(100000);

void vector_push_sort(benchmark::State& state) {
  auto keys = random_keys(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // Without a reserve, the vector's regrowth is part of the measured time.
    std::vector<const unsigned*> v;
    for (unsigned& k : keys) v.push_back(&k);
    std::sort(v.begin(), v.end(), [](const unsigned* a, const unsigned* b) { return *a < *b; });
    benchmark::DoNotOptimize(v.front());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(vector_push_sort)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
