#include "tests/ssl/rec_write_standins.h"

#include "ssl/ssl_local.h"

extern "C" {

void tolv_statem_check_finish_init(SSL*, int) {}
int statem_flush(SSL*) { return ssl_test::flush_result; }
int send_certificate_request(SSL*) { return ssl_test::certificate_request_result; }

}  // extern "C"
