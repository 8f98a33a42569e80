// Purposes: the nine built-in checks as CA and as leaf over certtool's and
// rebuilt certificates; the purpose table, records added and replaced,
// each opener with its own table; a failed addition changes nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "cache_certs.h"
#include "crypto/x509/x509_local.h"
#include "support/counting_allocator.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using PurposeTest = qz_test::OpenerTest;
using qz_test::bytes;
using namespace qz_test::cache_certs;

// By purpose id 1 to 9: SSL client, SSL server, Netscape SSL server, S/MIME
// signing, S/MIME encryption, CRL signing, any, OCSP helper, time stamping.
using results = std::array<int, 9>;

// One certificate with the expected answers for both roles. The answer for purpose id stands at
// index id - 1.
struct matrix_row {
  const char* name;
  bytes der;
  results as_ca;
  results as_leaf;
};

// Runs each certificate through the nine purposes in both roles. The answers are graded: 0
// refuses, 1 accepts, and -1 reports a certificate whose extensions cannot be used. A higher
// number accepts on weaker grounds: 2 for an SSL client type used for S/MIME, 3 for a self-signed
// version 1 certificate as CA, 5 for a CA known only by its Netscape type. A change from 1 to 3 or
// 5 is therefore a change of behaviour, although both count as true.
TEST_F(PurposeTest, NinePurposesAsCaAndAsLeaf) {
  const pki p;
  QZ_REQUIRE_PEER(!p.set.dir.empty(), "certtool");
  // Fills in the lines common to the generated leaves, with the name as common name, and appends
  // the options that set the row apart.
  const auto profile = [](const char* name, const std::string& options) {
    return qz_test::certtool_profile(name, std::string("cn = \"") + name + "\"\nserial = 30\nexpiration_days = 100\n" +
                                               options);
  };
  // The rows are chosen to separate neighbouring purposes. The TLS leaf has digitalSignature
  // without keyEncipherment, so it passes purpose 2 and fails purpose 3, while keyEncipherment
  // alone passes both. Time stamping as a leaf needs its extended usage to be critical and to
  // stand alone, so just one of the three time stamping rows has a 1 there. Purpose 7 accepts
  // every row but the invalid one.
  const std::vector<matrix_row> rows = {
      // CA, key usage keyCertSign and cRLSign.
      {"certtool CA", p.ca(), {1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 1, 1, 1, 0}},
      // digitalSignature; serverAuth, clientAuth.
      {"certtool TLS leaf", profile("tls", "signing_key\ntls_www_server\ntls_www_client\n"),
       {0, 0, 0, 0, 0, 0, 1, 0, 0},
       {1, 1, 0, 0, 0, 0, 1, 1, 0}},
      // digitalSignature; critical timeStamping alone.
      {"certtool time stamping",
       profile("ts-critical", "signing_key\nadd_critical_extension = \"2.5.29.37 0x300A06082B06010505070308\"\n"),
       {0, 0, 0, 0, 0, 0, 1, 0, 0},
       {0, 0, 0, 0, 0, 0, 1, 1, 1}},
      {"certtool time stamping, not critical", profile("ts", "signing_key\ntime_stamping_key\n"),
       {0, 0, 0, 0, 0, 0, 1, 0, 0},
       {0, 0, 0, 0, 0, 0, 1, 1, 0}},
      {"certtool time stamping and code signing",
       profile("ts-code",
               "signing_key\nadd_critical_extension = \"2.5.29.37 "
               "0x301406082B0601050507030806082B06010505070303\"\n"),
       {0, 0, 0, 0, 0, 0, 1, 0, 0},
       {0, 0, 0, 0, 0, 0, 1, 1, 0}},
      // Netscape type SSL client alone: good enough for S/MIME (2).
      {"Netscape SSL client", rebuilt({{{"nsCertType", "client"}}}), {0, 0, 0, 0, 0, 0, 1, 0, 0},
       {1, 0, 0, 2, 2, 1, 1, 1, 0}},
      {"Netscape SSL CA", rebuilt({{{"nsCertType", "sslCA"}}}), {5, 5, 5, 0, 0, 5, 1, 5, 5},
       {0, 0, 0, 0, 0, 1, 1, 1, 0}},
      {"Netscape S/MIME CA", rebuilt({{{"nsCertType", "emailCA"}}}), {0, 0, 0, 5, 5, 5, 1, 5, 5},
       {0, 0, 0, 0, 0, 1, 1, 1, 0}},
      {"Netscape S/MIME and digitalSignature",
       rebuilt({{{"nsCertType", "email"}, {"keyUsage", "digitalSignature"}}}),
       {0, 0, 0, 0, 0, 0, 1, 0, 0},
       {0, 0, 0, 1, 0, 0, 1, 1, 0}},
      {"keyEncipherment alone", rebuilt({{{"keyUsage", "keyEncipherment"}}}), {0, 0, 0, 0, 0, 0, 1, 0, 0},
       {0, 1, 1, 0, 1, 0, 1, 1, 0}},
      {"self-signed version 1", rebuilt({{}, 0, true}), {3, 3, 3, 3, 3, 3, 1, 3, 3}, {1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {"invalid", rebuilt({{{"basicConstraints", "DER:3003020102"}}}), {-1, -1, -1, -1, -1, -1, -1, -1, -1},
       {-1, -1, -1, -1, -1, -1, -1, -1, -1}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    x509_ptr x = read_cert(r.der);
    ASSERT_NE(x, nullptr);
    for (int id = 1; id <= 9; id++) {
      EXPECT_EQ(X509_check_purpose(x.get(), id, 1), r.as_ca[id - 1]) << "as CA, purpose " << id;
      EXPECT_EQ(X509_check_purpose(x.get(), id, 0), r.as_leaf[id - 1]) << "as leaf, purpose " << id;
    }
    // 10 is one past the last built-in id. An unknown purpose gives the same -1 as an invalid
    // certificate, so the result alone does not tell them apart.
    EXPECT_EQ(X509_check_purpose(x.get(), 10, 0), -1);
  }
}

// The expected public fields of one built-in purpose, in table order.
struct builtin_record {
  int id;
  const char* name;
  const char* sname;
  int trust;
};

// Positions start at 0 and ids at 1, so id 4 is found at position 3. The lookups by id and by
// short name return the position, not the id, and -1 when nothing matches.
TEST_F(PurposeTest, BuiltInTable) {
  const builtin_record table[] = {
      {1, "SSL client", "sslclient", 2},          {2, "SSL server", "sslserver", 3},
      {3, "Netscape SSL server", "nssslserver", 3}, {4, "S/MIME signing", "smimesign", 4},
      {5, "S/MIME encryption", "smimeencrypt", 4}, {6, "CRL signing", "crlsign", 1},
      {7, "Any Purpose", "any", 0},               {8, "OCSP helper", "ocsphelper", 1},
      {9, "Time Stamp signing", "timestampsign", 8},
  };
  EXPECT_EQ(X509_PURPOSE_get_count(), 9);
  for (int i = 0; i < 9; i++) {
    SCOPED_TRACE(i);
    const X509_PURPOSE* xp = X509_PURPOSE_get0(i);
    ASSERT_NE(xp, nullptr);
    EXPECT_EQ(X509_PURPOSE_get_id(xp), table[i].id);
    EXPECT_STREQ(X509_PURPOSE_get0_name(xp), table[i].name);
    EXPECT_STREQ(X509_PURPOSE_get0_sname(xp), table[i].sname);
    EXPECT_EQ(X509_PURPOSE_get_trust(xp), table[i].trust);
    EXPECT_EQ(xp->flags, 0);
    EXPECT_EQ(X509_PURPOSE_get_by_id(table[i].id), i);
    EXPECT_EQ(X509_PURPOSE_get_by_sname(table[i].sname), i);
  }
  EXPECT_EQ(X509_PURPOSE_get0(-1), nullptr);
  EXPECT_EQ(X509_PURPOSE_get0(9), nullptr);
  EXPECT_EQ(X509_PURPOSE_get_by_id(0), -1);
  EXPECT_EQ(X509_PURPOSE_get_by_id(10), -1);
  // Short names are compared with regard to case.
  EXPECT_EQ(X509_PURPOSE_get_by_sname("SSLServer"), -1);
  int purpose = 0;
  EXPECT_EQ(X509_PURPOSE_set(&purpose, 4), 1);
  EXPECT_EQ(purpose, 4);
  // A refused id leaves the variable as it was, so it still holds the 4 set before.
  EXPECT_EQ(X509_PURPOSE_set(&purpose, 10), 0);
  EXPECT_EQ(purpose, 4);
  // This reads the oldest entry in the queue, so it also shows that the failed lookups above
  // queued no error.
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_X509V3, X509V3_F_X509_PURPOSE_SET, X509V3_R_INVALID_PURPOSE));
}

// The check of the added purposes: what it was called with, and its answer.
struct seen_call {
  const X509_PURPOSE* record;
  const X509* x;
  int ca;
};
// Overwritten by each call of recording_check, so it has to be read before the next check runs.
seen_call last_call;
// The answer is 40 plus the number behind the record's user data. Built-in checks give small
// grades, so a result in the forties proves that the added check ran, and the last digit tells
// whose data it was given.
int recording_check(const X509_PURPOSE* xp, const X509* x, int ca) {
  last_call = {xp, x, ca};
  return 40 + *static_cast<int*>(xp->usr_data);
}

// The records are added as 300, 100, 200 and must be found as 100, 200, 300 at positions 9 to 11,
// after the built-in ones. The trust value is a tenth of the id, so a record whose fields were
// mixed up with another's would show.
TEST_F(PurposeTest, AddedRecordsAreKeptInIdOrder) {
  // The records keep pointers into this array, so it has to outlive the checks made through them.
  int args[] = {1, 2, 3};
  ASSERT_EQ(X509_PURPOSE_add(300, 30, 0, recording_check, "Three hundred", "p300", &args[2]), 1);
  ASSERT_EQ(X509_PURPOSE_add(100, 10, X509_PURPOSE_DYNAMIC | 0x10, recording_check, "One hundred", "p100", &args[0]),
            1);
  ASSERT_EQ(X509_PURPOSE_add(200, 20, 0, recording_check, "Two hundred", "p200", &args[1]), 1);
  EXPECT_EQ(X509_PURPOSE_get_count(), 12);
  for (int i = 0; i < 3; i++) {
    const int id = 100 * (i + 1);
    SCOPED_TRACE(id);
    EXPECT_EQ(X509_PURPOSE_get_by_id(id), 9 + i);
    const X509_PURPOSE* xp = X509_PURPOSE_get0(9 + i);
    ASSERT_NE(xp, nullptr);
    EXPECT_EQ(X509_PURPOSE_get_id(xp), id);
    EXPECT_EQ(X509_PURPOSE_get_trust(xp), id / 10);
    EXPECT_EQ(X509_PURPOSE_get_by_sname(("p" + std::to_string(id)).c_str()), 9 + i);
  }
  EXPECT_EQ(X509_PURPOSE_get0(12), nullptr);
  // 150 falls between two added ids, so a search of the sorted records must not settle for a
  // neighbour.
  EXPECT_EQ(X509_PURPOSE_get_by_id(150), -1);
  // The caller's dynamic bit is not taken; the names are the record's own.
  EXPECT_EQ(X509_PURPOSE_get0(9)->flags, X509_PURPOSE_DYNAMIC | X509_PURPOSE_DYNAMIC_NAME | 0x10);
  EXPECT_EQ(X509_PURPOSE_get0(10)->flags, X509_PURPOSE_DYNAMIC | X509_PURPOSE_DYNAMIC_NAME);
  int purpose = 0;
  EXPECT_EQ(X509_PURPOSE_set(&purpose, 200), 1);

  const pki p;
  QZ_REQUIRE_PEER(!p.set.dir.empty(), "certtool");
  x509_ptr x = read_cert(p.ca());
  ASSERT_NE(x, nullptr);
  // Record 200 was given args[1], which is 2, so the check answers 40 + 2.
  EXPECT_EQ(X509_check_purpose(x.get(), 200, 1), 42);
  EXPECT_EQ(last_call.record, X509_PURPOSE_get0(10));
  EXPECT_EQ(last_call.x, x.get());
  EXPECT_EQ(last_call.ca, 1);

  // The same id again replaces the record in place.
  const X509_PURPOSE* before = X509_PURPOSE_get0(10);
  // The user data changes as well: args[0] is 1, so the next check answers 41. The old short name
  // is no longer found, and a pointer taken before the change shows the new name.
  ASSERT_EQ(X509_PURPOSE_add(200, 21, 0, recording_check, "Renamed", "renamed", &args[0]), 1);
  EXPECT_EQ(X509_PURPOSE_get_count(), 12);
  EXPECT_EQ(X509_PURPOSE_get0(10), before);
  EXPECT_STREQ(X509_PURPOSE_get0_name(before), "Renamed");
  EXPECT_EQ(X509_PURPOSE_get_by_sname("p200"), -1);
  EXPECT_EQ(X509_check_purpose(x.get(), 200, 0), 41);

  X509_PURPOSE_cleanup();
  EXPECT_EQ(X509_PURPOSE_get_count(), 9);
  EXPECT_EQ(X509_PURPOSE_get_by_id(100), -1);
  EXPECT_EQ(X509_check_purpose(x.get(), 200, 0), -1);
  // A second clean-up finds no added records and must do no harm.
  X509_PURPOSE_cleanup();
}

// Adding a record under a built-in id changes the built-in one: the count stays 9 and the pointer
// taken beforehand sees the new fields. Its flags gain the mark for copied names but not the one
// for a dynamic record, since the record itself was not allocated.
TEST_F(PurposeTest, ReplacingABuiltInRecordInPlace) {
  int arg = 5;
  X509_PURPOSE* client = X509_PURPOSE_get0(0);
  ASSERT_EQ(X509_PURPOSE_add(X509_PURPOSE_SSL_CLIENT, 7, 0, recording_check, "Mine", "mine", &arg), 1);
  EXPECT_EQ(X509_PURPOSE_get_count(), 9);
  EXPECT_EQ(X509_PURPOSE_get0(0), client);
  EXPECT_STREQ(X509_PURPOSE_get0_name(client), "Mine");
  EXPECT_EQ(X509_PURPOSE_get_trust(client), 7);
  EXPECT_EQ(client->flags, X509_PURPOSE_DYNAMIC_NAME);
  EXPECT_EQ(X509_PURPOSE_get_by_sname("sslclient"), -1);
  EXPECT_EQ(X509_PURPOSE_get_by_sname("mine"), 0);
  // Again: the names copied before are released.
  ASSERT_EQ(X509_PURPOSE_add(X509_PURPOSE_SSL_CLIENT, 7, 0, recording_check, "Mine again", "mine", &arg), 1);
  EXPECT_STREQ(X509_PURPOSE_get0_name(client), "Mine again");

  const pki p;
  QZ_REQUIRE_PEER(!p.set.dir.empty(), "certtool");
  x509_ptr x = read_cert(p.ca());
  ASSERT_NE(x, nullptr);
  // The built-in check refuses this CA as an SSL client leaf with 0, so 40 + 5 can only come from
  // the replacement.
  EXPECT_EQ(X509_check_purpose(x.get(), X509_PURPOSE_SSL_CLIENT, 0), 45);
  // The clean-up frees only the added list: the change lasts as long as the opener.
  X509_PURPOSE_cleanup();
  EXPECT_STREQ(X509_PURPOSE_get0_name(X509_PURPOSE_get0(0)), "Mine again");
}

// Adds one record and changes a built-in one here, then looks from the other opener, which must
// see neither. Both kinds matter because added records and built-in ones are stored apart.
TEST_F(PurposeTest, EachOpenerHasItsOwnTable) {
  int arg = 0;
  ASSERT_EQ(X509_PURPOSE_add(500, 0, 0, recording_check, "Five hundred", "p500", &arg), 1);
  ASSERT_EQ(X509_PURPOSE_add(X509_PURPOSE_SSL_SERVER, 0, 0, recording_check, "Changed", "changed", &arg), 1);
  {
    // Until the closing brace the purpose functions work on the other opener's table; after it
    // they are back on this one's.
    frame::opener_data_scope other(other_opener().base());
    EXPECT_EQ(X509_PURPOSE_get_count(), 9);
    EXPECT_EQ(X509_PURPOSE_get_by_id(500), -1);
    EXPECT_STREQ(X509_PURPOSE_get0_name(X509_PURPOSE_get0(1)), "SSL server");
    ASSERT_EQ(X509_PURPOSE_add(600, 0, 0, recording_check, "Six hundred", "p600", &arg), 1);
    EXPECT_EQ(X509_PURPOSE_get_by_id(600), 9);
  }
  // Code run as a task of the other opener finds the same table as the scope above did.
  other_opener().run_in_task([] { EXPECT_EQ(X509_PURPOSE_get_by_sname("p600"), 9); });
  EXPECT_EQ(X509_PURPOSE_get_by_id(500), 9);
  EXPECT_EQ(X509_PURPOSE_get_by_id(600), -1);
  EXPECT_STREQ(X509_PURPOSE_get0_name(X509_PURPOSE_get0(1)), "Changed");
  X509_PURPOSE_cleanup();
  {
    frame::opener_data_scope other(other_opener().base());
    // The clean-up just made for this opener left the other's record in place, so that one is
    // released separately, within its own scope.
    EXPECT_EQ(X509_PURPOSE_get_by_id(600), 9);
    X509_PURPOSE_cleanup();
  }
}

// An addition that runs out of memory at any step leaves the table as it
// was and nothing behind.
TEST_F(PurposeTest, FailedAdditionsChangeNothing) {
  using qz_test::counting_allocator;
  ASSERT_TRUE(counting_allocator::install());
  ERR_clear_error();
  int arg = 0;
  // A built-in record needs the two name copies; it is not renamed here, as
  // the names it would keep live as long as the opener, outside the
  // counting allocator's reach.
  for (int succeeding = 0; succeeding < 2; ++succeeding) {
    // Taken again in each round, so that a leak is charged to the round that caused it.
    const int before = counting_allocator::live_blocks;
    counting_allocator::allocations_left = succeeding;
    const int ok = X509_PURPOSE_add(X509_PURPOSE_CRL_SIGN, 9, 0, recording_check, "New", "new", &arg);
    // The limit is lifted right after the call, before the checks below make allocations of their
    // own.
    counting_allocator::allocations_left = -1;
    EXPECT_EQ(ok, 0) << succeeding;
    EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_X509V3, X509V3_F_X509_PURPOSE_ADD, ERR_R_MALLOC_FAILURE));
    EXPECT_EQ(counting_allocator::live_blocks, before) << succeeding;
    // Position 5 holds CRL signing, id 6. With 0 or 1 allocations allowed, one of the two name
    // copies fails, and the record must keep its old names and trust, not a mixture.
    const X509_PURPOSE* xp = X509_PURPOSE_get0(5);
    EXPECT_STREQ(X509_PURPOSE_get0_name(xp), "CRL signing") << succeeding;
    EXPECT_STREQ(X509_PURPOSE_get0_sname(xp), "crlsign") << succeeding;
    EXPECT_EQ(X509_PURPOSE_get_trust(xp), 1) << succeeding;
  }
  // Each round allows one more allocation than the last, so the failure moves through the steps in
  // turn until an addition succeeds and ends the loop.
  for (int succeeding = 0;; ++succeeding) {
    const int before = counting_allocator::live_blocks;
    counting_allocator::allocations_left = succeeding;
    const int ok = X509_PURPOSE_add(700, 9, 0, recording_check, "Added", "added", &arg);
    counting_allocator::allocations_left = -1;
    if (ok) {
      EXPECT_GE(succeeding, 4);  // the names, the record, the list
      break;
    }
    // Looks at the newest entry, since an inner step may have queued an error of its own first.
    EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_X509V3, X509V3_F_X509_PURPOSE_ADD, ERR_R_MALLOC_FAILURE));
    ERR_clear_error();
    EXPECT_EQ(X509_PURPOSE_get_by_id(700), -1) << succeeding;
    EXPECT_EQ(X509_PURPOSE_get_count(), 9) << succeeding;
    // A list made before the failed insertion stays until the clean-up.
    X509_PURPOSE_cleanup();
    EXPECT_EQ(counting_allocator::live_blocks, before) << succeeding;
  }
  // The successful round left its record in the table, so it is checked here and then released.
  EXPECT_EQ(X509_PURPOSE_get_by_id(700), 9);
  X509_PURPOSE_cleanup();
}

}  // namespace
