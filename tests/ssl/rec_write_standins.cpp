/*
 * Defines send_certificate_request to ignore its connection and return a test-settable variable.
 */
#include "tests/ssl/rec_write_standins.h"

#include "ssl/ssl_local.h"

extern "C" {

int send_certificate_request(SSL*) { return ssl_test::certificate_request_result; }

}  // extern "C"
