/*
 * Fills the configured and the client signature list of a certificate holder in three ways: from
 * text, from pairs of digest and key type, and from raw codes. The last argument of a setter picks
 * the list, 0 for the configured and 1 for the client one. The common rule is all or nothing: a
 * call that returns 0 leaves the old list in place. Bad input is refused without a queued error,
 * whereas a failed allocation queues one under the setter's own function code.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/counting_allocator.h"
#include "support/raised_error.h"
#include "tests/ssl/sigalgs_fixture.h"

namespace {

using sigalgs_test::codes;
using sigalgs_test::SigalgsTest;

struct cert_holder {
  // The setters work on the holder alone and need no connection. The destructor also runs when a
  // failed ASSERT ends the test early.
  CERT* c = ssl_cert_new();
  ~cert_holder() { ssl_cert_free(c); }
  // An unset list gives an empty vector, as null and null plus 0 form an empty range.
  codes conf() const { return {c->conf_sigalgs, c->conf_sigalgs + c->conf_sigalgslen}; }
  codes client() const { return {c->client_sigalgs, c->client_sigalgs + c->client_sigalgslen}; }
};

TEST_F(SigalgsTest, ListStrings) {
  struct list_case {
    const char* text;
    codes expected;  // empty: refused
  };
  // These need names of their own because the table keeps their c_str() pointers. The long element
  // follows a valid name, so it alone causes the refusal.
  const std::string forty(40, 'a');
  const std::string long_element = "ed25519:" + std::string(1000, 'A') + "+SHA256";
  // A pair needs one key type and one digest, in either order. Duplicates are found by scheme and
  // not by spelling: ECDSA+SHA256 and ecdsa_secp256r1_sha256 are both 0x0403, so together they are
  // refused. An empty element, as after a trailing colon, refuses the whole string.
  const list_case cases[] = {
      {"ECDSA+SHA256:rsa_pss_pss_sha256", {0x0403, 0x0809}},
      {"SHA256+ECDSA", {0x0403}},
      {"RSA-PSS+SHA256", {0x0804}},  // the first row of the pair: rsae
      {"PSS+SHA512:RSA+SHA1:DSA+SHA256", {0x0806, 0x0201, 0x0402}},
      {"ECDSA+SHA224", {0x0303}},
      {"RSA+sha384", {0x0501}},  // digests by long name too
      {" ed25519 : ed448 ", {0x0807, 0x0808}},
      {"rsa_pkcs1_sha224", {0x0301}},
      {"RSA+DSA", {}},
      {"SHA256+SHA384", {}},
      {"ed25519:ed25519", {}},
      {"ECDSA+SHA256:ecdsa_secp256r1_sha256", {}},
      {"RSA+", {}},
      {"+SHA256", {}},
      {"ECDSA+MD5", {}},
      {"ecdsa_sha1", {}},  // rows without a name match no name
      {"rsa_pkcs1_md5_sha1", {}},
      {"", {}},
      {"ed25519:", {}},
      {"ed25519::ed448", {}},
      {"unknown", {}},
      {forty.c_str(), {}},
      {long_element.c_str(), {}},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.text);
    cert_holder h;
    // No accepted row yields just 0x0201, so an untouched list can be told from a replaced one.
    // The temporary vector dies with this statement, so the setter has to copy the code.
    ASSERT_EQ(tls1_set_raw_sigalgs(h.c, codes{0x0201}.data(), 1, 0), 1);
    const int ok = tls1_set_sigalgs_list(h.c, c.text, 0);
    // With a null holder the text is parsed and judged but stored nowhere.
    EXPECT_EQ(tls1_set_sigalgs_list(nullptr, c.text, 0), ok) << "validation alone agrees";
    if (c.expected.empty()) {
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(h.conf(), codes{0x0201}) << "a refused string leaves the list";
      EXPECT_EQ(ERR_peek_error(), 0u) << "refusals raise nothing";
    } else {
      EXPECT_EQ(ok, 1);
      EXPECT_EQ(h.conf(), c.expected);
    }
    EXPECT_EQ(h.c->client_sigalgs, nullptr);
  }
}

TEST_F(SigalgsTest, EveryNamedScheme) {
  const char* all =
      "ecdsa_secp256r1_sha256:ecdsa_secp384r1_sha384:ecdsa_secp521r1_sha512:ed25519:ed448:"
      "rsa_pss_rsae_sha256:rsa_pss_rsae_sha384:rsa_pss_rsae_sha512:rsa_pss_pss_sha256:"
      "rsa_pss_pss_sha384:rsa_pss_pss_sha512:rsa_pkcs1_sha256:rsa_pkcs1_sha384:"
      "rsa_pkcs1_sha512:rsa_pkcs1_sha224:rsa_pkcs1_sha1";
  cert_holder h;
  ASSERT_EQ(tls1_set_sigalgs_list(h.c, all, 1), 1);
  // 16 names give 16 codes, so none was dropped.
  EXPECT_EQ(h.client().size(), 16u);
  EXPECT_EQ(h.c->conf_sigalgs, nullptr) << "the client flag picks the client list";
}

TEST_F(SigalgsTest, PairsAndRawCodes) {
  cert_holder h;
  // The digest comes first in each pair, so six numbers make three codes. SHA-256 with RSA-PSS
  // fits two schemes, 0x0804 and 0x0809; the rsae one is taken, as in the text form.
  const int pairs[] = {NID_sha256, EVP_PKEY_RSA_PSS, NID_sha384, EVP_PKEY_EC,
                       NID_sha1,   EVP_PKEY_DSA};
  ASSERT_EQ(tls1_set_sigalgs(h.c, pairs, 6, 0), 1);
  EXPECT_EQ(h.conf(), (codes{0x0804, 0x0503, 0x0202}));

  // Three numbers leave half a pair.
  const int odd[] = {NID_sha256, EVP_PKEY_EC, NID_sha256};
  EXPECT_EQ(tls1_set_sigalgs(h.c, odd, 3, 0), 0);
  // The first pair is valid, but MD5 with RSA has no scheme, and one bad pair refuses the whole
  // call.
  const int unknown[] = {NID_sha256, EVP_PKEY_EC, NID_md5, EVP_PKEY_RSA};
  EXPECT_EQ(tls1_set_sigalgs(h.c, unknown, 4, 0), 0);
  // A count of zero is refused; it does not clear the list.
  EXPECT_EQ(tls1_set_sigalgs(h.c, pairs, 0, 0), 0);
  EXPECT_EQ(h.conf(), (codes{0x0804, 0x0503, 0x0202})) << "refusals leave the list";
  EXPECT_EQ(ERR_peek_error(), 0u);

  const codes raw = {0x0807, 0x1234, 0x0403};
  ASSERT_EQ(tls1_set_raw_sigalgs(h.c, raw.data(), raw.size(), 1), 1);
  EXPECT_EQ(h.client(), raw) << "raw codes are stored unchecked";
  // The setter keeps a copy, so the caller's array need not outlive the call.
  EXPECT_NE(h.c->client_sigalgs, raw.data());
  EXPECT_EQ(tls1_set_raw_sigalgs(h.c, raw.data(), 0, 1), 0);
  EXPECT_EQ(h.client(), raw);
}

}  // namespace

// Allocation failures raise under the setter's own name and keep the list.
class SigalgsAllocTest : public qz_test::OpenerTest {};

TEST_F(SigalgsAllocTest, SettersReportAllocationFailure) {
  // This fixture does not load the suite digests as SigalgsTest does, so the allocator is in place
  // before the holder is made.
  ASSERT_TRUE(qz_test::counting_allocator::install());
  CERT* c = ssl_cert_new();
  ASSERT_NE(c, nullptr);
  // Stores 0x0807, which neither failing call below would write, so a changed list would show.
  ASSERT_EQ(tls1_set_sigalgs_list(c, "ed25519", 0), 1);
  // The error queue exists before allocations fail.
  ERR_put_error(ERR_LIB_SSL, 0, 1, __FILE__, __LINE__);
  ERR_clear_error();
  const int pairs[] = {NID_sha256, EVP_PKEY_EC};
  const std::uint16_t raw[] = {0x0403};
  for (int func : {SSL_F_TLS1_SET_SIGALGS, SSL_F_TLS1_SET_RAW_SIGALGS}) {
    const int before = qz_test::counting_allocator::live_blocks;
    // Zero makes the next allocation fail. The counter goes back to -1, no limit, right after the
    // call, before the checks need memory themselves.
    qz_test::counting_allocator::allocations_left = 0;
    const int ok = func == SSL_F_TLS1_SET_SIGALGS ? tls1_set_sigalgs(c, pairs, 2, 0)
                                                  : tls1_set_raw_sigalgs(c, raw, 1, 0);
    qz_test::counting_allocator::allocations_left = -1;
    EXPECT_EQ(ok, 0);
    // The same block count as before shows that the failed call neither leaked a block nor freed
    // the old list.
    EXPECT_EQ(qz_test::counting_allocator::live_blocks, before);
    const auto e = qz_test::last_raised_error();
    // The mask keeps the low 12 bits, the part of a packed error code that holds the reason.
    EXPECT_EQ(e, (qz_test::raised_error{ERR_LIB_SSL, func, ERR_R_MALLOC_FAILURE & 0xfff,
                                        "ssl/t1_sigalgs_set"}));
    ASSERT_EQ(c->conf_sigalgslen, 1u);
    EXPECT_EQ(c->conf_sigalgs[0], 0x0807);
    ERR_clear_error();
  }
  ssl_cert_free(c);
}
