// The table record and its chain nodes.
#pragma once

#include <cstdint>

#include "tolvane/lhash.h"

struct TOLVANE_LH_NODE {
  void* item;
  TOLVANE_LH_NODE* next;
  std::uint32_t hash;  // the item's full hash, kept for splits and quick misses
};

struct lhash_st {
  TOLVANE_LH_NODE** buckets;
  TOLVANE_LH_COMPFUNC comp;
  TOLVANE_LH_HASHFUNC hash;
  std::uint32_t num_nodes;        // buckets in use: pmax + split
  std::uint32_t num_alloc_nodes;  // always 2 * pmax
  std::uint32_t split;            // next bucket to split
  std::uint32_t pmax;             // buckets at the start of this cycle of splits
  std::uint32_t up_load;          // items * 256 / buckets at which an insert grows
  std::uint32_t down_load;        // at or below which a delete shrinks
  std::uint32_t num_items;
  std::uint32_t num_expands;
  std::uint32_t num_expand_reallocs;
  std::uint32_t num_contracts;
  std::uint32_t num_contract_reallocs;
  std::uint32_t num_hash_calls;
  std::uint32_t num_comp_calls;
  std::uint32_t num_insert;
  std::uint32_t num_replace;
  std::uint32_t num_delete;
  std::uint32_t num_no_delete;
  std::uint32_t num_retrieve;
  std::uint32_t num_retrieve_miss;
  std::uint32_t num_hash_comps;
  std::int32_t error;  // allocation failures of the last operation
};

// As TOLVANE_LH_strhash, with ASCII letters taken in lower case.
unsigned long tolv_lh_strcasehash(const char* text);
