// exec's EmulateTags: runs 68k code with the start registers of the tags.
#include "platform/exec_calls.h"
#include "platform/m68k_machine.h"
#include "platform/tag_walk.h"

namespace standin {
namespace {

// d0-d7 and a0-a6 follow each other from EMUTAG_D0; a7 is the emulator's.
constexpr unsigned start_registers = 15;

}  // namespace

uint32 exec_emulate_tags(ExecIFace*, CONST_APTR code, const TagItem* tags) {
  M68kMachine machine(m68k_address(code));
  answer_tags(tags, [&machine](const TagItem& item) {
    Tag n = item.ti_Tag - EMUTAG_D0;
    if (item.ti_Tag < EMUTAG_D0 || n >= start_registers) {
      return false;
    }
    uint32 value = static_cast<uint32>(item.ti_Data);
    if (n < 8) {
      machine.d(n) = value;
    } else {
      machine.a(n - 8) = value;
    }
    return true;
  });
  return machine.run();
}

}  // namespace standin
