// OFB with AES_encrypt called directly.
#include "crypto/aes/aes_block.h"
#include "crypto/modes/ofb128.h"

// OFB runs the forward cipher in both directions, so key must come from AES_set_encrypt_key even
// when decrypting.
extern "C" void AES_ofb128_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                   const AES_KEY* key, unsigned char* ivec, int* num) {
  modes::ofb::crypt(in, out, length, ivec, num, aes::encrypt_call(key));
}
