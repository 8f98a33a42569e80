#include "crypto/bn/bn_local.h"
#include "crypto/ppc_arch.h"
#include "frame/globals.h"

OPENER_GLOBAL(std::uint32_t, TOLVANE_ppccap_P, 0);

void TOLVANE_cpuid_setup() {
  uint32 family = 0;
  uint32 vector_unit = 0;
  const TagItem questions[] = {{GCIT_Family, reinterpret_cast<std::uintptr_t>(&family)},
                               {GCIT_VectorUnit, reinterpret_cast<std::uintptr_t>(&vector_unit)},
                               {TAG_DONE, 0}};
  ExecIFace* exec = *frame::IExec;
  exec->GetCPUInfoTags(exec, questions);

  // Family 8 is the one without a floating-point unit; 5 and 7 have the
  // 64-bit one.
  if (family != 8) *TOLVANE_ppccap_P |= PPC_FPU;
  if (family == 5 || family == 7) *TOLVANE_ppccap_P |= PPC_FPU64;
  // The vector unit is usable from exec 51.12 on.
  const Library* exec_base = *frame::SysBase;
  bool exec_new_enough = exec_base->lib_Version > 51 ||
                         (exec_base->lib_Version == 51 && exec_base->lib_Revision > 11);
  if (vector_unit == VECTORTYPE_ALTIVEC && exec_new_enough) *TOLVANE_ppccap_P |= PPC_ALTIVEC;
}

// Montgomery word multiplication: the four-way routine for multiples of 4
// words (squares of multiples of 8 their own), the word-by-word one
// otherwise; below 4 words the caller's general path is quicker.
int bn_mul_mont(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                const BN_ULONG* n0, int num) {
  if (num < 4) return 0;
  if (num % 4 == 0) {
    if (num % 8 == 0 && ap == bp) return bn_sqr8x_mont(rp, ap, bp, np, n0, num);
    return bn_mul4x_mont_int(rp, ap, bp, np, n0, num);
  }
  return bn_mul_mont_int(rp, ap, bp, np, n0, num);
}
