// Chooses the Poly1305 form once per key from the capability word. The
// floating-point form is the PowerPC one: only builds with the PowerPC back
// ends select it.
#include "crypto/poly1305/poly1305_core.h"
#include "crypto/ppc_arch.h"

extern "C" int poly1305_init(void* ctx, const unsigned char key[16], poly1305_funcs* func) {
#ifdef QZ_PPC_ASM
  if (*TOLVANE_ppccap_P & PPC_FPU) {
    poly1305_init_fpu(ctx, key);
    func->blocks = poly1305_blocks_fpu;
    func->emit = poly1305_emit_fpu;
    return 1;
  }
#endif
  poly1305_init_int(ctx, key);
  // Field by field: a constant pair of function addresses would be
  // writable data in position-independent code.
  func->blocks = poly1305_blocks_int;
  func->emit = poly1305_emit_int;
  return 1;
}
