#include "ssl/s3_local.h"

extern "C" {

int ssl3_send_alert(SSL* s, int level, int desc) {
  s->s3->alert_dispatch = 1;
  s->s3->send_alert[0] = static_cast<unsigned char>(level);
  s->s3->send_alert[1] = static_cast<unsigned char>(desc);
  // The handshakes' fatal path sends alerts too, where no writer is linked.
  return s->method->ssl_dispatch_alert != nullptr ? s->method->ssl_dispatch_alert(s) : -1;
}

}  // extern "C"
