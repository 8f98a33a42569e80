// Chooses the ChaCha20 form at every call from the capability word. The
// AltiVec form exists only in builds with the PowerPC back ends.
#include "crypto/chacha/chacha.h"
#include "crypto/ppc_arch.h"

extern "C" void ChaCha20_ctr32(unsigned char* out, const unsigned char* in, size_t len,
                               const std::uint32_t key[8], const std::uint32_t counter[4]) {
#ifdef QZ_PPC_ASM
  if (*TOLVANE_ppccap_P & PPC_ALTIVEC) {
    ChaCha20_ctr32_vmx(out, in, len, key, counter);
    return;
  }
#endif
  ChaCha20_ctr32_int(out, in, len, key, counter);
}
