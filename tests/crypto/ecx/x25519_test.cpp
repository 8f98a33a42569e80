// X25519: the published values, Wycheproof's edge cases, the properties of
// clamping and of the peer value's top bit, and agreement with libsodium
// and nettle.
#include <cstring>

#include "curve25519_support.h"

#ifdef QZ_HAVE_PEER_SODIUM
#include <sodium.h>
#endif
#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/curve25519.h>
#endif

namespace {

using namespace ecx_test;
using X25519Test = qz_test::OpenerTest;

// Compares X25519 results as hex with published values, with a second route to the same value and,
// where they are built in, with two peer libraries. All values are 32-byte little-endian strings.
// The base point's u = 9 is shared: it starts the iterated ladder and serves as the peer value
// when a public value is checked. The return value is tested along with the bytes, since a shared
// value of zero is written out and also reported as 0.
const bytes32 u9 = small_value(9);

TEST_F(X25519Test, PublishedValues) {
  for (const auto& r : qz_test::nist_records("cavp/asymmetric/X25519/rfc7748.txt")) {
    bytes32 out;
    EXPECT_EQ(X25519(out.data(), fixed<32>(r.at("INPUT_SCALAR")).data(), fixed<32>(r.at("INPUT_U")).data()), 1);
    EXPECT_EQ(hex(out), r.at("OUTPUT_U")) << r.at("COUNT");
  }
}

// k = X25519(k, u), u = old k, starting from k = u = 9.
bytes32 iterate(int count) {
  bytes32 k = u9, u = u9;
  for (int i = 0; i < count; ++i) {
    // The result needs its own buffer, because the old k must survive to become the next u.
    bytes32 next;
    X25519(next.data(), k.data(), u.data());
    u = k;
    k = next;
  }
  return k;
}

TEST_F(X25519Test, IteratedLadder) {
  EXPECT_EQ(hex(iterate(1)), "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079");
  EXPECT_EQ(hex(iterate(1000)), "684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51");
}

// The million-step run is a benchmark (bench/curve25519.cpp).

// Every Wycheproof case gives the listed shared value; the cases whose
// shared value is zero are the ones X25519 reports as failed.
TEST_F(X25519Test, Wycheproof) {
  const qz_test::json file = qz_test::wycheproof("x25519_test.json");
  for (const auto& group : file["testGroups"].items) {
    for (const auto& t : group["tests"].items) {
      bytes32 out;
      const int ok = X25519(out.data(), fixed<32>(t["private"].str).data(), fixed<32>(t["public"].str).data());
      // The output is compared for failing cases too, so the zeros must be written even when the
      // call returns 0.
      EXPECT_EQ(hex(out), t["shared"].str) << t["tcId"].integer();
      // 64 hex digits are 32 bytes, so this compares with an all-zero shared value.
      EXPECT_EQ(ok, t["shared"].str != std::string(64, '0') ? 1 : 0) << t["tcId"].integer();
    }
  }
}

TEST_F(X25519Test, SmallOrderPeersGiveZero) {
  const bytes32 key = fixed<32>("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4");
  // The last peer, p + 1, is 1 written out of range. A clamped scalar is a multiple of 8, which
  // takes points of such small order to the neutral element, whose result is written as zero.
  for (const bytes32& peer : {bytes32{}, small_value(1), add_le(field_prime(), small_value(1))}) {
    bytes32 out;
    // The filler shows that the zeros were written by the call and were not there before.
    out.fill(0xAA);
    EXPECT_EQ(X25519(out.data(), key.data(), peer.data()), 0) << hex(peer);
    EXPECT_EQ(hex(out), hex(bytes32{})) << hex(peer);
  }
}

TEST_F(X25519Test, IgnoredBits) {
  byte_stream rng(25519);
  for (int n = 0; n < 4; ++n) {
    bytes32 key, peer;
    rng.fill(key.data(), key.size());
    rng.fill(peer.data(), peer.size());
    // With bit 255 clear in the reference, setting it in peer_top is sure to make a different
    // input.
    peer[31] &= 0x7F;
    bytes32 reference, pub_reference;
    X25519(reference.data(), key.data(), peer.data());
    X25519_public_from_private(pub_reference.data(), key.data());

    bytes32 peer_top = peer;
    peer_top[31] |= 0x80;
    bytes32 out;
    X25519(out.data(), key.data(), peer_top.data());
    EXPECT_EQ(hex(out), hex(reference)) << "bit 255 of the peer value";

    // Clamping clears the low three bits of byte 0, clears bit 7 of byte 31 and sets bit 6.
    // Flipping exactly these bits must change nothing: a first byte of 0x2D becomes 0x2A, and both
    // clamp to 0x28.
    for (auto [index, bits] : {std::pair{0, 0x07}, std::pair{31, 0xC0}}) {
      bytes32 other = key;
      other[index] ^= static_cast<std::uint8_t>(bits);
      X25519(out.data(), other.data(), peer.data());
      EXPECT_EQ(hex(out), hex(reference)) << "clamped bits of byte " << index;
      X25519_public_from_private(out.data(), other.data());
      EXPECT_EQ(hex(out), hex(pub_reference)) << "clamped bits of byte " << index;
    }
  }
}

TEST_F(X25519Test, PublicValueAndAgreement) {
  byte_stream rng(7748);
  for (int n = 0; n < 4; ++n) {
    bytes32 a, b;
    rng.fill(a.data(), a.size());
    rng.fill(b.data(), b.size());
    // Guards against clamping being done in the caller's buffer.
    const bytes32 a_copy = a;
    bytes32 pub_a, pub_b, ladder_a;
    X25519_public_from_private(pub_a.data(), a.data());
    X25519_public_from_private(pub_b.data(), b.data());
    X25519(ladder_a.data(), a.data(), u9.data());
    EXPECT_EQ(hex(pub_a), hex(ladder_a)) << "Edwards route equals the ladder on u = 9";
    EXPECT_EQ(hex(a), hex(a_copy)) << "private key unchanged";

    bytes32 ab, ba;
    EXPECT_EQ(X25519(ab.data(), a.data(), pub_b.data()), 1);
    EXPECT_EQ(X25519(ba.data(), b.data(), pub_a.data()), 1);
    EXPECT_EQ(hex(ab), hex(ba));

    // The output may overlap either input.
    bytes32 in_place = a;
    // This holds only if an input is read in full before the output is written over it.
    X25519(in_place.data(), in_place.data(), pub_b.data());
    EXPECT_EQ(hex(in_place), hex(ab)) << "output over the private key";
    in_place = pub_b;
    X25519(in_place.data(), a.data(), in_place.data());
    EXPECT_EQ(hex(in_place), hex(ab)) << "output over the peer value";
    in_place = a;
    X25519_public_from_private(in_place.data(), in_place.data());
    EXPECT_EQ(hex(in_place), hex(pub_a)) << "public value over the private key";
  }
}

#if defined(QZ_HAVE_PEER_SODIUM) && defined(QZ_HAVE_PEER_NETTLE)
TEST_F(X25519Test, AgreesWithLibsodiumAndNettle) {
  // sodium_init returns 1 when the library is already set up and a negative value on failure, so
  // both 0 and 1 are accepted.
  ASSERT_GE(sodium_init(), 0);
  byte_stream rng(1);
  for (int n = 0; n < 64; ++n) {
    bytes32 key, peer;
    rng.fill(key.data(), key.size());
    // The top bit is left as it falls, so the three implementations must also agree on ignoring
    // it.
    rng.fill(peer.data(), peer.size());
    bytes32 ours, sodium, nettle, ours_pub, sodium_pub;
    X25519(ours.data(), key.data(), peer.data());
    X25519_public_from_private(ours_pub.data(), key.data());
    ASSERT_EQ(crypto_scalarmult_base(sodium_pub.data(), key.data()), 0);
    EXPECT_EQ(hex(ours_pub), hex(sodium_pub));
    // libsodium refuses peers of small order; random ones are not.
    ASSERT_EQ(crypto_scalarmult(sodium.data(), key.data(), peer.data()), 0);
    EXPECT_EQ(hex(ours), hex(sodium));
    nettle_curve25519_mul(nettle.data(), key.data(), peer.data());
    EXPECT_EQ(hex(ours), hex(nettle));
  }
}
#endif

}  // namespace
