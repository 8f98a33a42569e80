// The PEM reader's holder records: layout, ownership and allocation
// failures.
#include <gtest/gtest.h>

#include <string>

#include "crypto/asn1/asn1_test_util.h"
#include "support/counting_allocator.h"
#include "support/opener_fixture.h"
#include "support/wipe_checking_allocator.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

using namespace asn1_test;
using qz_test::counting_allocator;

using PemHolderTest = qz_test::OpenerTest;

// The records are the platform's 32-bit words; the host's pointers widen
// them but keep the order.
TEST_F(PemHolderTest, RecordsHaveTheirWordCountsOnThirtyTwoBitTargets) {
  // The record is one pointer and 16 more bytes without padding, whatever the pointer's width.
  EXPECT_EQ(sizeof(EVP_CIPHER_INFO), sizeof(void*) + 16);
  if (sizeof(void*) == 4) {
    EXPECT_EQ(sizeof(X509_INFO), 10 * 4u);
    EXPECT_EQ(sizeof(X509_PKEY), 12 * 4u);
  }
  EXPECT_LT(offsetof(X509_INFO, private_key), offsetof(X509_INFO, cipher_info));
  EXPECT_LT(offsetof(X509_INFO, encrypted_length), offsetof(X509_INFO, encrypted_data));
  EXPECT_LT(offsetof(X509_PKEY, key_bytes_owned), offsetof(X509_PKEY, cipher_info));
}

// The algorithm and the encoded key come with a new X509_PKEY; the decoded key and the key bytes
// start null and are filled here so that the release has them to find.
TEST_F(PemHolderTest, NewRecordsAreEmptyAndFreeWhatTheyOwn) {
  X509_PKEY* pkey = X509_PKEY_new();
  ASSERT_NE(pkey, nullptr);
  EXPECT_NE(pkey->key_algor, nullptr);
  EXPECT_NE(pkey->encoded_key, nullptr);
  EXPECT_EQ(pkey->decoded_key, nullptr);
  EXPECT_EQ(pkey->key_bytes, nullptr);
  EXPECT_EQ(pkey->cipher_info.cipher, nullptr);
  pkey->decoded_key = EVP_PKEY_new();
  // Taken from the library's allocator, since the library frees it once key_bytes_owned is 1.
  pkey->key_bytes = static_cast<char*>(CRYPTO_malloc(8, __FILE__, __LINE__));
  pkey->key_bytes_owned = 1;

  X509_INFO* info = X509_INFO_new();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->cert, nullptr);
  EXPECT_EQ(info->crl, nullptr);
  EXPECT_EQ(info->private_key, nullptr);
  EXPECT_EQ(info->encrypted_length, 0);
  EXPECT_EQ(info->encrypted_data, nullptr);
  for (unsigned char b : info->cipher_info.iv) EXPECT_EQ(b, 0);
  // info now owns pkey, and one X509_INFO_free releases the record, the key with its parts and
  // encrypted_data. A separate X509_PKEY_free would release the key twice.
  info->private_key = pkey;
  info->encrypted_data = static_cast<char*>(CRYPTO_malloc(16, __FILE__, __LINE__));
  info->encrypted_length = 16;
  // The sanitizer and the leak check see anything left behind.
  X509_INFO_free(info);
  X509_INFO_free(nullptr);
  X509_PKEY_free(nullptr);
}

// The bytes lie on the stack, so a release that ignored the flag would hand a foreign address to
// the allocator. Reading them afterwards shows they were not wiped either.
TEST_F(PemHolderTest, KeyBytesNotOwnedStayWithTheCaller) {
  char caller_bytes[4] = {'k', 'e', 'y', 0};
  X509_PKEY* pkey = X509_PKEY_new();
  ASSERT_NE(pkey, nullptr);
  pkey->key_bytes = caller_bytes;
  pkey->key_bytes_owned = 0;
  X509_PKEY_free(pkey);
  EXPECT_STREQ(caller_bytes, "key");
}

TEST_F(PemHolderTest, TheEncodedKeyIsWipedWhenTheRecordGoes) {
  const std::string marker(24, '\x5A');
  // Installed before the record is made, so that the blocks that will hold the marker come from
  // it.
  ASSERT_TRUE(qz_test::wipe_checking_allocator::install(marker));
  X509_PKEY* pkey = X509_PKEY_new();
  ASSERT_NE(pkey, nullptr);
  ASSERT_EQ(ASN1_OCTET_STRING_set(pkey->encoded_key, reinterpret_cast<const unsigned char*>(marker.data()),
                                  static_cast<int>(marker.size())),
            1);
  X509_PKEY_free(pkey);
  EXPECT_EQ(qz_test::wipe_checking_allocator::unwiped_releases, 0);
}

// Installs the counting hooks, then raises and drops one error so that the
// error queue's own blocks are not counted.
void count_blocks_from_here() {
  ASSERT_TRUE(counting_allocator::install());
  // A single zero octet is no AlgorithmIdentifier, so the decoding fails and raises the error
  // wanted. The count is set to zero last, when the queue has its blocks.
  const unsigned char bad = 0;
  const unsigned char* p = &bad;
  X509_ALGOR_free(d2i_X509_ALGOR(nullptr, &p, 1));
  ERR_clear_error();
  counting_allocator::live_blocks = 0;
}

TEST_F(PemHolderTest, EveryFailedAllocationReportsMallocFailureAndLeavesNothing) {
  count_blocks_from_here();
  struct {
    const char* name;
    // Passes a null result to the free function as well, so a failed round goes the same way as a
    // good one.
    bool (*make_and_free)();
    int function;
  } records[] = {
      {"X509_PKEY",
       [] {
         X509_PKEY* p = X509_PKEY_new();
         X509_PKEY_free(p);
         return p != nullptr;
       },
       ASN1_F_X509_PKEY_NEW},
      {"X509_INFO",
       [] {
         X509_INFO* p = X509_INFO_new();
         X509_INFO_free(p);
         return p != nullptr;
       },
       ASN1_F_X509_INFO_NEW},
  };
  for (const auto& r : records) {
    // A record that needs k allocations fails in rounds 0 to k-1, each time at a later allocation,
    // and is made in round k, which ends the loop. Thus each allocation gets its turn to fail.
    for (int succeeding = 0;; ++succeeding) {
      counting_allocator::allocations_left = succeeding;
      const bool made = r.make_and_free();
      // The limit is lifted before the checks, which may need memory themselves.
      counting_allocator::allocations_left = -1;
      EXPECT_EQ(counting_allocator::live_blocks, 0) << r.name << " " << succeeding;
      // A success leaves no report to compare, so the loop ends before the queue is read.
      if (made) break;
      // The last entry is the record's own report.
      unsigned long last = 0;
      while (unsigned long e = ERR_get_error()) last = e;
      EXPECT_EQ(last, ERR_PACK(ERR_LIB_ASN1, r.function, ERR_R_MALLOC_FAILURE)) << r.name << " " << succeeding;
    }
  }
}

}  // namespace
