#include "ssl/s3_local.h"

extern "C" {

void tolv_statem_set_in_handshake(SSL* s, int inhand) {
  s->statem.in_handshake += inhand != 0 ? 1 : -1;
}
// The driver's renegotiation state: in init again.
void tolv_statem_set_renegotiate(SSL* s) { s->statem.in_init = 1; }
int ssl3_send_alert(SSL* s, int level, int desc) {
  s->s3->alert_dispatch = 1;
  s->s3->send_alert[0] = static_cast<unsigned char>(level);
  s->s3->send_alert[1] = static_cast<unsigned char>(desc);
  return s->method->ssl_dispatch_alert(s);
}

}  // extern "C"
