// Connections for the state-machine tests: a TLS 1.2 method record whose
// record writer, alert sender and key switches are the test's, so that
// messages travel as plaintext records through BIOs while the record reader,
// the transcript and the Finished computation are the library's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ssl/s3_local.h"
#include "ssl/statem/statem_local.h"
#include "support/opener_fixture.h"
#include "tests/ssl/ssl_test_support.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"

namespace statem_test {

using bytes = std::vector<unsigned char>;

// What one connection of a test did and may do.
struct side {
  // Alerts sent as (level, description).
  std::vector<std::pair<int, int>> alerts;
  // Key switches asked for.
  std::vector<int> key_switches;
  // Payload bytes the record writer takes per call; 0 blocks once, then
  // resets to write_budget_refill.
  std::size_t write_budget = SIZE_MAX;
  std::size_t write_budget_refill = SIZE_MAX;
  // Information callback events as (event, value).
  std::vector<std::pair<int, int>> events;
  // Role script: the body of the hello, how often post-work asks to be
  // called again, the hello's message type (0: the role's own).
  bytes hello_body = bytes(40, 0x5A);
  int post_work_more = 0;
  int hello_type = 0;
  std::size_t max_message_size = 16384;
};

// The side of a connection (both connections of a test are registered).
side& side_of(const SSL* s);

class StatemTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A connection of the role with its side.
  ssl_test::ssl_ptr make(int server, side* sd);
  // Joins client and server with a BIO pair.
  void connect_pair();
  // Runs both handshakes until neither makes progress; true when both are
  // done.
  bool run_both(int rounds = 200000);

  // TLS 1.2 with the test's record writer, alert sender and key switches.
  SSL_METHOD method_{};
  SSL3_ENC_METHOD enc_{};
  ssl_test::ctx_ptr ctx_;
  side client_side_;
  side server_side_;
  ssl_test::ssl_ptr client_;
  ssl_test::ssl_ptr server_;
};

// The bytes a BIO holds, consumed.
bytes drain(BIO* b);

}  // namespace statem_test
