/*
 * Feeds object definitions to OBJ_create_objects from memory and looks the results up by OID,
 * short name and long name. Each line holds an OID and optional names, and the return value counts
 * the objects made. Reading ends at the first line that yields no object, so the tests check both
 * the count and that later names stay unknown.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"

namespace {

using CreateObjectsTest = qz_test::OpenerTest;

int create_from(const char* text) {
  BIO* in = BIO_new_mem_buf(text, static_cast<int>(std::strlen(text)));
  EXPECT_NE(in, nullptr);
  int n = OBJ_create_objects(in);
  BIO_free(in);
  return n;
}

TEST_F(CreateObjectsTest, ReadsOidShortAndLongName) {
  // The second line begins with a space and therefore ends the reading.
  EXPECT_EQ(create_from("1.2.3.4.5\t myOid   my long  name\n 1.2.3.4.6 skipped\n"), 1);
  int nid = OBJ_sn2nid("myOid");
  EXPECT_EQ(nid, 1195);
  EXPECT_STREQ(OBJ_nid2ln(nid), "my long  name");
  EXPECT_EQ(OBJ_txt2nid("1.2.3.4.5"), nid);
  EXPECT_EQ(OBJ_txt2nid("1.2.3.4.6"), 0);
}

TEST_F(CreateObjectsTest, NamesAreOptionalAndTheLastLineKeepsItsEnd) {
  EXPECT_EQ(create_from("1.2.3.7\n1.2.3.8 onlyShort  \n1.2.3.9 sn ln"), 3);
  int bare = OBJ_txt2nid("1.2.3.7");
  ASSERT_NE(bare, 0);
  EXPECT_EQ(OBJ_nid2sn(bare), nullptr);
  EXPECT_EQ(OBJ_nid2ln(bare), nullptr);
  int short_only = OBJ_sn2nid("onlyShort");
  ASSERT_NE(short_only, 0);
  EXPECT_EQ(OBJ_nid2ln(short_only), nullptr);
  EXPECT_EQ(OBJ_ln2nid("ln"), OBJ_sn2nid("sn"));
  EXPECT_NE(OBJ_sn2nid("sn"), 0);
}

TEST_F(CreateObjectsTest, StopsAtTheFirstObjectThatCannotBeMade) {
  const char* const inputs[] = {
      "1.2.3.10 first\n1.2.3.11 first\n1.2.3.12 third\n",  // short name exists
      "1.2.3.13 a\nsha1 b\n1.2.3.14 c\n",                   // no OID text
      "1.2.3.15 d\n\n1.2.3.16 e\n",                         // empty line
      "# comment\n1.2.3.17 f\n",
  };
  // Matched to inputs by index. Each count covers the lines before the refused one.
  const int counts[] = {1, 1, 1, 0};
  for (size_t i = 0; i < std::size(inputs); ++i) {
    EXPECT_EQ(create_from(inputs[i]), counts[i]) << inputs[i];
  }
  EXPECT_EQ(OBJ_sn2nid("third"), 0);
  EXPECT_EQ(OBJ_sn2nid("c"), 0);
  EXPECT_EQ(OBJ_sn2nid("e"), 0);
  EXPECT_EQ(OBJ_sn2nid("f"), 0);
  // The refused lines may leave entries in the error queue.
  ERR_clear_error();
}

}  // namespace
