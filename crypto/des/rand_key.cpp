// Random DES keys, never weak.
#include "tolvane/des.h"
#include "tolvane/rand.h"

extern "C" int DES_random_key(DES_cblock* ret) {
  // Parity first, so that the weak-key test sees the key as it is returned.
  do {
    if (RAND_priv_bytes(*ret, sizeof *ret) != 1) return 0;
    DES_set_odd_parity(ret);
  } while (DES_is_weak_key(ret));
  return 1;
}
