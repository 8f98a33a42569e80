// DES keys from a text: the text folded into the key bytes, then a CBC-MAC
// of the text under that key.
#include <cstring>

#include "crypto/des/des_local.h"
#include "tolvane/crypto.h"

namespace {

// Swaps the nibbles, then bit pairs, then single bits, which mirrors the byte: 0x01 becomes 0x10,
// 0x40 and at last 0x80.
unsigned char reversed(unsigned char c) {
  c = static_cast<unsigned char>((c >> 4) | (c << 4));
  c = static_cast<unsigned char>(((c >> 2) & 0x33) | ((c << 2) & 0xcc));
  return static_cast<unsigned char>(((c >> 1) & 0x55) | ((c << 1) & 0xaa));
}

// Folds byte c at index i into the key, forwards or backwards.
void fold(DES_cblock& key, std::size_t i, unsigned char c, bool forwards) {
  // The shift drops the top bit and leaves bit 0, the parity bit, clear, so the seven low bits of
  // a character all reach the key.
  if (forwards) {
    key[i % 8] ^= static_cast<unsigned char>(c << 1);
  } else {
    key[7 - i % 8] ^= reversed(c);
  }
}

// The key is at once DES key, initial vector and output; the schedule is built first, so
// overwriting the key does not disturb it.
void checksum_key(const char* str, std::size_t length, DES_cblock* key, DES_key_schedule* ks) {
  DES_set_odd_parity(key);
  DES_set_key_unchecked(key, ks);
  DES_cbc_cksum(reinterpret_cast<const unsigned char*>(str), key, static_cast<long>(length), ks,
                key);
  DES_set_odd_parity(key);
}

}  // namespace

extern "C" void DES_string_to_key(const char* str, DES_cblock* key) {
  std::memset(key, 0, sizeof *key);
  const std::size_t length = std::strlen(str);
  for (std::size_t i = 0; i < length; ++i)
    fold(*key, i, static_cast<unsigned char>(str[i]), i % 16 < 8);
  DES_key_schedule ks;
  checksum_key(str, length, key, &ks);
  TOLVANE_cleanse(&ks, sizeof ks);
}

extern "C" void DES_string_to_2keys(const char* str, DES_cblock* key1, DES_cblock* key2) {
  std::memset(key1, 0, sizeof *key1);
  std::memset(key2, 0, sizeof *key2);
  const std::size_t length = std::strlen(str);
  // Groups of eight go to key1 and key2 forwards, then to both backwards: index 16 lands in byte 7
  // of key1.
  for (std::size_t i = 0; i < length; ++i)
    fold(i % 16 < 8 ? *key1 : *key2, i, static_cast<unsigned char>(str[i]), i % 32 < 16);
  // With at most eight characters key2 got none and is still zero.
  if (length <= 8) std::memcpy(key2, key1, sizeof *key2);
  DES_key_schedule ks;
  checksum_key(str, length, key1, &ks);
  checksum_key(str, length, key2, &ks);
  TOLVANE_cleanse(&ks, sizeof ks);
}
