// The DANE records of contexts and connections: enabling, the checks of
// each field, the sorted list, the matching-type table, the decoded
// trust anchors, and copies of a connection.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "ssl/dane_state.h"
#include "support/missing_peer.h"
#include "support/raised_error.h"
#include "tests/crypto/x509/dane_test_pki.h"
#include "tests/ssl/connection_fixture.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

using bytes = std::vector<unsigned char>;
using key = std::tuple<int, int, int>;

// Adds shorthand for DANE calls to the connection fixture, which supplies the context ctx_ and the
// connection s_. Tests reach into SSL_DANE directly for the state that the public calls do not
// show.
class DaneRecordsTest : public ssl_test::ConnectionTest {
 protected:
  // The context has to come first, as a connection is refused while its context has no matching
  // types. A failed ASSERT here ends only this helper, not the test that called it.
  void enable() {
    ASSERT_EQ(SSL_CTX_dane_enable(ctx_.get()), 1);
    ASSERT_EQ(SSL_dane_enable(s_.get(), "dane.example"), 1);
  }
  // Returns the library's answer unchanged: 1 for a stored record, 0 for a refused one and -1 when
  // the connection is not DANE-enabled.
  int add(int usage, int selector, int mtype, const bytes& data) {
    return SSL_dane_tlsa_add(s_.get(), static_cast<std::uint8_t>(usage),
                             static_cast<std::uint8_t>(selector), static_cast<std::uint8_t>(mtype),
                             data.data(), data.size());
  }
  // Lists the records as stored, so a comparison checks the sorting as well as the contents.
  std::vector<key> order() {
    std::vector<key> out;
    const SSL_DANE* dane = SSL_get0_dane(s_.get());
    for (int i = 0; i < qz_dane::record_count(dane); ++i) {
      const danetls_record* t = qz_dane::record_at(dane, i);
      out.emplace_back(t->usage, t->selector, t->mtype);
    }
    return out;
  }
  static int last_reason() { return qz_test::last_raised_error().reason; }

  // A certificate and its key from the DANE fixtures of the verifier's tests.
  static bytes certificate_der() { return dane_test::der("inter"); }
  // The argument is not read: certificate and key both come from the "inter" fixture, which is
  // what makes them a pair.
  static bytes spki_of(const bytes&) { return dane_test::spki("inter"); }
  static bool have_fixtures() { return !dane_test::pki_dir().empty(); }
};

TEST_F(DaneRecordsTest, EnablingNeedsADaneContextAndHappensOnce) {
  EXPECT_EQ(SSL_dane_enable(s_.get(), "dane.example"), 0);
  EXPECT_EQ(last_reason(), SSL_R_CONTEXT_NOT_DANE_ENABLED);
  // The answer is -1 and not 0, which sets a connection without DANE apart from a malformed
  // record.
  EXPECT_EQ(add(3, 1, 1, bytes(32)), -1);
  EXPECT_EQ(last_reason(), SSL_R_DANE_NOT_ENABLED);

  enable();
  // The base domain also becomes the server name when none has been set.
  EXPECT_STREQ(SSL_get_servername(s_.get(), TLSEXT_NAMETYPE_host_name), "dane.example");
  EXPECT_EQ(SSL_dane_enable(s_.get(), "dane.example"), 0);
  EXPECT_EQ(last_reason(), SSL_R_DANE_ALREADY_ENABLED);
  EXPECT_EQ(SSL_CTX_dane_enable(ctx_.get()), 1);  // again: nothing changes
}

TEST_F(DaneRecordsTest, AServerNameSetBeforeIsKeptAndAnEmptyBaseDomainIsRefused) {
  ASSERT_EQ(SSL_CTX_dane_enable(ctx_.get()), 1);
  ssl_test::ssl_ptr other(SSL_new(ctx_.get()));
  // The context is enabled here, so the refusal is about the name alone and returns -1. The record
  // list stays null, which shows that the connection was not left half enabled.
  EXPECT_EQ(SSL_dane_enable(other.get(), ""), -1);
  EXPECT_EQ(last_reason(), SSL_R_ERROR_SETTING_TLSA_BASE_DOMAIN);
  EXPECT_EQ(SSL_get0_dane(other.get())->trecs, nullptr);

  ASSERT_EQ(SSL_ctrl(s_.get(), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                     const_cast<char*>("www.dane.example")),
            1);
  ASSERT_EQ(SSL_dane_enable(s_.get(), "dane.example"), 1);
  // The name set earlier wins over the base domain, and enabling still succeeds.
  EXPECT_STREQ(SSL_get_servername(s_.get(), TLSEXT_NAMETYPE_host_name), "www.dane.example");
}

TEST_F(DaneRecordsTest, MalformedRecordsAreRefusedAndLeaveTheListAsItWas) {
  QZ_REQUIRE_PEER(have_fixtures(), "certtool and danetool");
  enable();
  // One good record goes in first, so that the checks at the end can tell an untouched list from
  // an emptied one.
  ASSERT_EQ(add(3, 1, 1, bytes(32)), 1);
  const bytes cert = certificate_der();
  bytes cert_and_more = cert;
  // A complete certificate followed by one extra byte: it decodes, but the data must be used up
  // exactly.
  cert_and_more.push_back(0);
  struct refused {
    int usage, selector, mtype;
    bytes data;
    int reason;
  };
  // Each row breaks one field. Type 1 needs 32 bytes and type 2 needs 64, so 31 and 32 fail; usage
  // stops at 3 and selector at 1. The last row gives a whole certificate where a public key is
  // expected.
  const refused cases[] = {
      {3, 1, 1, bytes(31), SSL_R_DANE_TLSA_BAD_DIGEST_LENGTH},
      {3, 1, 2, bytes(32), SSL_R_DANE_TLSA_BAD_DIGEST_LENGTH},
      {4, 1, 1, bytes(32), SSL_R_DANE_TLSA_BAD_CERTIFICATE_USAGE},
      {3, 2, 1, bytes(32), SSL_R_DANE_TLSA_BAD_SELECTOR},
      {3, 1, 3, bytes(32), SSL_R_DANE_TLSA_BAD_MATCHING_TYPE},
      {2, 0, 0, bytes(40, 0x30), SSL_R_DANE_TLSA_BAD_CERTIFICATE},
      {2, 0, 0, cert_and_more, SSL_R_DANE_TLSA_BAD_CERTIFICATE},
      {2, 1, 0, cert, SSL_R_DANE_TLSA_BAD_PUBLIC_KEY},
  };
  for (const refused& c : cases) {
    ERR_clear_error();
    EXPECT_EQ(add(c.usage, c.selector, c.mtype, c.data), 0) << c.usage << c.selector << c.mtype;
    EXPECT_EQ(last_reason(), c.reason) << c.usage << c.selector << c.mtype;
  }
  EXPECT_EQ(SSL_dane_tlsa_add(s_.get(), 3, 1, 0, nullptr, 0), 0);
  EXPECT_EQ(last_reason(), SSL_R_DANE_TLSA_NULL_DATA);
  // The length becomes the largest size_t. It has to be refused before the data is read, as the
  // buffer is far shorter.
  EXPECT_EQ(SSL_dane_tlsa_add(s_.get(), 3, 1, 0, cert.data(), static_cast<std::size_t>(-1)), 0);
  EXPECT_EQ(last_reason(), SSL_R_DANE_TLSA_BAD_DATA_LENGTH);
  EXPECT_EQ(order(), (std::vector<key>{{3, 1, 1}}));
  // Only usage 3 has its bit set. The refused records of usage 2 must not add theirs, since the
  // mask tells which usages are present.
  EXPECT_EQ(SSL_get0_dane(s_.get())->umask, 1u << 3);
  // The certificate with the extra byte did decode, so this also shows that it was not kept as an
  // anchor.
  EXPECT_EQ(SSL_get0_dane(s_.get())->certs, nullptr);
}

TEST_F(DaneRecordsTest, RecordsSortByUsageSelectorAndDigestPreferenceNewBeforeEqual) {
  enable();
  const bytes first(32, 0xaa), second(32, 0xbb);
  ASSERT_EQ(add(1, 0, 1, first), 1);
  ASSERT_EQ(add(3, 1, 1, first), 1);
  ASSERT_EQ(add(2, 0, 2, bytes(64)), 1);
  ASSERT_EQ(add(3, 1, 2, bytes(64)), 1);
  ASSERT_EQ(add(3, 1, 1, second), 1);
  // Usage sorts from high to low, then selector, then digest preference, where type 2 comes before
  // type 1. The five records were added in a different order, so the sequence is the work of the
  // insertion.
  EXPECT_EQ(order(), (std::vector<key>{{3, 1, 2}, {3, 1, 1}, {3, 1, 1}, {2, 0, 2}, {1, 0, 1}}));
  // The two (3, 1, 1) records compare equal. The second one added sits at index 1, ahead of the
  // first at index 2.
  EXPECT_EQ(qz_dane::record_at(SSL_get0_dane(s_.get()), 1)->data[0], 0xbb);
  EXPECT_EQ(SSL_get0_dane(s_.get())->umask, (1u << 1) | (1u << 2) | (1u << 3));
}

TEST_F(DaneRecordsTest, TheMatchingTypeTableCanBeExtendedAndTypesDisabled) {
  ASSERT_EQ(SSL_CTX_dane_enable(ctx_.get()), 1);
  // Type 0 stands for the full data without a digest, so it cannot be given one.
  EXPECT_EQ(SSL_CTX_dane_mtype_set(ctx_.get(), EVP_sha256(), 0, 1), 0);
  EXPECT_EQ(last_reason(), SSL_R_DANE_CANNOT_OVERRIDE_MTYPE_FULL);
  // A null digest disables the type. The ordinal 5 passed along is dropped, and mdord[1] reads 0
  // below.
  ASSERT_EQ(SSL_CTX_dane_mtype_set(ctx_.get(), nullptr, 1, 5), 1);
  ASSERT_EQ(SSL_CTX_dane_mtype_set(ctx_.get(), EVP_sha384(), 4, 3), 1);
  EXPECT_EQ(ctx_->dane.mdmax, 4);
  // Adding type 4 grows the table past type 3, which nobody defined. Its slot must be null, so
  // that records of type 3 are refused and not matched to a stray digest.
  EXPECT_EQ(ctx_->dane.mdevp[3], nullptr);
  EXPECT_EQ(ctx_->dane.mdord[1], 0);

  ASSERT_EQ(SSL_dane_enable(s_.get(), "dane.example"), 1);
  EXPECT_EQ(add(3, 1, 1, bytes(32)), 0);
  EXPECT_EQ(last_reason(), SSL_R_DANE_TLSA_BAD_MATCHING_TYPE);
  EXPECT_EQ(add(3, 1, 3, bytes(48)), 0);
  EXPECT_EQ(last_reason(), SSL_R_DANE_TLSA_BAD_MATCHING_TYPE);
  ASSERT_EQ(add(3, 1, 2, bytes(64)), 1);
  ASSERT_EQ(add(3, 1, 4, bytes(48)), 1);  // ordinal 3 beats SHA-512's 2
  EXPECT_EQ(order(), (std::vector<key>{{3, 1, 4}, {3, 1, 2}}));
}

TEST_F(DaneRecordsTest, AContextWithoutDaneGetsItsTableFromTheFirstMatchingType) {
  // Disabling a type on a context that has no table is accepted but creates nothing, so mdmax
  // stays 0.
  ASSERT_EQ(SSL_CTX_dane_mtype_set(ctx_.get(), nullptr, 0, 0), 1);
  EXPECT_EQ(ctx_->dane.mdmax, 0);  // still not DANE-enabled
  ASSERT_EQ(SSL_CTX_dane_mtype_set(ctx_.get(), EVP_sha384(), 3, 4), 1);
  EXPECT_EQ(ctx_->dane.mdmax, 3);
  // The new table holds only type 3. The slots below it are empty, because the standard digests
  // are filled in by SSL_CTX_dane_enable, which this test does not call.
  for (int mtype = 0; mtype < 3; ++mtype) {
    EXPECT_EQ(ctx_->dane.mdevp[mtype], nullptr) << mtype;
    EXPECT_EQ(ctx_->dane.mdord[mtype], 0) << mtype;
  }
  ASSERT_EQ(SSL_dane_enable(s_.get(), "dane.example"), 1);
  // Type 1 is usually SHA-256, but it is unknown to this table. The type 3 record with its 48-byte
  // SHA-384 digest is accepted on the same connection.
  EXPECT_EQ(add(3, 1, 1, bytes(32)), 0);
  EXPECT_EQ(add(3, 1, 3, bytes(48)), 1);
}

TEST_F(DaneRecordsTest, OnlyDaneTrustAnchorsGivenInFullAreKeptDecoded) {
  QZ_REQUIRE_PEER(have_fixtures(), "certtool and danetool");
  enable();
  const bytes cert = certificate_der();
  const bytes spki = spki_of(cert);
  ASSERT_EQ(add(3, 0, 0, cert), 1);
  ASSERT_EQ(add(1, 0, 0, cert), 1);
  // Usages 3 and 1 name the server's own certificate, so nothing is kept for chain building.
  // Usages 2 and 0 name an authority, and each adds one certificate below.
  EXPECT_EQ(SSL_get0_dane(s_.get())->certs, nullptr);
  ASSERT_EQ(add(2, 0, 0, cert), 1);
  ASSERT_EQ(add(0, 0, 0, cert), 1);
  EXPECT_EQ(sk_X509_num(SSL_get0_dane(s_.get())->certs), 2);

  ASSERT_EQ(add(3, 1, 0, spki), 1);
  ASSERT_EQ(add(2, 1, 0, spki), 1);
  for (int i = 0; i < qz_dane::record_count(SSL_get0_dane(s_.get())); ++i) {
    const danetls_record* t = qz_dane::record_at(SSL_get0_dane(s_.get()), i);
    // The (3, 1, 0) record carries the same key in full but is no trust anchor, so only the (2, 1,
    // 0) record keeps a decoded key.
    EXPECT_EQ(t->spki != nullptr, t->usage == 2 && t->selector == 1) << i;
  }
}

TEST_F(DaneRecordsTest, QueriesAnswerOnlyAfterASuccessfulVerification) {
  enable();
  ASSERT_EQ(add(3, 1, 1, bytes(32, 1)), 1);
  // A marker that is not a real certificate, so it must never be dereferenced.
  X509* cert = reinterpret_cast<X509*>(1);
  EXPECT_EQ(SSL_get0_dane_authority(s_.get(), &cert, nullptr), -1);
  // No valid usage is 9, so finding it unchanged shows that a failed query leaves its output
  // alone.
  std::uint8_t usage = 9;
  EXPECT_EQ(SSL_get0_dane_tlsa(s_.get(), &usage, nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(usage, 9);

  // What the verifier records for a DANE-EE match of the leaf.
  SSL_DANE* dane = SSL_get0_dane(s_.get());
  // The match is written by hand in place of a handshake. The depth 0 is the leaf, and it is also
  // what the query returns on success.
  dane->mtlsa = qz_dane::record_at(dane, 0);
  dane->mdpth = 0;
  SSL_set_verify_result(s_.get(), 0);
  EXPECT_EQ(SSL_get0_dane_tlsa(s_.get(), &usage, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(usage, 3);
  // The match is still recorded, but any verify result other than 0 makes the query answer -1
  // again.
  SSL_set_verify_result(s_.get(), 65);
  EXPECT_EQ(SSL_get0_dane_tlsa(s_.get(), &usage, nullptr, nullptr, nullptr, nullptr), -1);

  // Clearing drops the outcome of the last verification, with the depth back at -1, but keeps the
  // configured records for the next handshake.
  ASSERT_EQ(SSL_clear(s_.get()), 1);
  EXPECT_EQ(dane->mtlsa, nullptr);
  EXPECT_EQ(dane->mdpth, -1);
  EXPECT_EQ(qz_dane::record_count(dane), 1);
}

TEST_F(DaneRecordsTest, ADuplicateHasTheRecordsFlagsAndAnchors) {
  QZ_REQUIRE_PEER(have_fixtures(), "certtool and danetool");
  enable();
  const bytes cert = certificate_der();
  ASSERT_EQ(add(2, 0, 0, cert), 1);
  ASSERT_EQ(add(3, 1, 1, bytes(32, 7)), 1);
  SSL_dane_set_flags(s_.get(), DANE_FLAG_NO_DANE_EE_NAMECHECKS);
  ssl_test::ssl_ptr copy(SSL_duplicate(s_.get()));
  ASSERT_NE(copy, nullptr);
  const SSL_DANE* dane = SSL_get0_dane(copy.get());
  ASSERT_EQ(qz_dane::record_count(dane), 2);
  // The usage 3 record sorts before the usage 2 one although it was added second, so index 0 holds
  // the digest filled with 7.
  EXPECT_EQ(qz_dane::record_at(dane, 0)->data[0], 7);
  // Each connection has its own buffer, so freeing one leaves the other's records intact.
  EXPECT_NE(qz_dane::record_at(dane, 0)->data,
            qz_dane::record_at(SSL_get0_dane(s_.get()), 0)->data);
  EXPECT_EQ(sk_X509_num(dane->certs), 1);
  EXPECT_EQ(dane->flags, DANE_FLAG_NO_DANE_EE_NAMECHECKS);
  // The matching-type table is not copied: both connections point at the one inside the context.
  EXPECT_EQ(dane->dctx, &ctx_->dane);
}

TEST_F(DaneRecordsTest, FlagSettersReturnTheOldFlagsAndConnectionsStartFromTheContexts) {
  EXPECT_EQ(SSL_CTX_dane_set_flags(ctx_.get(), 0x5), 0u);
  // Returns 0x5, the flags before clearing, and leaves 0x1. The new connection starts from that
  // 0x1, becomes 0x3 when 0x2 is set, and ends at 0x2 once 0x1 is cleared.
  EXPECT_EQ(SSL_CTX_dane_clear_flags(ctx_.get(), 0x4), 0x5u);
  ssl_test::ssl_ptr other(SSL_new(ctx_.get()));
  EXPECT_EQ(SSL_dane_set_flags(other.get(), 0x2), 0x1u);
  EXPECT_EQ(SSL_dane_clear_flags(other.get(), 0x1), 0x3u);
  EXPECT_EQ(SSL_get0_dane(other.get())->flags, 0x2u);
}

}  // namespace
