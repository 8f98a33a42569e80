/*
 * Handles one 16-byte block per call; key must be scheduled for the direction enc picks.
 */
#include "tolvane/aes.h"

// Anything but AES_ENCRYPT decrypts.
extern "C" void AES_ecb_encrypt(const unsigned char* in, unsigned char* out, const AES_KEY* key,
                                const int enc) {
  if (enc == AES_ENCRYPT) {
    AES_encrypt(in, out, key);
  } else {
    AES_decrypt(in, out, key);
  }
}
