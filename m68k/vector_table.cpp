// The 68k vector, generated from the slot table with the interface's own
// member list: one trap record per entry, the reserved entries sharing one.
#include "m68k/entry_stub.h"
#include "m68k/manager_stubs.h"
#include "m68k/trap_record.h"

namespace m68k {
namespace {

constexpr M68kTrapRecord open_record = m68k_trap_record(&m68k_open_stub);
constexpr M68kTrapRecord close_record = m68k_trap_record(&m68k_close_stub);
constexpr M68kTrapRecord expunge_record = m68k_trap_record(&m68k_expunge_stub);
constexpr M68kTrapRecord reserved_record = m68k_trap_record(&m68k_reserved_stub);
constexpr M68kTrapRecord null_record = m68k_trap_record(&m68k_null_stub);

#define QZ_M68K_ENTRY(entry, slot, member)                  \
  constexpr M68kTrapRecord entry_record_##entry = m68k_trap_record( \
      &m68k_entry_stub<entry, slot, decltype(QuorzaIFace::member)>::call);
#define QZ_M68K_RESERVED(entry)
#include "m68k/entries.inc"
#undef QZ_M68K_ENTRY
#undef QZ_M68K_RESERVED

}  // namespace

#define QZ_M68K_ENTRY(entry, slot, member) &entry_record_##entry,
#define QZ_M68K_RESERVED(entry) &null_record,
const M68kTrapRecord* const m68k_vector_table[m68k_entry_count + 1] = {
    &open_record,
    &close_record,
    &expunge_record,
    &reserved_record,
#include "m68k/entries.inc"
    reinterpret_cast<const M68kTrapRecord*>(VECTOR_END),
};
#undef QZ_M68K_ENTRY
#undef QZ_M68K_RESERVED

}  // namespace m68k
