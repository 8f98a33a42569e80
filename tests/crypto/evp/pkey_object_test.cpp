// The key object: type binding, material, references, and what it answers
// through its key-encoding record.
#include <climits>
#include <string>

#include "pkey_test_method.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"

namespace {

using pkey_test::expect_no_error;
using pkey_test::expect_only_error;
using pkey_test::Material;
using pkey_test::other_type;
using pkey_test::probe;
using pkey_test::test_type;
using KeyObjectTest = pkey_test::PkeyTest;

// Queries on an unbound key give fallback values and queue no error, while a typed getter returns
// null and does report one. The fallbacks differ: size and bits give 0, security bits give -2, and
// comparing two typeless keys gives -2 rather than equal.
TEST_F(KeyObjectTest, FreshKeyHasNoTypeAndNoAnswers) {
  EVP_PKEY* a = EVP_PKEY_new();
  EVP_PKEY* b = EVP_PKEY_new();
  EXPECT_EQ(EVP_PKEY_id(a), EVP_PKEY_NONE);
  EXPECT_EQ(EVP_PKEY_size(a), 0);
  EXPECT_EQ(EVP_PKEY_bits(a), 0);
  EXPECT_EQ(EVP_PKEY_security_bits(a), -2);
  EXPECT_EQ(EVP_PKEY_missing_parameters(a), 0);
  EXPECT_EQ(EVP_PKEY_cmp_parameters(a, b), -2);
  EXPECT_EQ(EVP_PKEY_cmp(a, b), -2);
  int nid = 0;
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(a, &nid), -2);
  EXPECT_EQ(EVP_PKEY_get0_asn1(a), nullptr);
  EXPECT_EQ(EVP_PKEY_get0_engine(a), nullptr);
  expect_no_error();
  EXPECT_EQ(EVP_PKEY_get0_RSA(a), nullptr);
  expect_only_error(EVP_F_EVP_PKEY_GET0_RSA, EVP_R_EXPECTING_AN_RSA_KEY);
  EVP_PKEY_free(a);
  EVP_PKEY_free(b);
  // Null is accepted here too. Note that security bits of a null key are 0, while those of a
  // typeless key are -2, so callers can't treat the two alike.
  EVP_PKEY_free(nullptr);
  EXPECT_EQ(EVP_PKEY_size(nullptr), 0);
  EXPECT_EQ(EVP_PKEY_security_bits(nullptr), 0);
}

// Each typed getter refuses every key of another type with its own error.
TEST_F(KeyObjectTest, TypedGettersRefuseOtherTypes) {
  Material material;
  EVP_PKEY* pkey = new_key(&material);
  size_t len = 99;
  EXPECT_EQ(EVP_PKEY_get0_DSA(pkey), nullptr);
  expect_only_error(EVP_F_EVP_PKEY_GET0_DSA, EVP_R_EXPECTING_A_DSA_KEY);
  // The get1 getters go through their get0 counterparts, so the queued error carries the GET0
  // function code even though get1 was called.
  EXPECT_EQ(EVP_PKEY_get1_EC_KEY(pkey), nullptr);
  expect_only_error(EVP_F_EVP_PKEY_GET0_EC_KEY, EVP_R_EXPECTING_A_EC_KEY);
  EXPECT_EQ(EVP_PKEY_get1_DH(pkey), nullptr);
  expect_only_error(EVP_F_EVP_PKEY_GET0_DH, EVP_R_EXPECTING_A_DH_KEY);
  EXPECT_EQ(EVP_PKEY_get1_RSA(pkey), nullptr);
  expect_only_error(EVP_F_EVP_PKEY_GET0_RSA, EVP_R_EXPECTING_AN_RSA_KEY);
  EXPECT_EQ(EVP_PKEY_get0_hmac(pkey, &len), nullptr);
  expect_only_error(EVP_F_EVP_PKEY_GET0_HMAC, EVP_R_EXPECTING_AN_HMAC_KEY);
  EXPECT_EQ(EVP_PKEY_get0_poly1305(pkey, &len), nullptr);
  expect_only_error(EVP_F_EVP_PKEY_GET0_POLY1305, EVP_R_EXPECTING_A_POLY1305_KEY);
  EXPECT_EQ(EVP_PKEY_get0_siphash(pkey, &len), nullptr);
  expect_only_error(EVP_F_EVP_PKEY_GET0_SIPHASH, EVP_R_EXPECTING_A_SIPHASH_KEY);
  // The 99 set at the start survives every refused MAC getter: the length is written only on
  // success.
  EXPECT_EQ(len, 99u);
  EVP_PKEY_free(pkey);
}

// A MAC key's material is its octet string.
TEST_F(KeyObjectTest, MacKeyBytesAreLent) {
  // Binding needs a registered record for the type, so a bare one with no slots is enough here.
  // After add0 the table owns it, and the test does not free it.
  EVP_PKEY_ASN1_METHOD* hmac = EVP_PKEY_asn1_new(EVP_PKEY_HMAC, 0, "HMAC", nullptr);
  ASSERT_EQ(EVP_PKEY_asn1_add0(hmac), 1);
  EVP_PKEY* pkey = EVP_PKEY_new();
  size_t len = 99;
  ASSERT_EQ(EVP_PKEY_set_type(pkey, EVP_PKEY_HMAC), 1);
  // A bound key without material is not a type error: the getter returns null and queues nothing,
  // which the later expect_no_error also covers.
  EXPECT_EQ(EVP_PKEY_get0_hmac(pkey, &len), nullptr) << "bound, but no key bytes yet";
  ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
  ASSERT_EQ(ASN1_OCTET_STRING_set(os, reinterpret_cast<const unsigned char*>("k3y"), 3), 1);
  ASSERT_EQ(EVP_PKEY_assign(pkey, EVP_PKEY_HMAC, os), 1);
  const unsigned char* bytes = EVP_PKEY_get0_hmac(pkey, &len);
  // Equal pointers prove that the bytes are not copied. They belong to os and become invalid once
  // it is freed.
  EXPECT_EQ(bytes, ASN1_STRING_get0_data(os));
  EXPECT_EQ(len, 3u);
  expect_no_error();
  EXPECT_EQ(EVP_PKEY_get0_hmac(pkey, nullptr), nullptr);
  expect_only_error(EVP_F_EVP_PKEY_GET0_HMAC, ERR_R_PASSED_NULL_PARAMETER);
  EVP_PKEY_free(pkey);  // no free slot: the material stays the caller's
  ASN1_OCTET_STRING_free(os);
}

TEST_F(KeyObjectTest, BindingAnUnknownTypeFails) {
  Material material;
  EVP_PKEY* pkey = new_key(&material);
  // Type 4242 has no record. Re-binding empties the key before it looks for the new record, so a
  // failed call can't be undone: the old material is already released and get0 gives null.
  EXPECT_EQ(EVP_PKEY_set_type(pkey, 4242), 0);
  expect_only_error(EVP_F_PKEY_SET_TYPE, EVP_R_UNSUPPORTED_ALGORITHM);
  EXPECT_EQ(material.freed, 1) << "the material went before the look-up";
  EXPECT_EQ(EVP_PKEY_get0(pkey), nullptr);
  EXPECT_EQ(EVP_PKEY_set_type_str(pkey, "NO SUCH KEY", -1), 0);
  expect_only_error(EVP_F_PKEY_SET_TYPE, EVP_R_UNSUPPORTED_ALGORITHM);
  EVP_PKEY_free(pkey);
  // The count stays at 1, so neither the second failed binding nor the final free releases the
  // material twice.
  EXPECT_EQ(material.freed, 1);
}

TEST_F(KeyObjectTest, BindingByNameOrTypeGivesTheRecordsType) {
  EVP_PKEY* pkey = EVP_PKEY_new();
  // The 8 is the length of "gosttest"; the -1 in the test above asks for the length to be taken
  // from the terminator instead.
  ASSERT_EQ(EVP_PKEY_set_type_str(pkey, "gosttest", 8), 1);
  EXPECT_EQ(EVP_PKEY_id(pkey), test_type);
  EXPECT_EQ(EVP_PKEY_base_id(pkey), test_type);
  const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_get0_asn1(pkey);
  ASSERT_EQ(EVP_PKEY_set_type(pkey, test_type), 1);
  // Binding the same type again gives the same record, whether it was first found by name or by
  // number.
  EXPECT_EQ(EVP_PKEY_get0_asn1(pkey), ameth);
  // From here other_type resolves to the record of test_type. Binding through the alias stores the
  // base number in the key, unlike EVP_PKEY_set_alias_type, which keeps the alias as the key's id.
  ASSERT_EQ(EVP_PKEY_asn1_add_alias(test_type, other_type), 1);
  ASSERT_EQ(EVP_PKEY_set_type(pkey, other_type), 1);
  EXPECT_EQ(EVP_PKEY_id(pkey), test_type) << "an alias binds its base record";
  EXPECT_EQ(EVP_PKEY_type(other_type), test_type);
  EXPECT_EQ(EVP_PKEY_type(4242), EVP_PKEY_NONE);
  EVP_PKEY_free(pkey);
}

TEST_F(KeyObjectTest, AssigningNoMaterialStillBindsTheType) {
  EVP_PKEY* pkey = EVP_PKEY_new();
  // The result tells whether material was given, not whether the type was bound. A caller that
  // sees 0 may therefore hold a key whose type has changed.
  EXPECT_EQ(EVP_PKEY_assign(pkey, test_type, nullptr), 0);
  EXPECT_EQ(EVP_PKEY_id(pkey), test_type);
  EXPECT_EQ(EVP_PKEY_assign(nullptr, test_type, nullptr), 0);
  EVP_PKEY_free(pkey);
  // The free slot runs for a bound key even when its material is null, so a slot must cope with
  // that.
  EXPECT_EQ(probe.pkey_free_calls, 1);
}

// Re-binding releases the material; so does the last reference only.
TEST_F(KeyObjectTest, MaterialGoesWithRebindingAndTheLastReference) {
  Material first, second;
  EVP_PKEY* pkey = new_key(&first);
  // Assigning binds the type again, and this releases the first material even though the type is
  // unchanged.
  ASSERT_EQ(EVP_PKEY_assign(pkey, test_type, &second), 1);
  EXPECT_EQ(first.freed, 1);
  EXPECT_EQ(EVP_PKEY_get0(pkey), &second);
  // There are now two references. The first free lowers the count to one and leaves the material
  // alone; the second reaches zero and releases it.
  ASSERT_EQ(EVP_PKEY_up_ref(pkey), 1);
  EVP_PKEY_free(pkey);
  EXPECT_EQ(second.freed, 0);
  EVP_PKEY_free(pkey);
  EXPECT_EQ(second.freed, 1);
}

TEST_F(KeyObjectTest, AliasTypeMustShareTheBase) {
  Material material;
  EVP_PKEY* pkey = new_key(&material);
  EXPECT_EQ(EVP_PKEY_set_alias_type(pkey, test_type), 1);
  // The check compares base types. With no record or alias yet, other_type does not resolve to
  // test_type, so the call fails and the key's id stays as it was.
  EXPECT_EQ(EVP_PKEY_set_alias_type(pkey, other_type), 0);
  expect_only_error(EVP_F_EVP_PKEY_SET_ALIAS_TYPE, EVP_R_UNSUPPORTED_ALGORITHM);
  EXPECT_EQ(EVP_PKEY_id(pkey), test_type);
  ASSERT_EQ(EVP_PKEY_asn1_add_alias(test_type, other_type), 1);
  // Once the alias is registered both types share a base. The id then becomes the alias number,
  // while base_id still resolves to test_type.
  EXPECT_EQ(EVP_PKEY_set_alias_type(pkey, other_type), 1);
  EXPECT_EQ(EVP_PKEY_id(pkey), other_type);
  EXPECT_EQ(EVP_PKEY_base_id(pkey), test_type);
  EXPECT_EQ(EVP_PKEY_get0(pkey), &material) << "the material and method stay";
  EVP_PKEY_free(pkey);
}

TEST_F(KeyObjectTest, SizesComeFromTheRecord) {
  Material material;
  EVP_PKEY* pkey = new_key(&material);
  // The three numbers come from separate slots: 64 bytes and 512 bits describe the same length,
  // while 128 is an answer of its own.
  EXPECT_EQ(EVP_PKEY_size(pkey), 64);
  EXPECT_EQ(EVP_PKEY_bits(pkey), 512);
  EXPECT_EQ(EVP_PKEY_security_bits(pkey), 128);
  // Only DSA and EC keys keep the flag.
  EXPECT_EQ(EVP_PKEY_save_parameters(pkey, 0), 0);
  // A mode of -1 asks for the flag's value without setting it; a mode of 0 or more sets it. Both
  // give 0 for this type.
  EXPECT_EQ(EVP_PKEY_save_parameters(pkey, -1), 0);
  EVP_PKEY_free(pkey);
}

// Raw-key construction: each failure has its reason and releases the key.
TEST_F(KeyObjectTest, RawKeys) {
  // The initialiser sets the first byte to 1 and the other 31 to zero.
  static const unsigned char bytes[32] = {1};
  EVP_PKEY* pkey = EVP_PKEY_new_raw_private_key(test_type, nullptr, bytes, sizeof bytes);
  ASSERT_NE(pkey, nullptr);
  size_t len = 0;
  // A null buffer asks for the length alone, so the call succeeds and reports 32.
  EXPECT_EQ(EVP_PKEY_get_raw_private_key(pkey, nullptr, &len), 1);
  EXPECT_EQ(len, 32u);
  EXPECT_EQ(EVP_PKEY_get_raw_private_key(pkey, nullptr, nullptr), 0);
  expect_only_error(EVP_F_EVP_PKEY_GET_RAW_PRIVATE_KEY, ERR_R_PASSED_NULL_PARAMETER);
  // The record has a raw slot for the private key but none for the public one, which gives the
  // "not supported" reason.
  EXPECT_EQ(EVP_PKEY_get_raw_public_key(pkey, nullptr, &len), 0);
  expect_only_error(EVP_F_EVP_PKEY_GET_RAW_PUBLIC_KEY, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  // Here the slot exists but fails, which must be told apart from having no slot: the reason
  // becomes GET_RAW_KEY_FAILED.
  probe.get_raw = 0;
  EXPECT_EQ(EVP_PKEY_get_raw_private_key(pkey, nullptr, &len), 0);
  expect_only_error(EVP_F_EVP_PKEY_GET_RAW_PRIVATE_KEY, EVP_R_GET_RAW_KEY_FAILED);
  EVP_PKEY_free(pkey);

  EXPECT_EQ(EVP_PKEY_new_raw_public_key(test_type, nullptr, bytes, sizeof bytes), nullptr);
  expect_only_error(EVP_F_EVP_PKEY_NEW_RAW_PUBLIC_KEY, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  // A set slot that refuses the bytes gives KEY_SETUP_FAILED, and the caller gets null rather than
  // a half-built key.
  probe.set_raw = 0;
  EXPECT_EQ(EVP_PKEY_new_raw_private_key(test_type, nullptr, bytes, sizeof bytes), nullptr);
  expect_only_error(EVP_F_EVP_PKEY_NEW_RAW_PRIVATE_KEY, EVP_R_KEY_SETUP_FAILED);
  // An unknown type fails earlier, while the new key is being bound, so the error carries the
  // function code of the type binding.
  EXPECT_EQ(EVP_PKEY_new_raw_private_key(4242, nullptr, bytes, sizeof bytes), nullptr);
  expect_only_error(EVP_F_PKEY_SET_TYPE, EVP_R_UNSUPPORTED_ALGORITHM);
  EVP_PKEY* fresh = EVP_PKEY_new();
  // A typeless key has no record to ask, and gives the same reason as a record without the slot.
  EXPECT_EQ(EVP_PKEY_get_raw_private_key(fresh, nullptr, &len), 0);
  expect_only_error(EVP_F_EVP_PKEY_GET_RAW_PRIVATE_KEY, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  EVP_PKEY_free(fresh);
}

TEST_F(KeyObjectTest, CopyParameters) {
  Material ma, mb;
  EVP_PKEY* from = new_key(&ma);
  EVP_PKEY* to = EVP_PKEY_new();
  // An empty destination is bound to the source's type first; it then has
  // parameters (the record says none are missing), which compare equal.
  EXPECT_EQ(EVP_PKEY_copy_parameters(to, from), 1);
  EXPECT_EQ(EVP_PKEY_id(to), test_type);
  EXPECT_EQ(probe.param_copy_calls, 0) << "equal parameters are not copied";

  // The destination has parameters by now. If they differ from the source's, the call fails
  // instead of overwriting them.
  probe.param_cmp = 0;
  EXPECT_EQ(EVP_PKEY_copy_parameters(to, from), 0);
  expect_only_error(EVP_F_EVP_PKEY_COPY_PARAMETERS, EVP_R_DIFFERENT_PARAMETERS);
  probe.param_cmp = 1;

  // This setting applies to every key, so the source lacks parameters too. There is nothing to
  // copy, and the call fails before it reaches the copy slot.
  probe.param_missing = 1;  // both miss them now
  EXPECT_EQ(EVP_PKEY_copy_parameters(to, from), 0);
  expect_only_error(EVP_F_EVP_PKEY_COPY_PARAMETERS, EVP_R_MISSING_PARAMETERS);

  EVP_PKEY_ASN1_METHOD* other = pkey_test::make_asn1_method(other_type, "OTHER");
  ASSERT_EQ(EVP_PKEY_asn1_add0(other), 1);
  EVP_PKEY* stranger = EVP_PKEY_new();
  ASSERT_EQ(EVP_PKEY_assign(stranger, other_type, &mb), 1);
  // The source still counts as missing its parameters here, yet the reported reason is the key
  // type, so the types are checked first.
  EXPECT_EQ(EVP_PKEY_copy_parameters(stranger, from), 0);
  expect_only_error(EVP_F_EVP_PKEY_COPY_PARAMETERS, EVP_R_DIFFERENT_KEY_TYPES);
  // Different types compare as -1. That is distinct from 0 for unequal and from -2 for keys that
  // can't be compared.
  EXPECT_EQ(EVP_PKEY_cmp_parameters(stranger, from), -1);
  EXPECT_EQ(EVP_PKEY_cmp(stranger, from), -1);
  EVP_PKEY_free(stranger);
  EVP_PKEY_free(to);
  EVP_PKEY_free(from);
}

// A destination that misses its parameters gets the source's.
TEST_F(KeyObjectTest, CopyParametersIntoKeyWithout) {
  Material ma, mb;
  EVP_PKEY* from = new_key(&ma);
  // This marks one key alone, while probe.param_missing would affect the source as well and make
  // the copy fail.
  mb.missing = 1;
  EVP_PKEY* to = new_key(&mb);
  EXPECT_EQ(EVP_PKEY_copy_parameters(to, from), 1);
  EXPECT_EQ(probe.param_copy_calls, 1);
  // The destination still counts as missing its parameters after the first copy, so the second
  // call reaches the slot again and returns its 0. Had they compared as present and equal, the
  // result would be 1 without a copy.
  probe.param_copy = 0;
  EXPECT_EQ(EVP_PKEY_copy_parameters(to, from), 0) << "the copy slot's result";
  EVP_PKEY_free(to);
  EVP_PKEY_free(from);
}

TEST_F(KeyObjectTest, CompareAsksParametersFirst) {
  Material ma, mb;
  EVP_PKEY* a = new_key(&ma);
  EVP_PKEY* b = new_key(&mb);
  struct Case {
    int param_cmp, pub_cmp, expected;
  };
  // The public parts count only when the parameters are equal: {1, 0} gives 0 from the public
  // comparison. Otherwise the parameter result is returned as it is, so {0, 1} gives 0 and {-2, 1}
  // gives -2 although the public parts match.
  for (const Case& c : {Case{1, 1, 1}, Case{1, 0, 0}, Case{0, 1, 0}, Case{-2, 1, -2}}) {
    probe.param_cmp = c.param_cmp;
    probe.pub_cmp = c.pub_cmp;
    EXPECT_EQ(EVP_PKEY_cmp(a, b), c.expected) << c.param_cmp << " " << c.pub_cmp;
  }
  EVP_PKEY_free(a);
  EVP_PKEY_free(b);
}

// Runs one print function into a memory BIO with an indent of 4, which is where the four leading
// spaces in the expected texts come from. The print function's own result goes out through result.
std::string printed(int (*print)(BIO*, const EVP_PKEY*, int, ASN1_PCTX*), const EVP_PKEY* pkey, int* result) {
  BIO* out = BIO_new(BIO_s_mem());
  *result = print(out, pkey, 4, nullptr);
  char* data = nullptr;
  // The BIO keeps ownership of data and the bytes have no terminator, so the string is built from
  // pointer and length before BIO_free releases them.
  long n = BIO_get_mem_data(out, &data);
  std::string text(data, static_cast<size_t>(n));
  BIO_free(out);
  return text;
}

TEST_F(KeyObjectTest, PrintingWithoutSlotsNamesTheType) {
  Material material;
  EVP_PKEY* pkey = new_key(&material);
  int result = 0;
  // Without a print slot the layer writes a fallback line and still returns 1, so the result
  // doesn't tell a caller that the key was not really printed.
  EXPECT_EQ(printed(EVP_PKEY_print_public, pkey, &result),
            "    Public Key algorithm \"GOST R 34.10-2001\" unsupported\n");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(printed(EVP_PKEY_print_private, pkey, &result),
            "    Private Key algorithm \"GOST R 34.10-2001\" unsupported\n");
  EXPECT_EQ(printed(EVP_PKEY_print_params, pkey, &result),
            "    Parameters algorithm \"GOST R 34.10-2001\" unsupported\n");
  auto* ameth = const_cast<EVP_PKEY_ASN1_METHOD*>(EVP_PKEY_get0_asn1(pkey));
  // The two nulls are the decode and encode slots; just the private print slot is filled. It
  // writes its own text, without the indent.
  EVP_PKEY_asn1_set_private(ameth, nullptr, nullptr, pkey_test::slots::print);
  EXPECT_EQ(printed(EVP_PKEY_print_private, pkey, &result), "own print");
  EXPECT_EQ(result, 7) << "the slot's result is passed on";
  EVP_PKEY_free(pkey);
}

TEST_F(KeyObjectTest, EncodingControls) {
  Material material;
  EVP_PKEY* pkey = new_key(&material);
  int nid = 0;
  probe.default_md_nid = 672;
  probe.pkey_ctrl = 2;
  // The 2 must not be reduced to 1: callers use it to tell a mandatory digest from a merely
  // recommended one.
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(pkey, &nid), 2);
  EXPECT_EQ(nid, 672);
  probe.pkey_ctrl = 1;
  static const unsigned char point[3] = {4, 1, 2};
  EXPECT_EQ(EVP_PKEY_set1_tls_encodedpoint(pkey, point, sizeof point), 1);
  // Taken before the oversized call, so that the comparison below shows whether the slot was
  // reached.
  int calls = probe.pkey_ctrl_calls;
  if constexpr (sizeof(size_t) > sizeof(int) || SIZE_MAX > INT_MAX) {
    // The control passes the length on as a narrower integer, so INT_MAX + 1 is refused up front.
    // The array has just 3 bytes, so nothing may read it before that refusal.
    EXPECT_EQ(EVP_PKEY_set1_tls_encodedpoint(pkey, point, static_cast<size_t>(INT_MAX) + 1), 0);
    EXPECT_EQ(probe.pkey_ctrl_calls, calls) << "the method is not asked";
  }
  probe.pkey_ctrl = 0;
  EXPECT_EQ(EVP_PKEY_set1_tls_encodedpoint(pkey, point, sizeof point), 0);
  unsigned char* out = nullptr;
  // The slot's result doubles as the length of the point: 0 means failure, and 65 is returned as
  // 65 bytes.
  EXPECT_EQ(EVP_PKEY_get1_tls_encodedpoint(pkey, &out), 0u);
  probe.pkey_ctrl = 65;
  EXPECT_EQ(EVP_PKEY_get1_tls_encodedpoint(pkey, &out), 65u);
  EVP_PKEY_free(pkey);
}

// No engine exists: none can be chosen, and clearing works.
TEST_F(KeyObjectTest, EngineChoice) {
  Material material;
  EVP_PKEY* pkey = new_key(&material);
  // A null engine clears the choice and reports success even though none was set.
  EXPECT_EQ(EVP_PKEY_set1_engine(pkey, nullptr), 1);
  EXPECT_EQ(EVP_PKEY_get0_engine(pkey), nullptr);
  EVP_PKEY_free(pkey);
}

}  // namespace
