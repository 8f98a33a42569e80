#include "frame/ptr_table.h"

#include <cstddef>
#include <limits>

#include "frame/callback.h"

namespace {

constexpr std::uintptr_t kEmptyKey = 0;
constexpr std::uintptr_t kDeletedKey = 1;

// Double hashing: addresses are 8-byte aligned, so their low three bits
// carry nothing. Each pass follows the step; a new pass starts one slot
// further on, so a step that shares a factor with the size still reaches
// every slot. The first `size` positions cover every slot exactly once, and
// any further pass would only repeat them, so the walk stops there.
class ProbeWalk {
 public:
  ProbeWalk(std::uintptr_t key, std::int32_t size)
      : size_(static_cast<std::uintptr_t>(size)),
        step_((key / 8) % (size_ - 2) + 1),
        pass_start_((key / 8) % size_),
        index_(pass_start_),
        left_(size_) {}

  bool done() const { return left_ == 0; }
  std::uintptr_t index() const { return index_; }

  void next() {
    --left_;
    index_ = (index_ + step_) % size_;
    if (index_ == pass_start_) {
      pass_start_ = (pass_start_ + 1) % size_;
      index_ = pass_start_;
    }
  }

 private:
  std::uintptr_t size_;
  std::uintptr_t step_;
  std::uintptr_t pass_start_;
  std::uintptr_t index_;
  std::uintptr_t left_;
};

std::uintptr_t key_bits(const void* key) { return reinterpret_cast<std::uintptr_t>(key); }

// Sizes whose byte count does not fit the allocator's 32-bit argument fail
// like an allocation.
PtrTableSlot* alloc_slots(ptr_table_alloc_fn alloc_fn, std::int64_t size) {
  constexpr std::int64_t kMaxSlots =
      std::numeric_limits<std::uint32_t>::max() / sizeof(PtrTableSlot);
  if (size > kMaxSlots) return nullptr;
  const auto bytes =
      static_cast<std::uint32_t>(static_cast<std::size_t>(size) * sizeof(PtrTableSlot));
  auto* slots = static_cast<PtrTableSlot*>(frame::invoke_callback(alloc_fn, bytes));
  if (slots == nullptr) return nullptr;
  for (std::int64_t i = 0; i < size; ++i) slots[i] = PtrTableSlot{kEmptyKey, nullptr};
  return slots;
}

bool place(PtrTableSlot* slots, std::int32_t size, std::uintptr_t key, void* value) {
  for (ProbeWalk walk(key, size); !walk.done(); walk.next()) {
    PtrTableSlot& slot = slots[walk.index()];
    if (slot.key == kEmptyKey || slot.key == kDeletedKey) {
      slot = PtrTableSlot{key, value};
      return true;
    }
  }
  return false;
}

// On an allocation failure the old array stays as it was.
bool rehash(PtrTable* table, std::int64_t new_size) {
  PtrTableSlot* fresh = alloc_slots(table->alloc_fn, new_size);
  if (fresh == nullptr) return false;
  const auto size = static_cast<std::int32_t>(new_size);
  // The new array holds at most half as many pairs as slots, so every
  // pair finds room.
  for (std::int32_t i = table->size - 1; i >= 0; --i) {
    const PtrTableSlot& slot = table->slots[i];
    if (slot.key > kDeletedKey) place(fresh, size, slot.key, slot.value);
  }
  frame::invoke_callback(table->free_fn, static_cast<void*>(table->slots));
  table->slots = fresh;
  table->size = size;
  return true;
}

void shrink_if_sparse(PtrTable* table) {
  const std::int64_t size = table->size;
  if (4 * std::int64_t{table->count} < size && size > 2 * std::int64_t{table->min_size}) {
    rehash(table, (size + 1) / 2 - 1);
  }
}

template <class Accept>
PtrTableSlot* find_slot(PtrTable* table, std::uintptr_t key, Accept accept) {
  for (ProbeWalk walk(key, table->size); !walk.done(); walk.next()) {
    PtrTableSlot& slot = table->slots[walk.index()];
    if (slot.key == kEmptyKey) return nullptr;
    if (slot.key != kDeletedKey && slot.key == key && accept(slot.value)) return &slot;
  }
  return nullptr;
}

}  // namespace

// The step needs at least three slots (it is taken modulo size - 2).
PtrTable* ptr_table_new(std::int32_t size, ptr_table_alloc_fn alloc_fn, ptr_table_free_fn free_fn) {
  if (size < 3) return nullptr;
  auto* table = static_cast<PtrTable*>(
      frame::invoke_callback(alloc_fn, static_cast<std::uint32_t>(sizeof(PtrTable))));
  if (table == nullptr) return nullptr;
  PtrTableSlot* slots = alloc_slots(alloc_fn, size);
  if (slots == nullptr) {
    frame::invoke_callback(free_fn, static_cast<void*>(table));
    return nullptr;
  }
  *table = PtrTable{size, size, 0, 0, alloc_fn, free_fn, slots};
  return table;
}

void ptr_table_free(PtrTable* table) {
  if (table == nullptr) return;
  ptr_table_free_fn free_fn = table->free_fn;
  frame::invoke_callback(free_fn, static_cast<void*>(table->slots));
  frame::invoke_callback(free_fn, static_cast<void*>(table));
}

// Keys 0 and 1 mark empty and deleted slots and cannot be stored.
int ptr_table_insert(PtrTable* table, const void* key, void* value) {
  const std::uintptr_t bits = key_bits(key);
  if (table->busy != 0 || bits <= kDeletedKey) return 0;
  if (2 * std::int64_t{table->count} > table->size &&
      !rehash(table, 2 * std::int64_t{table->size} + 1)) {
    return 0;
  }
  if (!place(table->slots, table->size, bits, value)) return 0;
  ++table->count;
  return 1;
}

void* ptr_table_find(PtrTable* table, const void* key, ptr_table_accept_fn accept) {
  PtrTableSlot* slot = find_slot(table, key_bits(key), [accept](void* value) {
    return accept == nullptr || frame::invoke_callback(accept, value);
  });
  return slot == nullptr ? nullptr : slot->value;
}

void ptr_table_remove(PtrTable* table, const void* key, const void* value) {
  PtrTableSlot* slot = find_slot(table, key_bits(key),
                                 [value](void* held) { return value == nullptr || held == value; });
  if (slot == nullptr) return;
  slot->key = kDeletedKey;
  --table->count;
  if (table->busy == 0) shrink_if_sparse(table);
}

// While a visit runs, removals only mark slots and inserts fail, so the
// array stays put and the visit sees each pair live at its start once.
void ptr_table_foreach(PtrTable* table, ptr_table_visit_fn visit, void* arg) {
  ++table->busy;
  for (std::int32_t i = table->size - 1; i >= 0; --i) {
    const PtrTableSlot slot = table->slots[i];
    if (slot.key > kDeletedKey) {
      frame::invoke_callback(visit, reinterpret_cast<void*>(slot.key), slot.value, arg);
    }
  }
  --table->busy;
  if (table->busy == 0) shrink_if_sparse(table);
}
