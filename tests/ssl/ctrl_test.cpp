/*
 * Drives the numbered control commands of contexts and connections and checks their return values,
 * limits and stored results. Commands are given as plain numbers, so a change in the numbering
 * that callers rely on would fail here. The fixture makes a context and a connection from it for
 * each of its tests; a later command on one does not change the other. Table tests run their rows
 * in order on the same object, so a row starts from what the rows before it left. The last test
 * installs its own allocator and therefore builds its context without the fixture.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <climits>
#include <string>

#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "support/wipe_checking_allocator.h"
#include "tests/ssl/ssl_test_support.h"

namespace {

using ssl_test::ctx_ptr;
using ssl_test::ssl_ptr;

class CtrlTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    ctx_.reset(SSL_CTX_new(TLS_method()));
    ASSERT_NE(ctx_, nullptr);
    ssl_.reset(SSL_new(ctx_.get()));
    ASSERT_NE(ssl_, nullptr);
  }
  // The connection goes before its context, and both before the opener in which they were made.
  void TearDown() override {
    ssl_.reset();
    ctx_.reset();
    qz_test::OpenerTest::TearDown();
  }
  ctx_ptr ctx_;
  ssl_ptr ssl_;
};

// A value negative at 32 bits; on a 64-bit long it is a positive number.
constexpr long negative_at_32_bits = static_cast<long>(static_cast<unsigned long>(0x80000000u));

// One command and what it must give. Setters differ in what they return: some give the old value,
// some the new one, some just 1 or 0, so "after" reads the stored value separately where a getter
// exists.
struct ctrl_case {
  int cmd;
  long larg;
  long result;
  long after;  // the value read back with the getter command, or LONG_MIN: none
  int getter;
};

TEST_F(CtrlTest, ContextCommandsByNumber) {
  // The order matters. Mode starts at 4, so OR with 0x10 gives 0x14, and clearing 0x4 then leaves
  // 0x10. Command 52 accepts 512 to 16384 and ends at 1024, which becomes the upper limit for the
  // split size in command 125: 1025 is refused there, 512 is taken. Command 126 accepts 1 to 32.
  const ctrl_case cases[] = {
      {41, 1, 0, 1, 40},               // read-ahead: the old value
      {41, 0, 1, 0, 40},
      {42, 100, 20480, 100, 43},       // cache size: the old size
      {42, -1, 0, 100, 43},            // negative: 0, unchanged
      {42, negative_at_32_bits, 0, 100, 43},
      {44, 3, 2, 3, 45},               // cache mode: the old mode
      {51, 5000, 102400, 5000, 50},    // certificate list limit
      {51, -5, 0, 5000, 50},
      {51, negative_at_32_bits, 0, 5000, 50},
      {33, 0x10, 0x14, LONG_MIN, 0},   // mode: OR, the new mode
      {78, 0x4, 0x10, LONG_MIN, 0},    // mode: clear, the new mode
      {52, 511, 0, LONG_MIN, 0},
      {52, 16385, 0, LONG_MIN, 0},
      {52, 1024, 1, LONG_MIN, 0},
      {125, 0, 0, LONG_MIN, 0},
      {125, 1025, 0, LONG_MIN, 0},
      {125, 512, 1, LONG_MIN, 0},
      {126, 0, 0, LONG_MIN, 0},
      {126, 33, 0, LONG_MIN, 0},
      {126, 32, 1, LONG_MIN, 0},
      {21, 0, 0, LONG_MIN, 0},         // statistics
      {31, 0, 0, LONG_MIN, 0},
      {1000, 0, 0, LONG_MIN, 0},       // unknown: 0
      {10, 0, 0, LONG_MIN, 0},         // connection-only: 0
  };
  for (const ctrl_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "command " << c.cmd << " arg " << c.larg);
    EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), c.cmd, c.larg, nullptr), c.result);
    if (c.after != LONG_MIN) EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), c.getter, 0, nullptr), c.after);
  }
  // These are the last accepted values; the refused rows left nothing behind.
  EXPECT_EQ(ctx_->split_send_fragment, 512u);
  EXPECT_EQ(ctx_->max_send_fragment, 1024u);
  EXPECT_EQ(ctx_->max_pipelines, 32u);
}

// Command 52 lowers a larger split fragment.
TEST_F(CtrlTest, MaxFragmentLowersTheSplit) {
  ASSERT_EQ(SSL_CTX_ctrl(ctx_.get(), 52, 1024, nullptr), 1);
  // The split size may not exceed the fragment size, so it follows down to 1024. The connection
  // was made earlier with its own larger split, which its own command lowers to 2048.
  EXPECT_EQ(ctx_->split_send_fragment, 1024u);
  ASSERT_EQ(SSL_ctrl(ssl_.get(), 52, 2048, nullptr), 1);
  EXPECT_EQ(ssl_->split_send_fragment, 2048u);
}

TEST_F(CtrlTest, ConnectionCommandsByNumber) {
  // The connection starts from the mode it inherited, 4: OR with 0x1 gives 0x5, and clearing 0x5
  // leaves 0.
  const ctrl_case cases[] = {
      {41, 1, 0, 1, 40},
      {51, 7000, 102400, 7000, 50},
      {51, -1, 0, 7000, 50},
      {51, negative_at_32_bits, 0, 7000, 50},
      {33, 0x1, 0x5, LONG_MIN, 0},
      {78, 0x5, 0, LONG_MIN, 0},
      {110, 0, 2, LONG_MIN, 0},       // bytes per suite
      {122, 0, -1, LONG_MIN, 0},      // no session
      {76, 0, 0, LONG_MIN, 0},        // no TLS state record
      {1000, 0, 0, LONG_MIN, 0},
      {58, 0, 0, LONG_MIN, 0},        // context-only: 0
  };
  for (const ctrl_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "command " << c.cmd << " arg " << c.larg);
    EXPECT_EQ(SSL_ctrl(ssl_.get(), c.cmd, c.larg, nullptr), c.result);
    if (c.after != LONG_MIN) EXPECT_EQ(SSL_ctrl(ssl_.get(), c.getter, 0, nullptr), c.after);
  }
  ASSERT_EQ(SSL_ctrl(ssl_.get(), 126, 2, nullptr), 1);
  EXPECT_EQ(SSL_get_read_ahead(ssl_.get()), 1);
}

TEST_F(CtrlTest, VersionBounds) {
  // Commands 124 and 123 set the highest and lowest version, 131 and 130 read them back. The lower
  // bound 0x302 fits under the upper bound 0x303, and 0 removes a bound again.
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 124, 0x303, nullptr), 1);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 131, 0, nullptr), 0x303);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 123, 0x100, nullptr), 0);  // datagram with stream
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 123, 0x200, nullptr), 0);  // below SSL 3.0
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 123, 0x302, nullptr), 1);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 130, 0, nullptr), 0x302);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 123, 0, nullptr), 1);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 130, 0, nullptr), 0);
  EXPECT_EQ(SSL_ctrl(ssl_.get(), 124, 0x304, nullptr), 1);
  EXPECT_EQ(SSL_ctrl(ssl_.get(), 131, 0, nullptr), 0x304);
  // 0xfeff is DTLS 1.0, which a stream connection cannot take as a bound.
  EXPECT_EQ(SSL_ctrl(ssl_.get(), 123, 0xfeff, nullptr), 0);
}

TEST_F(CtrlTest, WithoutAContextOnlyListChecksAreAccepted) {
  // Commands that need a context must return 0 here and not follow the null pointer.
  EXPECT_EQ(SSL_CTX_ctrl(nullptr, 33, 1, nullptr), 0);
  EXPECT_EQ(SSL_CTX_ctrl(nullptr, 42, 1, nullptr), 0);
}

TEST_F(CtrlTest, CallbackCommands) {
  // The function is stored and compared with null but not called in this test, so one signature
  // can stand in for several callback types.
  auto fn = reinterpret_cast<void (*)(void)>(+[](SSL*, int) { return 0; });
  // Numbers in the callback form are separate from those of the plain form: 79 here sets the
  // not-resumable callback, while 79 in SSL_CTX_ctrl sets the SRP user name.
  EXPECT_EQ(SSL_CTX_callback_ctrl(ctx_.get(), 79, fn), 1);
  EXPECT_NE(ctx_->not_resumable_session_cb, nullptr);
  EXPECT_EQ(SSL_callback_ctrl(ssl_.get(), 79, fn), 0);  // stored, 0 all the same
  EXPECT_NE(ssl_->not_resumable_session_cb, nullptr);
  EXPECT_EQ(SSL_CTX_callback_ctrl(ctx_.get(), 56, fn), 0);
  EXPECT_EQ(SSL_CTX_callback_ctrl(ctx_.get(), 15, fn), 1);
  EXPECT_EQ(SSL_CTX_callback_ctrl(ctx_.get(), 75, fn), 1);
  EXPECT_EQ(ctx_->srp_ctx.srp_Mask & 0x20, 0x20u);
  // The temporary-DH callback only goes through the callback form.
  EXPECT_EQ(SSL_ctrl(ssl_.get(), 6, 0, nullptr), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL3_CTRL,
                                   ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, "ssl/s3_ctrl"}));
}

TEST_F(CtrlTest, ServerNameLimits) {
  const std::string longest(255, 'a');
  EXPECT_EQ(SSL_ctrl(ssl_.get(), 55, 0, const_cast<char*>(longest.c_str())), 1);
  EXPECT_EQ(std::string(ssl_->ext.hostname), longest);
  // A wrong name type changes nothing.
  EXPECT_EQ(SSL_ctrl(ssl_.get(), 55, 1, const_cast<char*>("b")), 0);
  EXPECT_EQ(qz_test::last_raised_error().reason, SSL_R_SSL3_EXT_INVALID_SERVERNAME_TYPE);
  EXPECT_EQ(std::string(ssl_->ext.hostname), longest);
  // A refused name leaves none.
  const std::string too_long(256, 'a');
  // Here the old name is dropped before the new one is checked, so 256 characters, one over the
  // limit, leave the connection without a name. The empty name below acts in the same way.
  EXPECT_EQ(SSL_ctrl(ssl_.get(), 55, 0, const_cast<char*>(too_long.c_str())), 0);
  EXPECT_EQ(qz_test::last_raised_error().reason, SSL_R_SSL3_EXT_INVALID_SERVERNAME);
  EXPECT_EQ(ssl_->ext.hostname, nullptr);
  EXPECT_EQ(SSL_ctrl(ssl_.get(), 55, 0, const_cast<char*>("h")), 1);
  EXPECT_EQ(SSL_ctrl(ssl_.get(), 55, 0, const_cast<char*>("")), 0);
  EXPECT_EQ(ssl_->ext.hostname, nullptr);
}

TEST_F(CtrlTest, TicketKeys) {
  // With a null buffer the command returns the size it needs and ignores the length given. The 80
  // bytes are a 16-byte key name, a 32-byte HMAC key and a 32-byte AES key, so the AES key starts
  // at 16 + 32 = 48.
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 58, 48, nullptr), 80);
  unsigned char keys[80];
  // Each byte holds its own index, so a part copied from the wrong offset would not compare equal.
  for (int i = 0; i < 80; ++i) keys[i] = static_cast<unsigned char>(i);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 59, 48, keys), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL3_CTX_CTRL,
                                   SSL_R_INVALID_TICKET_KEYS_LENGTH, "ssl/s3_ctrl"}));
  ASSERT_EQ(SSL_CTX_ctrl(ctx_.get(), 59, 80, keys), 1);
  unsigned char out[80] = {};
  ASSERT_EQ(SSL_CTX_ctrl(ctx_.get(), 58, 80, out), 1);
  EXPECT_EQ(std::memcmp(keys, out, 80), 0);
  EXPECT_EQ(std::memcmp(ctx_->ticket_keys->tick_aes_key, keys + 48, 32), 0);
}

TEST_F(CtrlTest, SrpUserLimitsAndMask) {
  const std::string longest(255, 'u');
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 79, 0, const_cast<char*>(longest.c_str())), 1);
  EXPECT_EQ(ctx_->srp_ctx.srp_Mask, 0x20u);
  const std::string too_long(256, 'u');
  // The mask is zeroed to show that the command sets the bit even when it then refuses the name.
  // The old login is dropped as well, as with a refused server name.
  ctx_->srp_ctx.srp_Mask = 0;
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 79, 0, const_cast<char*>(too_long.c_str())), 0);
  EXPECT_EQ(qz_test::last_raised_error().reason, SSL_R_INVALID_SRP_USERNAME);
  EXPECT_EQ(ctx_->srp_ctx.login, nullptr);
  EXPECT_EQ(ctx_->srp_ctx.srp_Mask, 0x20u);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 80, 2048, nullptr), 1);
  EXPECT_EQ(ctx_->srp_ctx.strength, 2048);
}

TEST_F(CtrlTest, SrpPasswordIsHandedOutAsACopy) {
  ASSERT_EQ(SSL_CTX_ctrl(ctx_.get(), 81, 0, const_cast<char*>("secret")), 1);
  ASSERT_NE(ctx_->srp_ctx.SRP_give_srp_client_pwd_callback, nullptr);
  // The callback reads the password from the connection, so the context's string is lent to it for
  // the call. It is taken back right after, or both objects would free the same string.
  ssl_->srp_ctx.info = ctx_->srp_ctx.info;
  char* copy = ctx_->srp_ctx.SRP_give_srp_client_pwd_callback(ssl_.get(), nullptr);
  ssl_->srp_ctx.info = nullptr;
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "secret");
  EXPECT_NE(copy, ctx_->srp_ctx.info);
  // The copy belongs to the caller, who has to free it with the library's function.
  CRYPTO_free(copy, __FILE__, __LINE__);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 81, 0, nullptr), 0);
  EXPECT_EQ(qz_test::last_raised_error().reason, ERR_R_INTERNAL_ERROR);
}

TEST_F(CtrlTest, ExtraCertificates) {
  STACK_OF(X509)* out = nullptr;
  // A length argument of 1 asks for the extra list alone, which is still null. The call succeeds
  // all the same, so callers have to test the pointer.
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 82, 1, &out), 1);
  EXPECT_EQ(out, nullptr);
  // The context takes over the new certificate, so the test does not free it. Command 83 later
  // frees the whole list and sets the field to null.
  ASSERT_EQ(SSL_CTX_ctrl(ctx_.get(), 14, 0, X509_new()), 1);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 82, 0, &out), 1);
  EXPECT_EQ(sk_X509_num(out), 1);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 83, 0, nullptr), 1);
  EXPECT_EQ(ctx_->extra_certs, nullptr);
}

TEST_F(CtrlTest, StatusRequestSettings) {
  EXPECT_EQ(SSL_ctrl(ssl_.get(), 65, 1, nullptr), 1);
  EXPECT_EQ(SSL_ctrl(ssl_.get(), 127, 0, nullptr), 1);
  unsigned char* resp = nullptr;
  // -1 tells that no response is stored, which a length of 0 could not say clearly.
  EXPECT_EQ(SSL_ctrl(ssl_.get(), 70, 0, &resp), -1);
  // The connection keeps this very pointer and frees it later, so the bytes must come from the
  // library's allocator.
  auto* bytes = static_cast<unsigned char*>(CRYPTO_malloc(3, __FILE__, __LINE__));
  EXPECT_EQ(SSL_ctrl(ssl_.get(), 71, 3, bytes), 1);
  EXPECT_EQ(SSL_ctrl(ssl_.get(), 70, 0, &resp), 3);
  EXPECT_EQ(resp, bytes);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 65, 1, nullptr), 1);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), 127, 0, nullptr), 1);
}

// The stored SRP password is a secret: replacing it wipes the old one.
TEST(SrpPasswordWipe, TheReplacedPasswordIsWiped) {
  qz_test::opener_copy opener;
  frame::opener_data_scope scope(opener.base());
  const std::string marker = "wipe-me-password";
  // Installed before the first allocation, so the block that will hold the password is under watch
  // from the start.
  ASSERT_TRUE(qz_test::wipe_checking_allocator::install(marker));
  {
    ctx_ptr ctx(SSL_CTX_new(TLS_method()));
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(SSL_CTX_ctrl(ctx.get(), 81, 0, const_cast<char*>(marker.c_str())), 1);
    // Storing "other" releases the block with the marker, and that block must be wiped by then.
    // The new value does not contain the marker.
    ASSERT_EQ(SSL_CTX_ctrl(ctx.get(), 81, 0, const_cast<char*>("other")), 1);
  }
  // Counted after the inner block, when the context has been freed too, so releases made by its
  // clean-up are included.
  EXPECT_EQ(qz_test::wipe_checking_allocator::unwiped_releases, 0);
}

}  // namespace
