// The public macros of the object table name the rows the table has: the
// numbers, the names and the arcs agree with what the table answers.
#include <gtest/gtest.h>

#include <string>

#include "support/opener_fixture.h"
#include "tolvane/obj_mac.h"
#include "tolvane/objects.h"

namespace {

using ObjMacTest = qz_test::OpenerTest;

// Writes the arcs in decimal with dots between them, so 1, 2, 3 becomes "1.2.3"; the first arc
// gets no dot.
std::string arcs_text(const long* arcs, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += (i ? "." : "") + std::to_string(arcs[i]);
  return out;
}

TEST_F(ObjMacTest, MacrosAgreeWithTheTable) {
  struct Row {
    int nid;
    const char* sn;
    const char* ln;
    std::string oid;
  };
  // The OBJ_ macros expand to comma-separated arcs, which is why they can fill an array but not be
  // passed as one value.
  static const long sha256[] = {OBJ_sha256};
  static const long common_name[] = {OBJ_commonName};
  static const long prime256v1[] = {OBJ_prime256v1};
  static const long aes_128_cbc[] = {OBJ_aes_128_cbc};
  const Row rows[] = {
      {NID_sha256, SN_sha256, LN_sha256, arcs_text(sha256, std::size(sha256))},
      {NID_commonName, SN_commonName, LN_commonName, arcs_text(common_name, std::size(common_name))},
      {NID_prime256v1, SN_prime256v1, LN_prime256v1, arcs_text(prime256v1, std::size(prime256v1))},
      {NID_aes_128_cbc, SN_aes_128_cbc, LN_aes_128_cbc, arcs_text(aes_128_cbc, std::size(aes_128_cbc))},
  };
  // The short name, the long name and the dotted OID are three separate lookups, and all must lead
  // to the number in the macro.
  for (const Row& row : rows) {
    EXPECT_EQ(OBJ_sn2nid(row.sn), row.nid) << row.sn;
    EXPECT_EQ(OBJ_ln2nid(row.ln), row.nid) << row.ln;
    EXPECT_EQ(OBJ_txt2nid(row.oid.c_str()), row.nid) << row.oid;
  }
  // The loop only shows that macros and table agree with each other. These literals fix some of
  // the values themselves, so a change made to both sides alike is still noticed.
  EXPECT_EQ(NID_undef, 0);
  EXPECT_STREQ(SN_undef, "UNDEF");
  EXPECT_EQ(NID_sha256, 672);
  EXPECT_EQ(arcs_text(sha256, std::size(sha256)), "2.16.840.1.101.3.4.2.1");
}

}  // namespace
