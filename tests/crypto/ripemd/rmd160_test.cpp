// RIPEMD-160: the authors' test values, the state rules, and nettle and
// Botan on random messages.
#include "support/digest_harness.h"
#include "support/peer_digests.h"
#include "tolvane/ripemd.h"

#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/ripemd160.h>
#endif

namespace {

using qz_test::hex;

// Binds the three streaming calls and the 20-byte digest size into the object that the shared
// digest checks drive. The published values run through it and through the one-shot call, and the
// feeding and peer tests reuse it with other messages. Tests that need the context's own fields or
// a very long input use the context directly, in the order Init, Update, Final.
qz_test::digest_under_test rmd160() {
  return qz_test::make_digest<RIPEMD160_CTX>(RIPEMD160_Init, RIPEMD160_Update, RIPEMD160_Final,
                                             20);
}

TEST(Ripemd160, AuthorsTestValues) {
  auto d = rmd160();
  int checked = 0;
  for (auto& r : qz_test::nist_records("cavp/hashes/ripemd160/ripevectors.txt")) {
    auto m = qz_test::nist_message(r);
    EXPECT_EQ(hex(qz_test::digest_whole(d, m)), r.at("MD")) << "Len=" << r.at("Len");
    unsigned char md[20];
    RIPEMD160(m.data(), m.size(), md);
    EXPECT_EQ(hex(md, 20), r.at("MD"));
    ++checked;
  }
  // The exact count makes a short or empty vector file fail, where the loop alone would pass.
  EXPECT_EQ(checked, 8);
  // The million "a" of the same list.
  RIPEMD160_CTX c;
  RIPEMD160_Init(&c);
  const std::string thousand(1000, 'a');
  // Since 1000 is 15 blocks of 64 bytes and 40 over, the calls keep starting at different places
  // within a block.
  for (int i = 0; i < 1000; ++i) RIPEMD160_Update(&c, thousand.data(), thousand.size());
  unsigned char md[20];
  RIPEMD160_Final(md, &c);
  EXPECT_EQ(hex(md, 20), "52783243c1697bdbe16d37f97f68f08325dc1528");
}

TEST(Ripemd160, AnyFeedingGivesTheSameDigest) {
  auto d = rmd160();
  qz_test::expect_any_feeding(d, qz_test::counting_bytes(200), 130);
}

TEST(Ripemd160, TransformIsNotCounted) {
  RIPEMD160_CTX c;
  RIPEMD160_Init(&c);
  unsigned char block[64] = {1};
  RIPEMD160_Transform(&c, block);
  // Transform changes only the chaining state, so neither the bit count nor the number of buffered
  // bytes may move from zero.
  EXPECT_EQ(c.bits_low, 0u);
  EXPECT_EQ(c.num, 0u);
}

TEST(Ripemd160, OneShotWithoutOutput) { qz_test::expect_oneshot_buffer_shared(RIPEMD160, 20); }

#ifdef QZ_HAVE_PEER_NETTLE
TEST(Ripemd160, SameAsNettle) {
  auto d = rmd160();
  qz_test::expect_same_as_peer(
      d,
      [](std::span<const std::uint8_t> m) {
        return qz_test::nettle_digest<ripemd160_ctx>(ripemd160_init, ripemd160_update,
                                                     ripemd160_digest, 20, m);
      },
      64);
}
#endif

#ifdef QZ_HAVE_PEER_BOTAN
TEST(Ripemd160, SameAsBotan) {
  auto d = rmd160();
  qz_test::expect_same_as_peer(
      d, [](std::span<const std::uint8_t> m) { return qz_test::botan_digest("RIPEMD-160", m); },
      64);
}
#endif

}  // namespace
