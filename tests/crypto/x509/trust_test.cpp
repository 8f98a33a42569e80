// The trust table and the trust decision from a certificate's settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frame/opener_data.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tests/crypto/x509/certtool_fixtures.h"
#include "support/missing_peer.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509_vfy.h"

namespace {

using TrustTest = qz_test::OpenerTest;

// Lets the unique_ptr below release an X509 through X509_free, so a test that stops at a failed
// ASSERT still drops its reference.
struct x509_deleter {
  void operator()(X509* x) const { X509_free(x); }
};
using x509_ptr = std::unique_ptr<X509, x509_deleter>;

// Object NIDs for OBJ_nid2obj, not trust ids. The ids given to X509_check_trust are numbered
// separately: trust id 3 looks for server_auth, which is 129.
constexpr int client_auth = 130, server_auth = 129, email = 132, code_signing = 131, ocsp_signing = 180,
              time_stamping = 133, any_eku = 910;

// Builds an empty certificate that carries nothing but trust settings. With two empty lists
// neither loop runs, so the certificate has no explicit settings at all, which the tests tell
// apart from settings that name some other usage.
x509_ptr with_settings(std::initializer_list<int> trusted, std::initializer_list<int> rejected) {
  x509_ptr x(X509_new());
  for (int nid : trusted) EXPECT_EQ(X509_add1_trust_object(x.get(), OBJ_nid2obj(nid)), 1);
  for (int nid : rejected) EXPECT_EQ(X509_add1_reject_object(x.get(), OBJ_nid2obj(nid)), 1);
  return x;
}

// A rejection wins over a trust setting for the same usage. Once a trusted list exists, a usage
// missing from it is REJECTED rather than UNTRUSTED: {server_auth} gives TRUSTED for id 3 but
// REJECTED for id 2. any_eku stands for the usages of ids 0, 2, 3, 4, 5 and 8, but ids 6 and 7
// want their own usage named, so rejecting any_eku leaves id 6 merely UNTRUSTED.
TEST_F(TrustTest, ExplicitSettingsDecide) {
  const struct {
    // An initializer_list only points at its elements. Bracing them directly into this aggregate
    // keeps the backing arrays alive as long as the table; copying a list out to something
    // longer-lived would leave it dangling.
    std::initializer_list<int> trusted, rejected;
    int id, flags, result;
  } cases[] = {
      {{server_auth}, {}, 3, 0, X509_TRUST_TRUSTED},
      {{server_auth}, {}, 2, 0, X509_TRUST_REJECTED},
      {{server_auth}, {}, 0, 0, X509_TRUST_REJECTED},
      {{server_auth}, {server_auth}, 3, 0, X509_TRUST_REJECTED},
      {{}, {server_auth}, 3, 0, X509_TRUST_REJECTED},
      {{any_eku}, {}, 0, 0, X509_TRUST_TRUSTED},
      {{any_eku}, {}, 2, 0, X509_TRUST_TRUSTED},
      {{any_eku}, {}, 3, 0, X509_TRUST_TRUSTED},
      {{any_eku}, {}, 4, 0, X509_TRUST_TRUSTED},
      {{any_eku}, {}, 5, 0, X509_TRUST_TRUSTED},
      {{any_eku}, {}, 8, 0, X509_TRUST_TRUSTED},
      {{any_eku}, {}, 6, 0, X509_TRUST_REJECTED},
      {{any_eku}, {}, 7, 0, X509_TRUST_REJECTED},
      {{}, {any_eku}, 3, 0, X509_TRUST_REJECTED},
      {{}, {any_eku}, 6, 0, X509_TRUST_UNTRUSTED},
      {{ocsp_signing}, {}, 6, 0, X509_TRUST_TRUSTED},
      {{client_auth, email}, {}, 4, 0, X509_TRUST_TRUSTED},
      {{code_signing}, {}, 5, X509_TRUST_NO_SS_COMPAT, X509_TRUST_TRUSTED},
      {{time_stamping}, {}, 8, 0, X509_TRUST_TRUSTED},
      {{}, {}, 6, 0, X509_TRUST_UNTRUSTED},
      {{}, {}, 7, 0, X509_TRUST_UNTRUSTED},
  };
  // Zero-based row number for the failure message, as the rows have no names. A new row in the
  // middle shifts the numbers after it.
  int n = 0;
  for (const auto& c : cases) {
    x509_ptr x = with_settings(c.trusted, c.rejected);
    EXPECT_EQ(X509_check_trust(x.get(), c.id, c.flags), c.result) << "case " << n;
    ++n;
  }
}

// The CA carries no settings, so the decision falls back to whether it is self-signed. Ids 6 and 7
// have no such fallback, and X509_TRUST_NO_SS_COMPAT turns it off for the others, so {3, 0} is
// TRUSTED while the same id with the flag is UNTRUSTED.
TEST_F(TrustTest, SelfSignedCertificatesAreTrustedForBeingSelfSigned) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  const x509_test::bytes der = x509_test::fixture("ecdsa", "ca");
  // d2i_X509 moves the pointer it is given past the bytes it has read, so it gets a copy and not
  // the buffer's own start.
  const unsigned char* p = der.data();
  x509_ptr ca(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_NE(ca, nullptr);
  const struct {
    int id, flags, result;
  } cases[] = {
      {0, 0, X509_TRUST_TRUSTED},
      {1, 0, X509_TRUST_TRUSTED},
      {3, 0, X509_TRUST_TRUSTED},
      {8, 0, X509_TRUST_TRUSTED},
      {6, 0, X509_TRUST_UNTRUSTED},
      {7, 0, X509_TRUST_UNTRUSTED},
      {0, X509_TRUST_NO_SS_COMPAT, X509_TRUST_UNTRUSTED},
      {3, X509_TRUST_NO_SS_COMPAT, X509_TRUST_UNTRUSTED},
  };
  for (const auto& c : cases) EXPECT_EQ(X509_check_trust(ca.get(), c.id, c.flags), c.result) << c.id << "/" << c.flags;

  const x509_test::bytes leaf_der = x509_test::fixture("ecdsa", "leaf");
  // p now stands behind the CA's bytes and has to be set to the new buffer before it is used
  // again.
  p = leaf_der.data();
  x509_ptr leaf(d2i_X509(nullptr, &p, static_cast<long>(leaf_der.size())));
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(X509_check_trust(leaf.get(), 3, 0), X509_TRUST_UNTRUSTED) << "not self-signed";
}

// Built-in ids run from 1 to 8 and sit at index id - 1, so id 3 is found at index 2. A failed
// search by id gives -1, and an index outside the table gives null.
TEST_F(TrustTest, TheBuiltInTable) {
  EXPECT_EQ(X509_TRUST_get_count(), 8);
  const char* names[] = {"compatible", "SSL Client",     "SSL Server",   "S/MIME email",
                         "Object Signer", "OCSP responder", "OCSP request", "TSA server"};
  for (int id = 1; id <= 8; ++id) {
    ASSERT_EQ(X509_TRUST_get_by_id(id), id - 1);
    const X509_TRUST* t = X509_TRUST_get0(id - 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(X509_TRUST_get_trust(t), id);
    EXPECT_EQ(X509_TRUST_get_flags(t), 0);
    EXPECT_EQ(std::string(X509_TRUST_get0_name(t)), names[id - 1]);
  }
  // Id 0 has no record, although X509_check_trust accepts it.
  EXPECT_EQ(X509_TRUST_get_by_id(0), -1);
  EXPECT_EQ(X509_TRUST_get_by_id(9), -1);
  EXPECT_EQ(X509_TRUST_get0(-1), nullptr);
  EXPECT_EQ(X509_TRUST_get0(8), nullptr);
}

// The id that the last callback below was asked about. Tests set it to 0 before a check, so a
// value left by an earlier call can't pass for a new one.
int seen_id;

// A record's check receives the record itself and reads the id from it.
int trusts_all(X509_TRUST* t, X509*, int) {
  seen_id = t->trust;
  return X509_TRUST_TRUSTED;
}

// The default check receives the bare id, since there is no record to hand over.
int rejects_unknown(int id, X509*, int) {
  seen_id = id;
  return X509_TRUST_REJECTED;
}

// Added records follow the eight built-in ones, sorted by id whatever the order of adding. After
// 9, 30, 10 and 20 the indexes 8 to 11 hold 9, 10, 20 and 30, so id 20 is at index 10.
TEST_F(TrustTest, AddedIdsAreKeptInIdOrder) {
  int t = 0;
  ERR_clear_error();
  // Id 9 isn't in the table yet, so the call fails and must leave t untouched.
  EXPECT_EQ(X509_TRUST_set(&t, 9), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_X509, X509_F_X509_TRUST_SET, X509_R_INVALID_TRUST, "crypto/x509/x509_trs"}));
  EXPECT_EQ(t, 0);

  ASSERT_EQ(X509_TRUST_add(9, X509_TRUST_DYNAMIC, trusts_all, "Nine", 0, nullptr), 1);
  EXPECT_EQ(X509_TRUST_get_count(), 9);
  ASSERT_EQ(X509_TRUST_set(&t, 9), 1);
  EXPECT_EQ(t, 9);
  for (int id : {30, 10, 20}) ASSERT_EQ(X509_TRUST_add(id, 0, trusts_all, "more", id, nullptr), 1);
  EXPECT_EQ(X509_TRUST_get_count(), 12);
  const int order[] = {9, 10, 20, 30};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(X509_TRUST_get_trust(X509_TRUST_get0(8 + i)), order[i]);
  EXPECT_EQ(X509_TRUST_get_by_id(20), 10);
  EXPECT_EQ(X509_TRUST_get_by_id(15), -1);
  const X509_TRUST* nine = X509_TRUST_get0(8);
  // The flag passed in is kept, and a second one records that the table holds its own copy of the
  // name.
  EXPECT_EQ(X509_TRUST_get_flags(nine), X509_TRUST_DYNAMIC | X509_TRUST_DYNAMIC_NAME);
  EXPECT_EQ(std::string(X509_TRUST_get0_name(nine)), "Nine");

  x509_ptr x = with_settings({}, {});
  seen_id = 0;
  EXPECT_EQ(X509_check_trust(x.get(), 20, 0), X509_TRUST_TRUSTED);
  EXPECT_EQ(seen_id, 20);

  // Adding an id again changes its record.
  ASSERT_EQ(X509_TRUST_add(20, 0, trusts_all, "Twenty", 0, nullptr), 1);
  // Still 12: an id that is already present is overwritten at its index, not inserted again.
  EXPECT_EQ(X509_TRUST_get_count(), 12);
  EXPECT_EQ(std::string(X509_TRUST_get0_name(X509_TRUST_get0(10))), "Twenty");

  // Removes the added records, so nine must not be read after this.
  X509_TRUST_cleanup();
  EXPECT_EQ(X509_TRUST_get_count(), 8);
  EXPECT_EQ(X509_TRUST_set(&t, 9), 0);
}

TEST_F(TrustTest, BuiltInRecordsChangeInPlace) {
  ASSERT_EQ(X509_TRUST_add(3, 0, trusts_all, "Mine", 0, nullptr), 1);
  EXPECT_EQ(X509_TRUST_get_count(), 8);
  const X509_TRUST* t = X509_TRUST_get0(2);
  EXPECT_EQ(std::string(X509_TRUST_get0_name(t)), "Mine");
  EXPECT_EQ(X509_TRUST_get_flags(t), X509_TRUST_DYNAMIC_NAME);
  x509_ptr x = with_settings({}, {client_auth});
  // The certificate's settings play no part here: trusts_all answers without reading them.
  EXPECT_EQ(X509_check_trust(x.get(), 3, 0), X509_TRUST_TRUSTED);
  ASSERT_EQ(X509_TRUST_add(3, 0, trusts_all, "Mine again", 0, nullptr), 1) << "its own name copy is replaced";
  X509_TRUST_cleanup();
  // The clean-up drops added records only. A changed built-in record keeps its new check and name.
  EXPECT_EQ(std::string(X509_TRUST_get0_name(X509_TRUST_get0(2))), "Mine again") << "built-in records stay";
}

// An id without a record goes to the default check, which takes the number as a NID. The
// certificate trusts 129 and not 42, hence REJECTED.
TEST_F(TrustTest, UnknownIdsGoToTheDefaultCheck) {
  x509_ptr x = with_settings({server_auth}, {});
  EXPECT_EQ(X509_check_trust(x.get(), 42, 0), X509_TRUST_REJECTED) << "the default looks for usage 42";
  auto previous = X509_TRUST_set_default(rejects_unknown);
  ASSERT_NE(previous, nullptr);
  seen_id = 0;
  // Without settings the built-in default would answer UNTRUSTED, as the last check shows, so
  // REJECTED here can only come from rejects_unknown.
  x509_ptr y = with_settings({}, {});
  EXPECT_EQ(X509_check_trust(y.get(), 42, 0), X509_TRUST_REJECTED);
  EXPECT_EQ(seen_id, 42);
  // Setting a default returns the one it replaces, which is how the first call supplied the value
  // put back here.
  EXPECT_EQ(X509_TRUST_set_default(previous), rejects_unknown);
  EXPECT_EQ(X509_check_trust(y.get(), 42, 0), X509_TRUST_UNTRUSTED);
}

TEST_F(TrustTest, AddedIdsBelongToTheirOpener) {
  ASSERT_EQ(X509_TRUST_add(9, 0, trusts_all, "Nine", 0, nullptr), 1);
  ASSERT_EQ(X509_TRUST_add(2, 0, trusts_all, "Changed", 0, nullptr), 1);
  {
    // While this scope lasts, the calls work on the other opener's table. It shows neither the
    // added id 9 nor the renamed id 2, and when the scope ends the first table is back with its
    // nine records.
    frame::opener_data_scope other(other_opener().base());
    EXPECT_EQ(X509_TRUST_get_count(), 8);
    EXPECT_EQ(X509_TRUST_get_by_id(9), -1);
    EXPECT_EQ(std::string(X509_TRUST_get0_name(X509_TRUST_get0(1))), "SSL Client");
  }
  EXPECT_EQ(X509_TRUST_get_count(), 9);
  X509_TRUST_cleanup();
}

}  // namespace
