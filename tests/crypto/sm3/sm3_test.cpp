// SM3: the GB/T 32905-2016 examples, the one- and two-block finals, any
// feeding, and Botan on random messages.
#include "crypto/sm3/sm3.h"
#include "support/digest_harness.h"
#include "support/peer_digests.h"

#include "crypto/sm3/sm3_fixture.h"

// Bundles the SM3 calls and the digest size of 32 bytes into one object, which the harness drives
// with example files, split input and peers. The padding test instead works on the context itself
// and repeats the final step by hand.
qz_test::digest_under_test sm3() {
  return qz_test::make_digest<SM3_CTX>(sm3_init, sm3_update, sm3_final, 32);
}

namespace {

using qz_test::hex;

TEST(Sm3, PublishedExamples) {
  auto d = sm3();
  int checked = 0;
  for (auto& r : qz_test::nist_records("cavp/hashes/SM3/oscca.txt")) {
    EXPECT_EQ(hex(qz_test::digest_whole(d, qz_test::nist_message(r))), r.at("MD"))
        << "Len=" << r.at("Len");
    ++checked;
  }
  // Keeps an empty record list from passing unnoticed.
  EXPECT_GE(checked, 6);
}

// 55 bytes waiting leave room for the length in the same block; 56 do not.
TEST(Sm3, FinalRunsOneOrTwoBlocks) {
  for (std::size_t waiting : {std::size_t{55}, std::size_t{56}}) {
    SM3_CTX c;
    sm3_init(&c);
    auto msg = qz_test::counting_bytes(waiting);
    sm3_update(&c, msg.data(), msg.size());
    // Copied before sm3_final, while the state is still the initial one: fewer than 64 bytes have
    // run no block.
    SM3_CTX by_hand = c;
    unsigned char block[128] = {};
    std::copy(msg.begin(), msg.end(), block);
    block[waiting] = 0x80;
    std::size_t blocks = waiting == 55 ? 1 : 2;
    // The bit length ends the last block, high byte first: 55 bytes are 440 bits, stored as 01 B8.
    block[64 * blocks - 1] = static_cast<unsigned char>(waiting * 8);
    block[64 * blocks - 2] = static_cast<unsigned char>(waiting * 8 >> 8);
    sm3_block_data_order(by_hand.h, block, blocks);
    unsigned char md[32];
    sm3_final(md, &c);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c.h[i], by_hand.h[i]) << waiting;
  }
}

TEST(Sm3, AnyFeedingGivesTheSameDigest) {
  auto d = sm3();
  qz_test::expect_any_feeding(d, qz_test::counting_bytes(250), 200);
}

#ifdef QZ_HAVE_PEER_BOTAN
TEST(Sm3, SameAsBotan) {
  auto d = sm3();
  qz_test::expect_same_as_peer(
      d, [](std::span<const std::uint8_t> m) { return qz_test::botan_digest("SM3", m); }, 64);
}
#endif

}  // namespace
