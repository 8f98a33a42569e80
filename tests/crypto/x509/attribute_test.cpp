// Attributes and attribute lists.
#include <gtest/gtest.h>

#include <string>

#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

using AttributeTest = qz_test::OpenerTest;
using qz_test::hex;

constexpr int friendly_name = 156;  // 1.2.840.113549.1.9.20
constexpr int local_key_id = 157;   // 1.2.840.113549.1.9.21

std::string der_of(X509_ATTRIBUTE* attr) {
  // A null pointer makes the encoder allocate the buffer, which then has to be released with
  // CRYPTO_free.
  unsigned char* out = nullptr;
  int n = i2d_X509_ATTRIBUTE(attr, &out);
  EXPECT_GT(n, 0);
  std::string h = hex(out, static_cast<size_t>(n));
  CRYPTO_free(out, __FILE__, __LINE__);
  return h;
}

TEST_F(AttributeTest, ValuesAreBuiltFromBytesOrCopied) {
  const unsigned char id[] = {1, 2, 3};
  X509_ATTRIBUTE* attr = X509_ATTRIBUTE_create_by_NID(nullptr, local_key_id, V_ASN1_OCTET_STRING, id, 3);
  ASSERT_NE(attr, nullptr);
  // A SEQUENCE of 0x12 = 18 bytes: 11 for the object identifier with its header and 7 for the SET,
  // which holds one OCTET STRING.
  EXPECT_EQ(der_of(attr), "3012" "06092a864886f70d010915" "3105" "0403010203");

  ASN1_INTEGER* seven = ASN1_INTEGER_new();
  ASN1_INTEGER_set(seven, 7);
  // The attribute keeps a copy, so seven can be freed right away. The call adds a value and does
  // not replace the one already there, which is why the count becomes 2.
  ASSERT_EQ(X509_ATTRIBUTE_set1_data(attr, V_ASN1_INTEGER, seven, -1), 1) << "length -1: a value to copy";
  ASN1_INTEGER_free(seven);
  EXPECT_EQ(X509_ATTRIBUTE_count(attr), 2);
  // In the encoding 02 01 07 sorts before 04 03 01 02 03 although it was added second. The order
  // in memory does not change: index 0 is still the octet string below.
  EXPECT_EQ(der_of(attr), "3015" "06092a864886f70d010915" "3108" "020107" "0403010203") << "DER orders the set";

  // The value is only lent: it belongs to the attribute and must not be freed here.
  auto* value = static_cast<ASN1_STRING*>(X509_ATTRIBUTE_get0_data(attr, 0, V_ASN1_OCTET_STRING, nullptr));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(hex(value->data, static_cast<size_t>(value->length)), "010203");
  EXPECT_EQ(X509_ATTRIBUTE_get0_data(attr, 0, V_ASN1_INTEGER, nullptr), nullptr);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_X509, X509_F_X509_ATTRIBUTE_GET0_DATA, X509_R_WRONG_TYPE));
  EXPECT_EQ(X509_ATTRIBUTE_get0_type(attr, 2), nullptr);
  EXPECT_EQ(X509_ATTRIBUTE_get0_data(attr, 2, V_ASN1_INTEGER, nullptr), nullptr);
  EXPECT_EQ(ERR_get_error(), 0u) << "a missing value is no error";
  X509_ATTRIBUTE_free(attr);

  // A text string typed by the attribute's own string rule.
  attr = X509_ATTRIBUTE_create_by_txt(nullptr, "friendlyName", MBSTRING_ASC,
                                      reinterpret_cast<const unsigned char*>("key"), 3);
  ASSERT_NE(attr, nullptr);
  ASSERT_NE(X509_ATTRIBUTE_get0_type(attr, 0), nullptr);
  // The input is plain ASCII, yet friendlyName is stored as a BMPString, so MBSTRING_ASC describes
  // the input and not the stored type.
  EXPECT_EQ(X509_ATTRIBUTE_get0_type(attr, 0)->type, V_ASN1_BMPSTRING);
  X509_ATTRIBUTE_free(attr);
}

TEST_F(AttributeTest, TypeZeroGivesAnEmptySet) {
  X509_ATTRIBUTE* attr = X509_ATTRIBUTE_create_by_NID(nullptr, friendly_name, 0, nullptr, 0);
  ASSERT_NE(attr, nullptr);
  EXPECT_EQ(X509_ATTRIBUTE_count(attr), 0);
  // The final 3100 is a SET of length 0. The outer length 0x0d = 13 is 11 for the identifier and 2
  // for that SET.
  EXPECT_EQ(der_of(attr), "300d06092a864886f70d0109143100");
  X509_ATTRIBUTE_free(attr);
}

TEST_F(AttributeTest, BooleanAndNullValuesAreNeverLent) {
  // The attribute does hold a value, so this is not the case of a missing one. A NULL or a BOOLEAN
  // has no object that a pointer could lend out, so even a matching type is answered with a
  // wrong-type error.
  X509_ATTRIBUTE* attr = X509_ATTRIBUTE_create(friendly_name, V_ASN1_NULL, nullptr);
  ASSERT_NE(attr, nullptr);
  EXPECT_EQ(X509_ATTRIBUTE_get0_data(attr, 0, V_ASN1_NULL, nullptr), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), X509_R_WRONG_TYPE);
  EXPECT_EQ(X509_ATTRIBUTE_get0_data(attr, 0, V_ASN1_BOOLEAN, nullptr), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), X509_R_WRONG_TYPE);
  X509_ATTRIBUTE_free(attr);
}

TEST_F(AttributeTest, UnknownNamesAreRefused) {
  EXPECT_EQ(X509_ATTRIBUTE_create_by_txt(nullptr, "noSuchAttribute", V_ASN1_OCTET_STRING, nullptr, 0), nullptr);
  const char* data = nullptr;
  int flags = 0;
  // The object table's own refusal comes first.
  while (ERR_peek_error() != ERR_peek_last_error()) ERR_get_error();
  // The loop has dropped the older entries and left the attribute's own. Its data text belongs to
  // the error queue, so it is compared before the queue is cleared.
  unsigned long e = ERR_get_error_line_data(nullptr, nullptr, &data, &flags);
  EXPECT_EQ(e, ERR_PACK(ERR_LIB_X509, X509_F_X509_ATTRIBUTE_CREATE_BY_TXT, X509_R_INVALID_FIELD_NAME));
  EXPECT_STREQ(data, "name=noSuchAttribute");
  ERR_clear_error();
  EXPECT_EQ(X509_ATTRIBUTE_create_by_NID(nullptr, 99999, V_ASN1_OCTET_STRING, nullptr, 0), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), X509_R_UNKNOWN_NID);
  ERR_clear_error();
}

TEST_F(AttributeTest, ListsFindTakeOutAndAddCopies) {
  STACK_OF(X509_ATTRIBUTE)* list = nullptr;
  // A list that does not exist counts as -1, and a search in it finds nothing.
  EXPECT_EQ(X509at_get_attr_count(list), -1);
  EXPECT_EQ(X509at_get_attr_by_NID(list, local_key_id, -1), -1);
  const unsigned char a[] = {0xaa}, b[] = {0xbb};
  ASSERT_NE(X509at_add1_attr_by_NID(&list, local_key_id, V_ASN1_OCTET_STRING, a, 1), nullptr);
  ASSERT_NE(list, nullptr) << "the first addition makes the list";
  ASSERT_NE(X509at_add1_attr_by_NID(&list, friendly_name, V_ASN1_OCTET_STRING, b, 1), nullptr);
  EXPECT_EQ(X509at_get_attr_count(list), 2);
  // A search begins after the given position: from -1 it looks at index 0 first and finds
  // friendlyName at 1, and from 1 it has nothing left and gives -1. An unknown NID gives -2, so
  // the two can be told apart.
  EXPECT_EQ(X509at_get_attr_by_NID(list, friendly_name, -1), 1);
  EXPECT_EQ(X509at_get_attr_by_NID(list, friendly_name, 1), -1);
  EXPECT_EQ(X509at_get_attr_by_NID(list, 99999, -1), -2);
  ERR_clear_error();
  ASN1_OBJECT* id_obj = OBJ_nid2obj(local_key_id);
  // The start position also sets a demand: -1 takes the first match, -2 wants the type only once
  // in the list, and -3 also wants a single value in that attribute. The steps below break these
  // demands one at a time.
  EXPECT_NE(X509at_get0_data_by_OBJ(list, id_obj, -2, V_ASN1_OCTET_STRING), nullptr) << "single";

  // A second localKeyID: no longer unique; a second value: no longer single.
  ASSERT_NE(X509at_add1_attr_by_NID(&list, local_key_id, V_ASN1_OCTET_STRING, b, 1), nullptr);
  EXPECT_NE(X509at_get0_data_by_OBJ(list, id_obj, -1, V_ASN1_OCTET_STRING), nullptr);
  EXPECT_EQ(X509at_get0_data_by_OBJ(list, id_obj, -2, V_ASN1_OCTET_STRING), nullptr);
  // Index 2 is the second localKeyID. Deleting hands it to the caller, who must free it, and
  // leaves two entries, so the same index fails the next time.
  X509_ATTRIBUTE* taken = X509at_delete_attr(list, 2);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(X509at_delete_attr(list, 2), nullptr);
  // Gives the first entry a second value: -2 still accepts it, and -3 does not.
  ASSERT_EQ(X509_ATTRIBUTE_set1_data(X509at_get_attr(list, 0), V_ASN1_OCTET_STRING, b, 1), 1);
  EXPECT_NE(X509at_get0_data_by_OBJ(list, id_obj, -2, V_ASN1_OCTET_STRING), nullptr);
  EXPECT_EQ(X509at_get0_data_by_OBJ(list, id_obj, -3, V_ASN1_OCTET_STRING), nullptr);

  // Adding a copy: the caller keeps the original; a failed addition leaves
  // the list as it was.
  ASSERT_EQ(X509at_add1_attr(&list, taken), list);
  EXPECT_NE(X509at_get_attr(list, 2), taken);
  X509_ATTRIBUTE_free(taken);
  EXPECT_EQ(X509at_add1_attr(&list, nullptr), nullptr);
  EXPECT_EQ(X509at_get_attr_count(list), 3);
  // A null pointer to the list is an error, while a pointer to a null list, as in the first
  // addition above, makes a new one.
  EXPECT_EQ(X509at_add1_attr(nullptr, X509at_get_attr(list, 0)), nullptr);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_X509, X509_F_X509AT_ADD1_ATTR, ERR_R_PASSED_NULL_PARAMETER));
  EXPECT_EQ(X509at_get_attr(list, 3), nullptr);
  EXPECT_EQ(X509at_get_attr(list, -1), nullptr);
  // Frees the attributes along with the list. The one in taken was freed separately, because the
  // list holds only a copy of it.
  sk_X509_ATTRIBUTE_pop_free(list, X509_ATTRIBUTE_free);
}

}  // namespace
