// The stub kind that the platform's calling convention gives a declaration.
#include <gtest/gtest.h>

#include <cstdint>

#include "frame/slot_abi.h"

namespace {

using frame::slot_abi::fits;
using frame::slot_abi::forward_kind;
using std::int32_t;
using std::int64_t;
using std::uint64_t;

int32_t seven_words(void*, void*, int32_t, void*, int32_t, int32_t, void*) { return 0; }
int32_t eight_words(void*, void*, int32_t, void*, int32_t, int32_t, char, void*) { return 0; }
int32_t thirteen_words(void*, int32_t, void*, int32_t, void*, int32_t, void*, int32_t, void*, int32_t, void*,
                       int32_t, void*) {
  return 0;
}
int32_t pair_stays(void*, int64_t) { return 0; }
int32_t pair_moves(uint64_t, const void*) { return 0; }
int32_t pair_after_two(void*, void*, uint64_t) { return 0; }
int32_t pair_after_three(void*, void*, void*, uint64_t) { return 0; }
double with_double(void*, double, int32_t) { return 0; }

TEST(SlotAbi, StubKindFollowsFromTheDeclaration) {
  static_assert(fits<forward_kind::plain, 0>(&seven_words));
  static_assert(fits<forward_kind::stack_args, 1>(&eight_words));
  static_assert(!fits<forward_kind::plain, 0>(&eight_words));
  static_assert(fits<forward_kind::stack_args, 6>(&thirteen_words));
  // The pair sits in r5/r6 in both calls.
  static_assert(fits<forward_kind::plain, 0>(&pair_stays));
  // r3/r4 for the operation, r5/r6 through the interface.
  static_assert(fits<forward_kind::pair64, 0>(&pair_moves));
  // r5/r6 for the operation, r7/r8 through the interface; with a third
  // word in front both calls use r7/r8.
  static_assert(fits<forward_kind::pair64, 0>(&pair_after_two));
  static_assert(fits<forward_kind::plain, 0>(&pair_after_three));
  static_assert(fits<forward_kind::plain, 0>(&with_double));
  SUCCEED();
}

}  // namespace
