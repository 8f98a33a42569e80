#include "platform/m68k_machine.h"

#include <cstring>

#include "platform/fatal.h"
#include "platform/m68k_functions.h"

namespace standin {
namespace {

constexpr std::size_t stack_size = 64 * 1024;

const unsigned char* host_memory(uint32 address) {
  return reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(address));
}

uint32 read_big_endian(const unsigned char* bytes) {
  return uint32{bytes[0]} << 24 | uint32{bytes[1]} << 16 | uint32{bytes[2]} << 8 | bytes[3];
}

uint32 sign_extended(uint16 word) { return static_cast<uint32>(static_cast<int32>(static_cast<int16>(word))); }

}  // namespace

uint32 m68k_address(const void* host) {
  auto address = reinterpret_cast<std::uintptr_t>(host);
  if (address > UINT32_MAX) {
    fatal("EmulateTags: host address %p does not fit a 68k register", host);
  }
  return static_cast<uint32>(address);
}

M68kMachine::M68kMachine(uint32 pc)
    : stack_(stack_size), stack_start_(m68k_address(stack_.data())), pc_(pc) {
  registers_.stack_end = m68k_address(stack_.data() + stack_.size());
  registers_.a[7] = registers_.stack_end;
  push(static_cast<uint32>(emulator_return_address()));
}

uint32 M68kMachine::run() {
  for (;;) {
    if (pc_ == emulator_return_address()) {
      return registers_.d[0];
    }
    if (in_m68k_region(pc_)) {
      call_function();
      continue;
    }
    uint32 at = pc_;
    uint16 op = fetch();
    unsigned low_register = op & 7;
    if (op == 0x4E75) {  // rts
      pc_ = pop();
    } else if ((op & 0xFFF8) == 0x4E90) {  // jsr (An)
      push(pc_);
      pc_ = registers_.a[low_register];
    } else if ((op & 0xFFF8) == 0x4EA8) {  // jsr d16(An)
      uint32 target = registers_.a[low_register] + sign_extended(fetch());
      push(pc_);
      pc_ = target;
    } else if (op == M68K_JMP_ABSOLUTE) {  // jmp (xxx).l
      pc_ = fetch_long();
    } else if (op == M68K_TRAP_INSTRUCTION >> 16 && fetch() == (M68K_TRAP_INSTRUCTION & 0xFFFF)) {
      call_trap(at);
    } else if ((op & 0xF1FF) == 0x203C) {  // move.l #imm,Dn
      registers_.d[(op >> 9) & 7] = fetch_long();
    } else if ((op & 0xF1FF) == 0x207C) {  // movea.l #imm,An
      registers_.a[(op >> 9) & 7] = fetch_long();
    } else if ((op & 0xF1F8) == 0x2000) {  // move.l Dn,Dm
      registers_.d[(op >> 9) & 7] = registers_.d[low_register];
    } else if ((op & 0xFFF8) == 0x4ED0) {  // jmp (An)
      pc_ = registers_.a[low_register];
    } else if ((op & 0xFFF8) == 0x48E0) {  // movem.l <list>,-(An)
      movem_predecrement(low_register, fetch());
    } else if ((op & 0xF1F8) == 0x5088) {  // addq.l #q,An (q = 0 means 8)
      uint32 quick = (op >> 9) & 7;
      registers_.a[low_register] += quick == 0 ? 8 : quick;
    } else if ((op & 0xF1FF) == 0xD0FC) {  // adda.w #imm,An: the word is sign-extended
      registers_.a[(op >> 9) & 7] += sign_extended(fetch());
    } else {
      fatal("EmulateTags: unknown 68k instruction %04X at 0x%08X", op, at);
    }
  }
}

uint16 M68kMachine::fetch() {
  const unsigned char* bytes = host_memory(pc_);
  pc_ += 2;
  return static_cast<uint16>(bytes[0] << 8 | bytes[1]);
}

uint32 M68kMachine::fetch_long() {
  uint32 high = fetch();
  return high << 16 | fetch();
}

void M68kMachine::push(uint32 value) {
  registers_.a[7] -= 4;
  write_stack(registers_.a[7], value);
}

uint32 M68kMachine::pop() {
  uint32 value = read_stack(registers_.a[7]);
  registers_.a[7] += 4;
  return value;
}

uint32 M68kMachine::read_stack(uint32 address) const {
  if (address < stack_start_ || address > registers_.stack_end - 4) {
    fatal("EmulateTags: 68k stack read at 0x%08X outside the emulator's stack", address);
  }
  return read_big_endian(host_memory(address));
}

void M68kMachine::write_stack(uint32 address, uint32 value) {
  if (address < stack_start_ || address > registers_.stack_end - 4) {
    fatal("EmulateTags: 68k write at 0x%08X outside the emulator's stack", address);
  }
  unsigned char* bytes = stack_.data() + (address - stack_start_);
  bytes[0] = static_cast<unsigned char>(value >> 24);
  bytes[1] = static_cast<unsigned char>(value >> 16);
  bytes[2] = static_cast<unsigned char>(value >> 8);
  bytes[3] = static_cast<unsigned char>(value);
}

// The handler stands for a whole 68k function: its result is d0, then it
// returns to its caller.
void M68kMachine::call_function() {
  M68kFunction function = m68k_function_at(pc_);
  registers_.d[0] = function.handler(&registers_, function.user);
  pc_ = pop();
}

// A trap record at the given address: after the instruction words, the
// trap type and the native function, which receives the register frame;
// its result becomes d0 and the call returns to the 68k caller. The
// function may change other registers of the frame.
void M68kMachine::call_trap(uint32 record) {
  uint16 type = fetch();
  if (type != M68K_TRAP_TYPE_NATIVE) {
    fatal("EmulateTags: trap record at 0x%08X has type %u", record, type);
  }
  using TrapFunction = uint32 (*)(void* frame);
  TrapFunction function;
  std::memcpy(&function, host_memory(pc_), sizeof function);
  registers_.d[0] = function(&registers_);
  pc_ = pop();
}

// The list's bit 15 is d0 and bit 0 is a7. The highest register goes to
// the highest address, so d0 ends lowest; a listed An is stored with its
// value from before the instruction.
void M68kMachine::movem_predecrement(unsigned an, uint16 mask) {
  uint32 address = registers_.a[an];
  for (unsigned bit = 0; bit < 16; ++bit) {
    if ((mask & (1u << bit)) != 0) {
      uint32 value = bit < 8 ? registers_.a[7 - bit] : registers_.d[15 - bit];
      address -= 4;
      write_stack(address, value);
    }
  }
  registers_.a[an] = address;
}

}  // namespace standin

uint32 M68kCall::stack_word(unsigned i) const {
  uint32 address = a[7] + 4 + 4 * i;
  if (address < a[7] || address > stack_end - 4) {
    standin::fatal("M68kCall::stack_word(%u): 0x%08X lies beyond the 68k stack", i, address);
  }
  return standin::read_big_endian(standin::host_memory(address));
}
