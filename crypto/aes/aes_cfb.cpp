// CFB in its three segment sizes; all of them only ever encrypt blocks,
// with AES_encrypt called directly.
#include "crypto/aes/aes_block.h"
#include "crypto/modes/cfb128.h"

// The schedule must come from AES_set_encrypt_key even when enc asks for decryption, since
// AES_encrypt runs in both directions. num is handed to the mode loop together with ivec.
extern "C" void AES_cfb128_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                   const AES_KEY* key, unsigned char* ivec, int* num,
                                   const int enc) {
  modes::cfb::crypt128(in, out, length, ivec, num, enc, aes::encrypt_call(key));
}

// The unnamed int* is neither read nor written, so a caller may pass null.
extern "C" void AES_cfb1_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                 const AES_KEY* key, unsigned char* ivec, int*, const int enc) {
  modes::cfb::crypt1(in, out, length, ivec, enc, aes::encrypt_call(key));
}

// As in AES_cfb1_encrypt, the int* is ignored.
extern "C" void AES_cfb8_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                 const AES_KEY* key, unsigned char* ivec, int*, const int enc) {
  modes::cfb::crypt8(in, out, length, ivec, enc, aes::encrypt_call(key));
}
