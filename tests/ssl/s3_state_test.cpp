// The TLS state record: its layout, its reset for a new handshake and its
// release, with the secrets wiped.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/wipe_checking_allocator.h"
#include "tests/ssl/s3_fixture.h"
#include "tolvane/x509.h"

namespace {

constexpr const char* path = "tests/ssl/s3_state_test";

unsigned char* copy_of(const std::string& text) {
  return static_cast<unsigned char*>(CRYPTO_memdup(text.data(), text.size(), path, __LINE__));
}

// Everything the record can own, with the secrets holding `secret`.
void fill(SSL* s, const std::string& secret) {
  SSL3_STATE* s3 = s->s3;
  s3->flags = 0x800;
  s3->tmp.ctype = copy_of("\x01\x40");
  s3->tmp.ctype_len = 2;
  s3->tmp.peer_ca_names = sk_X509_NAME_new_null();
  sk_X509_NAME_push(s3->tmp.peer_ca_names, X509_NAME_new());
  s3->tmp.ciphers_raw = copy_of("\x00\x2f\x00\x35");
  s3->tmp.ciphers_rawlen = 4;
  s3->tmp.pms = copy_of(secret);
  s3->tmp.pmslen = secret.size();
  s3->tmp.psk = copy_of(secret);
  s3->tmp.psklen = secret.size();
  s3->tmp.peer_sigalgs = static_cast<std::uint16_t*>(CRYPTO_zalloc(4, path, __LINE__));
  s3->tmp.peer_cert_sigalgs = static_cast<std::uint16_t*>(CRYPTO_zalloc(4, path, __LINE__));
  s3->tmp.pkey = EVP_PKEY_new();
  s3->peer_tmp = EVP_PKEY_new();
  s3->alpn_selected = copy_of("h2");
  s3->alpn_proposed = copy_of("\x02h2");
  s->ext.npn = copy_of("\x08http/1.1");
  s->ext.npn_len = 9;
}

bool all_zero(const SSL3_STATE* s3) {
  const auto* p = reinterpret_cast<const unsigned char*>(s3);
  for (std::size_t i = 0; i < sizeof(SSL3_STATE); ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

class StateRecordTest : public ssl_test::StateTest {
 protected:
  void prepare() override { ASSERT_TRUE(qz_test::wipe_checking_allocator::install(secret_)); }
  const std::string secret_ = "pre-master marker";
};

TEST_F(StateRecordTest, ANewConnectionHasAZeroedRecord) {
  EXPECT_TRUE(all_zero(s3()));
  // The platform's layout: 860 bytes with 32-bit words and pointers.
  if (sizeof(void*) == 4) {
    EXPECT_EQ(sizeof(SSL3_STATE), 860U);
  }
  EXPECT_EQ(offsetof(SSL3_STATE, tmp) % alignof(void*), 0U);
}

TEST_F(StateRecordTest, ClearReleasesEverythingAndStartsAgainAtSsl3) {
  fill(s(), secret_);
  s()->version = 0x303;
  ASSERT_EQ(ssl3_clear_state(s()), 1);
  EXPECT_TRUE(all_zero(s3()));
  EXPECT_EQ(s()->version, 0x300);
  EXPECT_EQ(s()->ext.npn, nullptr);
  EXPECT_EQ(s()->ext.npn_len, 0U);
  EXPECT_EQ(qz_test::wipe_checking_allocator::unwiped_releases, 0);
}

TEST_F(StateRecordTest, FreeReleasesEverythingAndDropsTheRecord) {
  fill(s(), secret_);
  ssl3_free_state(s());
  EXPECT_EQ(s()->s3, nullptr);
  EXPECT_EQ(qz_test::wipe_checking_allocator::unwiped_releases, 0);
  ssl3_free_state(s());  // nothing left: nothing happens
  ssl3_free_state(nullptr);
  CRYPTO_free(s()->ext.npn, path, __LINE__);
  s()->ext.npn = nullptr;
  // The connection's own release copes with the missing record.
}

int clear_calls = 0;
int clear_result = 1;
int counting_clear(SSL*) {
  ++clear_calls;
  return clear_result;
}

TEST_F(StateRecordTest, NewStateRunsTheMethodsReset) {
  ssl3_free_state(s());
  use_method(0x303);
  method_.ssl_clear = counting_clear;
  ASSERT_EQ(ssl3_new_state(s()), 1);
  ASSERT_NE(s()->s3, nullptr);
  EXPECT_EQ(clear_calls, 1);
  EXPECT_TRUE(all_zero(s3()));

  // A failed reset fails the set-up; the record stays for the release.
  ssl3_free_state(s());
  clear_result = 0;
  EXPECT_EQ(ssl3_new_state(s()), 0);
  EXPECT_NE(s()->s3, nullptr);
  EXPECT_EQ(clear_calls, 2);
}

}  // namespace
