// Random messages of several blocks, split at every offset of a block,
// against nettle and Botan.
#include "crypto/sha/sha3_fixtures.h"
#include "crypto/sha/sha_fixtures.h"
#include "support/opener_fixture.h"
#include "support/peer_digests.h"

#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <nettle/sha3.h>
#endif

namespace {

using namespace sha_test;
using qz_test::bytes;
using msg_t = std::span<const std::uint8_t>;
// The sponge states live in digest contexts, allocated in an opener's pool.
using Sha3Peers = qz_test::OpenerTest;

#ifdef QZ_HAVE_PEER_NETTLE
// Hashes the same messages here and in an independent library and expects equal digests. Each test
// pairs a maker from the fixtures with a callable that turns a message into the peer's digest, and
// passes both to expect_same_as_peer with a block size. A test is built only when the macro for
// its peer is defined, so a build with neither macro has no tests here.
TEST(ShaPeers, Nettle) {
  struct peer_case {
    digest_under_test (*make)();
    bytes (*peer)(msg_t);
    std::size_t block;
  };
  // The lambdas capture nothing, so they convert to the plain function pointers of peer_case. The
  // length given to nettle must equal that of the maker beside it.
  const peer_case cases[] = {
      {sha1,
       [](msg_t m) {
         return qz_test::nettle_digest<sha1_ctx>(sha1_init, sha1_update, sha1_digest, 20, m);
       },
       64},
      {sha224,
       [](msg_t m) {
         return qz_test::nettle_digest<sha224_ctx>(sha224_init, sha224_update, sha224_digest, 28,
                                                   m);
       },
       64},
      {sha256,
       [](msg_t m) {
         return qz_test::nettle_digest<sha256_ctx>(sha256_init, sha256_update, sha256_digest, 32,
                                                   m);
       },
       64},
      {sha384,
       [](msg_t m) {
         return qz_test::nettle_digest<sha384_ctx>(sha384_init, sha384_update, sha384_digest, 48,
                                                   m);
       },
       128},
      {sha512,
       [](msg_t m) {
         return qz_test::nettle_digest<sha512_ctx>(sha512_init, sha512_update, sha512_digest, 64,
                                                   m);
       },
       128},
      {sha512_224,
       [](msg_t m) {
         // Nettle's headers map these names to its own prefixed functions by macro. They are
         // included after the fixtures, so the maker still uses the library's own sha512_224_init
         // while this line gets nettle's. Including them earlier would mix the two.
         return qz_test::nettle_digest<sha512_224_ctx>(sha512_224_init, sha512_224_update,
                                                       sha512_224_digest, 28, m);
       },
       128},
      {sha512_256,
       [](msg_t m) {
         return qz_test::nettle_digest<sha512_256_ctx>(sha512_256_init, sha512_256_update,
                                                       sha512_256_digest, 32, m);
       },
       128},
  };
  for (const auto& c : cases) {
    auto d = c.make();
    qz_test::expect_same_as_peer(d, c.peer, c.block);
  }
}
#endif

#ifdef QZ_HAVE_PEER_BOTAN
TEST(ShaPeers, Botan) {
  // SHA-512/224 has no entry in this list, so in this file only nettle checks it.
  const std::pair<digest_under_test (*)(), const char*> cases[] = {
      {sha1, "SHA-1"},         {sha224, "SHA-224"},         {sha256, "SHA-256"},
      {sha384, "SHA-384"},     {sha512, "SHA-512"},
      {sha512_256, "SHA-512-256"}};
  for (const auto& [make, name] : cases) {
    auto d = make();
    // One value serves all the digests: 128 bytes is one block of SHA-384 and SHA-512 and two
    // blocks of SHA-1, SHA-224 and SHA-256.
    qz_test::expect_same_as_peer(
        d, [name = name](msg_t m) { return qz_test::botan_digest(name, m); }, 128, 5, 12);
  }
}
#endif

#ifdef QZ_HAVE_PEER_NETTLE
TEST_F(Sha3Peers, Nettle) {
  using namespace sha3_test;
  // The order must follow the first four entries of sponges, because the loop below pairs the two
  // arrays by index.
  bytes (*peers[])(msg_t) = {
      [](msg_t m) {
        return qz_test::nettle_digest<sha3_224_ctx>(sha3_224_init, sha3_224_update,
                                                    sha3_224_digest, 28, m);
      },
      [](msg_t m) {
        return qz_test::nettle_digest<sha3_256_ctx>(sha3_256_init, sha3_256_update,
                                                    sha3_256_digest, 32, m);
      },
      [](msg_t m) {
        return qz_test::nettle_digest<sha3_384_ctx>(sha3_384_init, sha3_384_update,
                                                    sha3_384_digest, 48, m);
      },
      [](msg_t m) {
        return qz_test::nettle_digest<sha3_512_ctx>(sha3_512_init, sha3_512_update,
                                                    sha3_512_digest, 64, m);
      },
  };
  // Stops before entries 4 and 5 of sponges, which are the SHAKE functions and have no peer in
  // this array.
  for (int i = 0; i < 4; ++i) {
    auto d = make(sponges[i]);
    // The rate is the block size of a sponge, so it shrinks as the digest grows: 144 bytes for
    // SHA3-224, 72 for SHA3-512.
    qz_test::expect_same_as_peer(d, peers[i], sponges[i].rate, 4);
  }
}
#endif

#ifdef QZ_HAVE_PEER_BOTAN
TEST_F(Sha3Peers, BotanShakeWithLongOutputs) {
  using namespace sha3_test;
  for (const sponge& s : {sponges[4], sponges[5]}) {
    // One byte stays inside the first squeezed block. 200 bytes need two blocks at either rate,
    // and 500 bytes need three at rate 168 and four at rate 136.
    for (std::size_t out : {std::size_t{1}, std::size_t{200}, std::size_t{500}}) {
      // Botan takes the output length in bits as part of the name: 200 bytes at rate 168 gives
      // "SHAKE-128(1600)".
      std::string name = std::string(s.rate == 168 ? "SHAKE-128(" : "SHAKE-256(") +
                         std::to_string(out * 8) + ")";
      auto d = make(s, out);
      qz_test::expect_same_as_peer(
          d, [&name](msg_t m) { return qz_test::botan_digest(name, m); }, s.rate, 3, 8);
    }
  }
}
#endif

}  // namespace
