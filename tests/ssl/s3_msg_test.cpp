// Handshake message headers of the stream protocols and the configured
// certificate types of a CertificateRequest.
#include <gtest/gtest.h>

#include "ssl/wpacket.h"
#include "support/vector_files.h"
#include "tests/ssl/s3_fixture.h"

namespace {

// Writes each message into a fresh WPACKET over its own BUF_MEM and compares the bytes as hex. The
// buffer must exist before the packet is initialised and outlive it, so teardown runs in the
// reverse order.
class StateMsgTest : public ssl_test::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    buf_ = BUF_MEM_new();
    ASSERT_NE(buf_, nullptr);
    ASSERT_EQ(WPACKET_init(&pkt_, buf_), 1);
  }
  void TearDown() override {
    WPACKET_cleanup(&pkt_);
    BUF_MEM_free(buf_);
    StateTest::TearDown();
  }
  std::string written() {
    std::size_t n = 0;
    EXPECT_EQ(WPACKET_get_total_written(&pkt_, &n), 1);
    return qz_test::hex(reinterpret_cast<unsigned char*>(buf_->data), n);
  }
  BUF_MEM* buf_ = nullptr;
  WPACKET pkt_{};
};

TEST_F(StateMsgTest, HandshakeHeaderIsTypeAndA24BitLength) {
  ASSERT_EQ(ssl3_open_handshake_message(s(), &pkt_, 1), 1);
  ASSERT_EQ(WPACKET_memcpy(&pkt_, "abc", 3), 1);
  ASSERT_EQ(WPACKET_close(&pkt_), 1);
  // Type 01, then 000003 for the three body bytes, then "abc" as 616263. The length is known only
  // once WPACKET_close fills it in.
  EXPECT_EQ(written(), "01000003616263");
}

TEST_F(StateMsgTest, ChangeCipherSpecHasNoHeader) {
  ASSERT_EQ(ssl3_open_handshake_message(s(), &pkt_, SSL3_MT_CHANGE_CIPHER_SPEC), 1);
  EXPECT_EQ(written(), "");
}

TEST_F(StateMsgTest, ConfiguredCertificateTypesGoOutUnchanged) {
  const unsigned char types[] = {64, 1, 2};
  // The holder keeps this pointer after the test body returns, so it gets a heap copy and not the
  // local array.
  s()->cert->ctype =
      static_cast<unsigned char*>(CRYPTO_memdup(types, sizeof(types), "tests/ssl/s3_msg_test", 0));
  s()->cert->ctype_len = sizeof(types);
  ASSERT_EQ(ssl3_put_requested_cert_types(s(), &pkt_), 1);
  EXPECT_EQ(written(), "400102");
}

}  // namespace
