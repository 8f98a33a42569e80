/*
 * Checks how one extension is looked up and decoded from a list, and how it is added, replaced or
 * deleted there. The lists for lookup are filled with raw value bytes, so that a value which does
 * not decode can be put in as well. Since a failed lookup returns null whatever the cause, the
 * critical flag and the index carry the rest of the answer. The test of adding takes one list
 * through a chain of operations, so each step relies on the list the step before left behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/opener_fixture.h"
#include "v3_conf_fixture.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using V3ExtListTest = qz_test::OpenerTest;

using qz_test::x509v3_error;

// The octet string is copied into the extension, so it is freed here; the caller owns the result
// and hands it on to the list it is pushed to.
X509_EXTENSION* extension(int nid, bool crit, const std::vector<unsigned char>& value) {
  ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(os, value.data(), static_cast<int>(value.size()));
  X509_EXTENSION* ext = X509_EXTENSION_create_by_NID(nullptr, nid, crit, os);
  ASN1_OCTET_STRING_free(os);
  return ext;
}

const std::vector<unsigned char> ca_true = {0x30, 0x03, 0x01, 0x01, 0xff};
const std::vector<unsigned char> ca_false = {0x30, 0x00};

TEST_F(V3ExtListTest, GetD2iTellsAbsentDuplicateAndUndecodableApart) {
  // Neither 7 is a possible answer here, so reading -1 afterwards proves that both outputs were
  // written.
  int crit = 7, idx = 7;
  EXPECT_EQ(X509V3_get_d2i(nullptr, NID_X509v3_Basic_Constraints, &crit, &idx), nullptr);
  EXPECT_EQ(crit, -1);
  EXPECT_EQ(idx, -1);

  STACK_OF(X509_EXTENSION)* exts = sk_X509_EXTENSION_new_null();
  // The order fixes the indexes expected below: basic constraints stand at 1 and 2, behind an
  // entry the search has to pass over.
  sk_X509_EXTENSION_push(exts, extension(NID_X509v3_Key_Usage, false, {0x03, 0x02, 0x05, 0xa0}));
  sk_X509_EXTENSION_push(exts, extension(NID_X509v3_Basic_Constraints, true, ca_true));
  sk_X509_EXTENSION_push(exts, extension(NID_X509v3_Basic_Constraints, false, ca_false));
  sk_X509_EXTENSION_push(exts, extension(NID_sbgp_ipAddrBlock, false, {0x04, 0x00}));
  sk_X509_EXTENSION_push(exts, extension(NID_Netscape_Cert_Type, true, {0x30}));

  crit = 7;
  // Without an index the caller cannot ask for the next match, so two matches are an error of
  // their own, told by -2.
  EXPECT_EQ(X509V3_get_d2i(exts, NID_X509v3_Basic_Constraints, &crit, nullptr), nullptr);
  EXPECT_EQ(crit, -2);

  // The search begins after the given index: -1 finds entry 1, 1 finds entry 2, and 2 finds
  // nothing and sets the index back to -1.
  idx = -1;
  auto* bc = static_cast<BASIC_CONSTRAINTS*>(X509V3_get_d2i(exts, NID_X509v3_Basic_Constraints, &crit, &idx));
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(idx, 1);
  EXPECT_EQ(crit, 1);
  EXPECT_NE(bc->ca, 0);
  BASIC_CONSTRAINTS_free(bc);
  bc = static_cast<BASIC_CONSTRAINTS*>(X509V3_get_d2i(exts, NID_X509v3_Basic_Constraints, &crit, &idx));
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(crit, 0);
  EXPECT_EQ(bc->ca, 0);
  BASIC_CONSTRAINTS_free(bc);
  EXPECT_EQ(X509V3_get_d2i(exts, NID_X509v3_Basic_Constraints, &crit, &idx), nullptr);
  EXPECT_EQ(idx, -1);
  EXPECT_EQ(crit, -1);

  // Present but without a built method, and present but undecodable.
  EXPECT_EQ(X509V3_get_d2i(exts, NID_sbgp_ipAddrBlock, &crit, nullptr), nullptr);
  // A flag of 0 or 1 beside a null result means the extension is there but gave no value; absence
  // would be -1.
  EXPECT_EQ(crit, 0);
  EXPECT_EQ(X509V3_get_d2i(exts, NID_Netscape_Cert_Type, &crit, nullptr), nullptr);
  EXPECT_EQ(crit, 1);
  ERR_clear_error();
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
}

TEST_F(V3ExtListTest, Add1I2dOperations) {
  BASIC_CONSTRAINTS* bc = BASIC_CONSTRAINTS_new();
  bc->ca = 0xff;
  STACK_OF(X509_EXTENSION)* exts = nullptr;
  const int nid = NID_X509v3_Basic_Constraints;

  EXPECT_EQ(X509V3_add1_i2d(&exts, nid, bc, 1, X509V3_ADD_REPLACE_EXISTING), 0);
  EXPECT_EQ(ERR_get_error(), x509v3_error(X509V3_F_X509V3_ADD1_I2D, X509V3_R_EXTENSION_NOT_FOUND));
  // A refused operation must not leave an empty list behind; the first successful add creates it.
  EXPECT_EQ(exts, nullptr);
  EXPECT_EQ(X509V3_add1_i2d(&exts, nid, bc, 1, X509V3_ADD_DELETE | X509V3_ADD_SILENT), 0);
  // Silent drops only the queued error, the return value is still 0.
  EXPECT_EQ(ERR_get_error(), 0u);

  ASSERT_EQ(X509V3_add1_i2d(&exts, nid, bc, 1, X509V3_ADD_DEFAULT), 1);
  ASSERT_NE(exts, nullptr);
  EXPECT_EQ(sk_X509_EXTENSION_num(exts), 1);
  EXPECT_EQ(X509V3_add1_i2d(&exts, nid, bc, 1, X509V3_ADD_DEFAULT), 0);
  EXPECT_EQ(ERR_get_error(), x509v3_error(X509V3_F_X509V3_ADD1_I2D, X509V3_R_EXTENSION_EXISTS));
  EXPECT_EQ(X509V3_add1_i2d(&exts, nid, bc, 1, X509V3_ADD_DEFAULT | X509V3_ADD_SILENT), 0);
  EXPECT_EQ(ERR_get_error(), 0u);
  EXPECT_EQ(X509V3_add1_i2d(&exts, nid, bc, 0, X509V3_ADD_KEEP_EXISTING), 1);
  EXPECT_EQ(sk_X509_EXTENSION_num(exts), 1);
  // Success here means the old entry was kept: the call passed 0 for critical, yet the flag is
  // still 1.
  EXPECT_EQ(X509_EXTENSION_get_critical(sk_X509_EXTENSION_value(exts, 0)), 1);

  bc->ca = 0;
  EXPECT_EQ(X509V3_add1_i2d(&exts, nid, bc, 0, X509V3_ADD_REPLACE), 1);
  EXPECT_EQ(sk_X509_EXTENSION_num(exts), 1);
  X509_EXTENSION* first = sk_X509_EXTENSION_value(exts, 0);
  EXPECT_EQ(X509_EXTENSION_get_critical(first), 0);
  // A false CA flag is the default, which DER leaves out, so only the tag and length of an empty
  // sequence remain.
  EXPECT_EQ(ASN1_STRING_length(X509_EXTENSION_get_data(first)), 2);

  // Append does not look for an existing entry, so the list now holds a duplicate, of which the
  // delete below removes just one.
  EXPECT_EQ(X509V3_add1_i2d(&exts, nid, bc, 0, X509V3_ADD_APPEND), 1);
  EXPECT_EQ(sk_X509_EXTENSION_num(exts), 2);
  EXPECT_EQ(X509V3_add1_i2d(&exts, nid, bc, 0, X509V3_ADD_DELETE), 1);
  EXPECT_EQ(sk_X509_EXTENSION_num(exts), 1);
  EXPECT_EQ(X509V3_add1_i2d(&exts, nid, bc, 0, 9), 1);  // as replace
  EXPECT_EQ(sk_X509_EXTENSION_num(exts), 1);

  // No method: the extension cannot be made.
  EXPECT_EQ(X509V3_add1_i2d(&exts, NID_commonName, bc, 0, X509V3_ADD_APPEND), 0);
  // Errors come out oldest first: the encoder's own, then the one its caller added.
  EXPECT_EQ(ERR_get_error(), x509v3_error(X509V3_F_X509V3_EXT_I2D, X509V3_R_UNKNOWN_EXTENSION));
  EXPECT_EQ(ERR_get_error(), x509v3_error(X509V3_F_X509V3_ADD1_I2D, X509V3_R_ERROR_CREATING_EXTENSION));
  EXPECT_EQ(sk_X509_EXTENSION_num(exts), 1);

  BASIC_CONSTRAINTS_free(bc);
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
}

}  // namespace
