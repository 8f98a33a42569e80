// The SHA-256 and SHA-512 dispatchers. The POWER8 forms would be chosen by
// PPC_CRYPTO207, which this platform's probe never sets, so every block
// runs the PowerPC form where the PowerPC back ends are built.
#include "crypto/sha/sha_local.h"

sha256_block_fn sha256_select_block() {
#ifdef QZ_PPC_ASM
  return sha256_block_ppc;
#else
  return sha256_block_portable;
#endif
}

sha512_block_fn sha512_select_block() {
#ifdef QZ_PPC_ASM
  return sha512_block_ppc;
#else
  return sha512_block_portable;
#endif
}

void sha256_block_data_order(std::uint32_t* h, const void* in, std::size_t blocks) {
  sha256_select_block()(h, in, blocks);
}

void sha512_block_data_order(std::uint64_t* h, const void* in, std::size_t blocks) {
  sha512_select_block()(h, in, blocks);
}
