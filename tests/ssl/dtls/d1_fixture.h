// A DTLS context and connection whose write and read BIO is a datagram BIO
// without a socket: its MTU, overhead and deadline controls answer as on a
// UDP socket, which is all the timer and MTU code asks of it.
#pragma once

#include <gtest/gtest.h>

#include "ssl/d1_local.h"
#include "tests/ssl/connection_fixture.h"
#include "tolvane/err.h"

namespace dtls_test {

class DtlsConnectionTest : public ssl_test::ConnectionTest {
 protected:
  explicit DtlsConnectionTest(const SSL_METHOD* (*method)() = DTLS_method)
      : ConnectionTest(method) {}

  void SetUp() override {
    ConnectionTest::SetUp();
    BIO* dgram = BIO_new_dgram(-1, BIO_NOCLOSE);
    ASSERT_NE(dgram, nullptr);
    SSL_set_bio(s_.get(), dgram, dgram);
    // What the context's set-up left (no system configuration file here).
    ERR_clear_error();
  }

  DTLS1_STATE* d1() { return s_->d1; }

  // The reason of the newest error, and the queue emptied.
  static int last_reason() {
    int reason = ERR_GET_REASON(ERR_peek_last_error());
    ERR_clear_error();
    return reason;
  }
};

}  // namespace dtls_test
