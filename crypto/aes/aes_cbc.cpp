#include <cstring>

#include "crypto/aes/aes_block.h"
#include "crypto/modes/modes_local.h"
#include "tolvane/crypto.h"

namespace {

using modes::xor_block_bytes;

// Decryption has no chain between the block operations: the whole blocks
// are decrypted in groups, a partial tail by the generic routine. Each
// group is finished last block first, so that in may equal out.
void cbc_decrypt(const unsigned char* in, unsigned char* out, size_t length, const AES_KEY* key,
                 unsigned char* ivec) {
  constexpr size_t group = 32;
  unsigned char plain[16 * group];
  unsigned char next_iv[16];
  aes::block_runs runs(key, false);
  while (length >= 16) {
    const size_t n = length / 16 < group ? length / 16 : group;
    runs.run(in, plain, n);
    std::memcpy(next_iv, in + 16 * (n - 1), 16);
    for (size_t b = n - 1; b > 0; --b) {
      xor_block_bytes(out + 16 * b, plain + 16 * b, in + 16 * (b - 1));
    }
    xor_block_bytes(out, plain, ivec);
    std::memcpy(ivec, next_iv, 16);
    length -= 16 * n;
    in += 16 * n;
    out += 16 * n;
  }
  TOLVANE_cleanse(plain, sizeof plain);
  if (length != 0) CRYPTO_cbc128_decrypt(in, out, length, key, ivec, aes::decrypt_block);
}

}  // namespace

extern "C" void AES_cbc_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                const AES_KEY* key, unsigned char* ivec, const int enc) {
  if (enc) {
    // A partial tail goes to the generic routine, which pads it with zeros.
    const size_t whole = length / 16;
    aes::cbc_encrypt_blocks(in, out, whole, key, ivec);
    if (length % 16 != 0) {
      CRYPTO_cbc128_encrypt(in + 16 * whole, out + 16 * whole, length % 16, key, ivec,
                            aes::encrypt_block);
    }
  } else {
    cbc_decrypt(in, out, length, key, ivec);
  }
}
