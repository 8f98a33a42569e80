// The Camellia key set-up and block functions on the key record.
#include "crypto/camellia/camellia_local.h"
#include "tolvane/camellia.h"

extern "C" int Camellia_set_key(const unsigned char* userKey, const int bits,
                                CAMELLIA_KEY* key) {
  if (userKey == nullptr || key == nullptr) return -1;
  // The expansion takes unknown sizes as 256 bits and would read 32 bytes, so they are turned away
  // here, with the key untouched.
  if (bits != 128 && bits != 192 && bits != 256) return -2;
  key->grand_rounds = tolv::camellia::camellia_expand_key(bits, userKey, key->u.rd_key);
  return 0;
}

// The key must come from a successful Camellia_set_key, as grand_rounds places the closing
// whitening words and ends the loop.
extern "C" void Camellia_encrypt(const unsigned char* in, unsigned char* out,
                                 const CAMELLIA_KEY* key) {
  tolv::camellia::camellia_encrypt_rounds(key->grand_rounds, in, key->u.rd_key, out);
}

extern "C" void Camellia_decrypt(const unsigned char* in, unsigned char* out,
                                 const CAMELLIA_KEY* key) {
  tolv::camellia::camellia_decrypt_rounds(key->grand_rounds, in, key->u.rd_key, out);
}
