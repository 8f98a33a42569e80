// A table's counters and bucket occupancy, printed to a BIO.
#include "crypto/lhash/lh_local.h"
#include "tolvane/bio.h"

namespace {

// Walks the whole chain, so its cost grows with the length; an empty bucket gives 0.
unsigned chain_length(const TOLVANE_LH_NODE* node) {
  unsigned n = 0;
  for (; node != nullptr; node = node->next) ++n;
  return n;
}

}  // namespace

extern "C" void TOLVANE_LH_stats_bio(const TOLVANE_LHASH* lh, BIO* out) {
  BIO_printf(out, "num_items             = %lu\n", lh->num_items);
  BIO_printf(out, "num_nodes             = %u\n", lh->num_nodes);
  BIO_printf(out, "num_alloc_nodes       = %u\n", lh->num_alloc_nodes);
  BIO_printf(out, "num_expands           = %lu\n", lh->num_expands);
  BIO_printf(out, "num_expand_reallocs   = %lu\n", lh->num_expand_reallocs);
  BIO_printf(out, "num_contracts         = %lu\n", lh->num_contracts);
  BIO_printf(out, "num_contract_reallocs = %lu\n", lh->num_contract_reallocs);
  BIO_printf(out, "num_hash_calls        = %lu\n", lh->num_hash_calls);
  BIO_printf(out, "num_comp_calls        = %lu\n", lh->num_comp_calls);
  BIO_printf(out, "num_insert            = %lu\n", lh->num_insert);
  BIO_printf(out, "num_replace           = %lu\n", lh->num_replace);
  BIO_printf(out, "num_delete            = %lu\n", lh->num_delete);
  BIO_printf(out, "num_no_delete         = %lu\n", lh->num_no_delete);
  BIO_printf(out, "num_retrieve          = %lu\n", lh->num_retrieve);
  BIO_printf(out, "num_retrieve_miss     = %lu\n", lh->num_retrieve_miss);
  BIO_printf(out, "num_hash_comps        = %lu\n", lh->num_hash_comps);
}

// Covers only the buckets in use. The allocated array is longer, but the slots past num_nodes hold
// no chains yet.
extern "C" void TOLVANE_LH_node_stats_bio(const TOLVANE_LHASH* lh, BIO* out) {
  for (std::uint32_t i = 0; i < lh->num_nodes; ++i) {
    BIO_printf(out, "node %6u -> %3u\n", static_cast<unsigned>(i), chain_length(lh->buckets[i]));
  }
}

extern "C" void TOLVANE_LH_node_usage_stats_bio(const TOLVANE_LHASH* lh, BIO* out) {
  std::uint32_t total = 0;
  std::uint32_t used = 0;
  for (std::uint32_t i = 0; i < lh->num_nodes; ++i) {
    unsigned n = chain_length(lh->buckets[i]);
    // Empty buckets are left out of used, which makes the second load figure an average over
    // occupied chains only.
    if (n == 0) continue;
    ++used;
    total += n;
  }
  BIO_printf(out, "%lu nodes used out of %u\n", used, lh->num_nodes);
  BIO_printf(out, "%lu items\n", total);
  // An empty table stops here, as the averages below would divide by zero.
  if (used == 0) return;
  // Two decimals from integer arithmetic, cut off rather than rounded. With 12 items in 8 buckets,
  // 5 of them occupied, the load is 1.50 (12 / 8) and the actual load 2.40 (12 / 5): the average
  // chain a lookup meets when its bucket is not empty.
  BIO_printf(out, "load %d.%02d  actual load %d.%02d\n", static_cast<int>(total / lh->num_nodes),
             static_cast<int>((total % lh->num_nodes) * 100 / lh->num_nodes), static_cast<int>(total / used),
             static_cast<int>((total % used) * 100 / used));
}
