// A small open-addressing table from pointer keys to pointer values, with
// double hashing: the task table. The caller holds the lock that guards it.
#pragma once

#include <cstdint>

using ptr_table_alloc_fn = void* (*)(std::uint32_t size);
using ptr_table_free_fn = void (*)(void* memory);
using ptr_table_accept_fn = bool (*)(void* value);
using ptr_table_visit_fn = void (*)(void* key, void* value, void* arg);

struct PtrTableSlot {
  std::uintptr_t key;  // 0 empty, 1 deleted, else a live key
  void* value;
};

struct PtrTable {
  std::int32_t min_size;
  std::int32_t size;
  std::int32_t count;
  std::int32_t busy;  // visits in progress
  ptr_table_alloc_fn alloc_fn;
  ptr_table_free_fn free_fn;
  PtrTableSlot* slots;
};

PtrTable* ptr_table_new(std::int32_t size, ptr_table_alloc_fn alloc_fn, ptr_table_free_fn free_fn);
void ptr_table_free(PtrTable* table);
int ptr_table_insert(PtrTable* table, const void* key, void* value);
void* ptr_table_find(PtrTable* table, const void* key, ptr_table_accept_fn accept);
void ptr_table_remove(PtrTable* table, const void* key, const void* value);
void ptr_table_foreach(PtrTable* table, ptr_table_visit_fn visit, void* arg);
