// SM3 against nettle on random messages.
#include "crypto/sm3/sm3_fixture.h"
#include "support/peer_digests.h"

#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/sm3.h>

namespace {

// Wraps nettle's init, update and digest calls as one function from message to 32-byte digest and
// compares it with sm3().
TEST(Sm3, SameAsNettle) {
  auto d = sm3();
  qz_test::expect_same_as_peer(
      d,
      [](std::span<const std::uint8_t> m) {
        return qz_test::nettle_digest<sm3_ctx>(sm3_init, sm3_update, sm3_digest, 32, m);
      },
      64);
}

}  // namespace

#endif
