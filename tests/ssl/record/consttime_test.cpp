// Run under valgrind's memcheck (see tests/CMakeLists.txt): a decrypted
// MAC-then-encrypt record is marked undefined, so any branch or address that
// depends on its padding or MAC through the padding check, the MAC
// extraction, the MAC and its comparison is reported as an error.
#include <gtest/gtest.h>

#include "tests/ssl/record/nettle_records.h"
#include "tests/ssl/record/record_fixture.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define QZ_HAVE_MEMCHECK 1
#endif

namespace {

using namespace record_test;

#ifdef QZ_HAVE_MEMCHECK
void mark_secret(const void* p, std::size_t n) { VALGRIND_MAKE_MEM_UNDEFINED(p, n); }
void mark_public(const void* p, std::size_t n) { VALGRIND_MAKE_MEM_DEFINED(p, n); }
#define SKIP_UNLESS_MEMCHECK() \
  if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "not running under valgrind"
#else
void mark_secret(const void*, std::size_t) {}
void mark_public(const void*, std::size_t) {}
#define SKIP_UNLESS_MEMCHECK() GTEST_SKIP() << "valgrind headers not available"
#endif

using RecordConstantTimeTest = RecordTest;

TEST_F(RecordConstantTimeTest, PaddingAndMacCheckDoNotDependOnTheRecord) {
  SKIP_UNLESS_MEMCHECK();
  const bytes mac_key(20, 0x0B);
  install(false, {EVP_aes_128_cbc(), bytes(16, 1), bytes(16, 2), EVP_sha1(), mac_key});
  const bytes seq(8, 0);
  for (std::size_t pad : {0u, 7u, 200u, 255u}) {
    const bytes data(50, 0x61);
    bytes header(13, 0);
    header[8] = 23;
    header[9] = 3;
    header[10] = 3;
    header[12] = static_cast<unsigned char>(data.size());
    const bytes mac = nettle_hmac("SHA1", mac_key, cat({header, data}));
    // As decryption leaves it: explicit IV block, data, MAC, padding.
    SSL3_RECORD rec = incoming(23, cat({bytes(16, 0x33), data, mac,
                                        bytes(pad + 1, static_cast<unsigned char>(pad))}));
    std::memset(s()->rlayer.read_sequence, 0, 8);
    mark_secret(rec.data, rec.length);

    int good = tls1_cbc_remove_padding(s(), &rec, 16, 20);
    unsigned char received[SSL3_CBC_MAX_MD_SIZE];
    unsigned char computed[SSL3_CBC_MAX_MD_SIZE];
    ASSERT_EQ(ssl3_cbc_copy_mac(received, &rec, 20), 1);
    rec.length -= 20;
    ASSERT_EQ(tls1_mac(s(), &rec, computed, 0), 1);
    int same = CRYPTO_memcmp(received, computed, 20);

    mark_public(&good, sizeof(good));
    mark_public(&same, sizeof(same));
    mark_public(&rec.length, sizeof(rec.length));
    EXPECT_EQ(good, 1) << pad;
    EXPECT_EQ(same, 0) << pad;
    EXPECT_EQ(rec.length, data.size()) << pad;
  }
}

}  // namespace
