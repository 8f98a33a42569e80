// Buffering, length counting and output rules of the SHA-1 and SHA-2 states.
#include <cstddef>
#include <cstring>

#include "crypto/md32_common.h"
#include "crypto/sha/sha_fixtures.h"

namespace {

using namespace sha_test;
using qz_test::bytes;
using qz_test::hex;

static_assert(sizeof(SHA_CTX) == 96 && offsetof(SHA_CTX, num) == 92);
static_assert(sizeof(SHA256_CTX) == 112 && offsetof(SHA256_CTX, md_len) == 108);
static_assert(offsetof(SHA512_CTX, data) == 80 && offsetof(SHA512_CTX, md_len) == 212);

class ShaFeeding : public ::testing::TestWithParam<sha_case> {};

// Pieces of every size from 1 to 200 bytes, and every split of a message
// that ends at each interesting fill of the last block.
TEST_P(ShaFeeding, AnyFeedingGivesTheSameDigest) {
  auto d = GetParam().make();
  qz_test::expect_any_feeding(d, qz_test::counting_bytes(3 * GetParam().block + 17), 200);
}

TEST_P(ShaFeeding, EveryAlignmentAndAPageCrossing) {
  auto d = GetParam().make();
  const bytes msg = qz_test::counting_bytes(1000);
  const std::string want = hex(qz_test::digest_whole(d, msg));
  alignas(4096) static unsigned char area[3 * 4096];
  for (std::size_t start : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4},
                            std::size_t{4096 - 501}, std::size_t{2 * 4096 - 3}}) {
    std::memcpy(area + start, msg.data(), msg.size());
    d.init();
    d.update(area + start, msg.size());
    EXPECT_EQ(hex(d.final()), want) << "at offset " << start;
  }
}

INSTANTIATE_TEST_SUITE_P(All, ShaFeeding, ::testing::ValuesIn(sha_cases), [](const auto& info) {
  std::string n = info.param.name;
  return n.substr(n.find('/') + 1);
});

TEST(ShaState, EmptyUpdateLeavesTheStateAlone) {
  SHA256_CTX c, before;
  SHA256_Init(&c);
  SHA256_Update(&c, "abc", 3);
  std::memcpy(&before, &c, sizeof c);
  EXPECT_EQ(SHA256_Update(&c, nullptr, 0), 1);
  EXPECT_EQ(std::memcmp(&before, &c, sizeof c), 0);
}

TEST(ShaState, CopiedStateFinishesLikeTheOriginal) {
  SHA512_CTX a, b;
  SHA512_Init(&a);
  SHA512_Update(&a, "The quick brown fox", 19);
  std::memcpy(&b, &a, sizeof a);
  unsigned char ma[64], mb[64];
  SHA512_Final(ma, &a);
  SHA512_Final(mb, &b);
  EXPECT_EQ(std::memcmp(ma, mb, 64), 0);
}

TEST(ShaState, FinalWipesTheBufferOf32BitWordDigests) {
  SHA_CTX c;
  SHA1_Init(&c);
  SHA1_Update(&c, "0123456789", 10);
  unsigned char md[20];
  SHA1_Final(md, &c);
  EXPECT_EQ(c.num, 0u);
  EXPECT_EQ(c.bits_low, 80u);
  for (unsigned char b : c.data) ASSERT_EQ(b, 0);
}

TEST(ShaState, Sha512FinalKeepsCountAndBuffer) {
  SHA512_CTX c;
  SHA512_Init(&c);
  SHA512_Update(&c, "0123456789", 10);
  unsigned char md[64];
  SHA512_Final(md, &c);
  EXPECT_EQ(c.num, 10u);
  EXPECT_EQ(c.data[10], 0x80);
}

TEST(ShaState, TransformIsNotCounted) {
  SHA_CTX c;
  SHA1_Init(&c);
  unsigned char block[64] = {};
  SHA1_Transform(&c, block);
  EXPECT_EQ(c.bits_low, 0u);
  EXPECT_EQ(c.num, 0u);
  EXPECT_NE(c.h[0], 0x67452301u);
}

// The 32-bit words of the bit count: a wrap of the low word carries, and a
// single update of 2^32 bytes or more adds len >> 29 to the high word.
TEST(ShaLength, Md32CountCarries) {
  SHA_CTX c;
  SHA1_Init(&c);
  c.bits_low = 0xfffffff8;
  SHA1_Update(&c, "x", 1);
  EXPECT_EQ(c.bits_low, 0u);
  EXPECT_EQ(c.bits_high, 1u);

  if constexpr (sizeof(std::size_t) == 8) {
    SHA1_Init(&c);
    tolv::md32_count(&c, (std::size_t{5} << 32) + 3);
    EXPECT_EQ(c.bits_high, 40u);
    EXPECT_EQ(c.bits_low, 24u);
  }
}

// The 128-bit count of SHA-512 keeps the bits that len << 3 shifts out of a
// 64-bit size.
TEST(ShaLength, Sha512CountKeepsTheHighBitsOfHugeLengths) {
  SHA512_CTX c;
  SHA512_Init(&c);
  c.bits_low = ~std::uint64_t{0} - 7;
  SHA512_Update(&c, "x", 1);
  EXPECT_EQ(c.bits_low, 0u);
  EXPECT_EQ(c.bits_high, 1u);

  if constexpr (sizeof(std::size_t) == 8) {
    SHA512_Init(&c);
    sha512_count(&c, (std::size_t{1} << 61) + 5);
    EXPECT_EQ(c.bits_high, 1u);
    EXPECT_EQ(c.bits_low, 40u);
    sha512_count(&c, ~std::size_t{0});
    // (2^64 - 1) * 8 = 2^67 - 8: 7 into the high word, -8 into the low one
    // (which wraps past 40 and carries once more).
    EXPECT_EQ(c.bits_high, 1u + 7u + 1u);
    EXPECT_EQ(c.bits_low, 32u);
  }
}

TEST(ShaOutput, Sha256FinalWritesWholeWordsUpTo32) {
  const bytes msg = qz_test::text_bytes("abc");
  unsigned char full[32];
  SHA256(msg.data(), msg.size(), full);

  SHA256_CTX c;
  SHA256_Init(&c);
  c.md_len = 20;
  SHA256_Update(&c, msg.data(), msg.size());
  unsigned char md[32];
  std::memset(md, 0xee, sizeof md);
  EXPECT_EQ(SHA256_Final(md, &c), 1);
  EXPECT_EQ(std::memcmp(md, full, 20), 0);
  EXPECT_EQ(md[20], 0xee);

  SHA256_Init(&c);
  c.md_len = 36;
  EXPECT_EQ(SHA256_Final(md, &c), 0);
}

TEST(ShaOutput, Sha512FinalRefusesNoOutputAndOddLengths) {
  SHA512_CTX c;
  SHA512_Init(&c);
  EXPECT_EQ(SHA512_Final(nullptr, &c), 0);
  SHA512_Init(&c);
  c.md_len = 40;
  unsigned char md[64];
  EXPECT_EQ(SHA512_Final(md, &c), 0);
}

TEST(ShaOutput, OneShotsWithoutOutputShareOneBufferEach) {
  for (const sha_case& c : sha_cases)
    if (c.oneshot != nullptr) qz_test::expect_oneshot_buffer_shared(c.oneshot, c.md_len);
}

}  // namespace
