// The PSK binder against RFC 8448's resumed 0-RTT handshake.
#include <map>
#include <sstream>
#include <string>

#include "ssl/session_local.h"
#include "ssl/statem/extensions_local.h"
#include "support/vector_files.h"
#include "tests/ssl/extensions/extensions_fixture.h"
#include "tolvane/evp.h"

namespace {

using ext_test::bytes;

// (step, label) → value of the trace's rows.
std::map<std::pair<std::string, std::string>, bytes> read_rows(const std::string& name) {
  std::istringstream lines(qz_test::read_file("rfc8448/" + name + ".tsv"));
  std::map<std::pair<std::string, std::string>, bytes> values;
  std::string line;
  // The first line is read and dropped, so it never becomes a row.
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::vector<std::string> cols;
    std::stringstream fields(line);
    std::string col;
    while (std::getline(fields, col, '\t')) cols.push_back(col);
    // Columns 0 and 3 form the key and column 5 holds the value in hex. Shorter rows are skipped,
    // and emplace keeps the first value when a key occurs twice.
    if (cols.size() >= 6) values.emplace(std::make_pair(cols[0], cols[3]), qz_test::unhex(cols[5]));
  }
  return values;
}

class BinderTest : public ext_test::ExtensionsTest {
 protected:
  void SetUp() override {
    ExtensionsTest::SetUp();
    auto rows = read_rows("resumed-0rtt");
    psk_ = rows[{"1", "IKM"}];
    early_secret_ = rows[{"1", "secret"}];
    prefix_ = rows[{"3", "ClientHello prefix"}];
    binder_ = rows[{"3", "finished"}];
    // Indexing the map with a missing key yields empty bytes, so these size checks also catch a
    // row that was not found, before the PSK is copied into the session.
    ASSERT_EQ(psk_.size(), 32u);
    ASSERT_EQ(binder_.size(), 32u);
    sess_ = SSL_SESSION_new();
    std::memcpy(sess_->master_key, psk_.data(), psk_.size());
    sess_->master_key_length = static_cast<std::uint32_t>(psk_.size());
  }
  void TearDown() override {
    SSL_SESSION_free(sess_);
    ExtensionsTest::TearDown();
  }
  // With sign set to 1 the binder is written to out and in may be null; with 0 the binder at in is
  // checked and out may be null.
  int binder(int sign, const bytes& hello, const unsigned char* in, unsigned char* out) {
    return tls_psk_do_binder(s_.get(), EVP_sha256(), hello.data(), hello.size(), in, out, sess_,
                             sign, 0);
  }

  bytes psk_, early_secret_, prefix_, binder_;
  // Starts null so that TearDown has a defined pointer even when an assertion ends SetUp early.
  SSL_SESSION* sess_ = nullptr;
};

TEST_F(BinderTest, AClientSignsTheResumptionBinderOfTheTrace) {
  s_->session = SSL_SESSION_new();
  bytes out(32);
  ASSERT_EQ(binder(1, prefix_, nullptr, out.data()), 1);
  EXPECT_EQ(out, binder_);
  // A resumption PSK's early secret is the connection's.
  EXPECT_EQ(bytes(s_->early_secret, s_->early_secret + 32), early_secret_);
}

TEST_F(BinderTest, AServerVerifiesItAndRefusesAChangedClientHello) {
  fresh(1);
  EXPECT_EQ(binder(0, prefix_, binder_.data(), nullptr), 1);
  EXPECT_EQ(fatal_alert(), -1);

  bytes changed = prefix_;
  // One flipped bit in the hashed prefix is enough: the unchanged binder no longer matches.
  changed[40] ^= 0x01;
  EXPECT_EQ(binder(0, changed, binder_.data(), nullptr), 0);
  EXPECT_EQ(fatal_alert(), 47);
  EXPECT_EQ(raised(),
            std::make_pair(int{SSL_F_TLS_PSK_DO_BINDER}, int{SSL_R_BINDER_DOES_NOT_VERIFY}));
}

TEST_F(BinderTest, AfterAHelloRetryRequestTheBufferedMessagesComeFirst) {
  // A server hashes the first two buffered messages and nothing after them.
  const bytes first = {0xFE, 0, 0, 2, 0xAA, 0xBB};
  // Each message has a one-byte type and a three-byte length, so first takes 4 + 2 = 6 bytes and
  // retry 4 + 1 = 5. Hashing therefore has to stop after byte 11 of the buffer, before extra.
  const bytes retry = {2, 0, 0, 1, 0xCC};
  const bytes extra = {0x01, 0x02, 0x03};
  bytes out_with_extra(32), out_without(32);
  for (int round = 0; round < 2; ++round) {
    SSL* s = fresh(1);
    s->hello_retry_request = 1;
    s->s3->handshake_buffer = BIO_new(BIO_s_mem());
    BIO_write(s->s3->handshake_buffer, first.data(), static_cast<int>(first.size()));
    BIO_write(s->s3->handshake_buffer, retry.data(), static_cast<int>(retry.size()));
    if (round == 0) BIO_write(s->s3->handshake_buffer, extra.data(), 3);
    ASSERT_EQ(binder(1, prefix_, nullptr, (round == 0 ? out_with_extra : out_without).data()), 1);
  }
  EXPECT_EQ(out_with_extra, out_without);
  // Equality alone would also hold if the buffer were ignored in both rounds; differing from the
  // trace's binder shows that the buffered messages were hashed.
  EXPECT_NE(out_without, binder_);

  // With a single message buffered there is no second one to find, which is an internal failure
  // (-1) and not a binder mismatch (0).
  SSL* s = fresh(1);
  s->hello_retry_request = 1;
  s->s3->handshake_buffer = BIO_new(BIO_s_mem());
  BIO_write(s->s3->handshake_buffer, first.data(), static_cast<int>(first.size()));
  EXPECT_EQ(binder(1, prefix_, nullptr, out_without.data()), -1);
  EXPECT_EQ(fatal_alert(), 80);
}

}  // namespace
