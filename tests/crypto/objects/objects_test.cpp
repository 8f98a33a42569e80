/*
 * Checks the object registry from outside: lookups by number, name, dotted text and content,
 * creation of new entries, sorted-array search and error texts. Created entries take numbers from
 * 1195 up, so the tests that expect fixed new numbers need to start with nothing added. Many
 * expectations read the error queue, which makes the order of calls matter: an error left behind
 * by one step would be seen by a later check. The allocation tests repeat one call with a growing
 * allowance of allocations until it succeeds, and examine the state after each failed round.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "crypto/asn1/asn1_object_record.h"
#include "support/counting_allocator.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"

namespace {

using ObjectsTest = qz_test::OpenerTest;

// Empties the error queue and gives the reason of its newest entry, because ERR_get_error takes
// the oldest first and each pass overwrites r. An empty queue gives 0, which the tests read as
// "nothing was raised".
int last_reason() {
  int r = 0;
  while (unsigned long e = ERR_get_error()) r = ERR_GET_REASON(e);
  return r;
}

TEST_F(ObjectsTest, LookupsByNidAndName) {
  EXPECT_STREQ(OBJ_nid2sn(0), "UNDEF");
  EXPECT_STREQ(OBJ_nid2ln(0), "undefined");
  EXPECT_STREQ(OBJ_nid2sn(1194), "hmacWithSHA512-256");
  // 118 lies inside the built-in range but has no record, so it raises even before anything has
  // been added.
  EXPECT_EQ(OBJ_nid2sn(118), nullptr);
  EXPECT_EQ(last_reason(), OBJ_R_UNKNOWN_NID);
  // Outside the table nothing is raised while nothing has been added.
  EXPECT_EQ(OBJ_nid2obj(2000), nullptr);
  EXPECT_EQ(OBJ_nid2obj(-1), nullptr);
  // The queue was emptied by the check after 118, so 0 here speaks for both lookups just above.
  EXPECT_EQ(last_reason(), 0);
  EXPECT_EQ(OBJ_sn2nid("NULL"), 404);
  EXPECT_EQ(OBJ_ln2nid("NULL"), 404);
  EXPECT_EQ(OBJ_sn2nid("rsaEncryption"), 6);
  EXPECT_EQ(OBJ_ln2nid("RSA Data Security, Inc."), 1);
  EXPECT_EQ(OBJ_sn2nid("no such name"), 0);
  // Only the content is set and the nid stays 0, so the lookup has to go by the encoded bytes:
  // 0x2B is 43 = 40 * 1 + 3, the arc 1.3.
  ASN1_OBJECT org{};
  unsigned char one_three[] = {0x2B};
  org.data = one_three;
  org.length = 1;
  EXPECT_EQ(OBJ_obj2nid(&org), 379);
  EXPECT_EQ(OBJ_txt2nid("1.2.840.113549.1.1.1"), 6);
  EXPECT_EQ(OBJ_txt2nid("sha256"), 672);
}

TEST_F(ObjectsTest, TextConversions) {
  // The flag 0 admits names as well as dotted text, 1 dotted text only. Comparing pointers shows
  // that a known OID yields the registry's own object, not a copy.
  EXPECT_EQ(OBJ_txt2obj("SHA1", 0), OBJ_nid2obj(64));
  EXPECT_EQ(OBJ_txt2obj("sha1", 0), OBJ_nid2obj(64));
  EXPECT_EQ(OBJ_txt2obj("1.3.14.3.2.26", 1), OBJ_nid2obj(64));
  EXPECT_EQ(OBJ_txt2obj("SHA1", 1), nullptr);
  ERR_clear_error();
  // An OID that no record has gives a newly allocated object with nid 0, which the caller must
  // free.
  ASN1_OBJECT* fresh = OBJ_txt2obj("1.2.3.4", 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->nid, 0);
  EXPECT_TRUE(fresh->flags & ASN1_OBJECT_FLAG_DYNAMIC);
  ASN1_OBJECT_free(fresh);

  char buf[64];
  EXPECT_EQ(OBJ_obj2txt(buf, sizeof buf, OBJ_nid2obj(64), 0), 4);
  EXPECT_STREQ(buf, "sha1");
  EXPECT_EQ(OBJ_obj2txt(buf, sizeof buf, OBJ_nid2obj(64), 1), 13);
  EXPECT_STREQ(buf, "1.3.14.3.2.26");
  char small[5];
  // Five bytes hold four characters and the terminator, yet the result is still the full length of
  // 13, so a caller can detect truncation or, as with the null buffer below, measure first.
  EXPECT_EQ(OBJ_obj2txt(small, sizeof small, OBJ_nid2obj(64), 1), 13);
  EXPECT_STREQ(small, "1.3.");
  EXPECT_EQ(OBJ_obj2txt(nullptr, 0, OBJ_nid2obj(64), 1), 13);
  EXPECT_EQ(OBJ_obj2txt(buf, sizeof buf, OBJ_nid2obj(0), 1), 0);
}

TEST_F(ObjectsTest, CreatedObjectsJoinTheLookups) {
  int nid = OBJ_create("1.2.3.4.5", "myOid", "my object");
  EXPECT_EQ(nid, 1195);
  EXPECT_EQ(OBJ_sn2nid("myOid"), 1195);
  EXPECT_EQ(OBJ_ln2nid("my object"), 1195);
  EXPECT_EQ(OBJ_txt2nid("1.2.3.4.5"), 1195);
  char buf[32];
  EXPECT_EQ(OBJ_obj2txt(buf, sizeof buf, OBJ_nid2obj(1195), 0), 9);
  EXPECT_STREQ(buf, "my object");
  // A clash in either the name or the OID is enough for refusal. Neither refused call uses up a
  // number: the next creation gets 1196.
  EXPECT_EQ(OBJ_create("1.2.3.4.6", "myOid", nullptr), 0);
  EXPECT_EQ(last_reason(), OBJ_R_OID_EXISTS);
  EXPECT_EQ(OBJ_create("1.2.3.4.5", "other", nullptr), 0);
  EXPECT_EQ(last_reason(), OBJ_R_OID_EXISTS);
  EXPECT_EQ(OBJ_create("1.2.3.4.7", "short only", nullptr), 1196);
  EXPECT_STREQ(OBJ_nid2sn(1196), "short only");
  EXPECT_EQ(OBJ_nid2ln(1196), nullptr);
  // Once something is added, unknown NIDs outside the table raise.
  EXPECT_EQ(OBJ_nid2obj(2000), nullptr);
  EXPECT_EQ(last_reason(), OBJ_R_UNKNOWN_NID);
  // A NID whose hash equals that of 1195 is compared with it, not
  // subtracted from it (which overflows).
  EXPECT_EQ(OBJ_nid2obj(INT_MIN + 1195), nullptr);
  EXPECT_EQ(OBJ_nid2sn(INT_MAX), nullptr);
  EXPECT_EQ(last_reason(), OBJ_R_UNKNOWN_NID);
  // Decoding the OID now gives the added object itself.
  ASN1_OBJECT* o = OBJ_txt2obj("1.2.3.4.5", 1);
  EXPECT_EQ(o, OBJ_nid2obj(1195));
  ASN1_OBJECT_free(o);
  EXPECT_EQ(OBJ_new_nid(2), 1197);
}

TEST_F(ObjectsTest, AddedObjectsBelongToTheirOpener) {
  ASSERT_EQ(OBJ_create("1.2.3.4.5", "myOid", nullptr), 1195);
  int other_nid = -1;
  {
    // Lookups inside this block run under the other opener, where the name must be missing. The
    // result is carried out in other_nid, whose start value of -1 cannot be mistaken for the
    // expected 0.
    frame::opener_data_scope scope(other_opener().base());
    other_nid = OBJ_sn2nid("myOid");
  }
  EXPECT_EQ(other_nid, 0);
}

int int_cmp(const void* key, const void* element) {
  return *static_cast<const int*>(key) - *static_cast<const int*>(element);
}

TEST_F(ObjectsTest, SortedArraySearch) {
  const int dup[] = {1, 2, 2, 2, 3};
  int key = 2;
  // Indexes 1 to 3 all match; the flag demands the first of them. The plain search below may stop
  // at any match, so only the value is compared there.
  EXPECT_EQ(OBJ_bsearch_ex(&key, dup, 5, sizeof(int), int_cmp, OBJ_BSEARCH_FIRST_VALUE_ON_MATCH),
            &dup[1]);
  EXPECT_EQ(*static_cast<const int*>(OBJ_bsearch(&key, dup, 5, sizeof(int), int_cmp)), 2);
  const int two[] = {1, 3};
  key = 4;
  // 4 is above both elements, and with this flag the search gives the element it ended on, the 3,
  // instead of null.
  EXPECT_EQ(OBJ_bsearch_ex(&key, two, 2, sizeof(int), int_cmp, OBJ_BSEARCH_VALUE_ON_NOMATCH), &two[1]);
  EXPECT_EQ(OBJ_bsearch(&key, two, 2, sizeof(int), int_cmp), nullptr);
  EXPECT_EQ(OBJ_bsearch(&key, two, 0, sizeof(int), int_cmp), nullptr);
}

// Every failed allocation fails the creation with "malloc failure" and
// leaves no part of the object behind in any lookup.
TEST_F(ObjectsTest, CreationFailsWholeOnEveryFailedAllocation) {
  using qz_test::counting_allocator;
  ASSERT_TRUE(counting_allocator::install());
  // A block that is allocated on first use and then kept would upset the live_blocks comparison,
  // so one creation and one raised error come before the loop.
  ASSERT_NE(OBJ_create("1.2.3.4.5", "first", "first object"), 0);
  EXPECT_EQ(OBJ_nid2obj(2000), nullptr);
  ERR_clear_error();
  for (int succeeding = 0;; ++succeeding) {
    int before = counting_allocator::live_blocks;
    counting_allocator::allocations_left = succeeding;
    int nid = OBJ_create("1.2.3.4.6", "second", "second object");
    // The limit has to be lifted before the checks, since OBJ_txt2obj allocates an object for an
    // unregistered OID.
    counting_allocator::allocations_left = -1;
    if (nid != 0) {
      EXPECT_EQ(OBJ_txt2nid("1.2.3.4.6"), nid);
      EXPECT_EQ(OBJ_sn2nid("second"), nid);
      EXPECT_EQ(OBJ_ln2nid("second object"), nid);
      EXPECT_STREQ(OBJ_nid2sn(nid), "second");
      break;
    }
    bool malloc_failure = false;
    // The whole queue is searched because the allocation error need not be the newest entry.
    for (unsigned long e; (e = ERR_get_error()) != 0;)
      malloc_failure |= ERR_GET_REASON(e) == ERR_GET_REASON(ERR_R_MALLOC_FAILURE);
    EXPECT_TRUE(malloc_failure) << succeeding;
    EXPECT_EQ(OBJ_sn2nid("second"), NID_undef) << succeeding;
    EXPECT_EQ(OBJ_ln2nid("second object"), NID_undef) << succeeding;
    ASN1_OBJECT* o = OBJ_txt2obj("1.2.3.4.6", 1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(OBJ_obj2nid(o), NID_undef) << succeeding;
    ASN1_OBJECT_free(o);
    ERR_clear_error();
    // Counted after o is freed, so a difference comes from the failed creation and not from the
    // checks.
    EXPECT_EQ(counting_allocator::live_blocks, before) << succeeding;
  }
  EXPECT_EQ(OBJ_sn2nid("first"), OBJ_txt2nid("1.2.3.4.5"));
}

// The scratch buffers of long arcs report a failed allocation.
TEST_F(ObjectsTest, LongArcAllocationFailuresAreReported) {
  using qz_test::counting_allocator;
  ASSERT_TRUE(counting_allocator::install());
  ERR_put_error(ERR_LIB_OBJ, 0, OBJ_R_UNKNOWN_NID, "test", 1);
  ERR_clear_error();
  // An arc of 300 digits fits no built-in integer type. The text is 304 characters long and so
  // fits buf with its terminator.
  const std::string text = "1.2." + std::string(300, '7');
  ASN1_OBJECT* o = OBJ_txt2obj(text.c_str(), 1);
  ASSERT_NE(o, nullptr);
  char buf[400];
  for (int succeeding = 0;; ++succeeding) {
    counting_allocator::allocations_left = succeeding;
    int n = OBJ_obj2txt(buf, sizeof buf, o, 1);
    counting_allocator::allocations_left = -1;
    if (n > 0) {
      EXPECT_EQ(std::string(buf), text);
      break;
    }
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_MALLOC_FAILURE)) << succeeding;
    ERR_clear_error();
  }
  for (int succeeding = 0;; ++succeeding) {
    counting_allocator::allocations_left = succeeding;
    ASN1_OBJECT* back = OBJ_txt2obj(text.c_str(), 1);
    counting_allocator::allocations_left = -1;
    if (back != nullptr) {
      EXPECT_EQ(OBJ_cmp(back, o), 0);
      ASN1_OBJECT_free(back);
      break;
    }
    // Parsing is held to a weaker rule than printing above: some error must be queued, whatever
    // its reason.
    EXPECT_NE(ERR_peek_last_error(), 0u) << succeeding;
    ERR_clear_error();
  }
  ASN1_OBJECT_free(o);
}

TEST_F(ObjectsTest, ErrorTexts) {
  EXPECT_EQ(ERR_load_OBJ_strings(), 1);
  // Each code packs only the part that is looked up and leaves the other at 0.
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_OBJ, OBJ_F_OBJ_CREATE, 0)), "OBJ_create");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_OBJ, 0, OBJ_R_UNKNOWN_NID)), "unknown nid");
}

}  // namespace
