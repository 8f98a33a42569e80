// The native stub of a 68k entry that reaches slot Slot of the interface
// "main". Method is the interface member's type, so that the registers
// follow the operation's own parameters; a slot whose operation is not
// built (an untyped member) is called without arguments, as the shared
// reserved stub it leads to takes none.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "interfaces/quorza.h"
#include "m68k/library_interfaces.h"
#include "m68k/register_assignment.h"

namespace m68k {

template <class T>
constexpr m68k_kind kind_of() {
  if constexpr (std::is_pointer_v<T>) {
    return m68k_kind::pointer;
  } else if constexpr (std::is_floating_point_v<T>) {
    static_assert(sizeof(T) == 8, "68k callers pass floating-point values as doubles");
    return m68k_kind::real;
  } else {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "68k callers pass integers, pointers or doubles");
    if constexpr (sizeof(T) == 1) return m68k_kind::byte;
    if constexpr (sizeof(T) == 2) return m68k_kind::half;
    if constexpr (sizeof(T) == 8) return m68k_kind::pair;
    return m68k_kind::word;
  }
}

// The argument of type T from its register (and the next one for a pair).
template <class T>
T m68k_argument(const M68kRegisterFrame& frame, std::uint8_t reg) {
  if (reg == no_register) return T{};
  std::uint32_t first = frame.word(reg);
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(static_cast<std::uintptr_t>(first));
  } else if constexpr (kind_of<T>() == m68k_kind::pair || kind_of<T>() == m68k_kind::real) {
    std::uint64_t bits = std::uint64_t{first} << 32 | frame.word(reg + 1u);
    if constexpr (std::is_floating_point_v<T>) {
      return std::bit_cast<T>(bits);
    } else {
      return static_cast<T>(bits);
    }
  } else if constexpr (sizeof(T) == 1) {
    return static_cast<T>(first & 0xFFu);
  } else if constexpr (sizeof(T) == 2) {
    return static_cast<T>(first & 0xFFFFu);
  } else {
    return static_cast<T>(first);
  }
}

// The result word for d0; a 64-bit result also hands its low word back in
// d1, where 68k code looks for the second word of a 64-bit value.
template <class R, class Call>
std::uint32_t m68k_result(M68kRegisterFrame* frame, Call&& call) {
  if constexpr (std::is_void_v<R>) {
    call();
    return 0;
  } else if constexpr (std::is_pointer_v<R>) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(call()));
  } else if constexpr (sizeof(R) == 8) {
    static_assert(std::is_integral_v<R>, "a 64-bit result is an integer");
    auto value = static_cast<std::uint64_t>(call());
    frame->d[1] = static_cast<std::uint32_t>(value);
    return static_cast<std::uint32_t>(value >> 32);
  } else {
    static_assert(std::is_integral_v<R> || std::is_enum_v<R>, "a result is an integer or a pointer");
    return static_cast<std::uint32_t>(call());
  }
}

template <unsigned Entry, unsigned Slot, class Method>
struct m68k_entry_stub;

template <unsigned Entry, unsigned Slot, class R, class... A>
struct m68k_entry_stub<Entry, Slot, R (*)(QuorzaIFace*, A...)> {
  static constexpr std::array<m68k_kind, sizeof...(A)> kinds{kind_of<A>()...};
  static constexpr m68k_assignment assignment = m68k_assign(Entry, kinds);
#if defined(__powerpc__) && !defined(__powerpc64__)
  // Elsewhere the integer widths differ from the platform's, so only the
  // platform's own target can hold a declaration to its registers.
  static_assert(assignment.complete, "the operation's arguments do not fit its 68k registers");
#endif

  static std::uint32_t call(M68kRegisterFrame* frame) {
    QuorzaIFace* main = main_interface_of(*frame);
    auto operation = reinterpret_cast<R (*)(QuorzaIFace*, A...)>(QUORZA_SLOT(main, Slot));
    return call_with(frame, main, operation, std::index_sequence_for<A...>{});
  }

 private:
  template <std::size_t... I>
  static std::uint32_t call_with(M68kRegisterFrame* frame, QuorzaIFace* main, R (*operation)(QuorzaIFace*, A...),
                                 std::index_sequence<I...>) {
    return m68k_result<R>(frame, [&] {
      return operation(main, m68k_argument<A>(*frame, register_of(I))...);
    });
  }

  static constexpr std::uint8_t register_of(std::size_t i) {
    return i < m68k_max_arguments ? assignment.registers[i] : no_register;
  }
};

template <unsigned Entry, unsigned Slot>
struct m68k_entry_stub<Entry, Slot, APTR> {
  static std::uint32_t call(M68kRegisterFrame* frame) {
    QuorzaIFace* main = main_interface_of(*frame);
    return reinterpret_cast<std::uint32_t (*)(QuorzaIFace*)>(QUORZA_SLOT(main, Slot))(main);
  }
};

}  // namespace m68k
