// The RC4 key schedule.
#include "tolvane/rc4.h"

extern "C" void RC4_set_key(RC4_KEY* key, int len, const unsigned char* data) {
  // An empty key has no bytes to cycle through.
  if (len < 1) return;
  for (int i = 0; i < 256; ++i) key->data[i] = static_cast<unsigned char>(i);
  unsigned char j = 0;
  for (int i = 0, k = 0; i < 256; ++i) {
    const unsigned char t = key->data[i];
    j = static_cast<unsigned char>(j + t + data[k]);
    key->data[i] = key->data[j];
    key->data[j] = t;
    k = k + 1 == len ? 0 : k + 1;
  }
  key->x = key->y = 0;
}

extern "C" const char* RC4_options(void) { return "rc4(char)"; }
