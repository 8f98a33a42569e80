// MD2: the test suite of RFC 1319 fed whole, split at every position and
// through the one-shot, the final's padding and wipe, and nettle.
#include <cstring>

#include "support/digest_harness.h"
#include "support/peer_digests.h"
#include "tolvane/md2.h"

#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/md2.h>
#endif

namespace {

using qz_test::hex;
using qz_test::text_bytes;

qz_test::digest_under_test md2() {
  return qz_test::make_digest<MD2_CTX>(MD2_Init, MD2_Update, MD2_Final, 16);
}

// RFC 1319, appendix A.5.
TEST(Md2, Rfc1319Suite) {
  const std::pair<const char*, const char*> suite[] = {
      {"", "8350e5a3e24c153df2275c9f80692773"},
      {"a", "32ec01ec4a6dac72c0ab96fb34c0b5d1"},
      {"abc", "da853b0d3f88d99b30283a69e6ded6bb"},
      {"message digest", "ab4f496bfb2a530b219ff33031fe06b0"},
      {"abcdefghijklmnopqrstuvwxyz", "4e8ddff3650292ab5a4108c3aa47940b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "da33def2a42df13975352846c30338cd"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "d5976f79d83d3a0dc9806c3c66f3efd8"},
  };
  auto d = md2();
  for (auto [msg, want] : suite) {
    auto m = text_bytes(msg);
    for (std::size_t at = 0; at <= m.size(); ++at)
      ASSERT_EQ(hex(qz_test::digest_split(d, m, at)), want) << '"' << msg << "\" split at " << at;
    unsigned char md[16];
    EXPECT_EQ(MD2(m.data(), m.size(), md), md);
    EXPECT_EQ(hex(md, 16), want);
  }
}

// A whole block of input is followed by a whole block of sixteen 0x10.
TEST(Md2, FullBlockGetsAFullPaddingBlock) {
  auto m = qz_test::counting_bytes(16);
  auto padded = m;
  padded.insert(padded.end(), 16, 0x10);
  MD2_CTX c, by_hand;
  MD2_Init(&c);
  MD2_Update(&c, m.data(), m.size());
  unsigned char md[16];
  MD2_Final(md, &c);
  // The same two blocks, then the checksum block, by hand.
  MD2_Init(&by_hand);
  MD2_Update(&by_hand, padded.data(), padded.size());
  unsigned char cksm[16];
  std::memcpy(cksm, by_hand.cksm, 16);
  MD2_Update(&by_hand, cksm, 16);
  EXPECT_EQ(hex(md, 16), hex(by_hand.state, 16));
}

TEST(Md2, FinalWipesTheRecord) {
  MD2_CTX c;
  MD2_Init(&c);
  MD2_Update(&c, reinterpret_cast<const unsigned char*>("abc"), 3);
  unsigned char md[16];
  MD2_Final(md, &c);
  const auto* p = reinterpret_cast<const unsigned char*>(&c);
  for (std::size_t i = 0; i < sizeof c; ++i) ASSERT_EQ(p[i], 0) << i;
}

TEST(Md2, OptionsAndOneShotBuffer) {
  EXPECT_STREQ(MD2_options(), "md2(char)");
  qz_test::expect_oneshot_buffer_shared(MD2, 16);
}

#ifdef QZ_HAVE_PEER_NETTLE
TEST(Md2, SameAsNettle) {
  auto d = md2();
  qz_test::expect_same_as_peer(
      d,
      [](std::span<const std::uint8_t> m) {
        return qz_test::nettle_digest<md2_ctx>(md2_init, md2_update, md2_digest, 16, m);
      },
      16, 12, 40);
}
#endif

}  // namespace
