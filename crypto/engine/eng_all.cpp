// Loading of the built-in engines.
#include "crypto/ppc_arch.h"
#include "tolvane/crypto.h"
#include "tolvane/engine.h"

namespace {

// Every built-in engine option of library initialisation: 0x200, 0x400
// (TOLVANE_INIT_ENGINE_DYNAMIC), 0x1000, 0x2000 and 0x4000.
constexpr uint64_t builtin_engine_options = 0x7600;

}  // namespace

extern "C" void ENGINE_load_builtin_engines(void) {
  TOLVANE_cpuid_setup();
  TOLVANE_init_crypto(builtin_engine_options, nullptr);
}
