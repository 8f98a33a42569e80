// BLAKE2b-512 and BLAKE2s-256: published values, the counter and buffering
// rules of the last block, any feeding, and Botan and libsodium.
#include "crypto/blake2/blake2.h"
#include "support/digest_harness.h"
#include "support/peer_digests.h"

#ifdef QZ_HAVE_PEER_SODIUM
#include <sodium.h>
#endif

namespace {

using qz_test::bytes;
using qz_test::hex;

qz_test::digest_under_test blake2b() {
  return qz_test::make_digest<BLAKE2B_CTX>(BLAKE2b_Init, BLAKE2b_Update, BLAKE2b_Final, 64);
}
qz_test::digest_under_test blake2s() {
  return qz_test::make_digest<BLAKE2S_CTX>(BLAKE2s_Init, BLAKE2s_Update, BLAKE2s_Final, 32);
}

// Includes "abc" of RFC 7693 appendices A and B and the empty message.
TEST(Blake2, PublishedValues) {
  using make_fn = qz_test::digest_under_test (*)();
  const std::pair<const char*, make_fn> files[] = {{"blake2b.txt", blake2b}, {"blake2s.txt", blake2s}};
  for (auto [file, make] : files) {
    auto d = make();
    int checked = 0;
    for (auto& r : qz_test::nist_records(std::string("cavp/hashes/blake2/") + file)) {
      EXPECT_EQ(hex(qz_test::digest_whole(d, qz_test::nist_message(r))), r.at("MD"))
          << file << " Len=" << r.at("Len");
      ++checked;
    }
    EXPECT_EQ(checked, 7) << file;
  }
}

// BLAKE2s around its block boundaries, as pycryptodome computes them (no
// published set covers these lengths, and Botan 2 has no BLAKE2s).
TEST(Blake2, Blake2sAroundBlockBoundaries) {
  const std::pair<std::size_t, const char*> cases[] = {
      {63, "de27df0e375d83c49f1af9ca8270f9f2fe7b70bf800fc01672db0e9746021ebf"},
      {64, "5377e4ff957bda4d4535f4879876b71a61056c4cec31e78397c66ec47a86a130"},
      {65, "19b1b26fba093f4a670d8913e1b71cbb2916dfa701018cc6b05785c966593374"},
      {128, "83470c75afa23d90cd7659906e4b47daa278131fbb225241dd37a40fd5355ac7"},
      {129, "26fd8892ab0a5f12d4acbff1efd7dcd92b99e2d377f888f07e3cb81b232b11cf"},
      {1000, "02a016193469710efadf8fb005ca19b509331cb847df5598cc0794bded669681"},
  };
  auto d = blake2s();
  for (auto [n, want] : cases)
    EXPECT_EQ(hex(qz_test::digest_whole(d, qz_test::counting_bytes(n))), want) << n;
}

TEST(Blake2, Init) {
  BLAKE2B_CTX b;
  BLAKE2b_Init(&b);
  EXPECT_EQ(b.h[0], 0x6a09e667f3bcc908u ^ 0x01010040u);
  EXPECT_EQ(b.h[1], 0xbb67ae8584caa73bu);
  BLAKE2S_CTX s;
  BLAKE2s_Init(&s);
  EXPECT_EQ(s.h[0], 0x6a09e667u ^ 0x01010020u);
}

// The last block stays buffered for the final: 128 bytes are not compressed
// by the update, 129 compress one block, and 256 in one update compress
// only the first.
TEST(Blake2, LastBlockWaitsForTheFinal) {
  const bytes msg = qz_test::counting_bytes(256);
  const std::pair<std::size_t, std::uint64_t> cases[] = {{128, 0}, {129, 128}, {256, 128}};
  for (auto [len, counted] : cases) {
    BLAKE2B_CTX c;
    BLAKE2b_Init(&c);
    BLAKE2b_Update(&c, msg.data(), len);
    EXPECT_EQ(c.t[0], counted) << len;
    EXPECT_EQ(c.buflen, len - counted) << len;
  }
  BLAKE2B_CTX c;
  BLAKE2b_Init(&c);
  BLAKE2b_Update(&c, msg.data(), 128);
  BLAKE2b_Update(&c, msg.data(), 1);
  EXPECT_EQ(c.t[0], 128u);
  EXPECT_EQ(c.buflen, 1u);
}

TEST(Blake2, FinalWipesTheState) {
  BLAKE2S_CTX c;
  BLAKE2s_Init(&c);
  BLAKE2s_Update(&c, "abc", 3);
  unsigned char md[32];
  BLAKE2s_Final(md, &c);
  const auto* p = reinterpret_cast<const unsigned char*>(&c);
  for (std::size_t i = 0; i < sizeof c; ++i) ASSERT_EQ(p[i], 0) << i;
}

TEST(Blake2, AnyFeedingGivesTheSameDigest) {
  for (auto make : {blake2b, blake2s}) {
    auto d = make();
    qz_test::expect_any_feeding(d, qz_test::counting_bytes(400), 300);
  }
}

#ifdef QZ_HAVE_PEER_BOTAN
TEST(Blake2, Blake2bSameAsBotan) {
  auto d = blake2b();
  qz_test::expect_same_as_peer(
      d, [](std::span<const std::uint8_t> m) { return qz_test::botan_digest("BLAKE2b(512)", m); },
      128);
}
#endif

#ifdef QZ_HAVE_PEER_SODIUM
TEST(Blake2, Blake2bSameAsSodium) {
  auto d = blake2b();
  qz_test::expect_same_as_peer(
      d,
      [](std::span<const std::uint8_t> m) {
        bytes out(64);
        crypto_generichash(out.data(), out.size(), m.data(), m.size(), nullptr, 0);
        return out;
      },
      128, 5, 24, 7);
}
#endif

}  // namespace
