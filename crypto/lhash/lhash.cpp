// Linear hashing: the table grows and shrinks one bucket per insertion or
// deletion, so no operation rehashes the whole table.
#include <atomic>
#include <cstring>

#include "crypto/lhash/lh_local.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char* source_path = "crypto/lhash/lhash";
// Slots allocated at the start, of which half are in use. It is also the number of buckets below
// which deletions do not shrink the table.
constexpr std::uint32_t min_nodes = 16;
// Loads are in 1/256 of an item per bucket: growth starts at an average of two items, shrinking at
// one. The gap keeps alternating inserts and deletes from resizing each time.
constexpr std::uint32_t up_load = 2 * 256;
constexpr std::uint32_t down_load = 256;

// The counters that retrievals change: retrievals may run side by side
// under a shared lock.
void count_shared(std::uint32_t& counter) {
  // Relaxed order is enough, as the counters only need correct totals and order no other memory.
  std::atomic_ref<std::uint32_t>(counter).fetch_add(1, std::memory_order_relaxed);
}

// Used when the creator passes no comparison; items must then be NUL-terminated strings, as for
// default_hash.
int default_compare(const void* stored, const void* key) {
  return std::strcmp(static_cast<const char*>(stored), static_cast<const char*>(key));
}

unsigned long default_hash(const void* item) {
  return TOLVANE_LH_strhash(static_cast<const char*>(item));
}

// Buckets below split have already been divided in this cycle, so they need the larger modulus.
// With pmax 8, split 3 and 16 slots, hash 26 gives 2, which is below 3, and so goes to 26 % 16 =
// 10; hash 29 stays in bucket 5.
std::uint32_t bucket_of(const TOLVANE_LHASH* lh, std::uint32_t hash) {
  std::uint32_t bucket = hash % lh->pmax;
  if (bucket < lh->split) bucket = hash % lh->num_alloc_nodes;
  return bucket;
}

// The link that points to the matching node, or the link at the end of the
// chain when there is none.
TOLVANE_LH_NODE** find_link(TOLVANE_LHASH* lh, const void* key, std::uint32_t* hash_out) {
  auto hash = static_cast<std::uint32_t>(frame::invoke_callback(lh->hash, key));
  count_shared(lh->num_hash_calls);
  *hash_out = hash;
  // Returning the link instead of the node lets insert append and delete unhook through the same
  // pointer. It stays valid only until the table is next resized.
  TOLVANE_LH_NODE** link = &lh->buckets[bucket_of(lh, hash)];
  for (TOLVANE_LH_NODE* node = *link; node != nullptr; node = *link) {
    count_shared(lh->num_hash_comps);
    // Comparing the stored hashes first spares the callback for most items that merely share the
    // bucket.
    if (node->hash == hash) {
      count_shared(lh->num_comp_calls);
      if (frame::invoke_callback(lh->comp, static_cast<const void*>(node->item), key) == 0) break;
    }
    link = &node->next;
  }
  return link;
}

// Splits bucket p into p and p + m. Returns false with the table unchanged if the array cannot be
// enlarged.
bool expand(TOLVANE_LHASH* lh) {
  std::uint32_t p = lh->split;
  std::uint32_t m = lh->pmax;
  std::uint32_t n = lh->num_alloc_nodes;
  // This is the last split of the cycle, so the array is doubled now for the next one. Bucket p +
  // m itself still lies within the old n = 2 * m slots.
  if (p + 1 >= m) {
    auto* buckets = static_cast<TOLVANE_LH_NODE**>(
        CRYPTO_realloc(lh->buckets, sizeof(TOLVANE_LH_NODE*) * n * 2, source_path, __LINE__));
    if (buckets == nullptr) {
      ++lh->error;
      return false;
    }
    // Realloc leaves the added half undefined, while an unused slot has to be an empty chain.
    std::memset(buckets + n, 0, sizeof(TOLVANE_LH_NODE*) * n);
    lh->buckets = buckets;
    lh->pmax = n;
    lh->num_alloc_nodes = n * 2;
    ++lh->num_expand_reallocs;
    lh->split = 0;
  } else {
    lh->split = p + 1;
  }
  ++lh->num_nodes;
  ++lh->num_expands;

  TOLVANE_LH_NODE** stay = &lh->buckets[p];
  TOLVANE_LH_NODE** moved = &lh->buckets[p + m];
  *moved = nullptr;
  for (TOLVANE_LH_NODE* node = *stay; node != nullptr; node = *stay) {
    // Uses the doubled modulus n of this cycle. When bucket 2 of 8 is split, hash 18 stays (18 %
    // 16 = 2) and hash 26 moves to bucket 10. The stored hash saves calling the hash function
    // again.
    if (node->hash % n != p) {
      *stay = node->next;
      node->next = *moved;
      *moved = node;
    } else {
      stay = &node->next;
    }
  }
  return true;
}

// Undoes the latest split: the chain of the last bucket in use goes back to the bucket it was
// split from.
void contract(TOLVANE_LHASH* lh) {
  TOLVANE_LH_NODE** last = &lh->buckets[lh->split + lh->pmax - 1];
  TOLVANE_LH_NODE* detached = *last;
  *last = nullptr;
  // No split is left in this cycle, so the previous one is reopened at its end. With pmax 32,
  // bucket 31 is detached, pmax becomes 16 and split 15, and the chain returns to bucket 15.
  if (lh->split == 0) {
    auto* buckets = static_cast<TOLVANE_LH_NODE**>(
        CRYPTO_realloc(lh->buckets, sizeof(TOLVANE_LH_NODE*) * lh->pmax, source_path, __LINE__));
    if (buckets == nullptr) {
      // A failed realloc leaves the old array in place, so last still points into it and the chain
      // can be put back.
      ++lh->error;
      *last = detached;
      return;
    }
    lh->buckets = buckets;
    ++lh->num_contract_reallocs;
    lh->num_alloc_nodes /= 2;
    lh->pmax /= 2;
    lh->split = lh->pmax - 1;
  } else {
    --lh->split;
  }
  --lh->num_nodes;
  ++lh->num_contracts;

  // Appends at the end, since the receiving bucket may have items of its own.
  TOLVANE_LH_NODE** tail = &lh->buckets[lh->split];
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = detached;
}

std::uint32_t load_of(const TOLVANE_LHASH* lh) { return lh->num_items * 256 / lh->num_nodes; }

}  // namespace

extern "C" TOLVANE_LHASH* TOLVANE_LH_new(TOLVANE_LH_HASHFUNC hash, TOLVANE_LH_COMPFUNC compare) {
  auto* lh = static_cast<TOLVANE_LHASH*>(CRYPTO_zalloc(sizeof(TOLVANE_LHASH), source_path,
                                                       __LINE__));
  if (lh == nullptr) return nullptr;
  lh->buckets = static_cast<TOLVANE_LH_NODE**>(
      CRYPTO_zalloc(sizeof(TOLVANE_LH_NODE*) * min_nodes, source_path, __LINE__));
  if (lh->buckets == nullptr) {
    CRYPTO_free(lh, source_path, __LINE__);
    return nullptr;
  }
  lh->comp = compare != nullptr ? compare : default_compare;
  lh->hash = hash != nullptr ? hash : default_hash;
  // Eight buckets in use with split 0 (from the zeroed memory) satisfy num_nodes = pmax + split.
  lh->num_nodes = min_nodes / 2;
  lh->num_alloc_nodes = min_nodes;
  lh->pmax = min_nodes / 2;
  lh->up_load = up_load;
  lh->down_load = down_load;
  return lh;
}

// Frees nodes and table but not the items, which belong to the caller.
extern "C" void TOLVANE_LH_free(TOLVANE_LHASH* lh) {
  if (lh == nullptr) return;
  for (std::uint32_t i = 0; i < lh->num_nodes; ++i) {
    for (TOLVANE_LH_NODE* node = lh->buckets[i]; node != nullptr;) {
      TOLVANE_LH_NODE* next = node->next;
      CRYPTO_free(node, source_path, __LINE__);
      node = next;
    }
  }
  CRYPTO_free(lh->buckets, source_path, __LINE__);
  CRYPTO_free(lh, source_path, __LINE__);
}

// Returns the item that was replaced, or null for a new one. Failure gives null too, so callers
// need TOLVANE_LH_error to tell the two apart.
extern "C" void* TOLVANE_LH_insert(TOLVANE_LHASH* lh, void* item) {
  lh->error = 0;
  // Growth comes before the search, because it may move the array and would invalidate the link.
  // With 8 buckets and 16 items the load is 16 * 256 / 8 = 512, so the 17th insertion splits one.
  if (lh->up_load <= load_of(lh) && !expand(lh)) return nullptr;

  std::uint32_t hash;
  TOLVANE_LH_NODE** link = find_link(lh, item, &hash);
  if (*link != nullptr) {
    void* replaced = (*link)->item;
    (*link)->item = item;
    ++lh->num_replace;
    return replaced;
  }
  auto* node = static_cast<TOLVANE_LH_NODE*>(CRYPTO_malloc(sizeof(TOLVANE_LH_NODE), source_path,
                                                           __LINE__));
  if (node == nullptr) {
    ++lh->error;
    return nullptr;
  }
  node->item = item;
  node->next = nullptr;
  node->hash = hash;
  *link = node;
  ++lh->num_insert;
  ++lh->num_items;
  return nullptr;
}

// Returns the removed item for the caller to dispose of, or null when there was no match. A failed
// contraction sets error, but the item is still removed and returned.
extern "C" void* TOLVANE_LH_delete(TOLVANE_LHASH* lh, const void* key) {
  lh->error = 0;
  std::uint32_t hash;
  TOLVANE_LH_NODE** link = find_link(lh, key, &hash);
  TOLVANE_LH_NODE* node = *link;
  if (node == nullptr) {
    ++lh->num_no_delete;
    return nullptr;
  }
  *link = node->next;
  void* item = node->item;
  CRYPTO_free(node, source_path, __LINE__);
  ++lh->num_delete;
  --lh->num_items;
  // Tested after the count has dropped. With 17 buckets, going down to 17 items gives a load of
  // 256 and contracts to 16, the smallest size reached this way.
  if (lh->num_nodes > min_nodes && lh->down_load >= load_of(lh)) contract(lh);
  return item;
}

extern "C" void* TOLVANE_LH_retrieve(TOLVANE_LHASH* lh, const void* key) {
  // Atomic because retrievals that run together all write this field.
  std::atomic_ref<std::int32_t>(lh->error).store(0, std::memory_order_relaxed);
  std::uint32_t hash;
  TOLVANE_LH_NODE* node = *find_link(lh, key, &hash);
  if (node == nullptr) {
    count_shared(lh->num_retrieve_miss);
    return nullptr;
  }
  count_shared(lh->num_retrieve);
  return node->item;
}

namespace {

// Highest bucket first; the next link is read before the call, so the
// function may delete the item it is given.
template <class Visit>
void doall_util(TOLVANE_LHASH* lh, Visit visit) {
  if (lh == nullptr) return;
  // The decrement sits in the condition so that the unsigned index ends after bucket 0 instead of
  // wrapping.
  for (std::uint32_t i = lh->num_nodes; i-- > 0;) {
    for (TOLVANE_LH_NODE* node = lh->buckets[i]; node != nullptr;) {
      TOLVANE_LH_NODE* next = node->next;
      visit(node->item);
      node = next;
    }
  }
}

}  // namespace

extern "C" void TOLVANE_LH_doall(TOLVANE_LHASH* lh, TOLVANE_LH_DOALL_FUNC func) {
  doall_util(lh, [func](void* item) { frame::invoke_callback(func, item); });
}

extern "C" void TOLVANE_LH_doall_arg(TOLVANE_LHASH* lh, TOLVANE_LH_DOALL_FUNCARG func, void* arg) {
  doall_util(lh, [func, arg](void* item) { frame::invoke_callback(func, item, arg); });
}

// Holds the result of the latest insert, delete or retrieve, as each of them resets it; read it
// before the next call.
extern "C" int TOLVANE_LH_error(TOLVANE_LHASH* lh) { return lh->error; }

extern "C" unsigned long TOLVANE_LH_num_items(const TOLVANE_LHASH* lh) {
  return lh != nullptr ? lh->num_items : 0;
}

extern "C" unsigned long TOLVANE_LH_get_down_load(const TOLVANE_LHASH* lh) {
  return lh->down_load;
}

// In the same 1/256 units as load_of. With 0, a deletion contracts the table only once the load
// itself comes out as 0.
extern "C" void TOLVANE_LH_set_down_load(TOLVANE_LHASH* lh, unsigned long down_load) {
  lh->down_load = static_cast<std::uint32_t>(down_load);
}
