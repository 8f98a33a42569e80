// Chooses the ChaCha20 form at every call from the capability word. The
// AltiVec form exists only in builds with the PowerPC back ends.
#include "crypto/chacha/chacha.h"
#include "crypto/ppc_arch.h"

extern "C" chacha20_ctr32_fn chacha20_select_backend() {
#ifdef QZ_PPC_ASM
  if (*TOLVANE_ppccap_P & PPC_ALTIVEC) return ChaCha20_ctr32_vmx;
#endif
  return ChaCha20_ctr32_int;
}

extern "C" void ChaCha20_ctr32(unsigned char* out, const unsigned char* in, size_t len,
                               const std::uint32_t key[8], const std::uint32_t counter[4]) {
  chacha20_select_backend()(out, in, len, key, counter);
}
