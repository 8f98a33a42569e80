#include "ssl/s3_local.h"

extern "C" {

void tolv_statem_set_in_handshake(SSL* s, int inhand) {
  s->statem.in_handshake += inhand != 0 ? 1 : -1;
}
// The driver's renegotiation state: in init again.
void tolv_statem_set_renegotiate(SSL* s) { s->statem.in_init = 1; }

}  // extern "C"
