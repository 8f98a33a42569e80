/* The RC4 stream cipher with byte cells. */
#ifndef TOLVANE_RC4_H
#define TOLVANE_RC4_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct rc4_key_st {
  unsigned char x, y;
  unsigned char data[256];
} RC4_KEY;

/* Sets the state from len key bytes (1 or more); a key length below 1 is
 * refused and leaves the state as it was. */
void RC4_set_key(RC4_KEY* key, int len, const unsigned char* data);
/* XORs len bytes of keystream into indata, writing outdata (may be the
 * same buffer), and advances the state. */
void RC4(RC4_KEY* key, size_t len, const unsigned char* indata, unsigned char* outdata);
const char* RC4_options(void);

#ifdef __cplusplus
}
#endif

#endif
