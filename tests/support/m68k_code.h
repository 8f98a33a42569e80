// 68k code for tests: a call through a library's jump table assembled
// from the instruction forms the stand-in's emulator runs, and probes that
// take an interface slot's place and record the arguments they receive.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "interfaces/quorza.h"
#include "platform/exec.h"

namespace qz_test {

enum m68k_reg : unsigned { D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5 };

// movea.l #base,a6; the registers; jsr -6n(a6); optionally move.l d1,d0;
// rts. Registers are numbered d0-d7 = 0-7, a0-a5 = 8-13.
class m68k_call_code {
 public:
  m68k_call_code(const void* base, unsigned entry) : base_(base), entry_(entry) {}

  m68k_call_code& set(unsigned reg, std::uint32_t value) {
    registers_.push_back({reg, value});
    return *this;
  }
  // The result is the caller's d1 instead of d0.
  m68k_call_code& answer_d1() {
    answer_d1_ = true;
    return *this;
  }

  // Runs the code under exec's emulator; d0 at its end.
  std::uint32_t run(ExecIFace* exec) {
    std::vector<std::uint8_t> code;
    auto word = [&](std::uint32_t w) {
      code.push_back(static_cast<std::uint8_t>(w >> 8));
      code.push_back(static_cast<std::uint8_t>(w));
    };
    auto long_word = [&](std::uint32_t l) {
      word(l >> 16);
      word(l & 0xFFFF);
    };
    word(0x2C7C);  // movea.l #imm,a6
    long_word(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(base_)));
    for (auto [reg, value] : registers_) {
      word(reg < 8 ? 0x203C | reg << 9 : 0x207C | (reg - 8) << 9);  // move.l / movea.l #imm
      long_word(value);
    }
    word(0x4EAE);  // jsr d16(a6)
    word(static_cast<std::uint16_t>(-static_cast<int>(6 * entry_)));
    if (answer_d1_) word(0x2001);  // move.l d1,d0
    word(0x4E75);  // rts
    const TagItem none[] = {{TAG_DONE, 0}};
    return exec->EmulateTags(exec, code.data(), none);
  }

 private:
  struct load {
    unsigned reg;
    std::uint32_t value;
  };
  const void* base_;
  unsigned entry_;
  std::vector<load> registers_;
  bool answer_d1_ = false;
};

// What the last probe received: each argument's bits (a pointer's address,
// a double's IEEE 754 bits, an integer zero- or sign-extended).
struct probe_record {
  int calls = 0;
  std::vector<std::uint64_t> arguments;
};
inline probe_record probe_seen;
// What a probe returns, cut to its result type.
inline std::uint64_t probe_result = 0;

template <class T>
std::uint64_t argument_bits(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<std::uintptr_t>(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return std::bit_cast<std::uint64_t>(static_cast<double>(value));
  } else {
    return static_cast<std::uint64_t>(value);
  }
}

template <class Method>
struct probe;
template <class R, class... A>
struct probe<R (*)(QuorzaIFace*, A...)> {
  static R call(QuorzaIFace*, A... args) {
    ++probe_seen.calls;
    probe_seen.arguments = {argument_bits(args)...};
    if constexpr (std::is_pointer_v<R>) {
      return reinterpret_cast<R>(static_cast<std::uintptr_t>(probe_result));
    } else if constexpr (!std::is_void_v<R>) {
      return static_cast<R>(probe_result);
    }
  }
};

// The probe in the place of a slot of the interface, until the end of the
// scope.
class slot_probe {
 public:
  slot_probe(QuorzaIFace* iface, std::size_t slot, APTR method)
      : iface_(iface), slot_(slot), saved_(QUORZA_SLOT(iface, slot)) {
    QUORZA_SLOT(iface, slot) = method;
    probe_seen = {};
  }
  ~slot_probe() { QUORZA_SLOT(iface_, slot_) = saved_; }
  slot_probe(const slot_probe&) = delete;
  slot_probe& operator=(const slot_probe&) = delete;

 private:
  QuorzaIFace* iface_;
  std::size_t slot_;
  APTR saved_;
};

#define QZ_SLOT_OF(member) \
  ((offsetof(QuorzaIFace, member) - offsetof(QuorzaIFace, iface_noop)) / sizeof(APTR))
#define QZ_PROBE(iface, member)                                         \
  ::qz_test::slot_probe probe_##member(iface, QZ_SLOT_OF(member),       \
      reinterpret_cast<APTR>(&::qz_test::probe<decltype(QuorzaIFace::member)>::call))

}  // namespace qz_test
