/*
 * Checks the mapping between a signature algorithm's NID and its pair of digest and key NIDs, in
 * both directions. Combinations added at run time are consulted ahead of the constant table until
 * OBJ_sigid_free drops them. A digest of 0 means that the algorithm fixes none.
 */
#include <gtest/gtest.h>

#include <climits>

#include "support/opener_fixture.h"
#include "tolvane/objects.h"

namespace {

using SignatureXrefTest = qz_test::OpenerTest;

// One row of the mapping: the splitting test looks up sign and expects the other two, the
// composing test does the reverse.
struct split_case {
  int sign;
  int digest;
  int pkey;
};

TEST_F(SignatureXrefTest, SplitsSignatureAlgorithms) {
  const split_case rows[] = {
      {668, 672, 6},     // RSA-SHA256
      {7, 3, 6},         // first row
      {1119, 1099, 6},   // last row
      {912, 0, 6},       // RSASSA-PSS: no fixed digest
      {1087, 0, 1087},   // ED25519
      {115, 64, 19},     // RSA-SHA1-2
  };
  for (const split_case& row : rows) {
    int digest = -1;
    int pkey = -1;
    ASSERT_EQ(OBJ_find_sigid_algs(row.sign, &digest, &pkey), 1) << row.sign;
    EXPECT_EQ(digest, row.digest) << row.sign;
    EXPECT_EQ(pkey, row.pkey) << row.sign;
    // Either output may be null, which turns the call into a plain test for existence.
    EXPECT_EQ(OBJ_find_sigid_algs(row.sign, nullptr, nullptr), 1);
  }
  int untouched = -1;
  // 6 is rsaEncryption, a key type and not a signature, so the lookup fails and must leave the
  // outputs as they were.
  EXPECT_EQ(OBJ_find_sigid_algs(6, &untouched, &untouched), 0);
  EXPECT_EQ(untouched, -1);
  EXPECT_EQ(OBJ_find_sigid_algs(0, nullptr, nullptr), 0);
}

TEST_F(SignatureXrefTest, ComposesSignatureAlgorithms) {
  const split_case rows[] = {
      {794, 672, 408},   // ecdsa-with-SHA256
      {104, 4, 19},      // RSA-NP-MD5
      {7, 3, 6},         // lowest pair
      {1119, 1099, 6},   // highest digest
      {986, 983, 980},   // GOST 2012-512
  };
  for (const split_case& row : rows) {
    int sign = -1;
    ASSERT_EQ(OBJ_find_sigid_by_algs(&sign, row.digest, row.pkey), 1) << row.sign;
    EXPECT_EQ(sign, row.sign);
    EXPECT_EQ(OBJ_find_sigid_by_algs(nullptr, row.digest, row.pkey), 1);
  }
  // Rows without a fixed digest are found from the signature side only.
  EXPECT_EQ(OBJ_find_sigid_by_algs(nullptr, 0, 1087), 0);
  EXPECT_EQ(OBJ_find_sigid_by_algs(nullptr, 0, 6), 0);
  // Both NIDs occur in the table, but no row pairs them.
  EXPECT_EQ(OBJ_find_sigid_by_algs(nullptr, 672, 19), 0);
}

TEST_F(SignatureXrefTest, AddedCombinationsWinAndAreFreed) {
  // The pair 672 and 6 already belongs to 668 in the constant table, so this addition shadows it.
  // The next one has a lower signature NID, so the additions do not arrive in order.
  ASSERT_EQ(OBJ_add_sigid(2000, 672, 6), 1);
  ASSERT_EQ(OBJ_add_sigid(1999, 5000, 5001), 1);
  int sign = 0;
  EXPECT_EQ(OBJ_find_sigid_by_algs(&sign, 672, 6), 1);
  EXPECT_EQ(sign, 2000);
  int digest = 0;
  int pkey = 0;
  EXPECT_EQ(OBJ_find_sigid_algs(2000, &digest, &pkey), 1);
  EXPECT_EQ(digest, 672);
  EXPECT_EQ(pkey, 6);
  EXPECT_EQ(OBJ_find_sigid_by_algs(&sign, 5000, 5001), 1);
  EXPECT_EQ(sign, 1999);
  // The constant table still answers what was not added.
  EXPECT_EQ(OBJ_find_sigid_algs(668, &digest, &pkey), 1);
  EXPECT_EQ(digest, 672);

  // NIDs at the ends of the range order without overflow.
  ASSERT_EQ(OBJ_add_sigid(INT_MIN, INT_MAX, 1), 1);
  ASSERT_EQ(OBJ_add_sigid(INT_MAX, INT_MIN, 1), 1);
  EXPECT_EQ(OBJ_find_sigid_algs(INT_MIN, &digest, nullptr), 1);
  EXPECT_EQ(digest, INT_MAX);
  EXPECT_EQ(OBJ_find_sigid_algs(INT_MAX, &digest, nullptr), 1);
  EXPECT_EQ(digest, INT_MIN);
  EXPECT_EQ(OBJ_find_sigid_by_algs(&sign, INT_MIN, 1), 1);
  EXPECT_EQ(sign, INT_MAX);
  EXPECT_EQ(OBJ_find_sigid_by_algs(&sign, 672, 6), 1);
  EXPECT_EQ(sign, 2000);

  OBJ_sigid_free();
  EXPECT_EQ(OBJ_find_sigid_algs(2000, nullptr, nullptr), 0);
  EXPECT_EQ(OBJ_find_sigid_algs(INT_MIN, nullptr, nullptr), 0);
  // With the addition gone, the same pair falls back to the constant row, 668.
  EXPECT_EQ(OBJ_find_sigid_by_algs(&sign, 672, 6), 1);
  EXPECT_EQ(sign, 668);
  // Nothing is left to free by now, so this covers the call on an empty registry.
  OBJ_sigid_free();
}

}  // namespace
