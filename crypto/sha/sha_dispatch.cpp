// The SHA-256 and SHA-512 dispatchers. The POWER8 forms would be chosen by
// PPC_CRYPTO207, which this platform's probe never sets, so every block
// runs the PowerPC form.
#include "crypto/sha/sha_local.h"

void sha256_block_data_order(std::uint32_t* h, const void* in, std::size_t blocks) {
  sha256_block_ppc(h, in, blocks);
}

void sha512_block_data_order(std::uint64_t* h, const void* in, std::size_t blocks) {
  sha512_block_ppc(h, in, blocks);
}
