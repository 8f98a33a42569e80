// The PKCS#8 private-key information record: its encoding, the key and
// attribute accessors, and the wiping of the key bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

using Pkcs8InfoTest = qz_test::OpenerTest;
using qz_test::bytes;
using qz_test::hex;
using qz_test::unhex;

// version 0, algorithm 1.2.643.2.2.19 with NULL, key 0102, one localKeyID.
const bytes info_der = unhex(
    "302a 020100 300a06062a850302021305 00 04020102"
    " a015 3013 06092a864886f70d010915 3106 0404deadbeef");

// Passing a null out pointer makes the encoder allocate the buffer, so it is released here with
// CRYPTO_free once the hex copy exists. EXPECT is used because ASSERT cannot appear in a function
// that returns a value.
std::string der_of(PKCS8_PRIV_KEY_INFO* p8) {
  unsigned char* out = nullptr;
  int n = i2d_PKCS8_PRIV_KEY_INFO(p8, &out);
  EXPECT_GT(n, 0);
  std::string h = hex(out, static_cast<size_t>(n));
  CRYPTO_free(out, __FILE__, __LINE__);
  return h;
}

TEST_F(Pkcs8InfoTest, ReadsAndWritesBackByteForByte) {
  // The decoder advances p past what it reads, so it gets a separate cursor and info_der stays
  // usable for the comparison.
  const unsigned char* p = info_der.data();
  PKCS8_PRIV_KEY_INFO* p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(info_der.size()));
  ASSERT_NE(p8, nullptr);
  EXPECT_EQ(der_of(p8), hex(info_der));

  const ASN1_OBJECT* obj = nullptr;
  const unsigned char* key = nullptr;
  int len = 0;
  const X509_ALGOR* alg = nullptr;
  // The get0 accessors lend pointers into p8: nothing obtained here is freed, and none of it may
  // be used after the record is freed.
  EXPECT_EQ(PKCS8_pkey_get0(&obj, &key, &len, &alg, p8), 1);
  EXPECT_EQ(OBJ_obj2nid(obj), 811);
  EXPECT_EQ(hex(key, static_cast<size_t>(len)), "0102");
  EXPECT_EQ(alg->algorithm, obj);
  const STACK_OF(X509_ATTRIBUTE)* attrs = PKCS8_pkey_get0_attrs(p8);
  ASSERT_EQ(X509at_get_attr_count(attrs), 1);
  // The search starts after the given index, so -1 includes attribute 0.
  EXPECT_EQ(X509at_get_attr_by_NID(attrs, 157, -1), 0);
  PKCS8_PRIV_KEY_INFO_free(p8);
}

TEST_F(Pkcs8InfoTest, SetBuildsTheSameRecord) {
  PKCS8_PRIV_KEY_INFO* p8 = PKCS8_PRIV_KEY_INFO_new();
  // A successful PKCS8_pkey_set0 hands the key block to the record. It must therefore come from
  // the library's allocator, and the test must not free it.
  auto* key = static_cast<unsigned char*>(CRYPTO_malloc(2, __FILE__, __LINE__));
  key[0] = 1;
  key[1] = 2;
  ASSERT_EQ(PKCS8_pkey_set0(p8, OBJ_nid2obj(811), 0, V_ASN1_NULL, nullptr, key, 2), 1);
  const unsigned char id[] = {0xde, 0xad, 0xbe, 0xef};
  // add1 copies its input, so the local array is enough here, unlike the key above.
  ASSERT_EQ(PKCS8_pkey_add1_attr_by_NID(p8, 157, V_ASN1_OCTET_STRING, id, 4), 1);
  EXPECT_EQ(der_of(p8), hex(info_der));
  // A negative version and no key bytes leave those parts alone.
  ASSERT_EQ(PKCS8_pkey_set0(p8, OBJ_nid2obj(811), -1, V_ASN1_NULL, nullptr, nullptr, 0), 1);
  EXPECT_EQ(der_of(p8), hex(info_der));
  PKCS8_PRIV_KEY_INFO_free(p8);
}

TEST_F(Pkcs8InfoTest, DamagedRecordsAreRefused) {
  // The third record claims four key bytes (0404) where two remain. The last has a correct outer
  // length, 3+12+4+2+2 = 23 = 0x17, but ends in a NULL that no field accepts.
  const char* damaged[] = {
      "3028 020100 300a06062a850302021305 00 04020102 a015 3013 06092a864886f70d010915 3106 0404deadbeef",
      "301b 020100 300a06062a850302021305 00 a00d 300b 06092a864886f70d010915",  // no key
      "3013 020100 300a06062a850302021305 00 04040102",                          // key cut short
      "3017 020100 300a06062a850302021305 00 04020102 a000 0500",
  };
  for (const char* d : damaged) {
    SCOPED_TRACE(d);
    const bytes der = unhex(d);
    const unsigned char* p = der.data();
    EXPECT_EQ(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size())), nullptr);
    // The queue is emptied after each record, so an error left by one cannot satisfy the check for
    // the next.
    EXPECT_NE(ERR_get_error(), 0u);
    ERR_clear_error();
  }
}

// The allocator hooks see the key bytes as they are released.
const void* watched_block = nullptr;
std::string bytes_at_release;

void* plain_malloc(size_t size, const char*, int) { return std::malloc(size); }
void* plain_realloc(void* block, size_t size, const char*, int) { return std::realloc(block, size); }
// The bytes must be copied before std::free, since the block cannot be read afterwards. Two is the
// length of both watched keys.
void watching_free(void* block, const char*, int) {
  if (block != nullptr && block == watched_block) bytes_at_release.assign(static_cast<const char*>(block), 2);
  std::free(block);
}

TEST_F(Pkcs8InfoTest, KeyBytesAreWipedOnRelease) {
  ASSERT_EQ(CRYPTO_set_mem_functions(plain_malloc, plain_realloc, watching_free), 1);
  PKCS8_PRIV_KEY_INFO* p8 = PKCS8_PRIV_KEY_INFO_new();
  auto* key = static_cast<unsigned char*>(CRYPTO_malloc(2, __FILE__, __LINE__));
  key[0] = 0x5a;
  key[1] = 0xa5;
  ASSERT_EQ(PKCS8_pkey_set0(p8, OBJ_nid2obj(811), 0, V_ASN1_NULL, nullptr, key, 2), 1);

  // Replacing the key bytes wipes the old ones too.
  watched_block = key;
  // Allocated while the old key is still held, so the two blocks have different addresses.
  auto* next = static_cast<unsigned char*>(CRYPTO_malloc(2, __FILE__, __LINE__));
  std::memcpy(next, "\x33\x44", 2);
  ASSERT_EQ(PKCS8_pkey_set0(p8, OBJ_nid2obj(811), 0, V_ASN1_NULL, nullptr, next, 2), 1);
  // The length constructor is needed because a literal of NUL characters would convert to an empty
  // string. If the block were never released, the recorded string would be empty and would not
  // match either.
  EXPECT_EQ(bytes_at_release, std::string(2, '\0'));

  // Without this, the zeros recorded for the first key would pass for those of the second.
  bytes_at_release.clear();
  watched_block = next;
  PKCS8_PRIV_KEY_INFO_free(p8);
  EXPECT_EQ(bytes_at_release, std::string(2, '\0'));
  watched_block = nullptr;
}

}  // namespace
