// The key-encoding records: the built-in table, the application's records
// and the lookups by type and by PEM name.
#include <array>

#include "pkey_test_method.h"

namespace {

using pkey_test::expect_no_error;
using pkey_test::expect_only_error;
using KeyEncodingTest = qz_test::OpenerTest;

// The built-in table by position: type, base type, flags, PEM name.
struct BuiltIn {
  // Equal to base for a record of its own; different for an alias, as in {19, 6}, where a lookup
  // of type 19 ends at the record of type 6.
  int id;
  int base;
  // The rows with 0x1 are exactly the aliases. The comparison is exact, so an additional flag on a
  // built-in record fails the test.
  unsigned flags;
  // Null exactly in the alias rows; the position test branches on this rather than on the flags.
  const char* pem;
};
// The index of a row is the position passed to EVP_PKEY_asn1_get0, and rows ascend by type. A new
// built-in record shifts the rows behind it and also the positions from 20 on, which other tests
// use for added records.
constexpr std::array<BuiltIn, 20> built_in = {{
    {6, 6, 0x4, "RSA"},          {19, 6, 0x1, nullptr},      {28, 28, 0, "DH"},
    {66, 116, 0x1, nullptr},     {67, 116, 0x1, nullptr},    {70, 116, 0x1, nullptr},
    {113, 116, 0x1, nullptr},    {116, 116, 0, "DSA"},       {408, 408, 0, "EC"},
    {855, 855, 0, "HMAC"},       {894, 894, 0, "CMAC"},      {912, 912, 0x4, "RSA-PSS"},
    {920, 920, 0, "X9.42 DH"},   {1034, 1034, 0, "X25519"},  {1035, 1035, 0, "X448"},
    {1061, 1061, 0, "POLY1305"}, {1062, 1062, 0, "SIPHASH"}, {1087, 1087, 0, "ED25519"},
    {1088, 1088, 0, "ED448"},    {1172, 408, 0x1, nullptr},
}};

// Every position holds the record it names, and an alias leads to its
// base type's record.
TEST_F(KeyEncodingTest, BuiltInTableHoldsEachRecordAtItsPosition) {
  EXPECT_EQ(EVP_PKEY_asn1_get_count(), 20);
  for (int i = 0; i < 20; ++i) {
    const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_asn1_get0(i);
    ASSERT_NE(ameth, nullptr) << i;
    int id, base, flags;
    const char *info, *pem;
    // An ASSERT, because the output variables are uninitialised and must not be read if the call
    // fails.
    ASSERT_EQ(EVP_PKEY_asn1_get0_info(&id, &base, &flags, &info, &pem, ameth), 1);
    EXPECT_EQ(id, built_in[i].id) << i;
    EXPECT_EQ(base, built_in[i].base) << i;
    EXPECT_EQ(static_cast<unsigned>(flags), built_in[i].flags) << i;
    if (built_in[i].pem == nullptr) {
      EXPECT_EQ(pem, nullptr) << i;
      // An alias is not returned itself: searching by its own type and by its base must give the
      // same pointer.
      EXPECT_EQ(EVP_PKEY_asn1_find(nullptr, id), EVP_PKEY_asn1_find(nullptr, base)) << i;
    } else {
      EXPECT_STREQ(pem, built_in[i].pem) << i;
      EXPECT_EQ(EVP_PKEY_asn1_find(nullptr, id), ameth) << i;
      // Length -1 means the name is NUL-terminated.
      EXPECT_EQ(EVP_PKEY_asn1_find_str(nullptr, built_in[i].pem, -1), ameth) << i;
    }
  }
  const EVP_PKEY_ASN1_METHOD* sm2 = EVP_PKEY_asn1_get0(19);
  ASSERT_NE(sm2, nullptr) << "aliases are the table's own records";
  int base = 0;
  // Null output pointers are skipped, so a caller can ask for a single field.
  EVP_PKEY_asn1_get0_info(nullptr, &base, nullptr, nullptr, nullptr, sm2);
  EXPECT_EQ(base, 408);
  // 20 is one past the last built-in record; it yields null only while the application's list is
  // empty.
  EXPECT_EQ(EVP_PKEY_asn1_get0(20), nullptr);
  EXPECT_EQ(EVP_PKEY_asn1_get0(-1), nullptr);
  EXPECT_EQ(EVP_PKEY_asn1_get0_info(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(KeyEncodingTest, UnknownTypeFindsNothingAndStoresNoEngine) {
  // The variable's own address serves as a non-null marker that is never dereferenced. Finding
  // null afterwards proves that the lookup stored it.
  ENGINE* e = reinterpret_cast<ENGINE*>(&e);
  EXPECT_EQ(EVP_PKEY_asn1_find(&e, 4242), nullptr);
  EXPECT_EQ(e, nullptr);
  // The marker is set again, or the null left by the first lookup would hide a second one that
  // stores nothing.
  e = reinterpret_cast<ENGINE*>(&e);
  EXPECT_EQ(EVP_PKEY_asn1_find_str(&e, "NO SUCH KEY", -1), nullptr);
  EXPECT_EQ(e, nullptr);
  expect_no_error();
}

TEST_F(KeyEncodingTest, NameLookupIgnoresCaseButNotLength) {
  EVP_PKEY_ASN1_METHOD* ameth = pkey_test::make_asn1_method(pkey_test::test_type, "Gost-Test");
  ASSERT_EQ(EVP_PKEY_asn1_add0(ameth), 1);
  EXPECT_EQ(EVP_PKEY_asn1_get_count(), 21);
  // Positions of added records continue after the 20 built-in ones.
  EXPECT_EQ(EVP_PKEY_asn1_get0(20), ameth);
  EXPECT_EQ(EVP_PKEY_asn1_find_str(nullptr, "gost-TEST", -1), ameth);
  // The first 9 characters of "Gost-Testing" are "Gost-Test", the whole registered name; the rest
  // is not looked at.
  EXPECT_EQ(EVP_PKEY_asn1_find_str(nullptr, "Gost-Testing", 9), ameth) << "the length bounds the name";
  // A prefix is no match: the 4 given characters agree, but the registered name has 9.
  EXPECT_EQ(EVP_PKEY_asn1_find_str(nullptr, "Gost", 4), nullptr);
  EXPECT_EQ(EVP_PKEY_asn1_find_str(nullptr, "Gost-Test2", -1), nullptr);
}

// An added record hides a built-in one, by type and by name.
TEST_F(KeyEncodingTest, AddedRecordIsFoundBeforeTheBuiltInOne) {
  EVP_PKEY_ASN1_METHOD* rsa = EVP_PKEY_asn1_new(EVP_PKEY_RSA, 0, "RSA", "own RSA");
  ASSERT_EQ(EVP_PKEY_asn1_add0(rsa), 1);
  EXPECT_EQ(EVP_PKEY_asn1_find(nullptr, EVP_PKEY_RSA), rsa);
  // Type 19 is still the built-in alias, but the search for its base, type 6, begins again with
  // the application's list and so meets the added record.
  EXPECT_EQ(EVP_PKEY_asn1_find(nullptr, EVP_PKEY_RSA2), rsa) << "the built-in alias leads to it";
  EXPECT_EQ(EVP_PKEY_asn1_find_str(nullptr, "rsa", -1), rsa);
}

TEST_F(KeyEncodingTest, AliasLeadsToItsBase) {
  EVP_PKEY_ASN1_METHOD* ameth = pkey_test::make_asn1_method(pkey_test::test_type, "GOSTTEST");
  ASSERT_EQ(EVP_PKEY_asn1_add0(ameth), 1);
  // The existing type comes first, the new alias second.
  ASSERT_EQ(EVP_PKEY_asn1_add_alias(pkey_test::test_type, 5000), 1);
  EXPECT_EQ(EVP_PKEY_asn1_find(nullptr, 5000), ameth);
  EXPECT_EQ(EVP_PKEY_type(5000), pkey_test::test_type);
  // Position 20 holds the GOSTTEST record and 21 the alias. This relies on the list's type order,
  // so test_type has to be below 5000.
  const EVP_PKEY_ASN1_METHOD* alias = EVP_PKEY_asn1_get0(21);
  int id, base, flags;
  const char *info, *pem;
  ASSERT_EQ(EVP_PKEY_asn1_get0_info(&id, &base, &flags, &info, &pem, alias), 1);
  EXPECT_EQ(id, 5000);
  EXPECT_EQ(base, pkey_test::test_type);
  EXPECT_EQ(flags, ASN1_PKEY_ALIAS | ASN1_PKEY_DYNAMIC);
  EXPECT_EQ(pem, nullptr);
  EXPECT_EQ(info, nullptr);
  // Aliases are passed over by name.
  EXPECT_EQ(EVP_PKEY_asn1_find_str(nullptr, "GOSTTEST", -1), ameth);
}

TEST_F(KeyEncodingTest, InconsistentOrDuplicateRecordsAreRefused) {
  // An alias may not carry a PEM name, and a record that is no alias must have one. These two
  // records each break one half of that rule.
  EVP_PKEY_ASN1_METHOD* named_alias = EVP_PKEY_asn1_new(5001, ASN1_PKEY_ALIAS, "NAMED", nullptr);
  EXPECT_EQ(EVP_PKEY_asn1_add0(named_alias), 0);
  expect_only_error(EVP_F_EVP_PKEY_ASN1_ADD0, 7);
  EVP_PKEY_ASN1_METHOD* nameless = EVP_PKEY_asn1_new(5002, 0, nullptr, nullptr);
  EXPECT_EQ(EVP_PKEY_asn1_add0(nameless), 0);
  expect_only_error(EVP_F_EVP_PKEY_ASN1_ADD0, 7);
  // The refused records took no place in the list.
  EXPECT_EQ(EVP_PKEY_asn1_get_count(), 20);

  EVP_PKEY_ASN1_METHOD* first = EVP_PKEY_asn1_new(5003, 0, "FIRST", nullptr);
  // Only the type clashes here; the names differ, so the type alone decides what a duplicate is.
  EVP_PKEY_ASN1_METHOD* second = EVP_PKEY_asn1_new(5003, 0, "SECOND", nullptr);
  ASSERT_EQ(EVP_PKEY_asn1_add0(first), 1);
  EXPECT_EQ(EVP_PKEY_asn1_add0(second), 0);
  expect_only_error(EVP_F_EVP_PKEY_ASN1_ADD0, EVP_R_PKEY_APPLICATION_ASN1_METHOD_ALREADY_REGISTERED);
  EXPECT_EQ(EVP_PKEY_asn1_add_alias(6, 5003), 0) << "the alias's type is taken";
  ERR_clear_error();
  EXPECT_EQ(EVP_PKEY_asn1_get_count(), 21);
  // A refused record still belongs to the caller, so these three are freed here. The accepted one
  // belongs to the list and must not be freed by the test.
  EVP_PKEY_asn1_free(named_alias);
  EVP_PKEY_asn1_free(nameless);
  EVP_PKEY_asn1_free(second);
}

// The application's list is ordered by type, whatever the order of adding.
TEST_F(KeyEncodingTest, AddedRecordsAreKeptInTypeOrder) {
  EVP_PKEY_ASN1_METHOD* high = EVP_PKEY_asn1_new(6000, 0, "HIGH", nullptr);
  EVP_PKEY_ASN1_METHOD* low = EVP_PKEY_asn1_new(5999, 0, "LOW", nullptr);
  // The higher type goes in first, so a list kept in order of insertion would give the reverse of
  // what is expected below.
  ASSERT_EQ(EVP_PKEY_asn1_add0(high), 1);
  ASSERT_EQ(EVP_PKEY_asn1_add0(low), 1);
  EXPECT_EQ(EVP_PKEY_asn1_get0(20), low);
  EXPECT_EQ(EVP_PKEY_asn1_get0(21), high);
  EXPECT_EQ(EVP_PKEY_asn1_find(nullptr, 6000), high);
}

TEST_F(KeyEncodingTest, CopyTakesTheSlotsButNotIdentityChecksOrRawKeys) {
  EVP_PKEY_ASN1_METHOD* src = pkey_test::make_asn1_method(5010, "SRC");
  EVP_PKEY_asn1_set_public_check(src, pkey_test::slots::pkey_check);
  EVP_PKEY_asn1_set_param_check(src, pkey_test::slots::pkey_check);
  EVP_PKEY_asn1_set_set_pub_key(src, pkey_test::slots::set_raw);
  EVP_PKEY_asn1_set_get_pub_key(src, pkey_test::slots::get_raw);
  // The destination has its own type, PEM name and description, which the end of the test compares
  // to show that the copy left them alone.
  EVP_PKEY_ASN1_METHOD* dst = EVP_PKEY_asn1_new(5011, 0, "DST", "destination");
  EVP_PKEY_asn1_copy(dst, src);

  // The copied slots act through a key bound to the destination.
  ASSERT_EQ(EVP_PKEY_asn1_add0(dst), 1);
  // Setting the type looks the record up in the list, so the destination has to be added before
  // the key can be bound to it.
  EVP_PKEY* pkey = EVP_PKEY_new();
  ASSERT_EQ(EVP_PKEY_set_type(pkey, 5011), 1);
  pkey_test::probe = {};
  EXPECT_EQ(EVP_PKEY_size(pkey), 64);
  EXPECT_EQ(EVP_PKEY_bits(pkey), 512);
  EXPECT_EQ(EVP_PKEY_cmp_parameters(pkey, pkey), 1);
  // -2 is the answer for a record without a security-bits slot.
  EXPECT_EQ(EVP_PKEY_security_bits(pkey), -2) << "security bits are not copied";
  EXPECT_EQ(EVP_PKEY_new_raw_public_key(5011, nullptr, nullptr, 0), nullptr) << "nor the raw-key slots";
  expect_only_error(EVP_F_EVP_PKEY_NEW_RAW_PUBLIC_KEY, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  int id, flags;
  const char *info, *pem;
  EVP_PKEY_asn1_get0_info(&id, nullptr, &flags, &info, &pem, dst);
  EXPECT_EQ(id, 5011);
  EXPECT_EQ(flags, ASN1_PKEY_DYNAMIC);
  EXPECT_STREQ(pem, "DST");
  EXPECT_STREQ(info, "destination");
  // The key goes first, while its record is still registered. Then the source is freed by hand
  // because it was never added; the destination stays with the list.
  EVP_PKEY_free(pkey);
  EVP_PKEY_asn1_free(src);
}

TEST_F(KeyEncodingTest, FreeLeavesConstantRecordsAlone) {
  EVP_PKEY_asn1_free(nullptr);
  const EVP_PKEY_ASN1_METHOD* sm2 = EVP_PKEY_asn1_get0(19);
  // The cast only satisfies the signature. Freeing acts on records that carry the dynamic flag,
  // which this built-in one lacks, so its fields can still be read below.
  EVP_PKEY_asn1_free(const_cast<EVP_PKEY_ASN1_METHOD*>(sm2));
  int id = 0;
  EVP_PKEY_asn1_get0_info(&id, nullptr, nullptr, nullptr, nullptr, sm2);
  EXPECT_EQ(id, 1172);
}

// Each opener has its own list.
TEST_F(KeyEncodingTest, AddedRecordsBelongToTheirOpener) {
  EVP_PKEY_ASN1_METHOD* mine = EVP_PKEY_asn1_new(5020, 0, "MINE", nullptr);
  ASSERT_EQ(EVP_PKEY_asn1_add0(mine), 1);
  {
    // Until the end of the block the other opener's data is current, so adds and lookups go to its
    // list. The same type 5020 would be refused as a duplicate in a shared list.
    frame::opener_data_scope other(other_opener().base());
    EXPECT_EQ(EVP_PKEY_asn1_find(nullptr, 5020), nullptr);
    EXPECT_EQ(EVP_PKEY_asn1_get_count(), 20);
    EVP_PKEY_ASN1_METHOD* theirs = EVP_PKEY_asn1_new(5020, 0, "THEIRS", nullptr);
    ASSERT_EQ(EVP_PKEY_asn1_add0(theirs), 1);
    EXPECT_EQ(EVP_PKEY_asn1_find(nullptr, 5020), theirs);
  }
  // Leaving the scope brings the first list back, untouched by the record added meanwhile.
  EXPECT_EQ(EVP_PKEY_asn1_find(nullptr, 5020), mine);
}

}  // namespace
