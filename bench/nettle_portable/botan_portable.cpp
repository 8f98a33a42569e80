// Part of every program built against nettle's portable C: Botan runs its
// portable path too (its x86 feature bits cleared before main, after
// Botan's own start-up), so that each ratio of such a program compares
// portable code with portable code. libsodium has no portable path and
// keeps its default one.
#include "bench/portable_peers.h"

namespace {

const bool botan_features_cleared = [] {
  bench::clear_botan_features();
  return true;
}();

}  // namespace
