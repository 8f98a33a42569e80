/*
 * Checks how extension methods are found by NID. X509V3_EXT_get_nid draws on a fixed standard
 * table and on methods added at run time, and the table wins when both have the NID. Added methods
 * are state shared by the whole process, so the tests that add some end with X509V3_EXT_cleanup,
 * which drops them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "crypto/x509v3/v3_std_table.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

using V3LibTest = qz_test::OpenerTest;

TEST_F(V3LibTest, StandardTableIsSortedWithEveryMethodInPlace) {
  const auto table = x509v3_std_table();
  ASSERT_EQ(table.size(), 47u);
  const std::vector<int> nids = {71,  72,  73,  74,  75,  76,  77,  78,  82,  83,  84,  85,  86,  87,  88,  89,
                                 90,  103, 126, 140, 141, 142, 143, 177, 290, 291, 366, 367, 368, 369, 370, 371,
                                 398, 401, 430, 663, 666, 747, 748, 770, 771, 857, 951, 952, 954, 1020, 1093};
  // The expected NIDs rise strictly, so matching them index by index also proves the order. Each
  // entry's key must agree with its method's own ext_nid, and lookup must return that very method.
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].nid, nids[i]) << i;
    ASSERT_NE(table[i].method, nullptr) << i;
    EXPECT_EQ(table[i].method->ext_nid, table[i].nid) << i;
    EXPECT_EQ(X509V3_EXT_get_nid(table[i].nid), table[i].method) << i;
  }
}

TEST_F(V3LibTest, LookupOfUnknownNids) {
  EXPECT_EQ(X509V3_EXT_get_nid(-1), nullptr);
  EXPECT_EQ(X509V3_EXT_get_nid(0), nullptr);
  EXPECT_EQ(X509V3_EXT_get_nid(NID_commonName), nullptr);
  EXPECT_EQ(X509V3_EXT_get_nid(100000), nullptr);
  EXPECT_EQ(X509V3_add_standard_extensions(), 1);
}

TEST_F(V3LibTest, AddedMethodsAreFoundInNidOrderAndTheBuiltInOnesWin) {
  X509V3_EXT_METHOD records[4] = {};
  records[0].ext_nid = NID_commonName;
  records[1].ext_nid = NID_surname;
  records[2].ext_nid = NID_X509v3_Basic_Constraints;  // never returned: the table has it
  // The -1 entry ends the list; without it X509V3_EXT_add_list would read past the array.
  records[3].ext_nid = -1;
  X509V3_EXT_METHOD later = {};
  later.ext_nid = NID_countryName;
  ASSERT_EQ(X509V3_EXT_add_list(records), 1);
  ASSERT_EQ(X509V3_EXT_add(&later), 1);
  // Lookup returns the addresses of these local records, not copies, so cleanup has to run before
  // they go out of scope.
  EXPECT_EQ(X509V3_EXT_get_nid(NID_commonName), &records[0]);
  EXPECT_EQ(X509V3_EXT_get_nid(NID_surname), &records[1]);
  EXPECT_EQ(X509V3_EXT_get_nid(NID_countryName), &later);
  EXPECT_NE(X509V3_EXT_get_nid(NID_X509v3_Basic_Constraints), &records[2]);
  EXPECT_EQ(X509V3_EXT_get_nid(NID_localityName), nullptr);
  X509V3_EXT_cleanup();
  EXPECT_EQ(X509V3_EXT_get_nid(NID_commonName), nullptr);
}

TEST_F(V3LibTest, AliasIsAnOwnedCopyUnderTheNewNid) {
  // An alias needs a source that can be found. NID_localityName has no method, so the call returns
  // 0 and queues an error.
  EXPECT_EQ(X509V3_EXT_add_alias(NID_commonName, NID_localityName), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_X509V3, X509V3_F_X509V3_EXT_ADD_ALIAS, X509V3_R_EXTENSION_NOT_FOUND));
  ASSERT_EQ(X509V3_EXT_add_alias(NID_commonName, NID_X509v3_Key_Usage), 1);
  const X509V3_EXT_METHOD* alias = X509V3_EXT_get_nid(NID_commonName);
  const X509V3_EXT_METHOD* ku = X509V3_EXT_get_nid(NID_X509v3_Key_Usage);
  ASSERT_NE(alias, nullptr);
  // The alias shares the source's callbacks and data but has its own flags, and X509V3_EXT_DYNAMIC
  // marks it as allocated by the library. Its pointer must not be used after the cleanup below.
  EXPECT_EQ(alias->ext_flags, X509V3_EXT_DYNAMIC);
  EXPECT_EQ(alias->i2v, ku->i2v);
  EXPECT_EQ(alias->usr_data, ku->usr_data);
  X509V3_EXT_cleanup();
  EXPECT_EQ(X509V3_EXT_get_nid(NID_commonName), nullptr);
}

}  // namespace
