// Which 68k registers carry an entry's arguments. The rule follows the
// operation's parameters in declaration order: pointers take a0-a3, every
// other parameter (and a pointer once a0-a3 are taken) the next data
// register, a 64-bit integer or a double the next two, high word first;
// after d7 comes a4. The entries listed in register_exceptions.h keep the
// registers their 68k callers were built with.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "m68k/register_exceptions.h"
#include "m68k/register_frame.h"

namespace m68k {

enum class m68k_kind : std::uint8_t { pointer, word, byte, half, pair, real };

constexpr bool takes_two_registers(m68k_kind kind) {
  return kind == m68k_kind::pair || kind == m68k_kind::real;
}

inline constexpr std::size_t m68k_max_arguments = 13;
inline constexpr std::uint8_t no_register = 0xFF;

// The register of each argument (the first of a pair). An argument the
// registers cannot hold gets no_register and leaves the assignment
// incomplete.
struct m68k_assignment {
  std::array<std::uint8_t, m68k_max_arguments> registers{};
  std::size_t count = 0;
  bool complete = true;

  constexpr bool operator==(const m68k_assignment&) const = default;
};

constexpr m68k_assignment m68k_assign_by_rule(std::span<const m68k_kind> kinds) {
  m68k_assignment out;
  unsigned next_address = a0;
  unsigned next_data = d0;
  bool a4_taken = false;
  for (m68k_kind kind : kinds) {
    std::uint8_t reg = no_register;
    if (kind == m68k_kind::pointer && next_address <= a3) {
      reg = static_cast<std::uint8_t>(next_address++);
    } else if (takes_two_registers(kind)) {
      if (next_data + 1 <= d7) {
        reg = static_cast<std::uint8_t>(next_data);
        next_data += 2;
      }
    } else if (next_data <= d7) {
      reg = static_cast<std::uint8_t>(next_data++);
    } else if (!a4_taken) {
      reg = a4;
      a4_taken = true;
    }
    out.complete = out.complete && reg != no_register;
    if (out.count < m68k_max_arguments) out.registers[out.count] = reg;
    ++out.count;
  }
  out.complete = out.complete && out.count <= m68k_max_arguments;
  return out;
}

// The registers of an entry's arguments of these kinds.
constexpr m68k_assignment m68k_assign(unsigned entry, std::span<const m68k_kind> kinds) {
  std::size_t found = m68k_find_register_exception(entry);
  if (found == m68k_no_register_exception) return m68k_assign_by_rule(kinds);
  const m68k_register_exception& exception = m68k_register_exceptions[found];
  m68k_assignment out;
  out.count = exception.count;
  for (std::size_t i = 0; i < exception.count; ++i) out.registers[i] = exception.registers[i];
  // The listed registers must be as many as the arguments, a pair starting
  // at a data register that has a successor.
  out.complete = exception.count == kinds.size();
  for (std::size_t i = 0; out.complete && i < kinds.size(); ++i) {
    out.complete = !takes_two_registers(kinds[i]) || out.registers[i] < d7;
  }
  return out;
}

}  // namespace m68k
