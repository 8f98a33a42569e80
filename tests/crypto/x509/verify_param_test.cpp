// Verification parameters: setters, the inheritance rule and the named sets.
#include <gtest/gtest.h>

#include <string>

#include "crypto/x509/x509_vfy_local.h"
#include "frame/opener_data.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509_vfy.h"

namespace {

using VerifyParamTest = qz_test::OpenerTest;

// Checks X509_VERIFY_PARAM both through its public calls and by reading or writing its fields
// directly, which the local header exposes. Tests mostly build sets with new_param, whose
// param_ptr frees them, then merge one into another with X509_VERIFY_PARAM_inherit and look at
// what the destination holds. The tests of named sets work on a table that belongs to the current
// opener: a set handed to it must be released from its param_ptr first, and the table is cleaned
// up before the test ends. Tests of refused input start from a known value, so that keeping and
// clearing can be told apart.
struct param_deleter {
  void operator()(X509_VERIFY_PARAM* p) const { X509_VERIFY_PARAM_free(p); }
};
using param_ptr = std::unique_ptr<X509_VERIFY_PARAM, param_deleter>;

param_ptr new_param() {
  param_ptr p(X509_VERIFY_PARAM_new());
  EXPECT_NE(p, nullptr);
  return p;
}

// Gives a set that X509_VERIFY_PARAM_add0_table will accept, since that call refuses a set without
// a name.
param_ptr named(const char* name) {
  param_ptr p = new_param();
  EXPECT_EQ(X509_VERIFY_PARAM_set1_name(p.get(), name), 1);
  return p;
}

// Returns a std::string so that comparisons look at the text and not at pointers. The index must
// be within the list, so callers assert the count first.
std::string host(const X509_VERIFY_PARAM* p, int i) {
  return static_cast<const char*>(TOLVANE_sk_value(p->hosts, i));
}

TEST_F(VerifyParamTest, FreshParametersAreUnset) {
  param_ptr p = new_param();
  // Depth and auth level use -1 for unset because 0 is a value a caller may choose; purpose uses 0
  // instead. The inheritance rule depends on these markers.
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(p.get()), -1);
  EXPECT_EQ(X509_VERIFY_PARAM_get_auth_level(p.get()), -1);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(p.get()), 0u);
  EXPECT_EQ(X509_VERIFY_PARAM_get_inh_flags(p.get()), 0u);
  EXPECT_EQ(X509_VERIFY_PARAM_get0_name(p.get()), nullptr);
  EXPECT_EQ(p->trust, X509_TRUST_DEFAULT);
  EXPECT_EQ(p->purpose, 0);
  X509_VERIFY_PARAM_free(nullptr);
}

TEST_F(VerifyParamTest, InheritingANamedSetKeepsWhatItLeavesUnset) {
  param_ptr p = new_param();
  // The looked-up set stays the property of the table, so it is passed straight in and never put
  // in a param_ptr.
  ASSERT_EQ(X509_VERIFY_PARAM_inherit(p.get(), X509_VERIFY_PARAM_lookup("ssl_server")), 1);
  EXPECT_EQ(p->purpose, 2);
  EXPECT_EQ(p->trust, 3);
  EXPECT_EQ(p->depth, -1);
  EXPECT_EQ(p->auth_level, -1);
  EXPECT_EQ(X509_VERIFY_PARAM_get0_name(p.get()), nullptr) << "names are never inherited";
  // A null source counts as nothing to inherit and succeeds.
  EXPECT_EQ(X509_VERIFY_PARAM_inherit(p.get(), nullptr), 1);
}

TEST_F(VerifyParamTest, InheritanceFlagsDecideWhatIsCopied) {
  // The flags of both sides act together, so it doesn't matter which side carries one. With no
  // flags a field is copied only where dest is unset: depth stays 5, purpose goes from 0 to 4.
  // DEFAULT lets set values of src win, giving depth 9, but its unset auth level can't erase the
  // 2. OVERWRITE copies unset values too, so the auth level becomes -1. LOCKED on either side
  // stops the merge, even beside DEFAULT.
  const struct {
    uint32_t dest_inh, src_inh;
    int depth, purpose, auth_level;  // dest's after the merge
  } cases[] = {
      // dest: depth 5, purpose 0, auth level 2; src: depth 9, purpose 4, auth level -1.
      {0, 0, 5, 4, 2},
      {X509_VP_FLAG_DEFAULT, 0, 9, 4, 2},
      {0, X509_VP_FLAG_DEFAULT, 9, 4, 2},
      {0, X509_VP_FLAG_OVERWRITE, 9, 4, -1},
      {X509_VP_FLAG_OVERWRITE, 0, 9, 4, -1},
      {X509_VP_FLAG_LOCKED, X509_VP_FLAG_DEFAULT, 5, 0, 2},
      {X509_VP_FLAG_DEFAULT, X509_VP_FLAG_LOCKED, 5, 0, 2},
  };
  for (const auto& c : cases) {
    param_ptr dest = new_param();
    param_ptr src = new_param();
    dest->depth = 5;
    dest->auth_level = 2;
    src->depth = 9;
    src->purpose = 4;
    dest->inh_flags = c.dest_inh;
    src->inh_flags = c.src_inh;
    ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest.get(), src.get()), 1);
    EXPECT_EQ(dest->depth, c.depth) << c.dest_inh << "/" << c.src_inh;
    EXPECT_EQ(dest->purpose, c.purpose) << c.dest_inh << "/" << c.src_inh;
    EXPECT_EQ(dest->auth_level, c.auth_level) << c.dest_inh << "/" << c.src_inh;
    // The source's flags steer the merge but are not stored in dest: the row with 0 and DEFAULT
    // still ends with 0 here.
    EXPECT_EQ(dest->inh_flags, c.dest_inh) << "only ONCE clears them";
  }
}

TEST_F(VerifyParamTest, OnceIsClearedByTheFirstInheritanceAndLockedCopiesNothing) {
  param_ptr dest = new_param();
  param_ptr src = new_param();
  // ONCE clears all of dest's inheritance flags, LOCKED included, and does so even though the lock
  // stops the copying. The first merge therefore changes nothing but the flags, and the second,
  // now unlocked, brings in CRL_CHECK.
  X509_VERIFY_PARAM_set_inh_flags(dest.get(), X509_VP_FLAG_ONCE | X509_VP_FLAG_LOCKED);
  X509_VERIFY_PARAM_set_flags(src.get(), X509_V_FLAG_CRL_CHECK);
  ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest.get(), src.get()), 1);
  EXPECT_EQ(X509_VERIFY_PARAM_get_inh_flags(dest.get()), 0u);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(dest.get()), 0u) << "locked";
  ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest.get(), src.get()), 1);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(dest.get()), static_cast<unsigned long>(X509_V_FLAG_CRL_CHECK));
}

TEST_F(VerifyParamTest, FlagsAddUpUnlessReset) {
  param_ptr dest = new_param();
  param_ptr src = new_param();
  X509_VERIFY_PARAM_set_flags(dest.get(), X509_V_FLAG_X509_STRICT);
  X509_VERIFY_PARAM_set_flags(src.get(), X509_V_FLAG_CRL_CHECK);
  ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest.get(), src.get()), 1);
  // Verification flags are or-ed together rather than replaced: 0x20 for X509_STRICT and 0x4 for
  // CRL_CHECK make 0x24.
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(dest.get()), 0x24u);
  // RESET_FLAGS drops dest's flags before src's are added, so 0x20 goes and only 0x4 remains.
  X509_VERIFY_PARAM_set_inh_flags(src.get(), X509_VP_FLAG_RESET_FLAGS);
  ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest.get(), src.get()), 1);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(dest.get()), 0x4u);
}

TEST_F(VerifyParamTest, AnOwnCheckTimeIsKeptUnlessOverwritten) {
  // USE_CHECK_TIME records that a time was set, and it decides whether dest's time counts as its
  // own. An own 1000 survives a source with 2000, and DEFAULT with no source time. OVERWRITE takes
  // the source's unset time, so the time becomes 0 and the flag must go too, although flags
  // otherwise only add up. A dest without a time takes 2000 along with the flag.
  const struct {
    bool dest_has_time, src_has_time;
    uint32_t inh;
    time_t time;
    bool use_check_time;
  } cases[] = {
      {true, true, 0, 1000, true},
      {true, false, X509_VP_FLAG_DEFAULT, 1000, true},
      {true, false, X509_VP_FLAG_OVERWRITE, 0, false},
      {false, true, 0, 2000, true},
      {false, false, 0, 0, false},
  };
  for (const auto& c : cases) {
    param_ptr dest = new_param();
    param_ptr src = new_param();
    if (c.dest_has_time) X509_VERIFY_PARAM_set_time(dest.get(), 1000);
    if (c.src_has_time) X509_VERIFY_PARAM_set_time(src.get(), 2000);
    src->inh_flags = c.inh;
    ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest.get(), src.get()), 1);
    EXPECT_EQ(X509_VERIFY_PARAM_get_time(dest.get()), c.time) << c.dest_has_time << c.src_has_time << c.inh;
    EXPECT_EQ((X509_VERIFY_PARAM_get_flags(dest.get()) & X509_V_FLAG_USE_CHECK_TIME) != 0, c.use_check_time)
        << c.dest_has_time << c.src_has_time << c.inh;
  }
}

TEST_F(VerifyParamTest, InheritedListsAndAddressesAreCopies) {
  param_ptr src = new_param();
  // set1_host replaces the list while add1_host appends to it; a length of 0 means the whole C
  // string.
  ASSERT_EQ(X509_VERIFY_PARAM_set1_host(src.get(), "a.example", 0), 1);
  ASSERT_EQ(X509_VERIFY_PARAM_add1_host(src.get(), "b.example", 0), 1);
  ASSERT_EQ(X509_VERIFY_PARAM_set1_email(src.get(), "x@example.org", 0), 1);
  ASSERT_EQ(X509_VERIFY_PARAM_set1_ip_asc(src.get(), "192.0.2.7"), 1);
  // The add0 call takes over the new object, so it isn't freed here.
  ASSERT_EQ(X509_VERIFY_PARAM_add0_policy(src.get(), OBJ_txt2obj("1.2.3.4", 1)), 1);
  X509_VERIFY_PARAM_set_hostflags(src.get(), 0x4);

  param_ptr dest = new_param();
  ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest.get(), src.get()), 1);
  // Freeing the source first makes the checks below depend on dest having its own copies; shared
  // pointers would now dangle.
  src.reset();
  ASSERT_EQ(TOLVANE_sk_num(dest->hosts), 2);
  EXPECT_EQ(host(dest.get(), 0), "a.example");
  EXPECT_EQ(host(dest.get(), 1), "b.example");
  EXPECT_EQ(std::string(dest->email, dest->emaillen), "x@example.org");
  ASSERT_EQ(dest->iplen, 4u);
  EXPECT_EQ(dest->ip[3], 7);
  ASSERT_EQ(sk_ASN1_OBJECT_num(dest->policies), 1);
  // src never had this flag, because adding a single policy doesn't set it. It appears in dest as
  // a result of copying the list.
  EXPECT_TRUE(X509_VERIFY_PARAM_get_flags(dest.get()) & X509_V_FLAG_POLICY_CHECK) << "a copied policy list";
  EXPECT_EQ(X509_VERIFY_PARAM_get_hostflags(dest.get()), 0x4u);

  // Overwriting with an empty set clears every list.
  param_ptr empty = new_param();
  X509_VERIFY_PARAM_set_inh_flags(empty.get(), X509_VP_FLAG_OVERWRITE);
  ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest.get(), empty.get()), 1);
  EXPECT_EQ(dest->hosts, nullptr);
  EXPECT_EQ(dest->email, nullptr);
  EXPECT_EQ(dest->ip, nullptr);
  EXPECT_EQ(dest->policies, nullptr);
}

TEST_F(VerifyParamTest, Set1OverridesForTheCallOnly) {
  param_ptr to = new_param();
  param_ptr from = new_param();
  to->depth = 5;
  from->depth = 9;
  X509_VERIFY_PARAM_set_inh_flags(to.get(), X509_VP_FLAG_RESET_FLAGS);
  // An ordinary merge would keep dest's depth of 5. set1 behaves as if DEFAULT were set during the
  // call, so 9 wins, and then puts back the inheritance flags the set had before.
  ASSERT_EQ(X509_VERIFY_PARAM_set1(to.get(), from.get()), 1);
  EXPECT_EQ(to->depth, 9);
  EXPECT_EQ(X509_VERIFY_PARAM_get_inh_flags(to.get()), static_cast<uint32_t>(X509_VP_FLAG_RESET_FLAGS));
}

TEST_F(VerifyParamTest, HostNamesFollowTheLengthRule) {
  // Length 0 measures the string, and other lengths take just that many bytes, so 4 of
  // "host.example" is "host". One NUL at the end is dropped: 6 bytes of "abcde\0" store 5. A NUL
  // elsewhere, or a lone NUL byte, is refused, as the name would read shorter as a C string. An
  // empty or null name clears the list, and with null the length is ignored.
  const struct {
    const char* name;
    size_t len;
    int result;
    const char* stored;  // the only host afterwards, null for none
  } cases[] = {
      {"host.example", 0, 1, "host.example"},
      {"host.example", 4, 1, "host"},
      {"abcde\0", 6, 1, "abcde"},
      {"ab\0cd", 5, 0, "old.example"},
      {"\0", 1, 0, "old.example"},
      {"", 0, 1, nullptr},
      {nullptr, 0, 1, nullptr},
      {nullptr, 7, 1, nullptr},
  };
  for (const auto& c : cases) {
    param_ptr p = new_param();
    // The earlier host shows whether a call replaced the list, cleared it or left it alone; a
    // refused name must leave it.
    ASSERT_EQ(X509_VERIFY_PARAM_set1_host(p.get(), "old.example", 0), 1);
    EXPECT_EQ(X509_VERIFY_PARAM_set1_host(p.get(), c.name, c.len), c.result) << c.len;
    if (c.stored == nullptr) {
      EXPECT_EQ(p->hosts, nullptr) << c.len;
    } else {
      ASSERT_EQ(TOLVANE_sk_num(p->hosts), 1) << c.len;
      EXPECT_EQ(host(p.get(), 0), c.stored);
    }
  }
  param_ptr p = new_param();
  ASSERT_EQ(X509_VERIFY_PARAM_add1_host(p.get(), "a.example", 0), 1);
  ASSERT_EQ(X509_VERIFY_PARAM_add1_host(p.get(), "b.example", 0), 1);
  // Appending follows the same NUL rule, and a refusal leaves the two earlier hosts in place.
  EXPECT_EQ(X509_VERIFY_PARAM_add1_host(p.get(), "c\0d", 3), 0);
  ASSERT_EQ(TOLVANE_sk_num(p->hosts), 2);
  EXPECT_EQ(host(p.get(), 1), "b.example");
}

TEST_F(VerifyParamTest, PolicyFlagsSwitchThePolicyCheckOn) {
  param_ptr p = new_param();
  X509_VERIFY_PARAM_set_flags(p.get(), X509_V_FLAG_EXPLICIT_POLICY);
  // Setting EXPLICIT_POLICY, 0x100, also turns on POLICY_CHECK, 0x80.
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(p.get()), 0x180u);
  X509_VERIFY_PARAM_clear_flags(p.get(), X509_V_FLAG_POLICY_CHECK);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(p.get()), 0x100u);
  X509_VERIFY_PARAM_set_flags(p.get(), X509_V_FLAG_CRL_CHECK);
  // Only the flags passed in the call can switch the policy check on. EXPLICIT_POLICY is still set
  // from before, yet adding CRL_CHECK doesn't bring 0x80 back.
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(p.get()), 0x104u);

  param_ptr q = new_param();
  ASSERT_EQ(X509_VERIFY_PARAM_add0_policy(q.get(), OBJ_txt2obj("1.2.3", 1)), 1);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(q.get()), 0u) << "adding one policy leaves the check alone";
  STACK_OF(ASN1_OBJECT)* list = sk_ASN1_OBJECT_new_null();
  sk_ASN1_OBJECT_push(list, OBJ_txt2obj("1.2.3.4", 1));
  sk_ASN1_OBJECT_push(list, OBJ_txt2obj("1.2.3.5", 1));
  ASSERT_EQ(X509_VERIFY_PARAM_set1_policies(q.get(), list), 1);
  // The list and its objects are freed before q is read, so q must hold copies of both.
  sk_ASN1_OBJECT_pop_free(list, ASN1_OBJECT_free);
  ASSERT_EQ(sk_ASN1_OBJECT_num(q->policies), 2);
  EXPECT_EQ(OBJ_obj2nid(sk_ASN1_OBJECT_value(q->policies, 0)), NID_undef);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(q.get()), static_cast<unsigned long>(X509_V_FLAG_POLICY_CHECK));
  // A null list removes the policies and still succeeds, whereas a null parameter set is a
  // failure.
  ASSERT_EQ(X509_VERIFY_PARAM_set1_policies(q.get(), nullptr), 1);
  EXPECT_EQ(q->policies, nullptr);
  EXPECT_EQ(X509_VERIFY_PARAM_set1_policies(nullptr, nullptr), 0);
}

TEST_F(VerifyParamTest, AddressesAreFourOrSixteenBytes) {
  param_ptr p = new_param();
  const unsigned char v4[] = {192, 0, 2, 1};
  const unsigned char five[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(X509_VERIFY_PARAM_set1_ip(p.get(), v4, 4), 1);
  EXPECT_EQ(X509_VERIFY_PARAM_set1_ip(p.get(), five, 5), 0);
  ASSERT_EQ(p->iplen, 4u);
  EXPECT_EQ(p->ip[0], 192) << "a refused address keeps the old one";

  // Each row starts from a 4-byte address, so a refused text shows up as length 4 with result 0.
  // IPv6 text gives 16 bytes, and "1.2.3" fails because a dotted address needs four parts.
  const struct {
    const char* text;
    int result;
    size_t len;
  } cases[] = {
      {"::1", 1, 16}, {"2001:db8::7", 1, 16}, {"10.1.2.3", 1, 4}, {"bogus", 0, 4}, {"1.2.3", 0, 4}, {"", 0, 4},
  };
  for (const auto& c : cases) {
    param_ptr q = new_param();
    ASSERT_EQ(X509_VERIFY_PARAM_set1_ip(q.get(), v4, 4), 1);
    EXPECT_EQ(X509_VERIFY_PARAM_set1_ip_asc(q.get(), c.text), c.result) << c.text;
    EXPECT_EQ(q->iplen, c.len) << c.text;
  }
  // The pointer is valid here; the zero length alone clears the address.
  EXPECT_EQ(X509_VERIFY_PARAM_set1_ip(p.get(), v4, 0), 1);
  EXPECT_EQ(p->ip, nullptr) << "length 0 clears the address";
  EXPECT_EQ(p->iplen, 0u);

  // The length cuts the text: the first 7 bytes of the address are "someone".
  ASSERT_EQ(X509_VERIFY_PARAM_set1_email(p.get(), "someone@example.org", 7), 1);
  EXPECT_EQ(std::string(p->email, p->emaillen), "someone");
  ASSERT_EQ(X509_VERIFY_PARAM_set1_email(p.get(), nullptr, 3), 1);
  EXPECT_EQ(p->email, nullptr);
  EXPECT_EQ(p->emaillen, 0u);
}

TEST_F(VerifyParamTest, PeerNamesMove) {
  param_ptr to = new_param();
  param_ptr from = new_param();
  // The names come from the library's own allocator because the library frees them, either when
  // they are replaced or with their set.
  from->peername = CRYPTO_strdup("peer.example", __FILE__, __LINE__);
  to->peername = CRYPTO_strdup("old.example", __FILE__, __LINE__);
  // The pointer changes hands instead of being copied, so from must end up null or both sets would
  // free the same name.
  X509_VERIFY_PARAM_move_peername(to.get(), from.get());
  EXPECT_EQ(std::string(X509_VERIFY_PARAM_get0_peername(to.get())), "peer.example");
  EXPECT_EQ(X509_VERIFY_PARAM_get0_peername(from.get()), nullptr);
  // With no source there is nothing to move, and the old name is dropped.
  X509_VERIFY_PARAM_move_peername(to.get(), nullptr);
  EXPECT_EQ(X509_VERIFY_PARAM_get0_peername(to.get()), nullptr);
}

TEST_F(VerifyParamTest, TrustIdsAreCheckedAgainstTheTrustTable) {
  param_ptr p = new_param();
  ASSERT_EQ(X509_VERIFY_PARAM_set_trust(p.get(), 3), 1);
  EXPECT_EQ(p->trust, 3);
  // Empties the error queue so that the error read below comes from the refused call.
  ERR_clear_error();
  EXPECT_EQ(X509_VERIFY_PARAM_set_trust(p.get(), 99), 0);
  EXPECT_EQ(p->trust, 3);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_X509, X509_F_X509_TRUST_SET, X509_R_INVALID_TRUST, "crypto/x509/x509_trs"}));
  // An unknown purpose is refused as well, leaving the field unset.
  EXPECT_EQ(X509_VERIFY_PARAM_set_purpose(p.get(), 999), 0);
  EXPECT_EQ(p->purpose, 0);
}

TEST_F(VerifyParamTest, BuiltInSetsAreFoundByName) {
  EXPECT_EQ(X509_VERIFY_PARAM_get_count(), 5);
  // Listed in name order, which is also the index order of the built-in sets. Comparing pointers
  // in the loop shows that lookup and get0 reach the same object.
  const char* names[] = {"default", "pkcs7", "smime_sign", "ssl_client", "ssl_server"};
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(X509_VERIFY_PARAM_get0(i), nullptr);
    EXPECT_EQ(std::string(X509_VERIFY_PARAM_get0_name(X509_VERIFY_PARAM_get0(i))), names[i]);
    EXPECT_EQ(X509_VERIFY_PARAM_lookup(names[i]), X509_VERIFY_PARAM_get0(i));
  }
  EXPECT_EQ(X509_VERIFY_PARAM_get0(5), nullptr);
  EXPECT_EQ(X509_VERIFY_PARAM_get0(-1), nullptr);
  const X509_VERIFY_PARAM* def = X509_VERIFY_PARAM_lookup("default");
  EXPECT_EQ(def->depth, 100);
  EXPECT_EQ(def->flags, static_cast<unsigned long>(X509_V_FLAG_TRUSTED_FIRST));
  const X509_VERIFY_PARAM* client = X509_VERIFY_PARAM_lookup("ssl_client");
  EXPECT_EQ(client->purpose, 1);
  EXPECT_EQ(client->trust, 2);
  EXPECT_EQ(X509_VERIFY_PARAM_lookup("smime_sign")->trust, 4);
  // Names match whole and by case: a prefix, a longer name and a different capital all find
  // nothing.
  for (const char* unknown : {"ssl", "ssl_serverx", "", "zzz", "Default"}) {
    EXPECT_EQ(X509_VERIFY_PARAM_lookup(unknown), nullptr) << unknown;
  }
}

TEST_F(VerifyParamTest, AddedSetsAreKeptInNameOrderAndShadowBuiltInOnes) {
  // release() hands each set over to the table. They are added out of order, and come out sorted
  // at indexes 5 to 7, after the five built-in ones.
  for (const char* name : {"zeta", "alpha", "mid"}) ASSERT_EQ(X509_VERIFY_PARAM_add0_table(named(name).release()), 1);
  ASSERT_EQ(X509_VERIFY_PARAM_get_count(), 8);
  EXPECT_EQ(std::string(X509_VERIFY_PARAM_get0_name(X509_VERIFY_PARAM_get0(5))), "alpha");
  EXPECT_EQ(std::string(X509_VERIFY_PARAM_get0_name(X509_VERIFY_PARAM_get0(6))), "mid");
  EXPECT_EQ(std::string(X509_VERIFY_PARAM_get0_name(X509_VERIFY_PARAM_get0(7))), "zeta");
  EXPECT_EQ(X509_VERIFY_PARAM_get0(8), nullptr);

  // The same name replaces the added set.
  param_ptr again = named("mid");
  again->depth = 3;
  // The raw pointer is kept to prove by identity that lookup returns the new set; the count stays
  // 8 because the old "mid" made way.
  X509_VERIFY_PARAM* mid = again.release();
  ASSERT_EQ(X509_VERIFY_PARAM_add0_table(mid), 1);
  EXPECT_EQ(X509_VERIFY_PARAM_get_count(), 8);
  EXPECT_EQ(X509_VERIFY_PARAM_lookup("mid"), mid);

  param_ptr mine = named("default");
  mine->depth = 7;
  X509_VERIFY_PARAM* def = mine.release();
  ASSERT_EQ(X509_VERIFY_PARAM_add0_table(def), 1);
  // Lookup prefers an added set over a built-in one of the same name, while index 0 still reaches
  // the built-in one.
  EXPECT_EQ(X509_VERIFY_PARAM_lookup("default"), def);
  EXPECT_EQ(X509_VERIFY_PARAM_get0(0)->depth, 100) << "the built-in set stays";

  param_ptr unnamed = new_param();
  // Passed with get() and not release(): a refused set remains the caller's, and param_ptr frees
  // it.
  EXPECT_EQ(X509_VERIFY_PARAM_add0_table(unnamed.get()), 0) << "a set without a name";

  // Drops the added sets, so mid and def must not be used after this. The built-in sets remain,
  // and "default" is the one of depth 100 again.
  X509_VERIFY_PARAM_table_cleanup();
  EXPECT_EQ(X509_VERIFY_PARAM_get_count(), 5);
  EXPECT_EQ(X509_VERIFY_PARAM_lookup("default")->depth, 100);
  EXPECT_EQ(X509_VERIFY_PARAM_lookup("mid"), nullptr);
}

TEST_F(VerifyParamTest, AddedSetsBelongToTheirOpener) {
  ASSERT_EQ(X509_VERIFY_PARAM_add0_table(named("mine").release()), 1);
  {
    // Makes the other opener current until the block ends; the table calls inside then see that
    // opener's added sets, while the built-in five are common to both.
    frame::opener_data_scope other(other_opener().base());
    EXPECT_EQ(X509_VERIFY_PARAM_get_count(), 5);
    EXPECT_EQ(X509_VERIFY_PARAM_lookup("mine"), nullptr);
    ASSERT_EQ(X509_VERIFY_PARAM_add0_table(named("theirs").release()), 1);
    EXPECT_NE(X509_VERIFY_PARAM_lookup("theirs"), nullptr);
    // Cleanup reaches only the current opener's table, so it has to run inside this scope for
    // "theirs" and again outside for "mine".
    X509_VERIFY_PARAM_table_cleanup();
  }
  EXPECT_NE(X509_VERIFY_PARAM_lookup("mine"), nullptr);
  EXPECT_EQ(X509_VERIFY_PARAM_lookup("theirs"), nullptr);
  X509_VERIFY_PARAM_table_cleanup();
}

}  // namespace
