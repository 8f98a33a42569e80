// A minimal 68k: the register frame, a big-endian stack of its own, the
// few instruction forms of the library's trampolines (movem.l to a
// predecremented address register, jsr and jmp through an address
// register, addq.l and adda.w to an address register, rts), those of a
// call through a library's jump table (move.l and movea.l of an immediate,
// move.l between data registers, jsr d16(An), jmp to an absolute address)
// and the trap records that lead to native functions. Any other
// instruction aborts, naming its opcode and address.
#pragma once

#include <vector>

#include "platform/standin.h"

namespace standin {

class M68kMachine {
 public:
  // Ready to run the code at pc; a7 points at the return address that
  // ends the run.
  explicit M68kMachine(uint32 pc);

  uint32& d(unsigned n) { return registers_.d[n]; }
  uint32& a(unsigned n) { return registers_.a[n]; }
  // Runs until the code returns to the end address; the result is d0.
  uint32 run();

 private:
  uint16 fetch();
  uint32 fetch_long();
  void push(uint32 value);
  uint32 pop();
  uint32 read_stack(uint32 address) const;
  void write_stack(uint32 address, uint32 value);
  void call_function();
  void call_trap(uint32 record);
  void movem_predecrement(unsigned an, uint16 mask);

  std::vector<unsigned char> stack_;
  uint32 stack_start_;
  M68kCall registers_{};
  uint32 pc_;
};

// The 68k address of host memory; aborts when the host address is wider.
uint32 m68k_address(const void* host);

}  // namespace standin
