// MD4: the test suite of RFC 1320, the state rules, and nettle and Botan on
// random messages.
#include "support/digest_harness.h"
#include "support/peer_digests.h"
#include "tolvane/md4.h"

#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/md4.h>
#endif

namespace {

using qz_test::hex;
using qz_test::text_bytes;

// The 16 is the digest length in bytes, the same size as the md buffers that the one-shot fills.
qz_test::digest_under_test md4() {
  return qz_test::make_digest<MD4_CTX>(MD4_Init, MD4_Update, MD4_Final, 16);
}

// RFC 1320, appendix A.5.
TEST(Md4, Rfc1320Suite) {
  const std::pair<const char*, const char*> suite[] = {
      {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
      {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
      {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {"message digest", "d9130a8164549fe818874806e1c7014b"},
      {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "043f8582f241db351ce627e153e7f0e4"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "e33b4ddc9c38f2199c3e7b164fcc0536"},
  };
  // One d serves all seven messages, so state left over from one message would show up as a wrong
  // digest for the next.
  auto d = md4();
  for (auto [msg, want] : suite) {
    auto m = text_bytes(msg);
    EXPECT_EQ(hex(qz_test::digest_whole(d, m)), want) << '"' << msg << '"';
    // The one-shot must reach the same published value as the init, update and final sequence
    // behind digest_whole.
    unsigned char md[16];
    MD4(m.data(), m.size(), md);
    EXPECT_EQ(hex(md, 16), want);
  }
}

TEST(Md4, AnyFeedingGivesTheSameDigest) {
  auto d = md4();
  // 200 bytes are three whole 64-byte blocks and 8 more, so pieces can end inside a block as well
  // as on its edge.
  qz_test::expect_any_feeding(d, qz_test::counting_bytes(200), 130);
}

// A direct transform changes the chaining words only. The bit count and the number of waiting
// bytes belong to update, and final builds its padding from them.
TEST(Md4, TransformIsNotCounted) {
  MD4_CTX c;
  MD4_Init(&c);
  unsigned char block[64] = {1};
  MD4_Transform(&c, block);
  EXPECT_EQ(c.bits_low, 0u);
  EXPECT_EQ(c.num, 0u);
  // 0x67452301 is the initial first chaining word of RFC 1320. Without this check, a transform
  // that did nothing would pass the two checks above.
  EXPECT_NE(c.h[0], 0x67452301u);
}

TEST(Md4, OneShotWithoutOutput) { qz_test::expect_oneshot_buffer_shared(MD4, 16); }

#ifdef QZ_HAVE_PEER_NETTLE
TEST(Md4, SameAsNettle) {
  auto d = md4();
  qz_test::expect_same_as_peer(
      d,
      [](std::span<const std::uint8_t> m) {
        return qz_test::nettle_digest<md4_ctx>(md4_init, md4_update, md4_digest, 16, m);
      },
      64);
}
#endif

#ifdef QZ_HAVE_PEER_BOTAN
TEST(Md4, SameAsBotan) {
  auto d = md4();
  qz_test::expect_same_as_peer(
      d, [](std::span<const std::uint8_t> m) { return qz_test::botan_digest("MD4", m); }, 64);
}
#endif

}  // namespace
