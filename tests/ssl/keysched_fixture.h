// Key-schedule tests work on a connection of a chosen version and suite
// with a session of its own, and read the secrets from the key log.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/t1_enc_local.h"
#include "support/vector_files.h"
#include "tests/ssl/s3_fixture.h"
#include "tests/ssl/ssl_cipher_fixture.h"

namespace ssl_test {

inline std::vector<std::string> keylog_lines;

inline void capture_keylog(const SSL*, const char* line) { keylog_lines.emplace_back(line); }

class KeyschedTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    // The alert of a fatal failure goes to a peer that takes it.
    SSL_set0_wbio(s(), BIO_new(BIO_s_mem()));
    s()->session = &session_;
    keylog_lines.clear();
    SSL_CTX_set_keylog_callback(ctx_.get(), capture_keylog);
  }
  void TearDown() override {
    s()->session = nullptr;
    StateTest::TearDown();
  }

  void use_suite(int version, const SSL_METHOD* method, const char* suite) {
    use_method(version, method);
    s3()->tmp.new_cipher = suite_named(suite);
    ASSERT_NE(s3()->tmp.new_cipher, nullptr) << suite;
    session_.cipher = s3()->tmp.new_cipher;
  }

  // The secret of the last key-log line with `label`, as hex; "" if none.
  static std::string logged(const std::string& label) {
    std::string found;
    for (const std::string& line : keylog_lines) {
      if (line.rfind(label + " ", 0) == 0) found = line.substr(line.rfind(' ') + 1);
    }
    return found;
  }

  void transcript(const qz_test::bytes& message) {
    ASSERT_EQ(ssl3_finish_mac(s(), message.data(), message.size()), 1);
  }

  SSL_SESSION session_{};
};

}  // namespace ssl_test
