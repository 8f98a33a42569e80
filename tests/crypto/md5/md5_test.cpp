// MD5: the test suite of RFC 1321, the state rules, and nettle and Botan on
// random messages.
#include <cstring>

#include "support/digest_harness.h"
#include "support/peer_digests.h"
#include "tolvane/md5.h"

#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/md5.h>
#endif

namespace {

using qz_test::hex;

qz_test::digest_under_test md5() {
  return qz_test::make_digest<MD5_CTX>(MD5_Init, MD5_Update, MD5_Final, 16);
}

TEST(Md5, Rfc1321Suite) {
  auto d = md5();
  // Counts the records because a file that yielded none would let the loop pass without checking
  // anything.
  int checked = 0;
  for (auto& r : qz_test::nist_records("cavp/hashes/MD5/rfc-1321.txt")) {
    auto m = qz_test::nist_message(r);
    EXPECT_EQ(hex(qz_test::digest_whole(d, m)), r.at("MD")) << "Len=" << r.at("Len");
    unsigned char md[16];
    MD5(m.data(), m.size(), md);
    EXPECT_EQ(hex(md, 16), r.at("MD"));
    ++checked;
  }
  EXPECT_EQ(checked, 7);
}

// Bytes 56 to 63 of the last block hold the bit count, low word first.
TEST(Md5, LengthFieldIsLittleEndian) {
  // These two lengths sit on either side of the one-block limit. 55 bytes and the 0x80 fill 56,
  // leaving exactly 8 for the count; with 56 bytes the 0x80 lands where the count would start, so
  // a second block is needed.
  for (std::size_t waiting : {std::size_t{55}, std::size_t{56}}) {
    auto msg = qz_test::counting_bytes(waiting);
    MD5_CTX c, by_hand;
    MD5_Init(&c);
    MD5_Init(&by_hand);
    MD5_Update(&c, msg.data(), msg.size());
    unsigned char blocks[128] = {};
    std::memcpy(blocks, msg.data(), waiting);
    blocks[waiting] = 0x80;
    std::size_t n = waiting == 55 ? 1 : 2;
    // For 55 bytes the count is 440, or 0x1B8, stored as B8 01 at offsets 56 and 57. For 56 bytes
    // it is 448, or 0x1C0, stored as C0 01 at 120 and 121. The other six count bytes stay zero
    // from the initialiser.
    blocks[64 * n - 8] = static_cast<unsigned char>(waiting * 8);
    blocks[64 * n - 7] = static_cast<unsigned char>(waiting * 8 >> 8);
    for (std::size_t i = 0; i < n; ++i) MD5_Transform(&by_hand, blocks + 64 * i);
    unsigned char md[16];
    MD5_Final(md, &c);
    // Compares chaining words rather than md, so it relies on MD5_Final leaving h in the record.
    EXPECT_EQ(std::memcmp(c.h, by_hand.h, sizeof c.h), 0) << waiting;
  }
}

TEST(Md5, AnyFeedingAtAnyAlignment) {
  auto d = md5();
  auto msg = qz_test::counting_bytes(200);
  qz_test::expect_any_feeding(d, msg, 130);
  std::string want = hex(qz_test::digest_whole(d, msg));
  unsigned char area[260];
  // Among three consecutive addresses at least two are not multiples of four, whatever the
  // alignment of area itself, so input that is not word-aligned is certain to be read.
  for (std::size_t off = 1; off < 4; ++off) {
    std::memcpy(area + off, msg.data(), msg.size());
    d.init();
    d.update(area + off, msg.size());
    EXPECT_EQ(hex(d.final()), want) << off;
  }
}

TEST(Md5, TransformIsNotCounted) {
  MD5_CTX c;
  MD5_Init(&c);
  unsigned char block[64] = {1};
  MD5_Transform(&c, block);
  EXPECT_EQ(c.bits_low, 0u);
  EXPECT_EQ(c.num, 0u);
}

TEST(Md5, OneShotWithoutOutput) { qz_test::expect_oneshot_buffer_shared(MD5, 16); }

#ifdef QZ_HAVE_PEER_NETTLE
TEST(Md5, SameAsNettle) {
  auto d = md5();
  qz_test::expect_same_as_peer(
      d,
      [](std::span<const std::uint8_t> m) {
        return qz_test::nettle_digest<md5_ctx>(md5_init, md5_update, md5_digest, 16, m);
      },
      64);
}
#endif

#ifdef QZ_HAVE_PEER_BOTAN
TEST(Md5, SameAsBotan) {
  auto d = md5();
  qz_test::expect_same_as_peer(
      d, [](std::span<const std::uint8_t> m) { return qz_test::botan_digest("MD5", m); }, 64);
}
#endif

}  // namespace
