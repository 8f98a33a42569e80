// Where the platform's calling convention (32-bit PowerPC SysV) puts the
// arguments of a call: eight general registers (64-bit integers in the
// aligned pairs r3/r4, r5/r6, r7/r8, r9/r10), eight floating-point
// registers, then the stack. A slot's stub kind follows from comparing the
// interface call (the interface first) with the operation's own call.
#pragma once

#include <array>
#include <type_traits>

namespace frame::slot_abi {

struct layout {
  int stack_words = 0;
  std::array<int, 16> pair_register{};  // per 64-bit integer argument: pair start, or -1: stack
  int pairs = 0;
};

template <class... A>
constexpr layout layout_of(bool interface_first) {
  layout out;
  int gpr = interface_first ? 1 : 0;
  int fpr = 0;
  [[maybe_unused]] auto place = [&]<class T>() {
    if constexpr (std::is_floating_point_v<T>) {
      if (fpr < 8) {
        ++fpr;
      } else if constexpr (sizeof(T) == 8) {
        out.stack_words += (out.stack_words & 1) + 2;
      } else {
        out.stack_words += 1;
      }
    } else if constexpr ((std::is_integral_v<T> || std::is_enum_v<T>) && sizeof(T) == 8) {
      gpr += gpr & 1;
      if (gpr <= 6) {
        out.pair_register[out.pairs++] = gpr;
        gpr += 2;
      } else {
        gpr = 8;
        out.pair_register[out.pairs++] = -1;
        out.stack_words += (out.stack_words & 1) + 2;
      }
    } else if (gpr < 8) {
      ++gpr;
    } else {
      ++out.stack_words;
    }
  };
  (place.template operator()<A>(), ...);
  return out;
}

template <class... A>
constexpr bool pairs_move() {
  constexpr layout interface_call = layout_of<A...>(true);
  constexpr layout operation_call = layout_of<A...>(false);
  for (int i = 0; i < interface_call.pairs; ++i) {
    if (interface_call.pair_register[i] != operation_call.pair_register[i]) return true;
  }
  return false;
}

enum class forward_kind { plain, pair64, stack_args };

// Whether a forwarding stub of this kind and extra word fits the
// operation's declaration.
template <forward_kind kind, unsigned extra, class R, class... A>
constexpr bool fits(R (*)(A...)) {
  constexpr int stack_words = layout_of<A...>(true).stack_words;
  constexpr bool moved = pairs_move<A...>();
  switch (kind) {
    case forward_kind::plain:
      return stack_words == 0 && !moved;
    case forward_kind::pair64:
      return stack_words == 0 && moved;
    case forward_kind::stack_args:
      return stack_words == static_cast<int>(extra);
  }
  return false;
}

}  // namespace frame::slot_abi
