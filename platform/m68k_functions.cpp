// 68k functions sit in a region of the stand-in's own memory, one word
// each, so that their addresses are distinct from any native code. On the
// 64-bit host no address fits a 68k register, so all code counts as native.
#include "platform/m68k_functions.h"

#include <array>
#include <mutex>

#include "platform/exec_calls.h"
#include "platform/fatal.h"
#include "platform/held.h"

namespace standin {
namespace {

constexpr std::size_t slot_size = 4;
constexpr std::size_t slot_count = 1024;
// Never handed out: M68kMachine::run stops when the program counter reaches this address, so a
// function here could not be called.
constexpr std::size_t return_slot = 0;

alignas(slot_size) unsigned char region[slot_size * slot_count];

std::mutex functions_lock;
// Indexed by slot and guarded by functions_lock; a null handler marks a free slot.
std::array<M68kFunction, slot_count> functions{};

std::uintptr_t region_start() { return reinterpret_cast<std::uintptr_t>(region); }

// Rounds down, so offsets 8 to 11 all give slot 2. The address must lie in the region, or the
// subtraction may wrap.
std::size_t slot_of(std::uintptr_t address) { return (address - region_start()) / slot_size; }

// The range test comes first because the other two rely on it. Offset 8 passes; 9 is inside a slot
// and 0 is the return slot.
bool is_slot_start(std::uintptr_t address) {
  return in_m68k_region(address) && (address - region_start()) % slot_size == 0 &&
         slot_of(address) != return_slot;
}

}  // namespace

bool in_m68k_region(std::uintptr_t address) {
  return address >= region_start() && address < region_start() + sizeof region;
}

std::uintptr_t emulator_return_address() { return region_start() + return_slot * slot_size; }

// Returns a copy, so the lock is released before the handler runs and a handler may itself
// register or free functions.
M68kFunction m68k_function_at(std::uintptr_t address) {
  std::lock_guard guard(functions_lock);
  if (!is_slot_start(address) || functions[slot_of(address)].handler == nullptr) {
    fatal("EmulateTags: no 68k function at 0x%08llX", static_cast<unsigned long long>(address));
  }
  return functions[slot_of(address)];
}

int32 exec_is_native(ExecIFace*, CONST_APTR code) {
  if constexpr (sizeof(void*) > sizeof(uint32)) {
    return 1;
  } else {
    return in_m68k_region(reinterpret_cast<std::uintptr_t>(code)) ? 0 : 1;
  }
}

}  // namespace standin

// Takes the lowest free slot, so a freed address can soon belong to another function. With slot 0
// reserved, 1023 functions fit at once.
APTR standin_m68k_function(M68kHandler handler, void* user) {
  using namespace standin;
  if (handler == nullptr) {
    fatal("standin_m68k_function: no handler");
  }
  std::lock_guard guard(functions_lock);
  for (std::size_t slot = return_slot + 1; slot < slot_count; ++slot) {
    if (functions[slot].handler == nullptr) {
      functions[slot] = {handler, user};
      count_up(Held::m68k_function);
      return region + slot * slot_size;
    }
  }
  fatal("standin_m68k_function: all %zu 68k functions are in use", slot_count - 1);
}

// A null pointer, an address inside a slot or a second free of the same function all end in fatal.
void standin_m68k_function_free(APTR function) {
  using namespace standin;
  auto address = reinterpret_cast<std::uintptr_t>(function);
  std::lock_guard guard(functions_lock);
  if (!is_slot_start(address) || functions[slot_of(address)].handler == nullptr) {
    fatal("standin_m68k_function_free: %p is not a 68k function", function);
  }
  functions[slot_of(address)] = {};
  count_down(Held::m68k_function);
}
