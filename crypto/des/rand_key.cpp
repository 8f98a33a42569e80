// Random DES keys, never weak.
#include "tolvane/crypto.h"
#include "tolvane/des.h"

// The random generator is referenced weakly until it is built; until then
// no random key can be made.
extern "C" int RAND_priv_bytes(unsigned char* buf, int num)
    __attribute__((weak, visibility("hidden")));

extern "C" int DES_random_key(DES_cblock* ret) {
  // Parity first, so that the weak-key test sees the key as it is returned.
  do {
    if (RAND_priv_bytes == nullptr || RAND_priv_bytes(*ret, sizeof *ret) != 1) return 0;
    DES_set_odd_parity(ret);
  } while (DES_is_weak_key(ret));
  return 1;
}
