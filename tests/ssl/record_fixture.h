// Record-layer tests: a connection whose read BIO is a memory BIO that the
// test fills with crafted bytes (an empty one asks for a retry), and helpers
// that build records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ssl/record/record_local.h"
#include "ssl/ssl_local.h"
#include "tests/ssl/s3_fixture.h"
#include "tolvane/bio.h"

namespace ssl_test {

using bytes = std::vector<unsigned char>;

// One TLS record: header and fragment.
inline bytes record(int type, int version, const bytes& fragment) {
  bytes r = {static_cast<unsigned char>(type), static_cast<unsigned char>(version >> 8),
             static_cast<unsigned char>(version), static_cast<unsigned char>(fragment.size() >> 8),
             static_cast<unsigned char>(fragment.size())};
  r.insert(r.end(), fragment.begin(), fragment.end());
  return r;
}

inline bytes filled(std::size_t n, unsigned char value = 0x61) { return bytes(n, value); }

class RecordTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    use_method(0x303, tlsv1_2_method());
    rbio_ = BIO_new(BIO_s_mem());
    ASSERT_NE(rbio_, nullptr);
    BIO_set_mem_eof_return(rbio_, -1);
    SSL_set0_rbio(s(), rbio_);
    wbio_ = BIO_new(BIO_s_mem());
    SSL_set0_wbio(s(), wbio_);
    // A connection whose handshake is done, reading with its method's version.
    s()->statem.in_init = 0;
    s()->first_packet = 0;
  }

  // The description of the fatal alert the connection sent, or -1 when
  // none was sent.
  int last_fatal_alert() { return s3()->send_alert[0] == 2 ? s3()->send_alert[1] : -1; }

  void feed(const bytes& b) {
    ASSERT_EQ(BIO_write(rbio_, b.data(), static_cast<int>(b.size())), static_cast<int>(b.size()));
  }

  // Reads of `type` into out; the result of the read.
  int read(int type, bytes* out, std::size_t len = 20000, int peek = 0, int* recvd = nullptr) {
    out->assign(len, 0);
    std::size_t n = 0;
    int ret = ssl3_read_bytes(s(), type, recvd, out->data(), len, peek, &n);
    out->resize(ret == 1 ? n : 0);
    return ret;
  }

  int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

  BIO* rbio_ = nullptr;
  BIO* wbio_ = nullptr;
};

}  // namespace ssl_test
