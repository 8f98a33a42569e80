// Run under valgrind's memcheck (see tests/CMakeLists.txt): the private
// keys are marked undefined, so any branch or address that depends on them
// is reported as an error.
#include <cstring>

#include "curve448_support.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
// Set only when the memcheck header was found; it picks between the real marking helpers below and
// the empty ones.
#define QZ_HAVE_MEMCHECK 1
#endif

namespace {

using namespace ecx_test;
using EcxConstantTimeTest = qz_test::OpenerTest;

#ifdef QZ_HAVE_MEMCHECK
// Changes only memcheck's record of the bytes, not the bytes themselves, so results still match
// the known answers. The undefined state spreads through copies and arithmetic and is reported
// once a jump or an address depends on it.
void mark_secret(const void* p, std::size_t n) { VALGRIND_MAKE_MEM_UNDEFINED(p, n); }
// Outputs computed from a key inherit its undefined state. They have to pass through here before a
// comparison, or the comparison's own branches would be reported.
void mark_public(const void* p, std::size_t n) { VALGRIND_MAKE_MEM_DEFINED(p, n); }
// GTEST_SKIP returns from the enclosing function, so this has to stand directly in the test body
// and come before the first mark_secret.
#define SKIP_UNLESS_MEMCHECK() \
  if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "not running under valgrind"
#else
void mark_secret(const void*, std::size_t) {}
void mark_public(const void*, std::size_t) {}
#define SKIP_UNLESS_MEMCHECK() GTEST_SKIP() << "valgrind headers not available"
#endif

const bytes32 private_key = fixed<32>("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb");
const bytes32 peer = fixed<32>("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");

TEST_F(EcxConstantTimeTest, X25519NoBranchOnThePrivateKey) {
  SKIP_UNLESS_MEMCHECK();
  bytes32 key = private_key, shared, pub;
  // The mark goes on a local copy, so the shared constant stays defined for the other tests.
  mark_secret(key.data(), key.size());
  const int ok = X25519(shared.data(), key.data(), peer.data());
  X25519_public_from_private(pub.data(), key.data());
  // The status may be derived from the shared secret, so it is cleared along with the buffers
  // before EXPECT_EQ branches on it.
  mark_public(&ok, sizeof ok);
  mark_public(shared.data(), shared.size());
  mark_public(pub.data(), pub.size());
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(hex(shared), "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
  EXPECT_EQ(hex(pub), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
}

TEST_F(EcxConstantTimeTest, Ed25519SigningNoBranchOnTheKey) {
  SKIP_UNLESS_MEMCHECK();
  bytes32 key = private_key, pub;
  ED25519_public_from_private(pub.data(), private_key.data());
  const qz_test::bytes msg = qz_test::text_bytes("constant time");
  bytes64 sig;
  mark_secret(key.data(), key.size());
  ED25519_public_from_private(pub.data(), key.data());
  // The public key is an input to signing but no secret. Clearing it here means that whatever is
  // still undefined during the signing comes from the private key.
  mark_public(pub.data(), pub.size());
  ED25519_sign(sig.data(), msg.data(), msg.size(), pub.data(), key.data());
  mark_public(sig.data(), sig.size());
  EXPECT_EQ(ED25519_verify(msg.data(), msg.size(), sig.data(), pub.data()), 1);
}

const bytes56 private448 = fixed<56>(
    "9a8f4925d1519f5775cf46b04b5800d4ee9ee8bae8bc5565d498c28dd9c9baf574a9419744897391006382a6f127ab1d9ac2d8c0a598726b");
const bytes56 peer448 = fixed<56>(
    "3eb7a829b0cd20f5bcfc0b599b6feccf6da4627107bdb0d4f345b43027d8b972fc3e34fb4232a13ca706dcb57aec3dae07bdc1c67bf33609");

TEST_F(EcxConstantTimeTest, X448NoBranchOnThePrivateKey) {
  SKIP_UNLESS_MEMCHECK();
  bytes56 key = private448, shared, pub;
  mark_secret(key.data(), key.size());
  const int ok = X448(shared.data(), key.data(), peer448.data());
  X448_public_from_private(pub.data(), key.data());
  mark_public(&ok, sizeof ok);
  mark_public(shared.data(), shared.size());
  mark_public(pub.data(), pub.size());
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(hex(shared),
            "07fff4181ac6cc95ec1c16a94a0f74d12da232ce40a77552281d282bb60c0b56fd2464c335543936521c24403085d59a449a5037514a879d");
  EXPECT_EQ(hex(pub),
            "9b08f7cc31b7e3e67d22d5aea121074a273bd2b83de09c63faa73d2c22c5d9bbc836647241d953d40c5b12da88120d53177f80e532c41fa0");
}

TEST_F(EcxConstantTimeTest, Ed448SigningNoBranchOnTheKey) {
  SKIP_UNLESS_MEMCHECK();
  bytes57 key{}, pub;
  // An Ed448 key has 57 bytes; the last one stays zero from the initialiser.
  std::memcpy(key.data(), private448.data(), 56);
  const qz_test::bytes msg = qz_test::text_bytes("constant time");
  bytes114 sig;
  mark_secret(key.data(), key.size());
  // The status is tested without being cleared, so it must not depend on the key bytes.
  ASSERT_EQ(ED448_public_from_private(pub.data(), key.data()), 1);
  mark_public(pub.data(), pub.size());
  ASSERT_EQ(ED448_sign(sig.data(), msg.data(), msg.size(), pub.data(), key.data(), nullptr, 0), 1);
  mark_public(sig.data(), sig.size());
  EXPECT_EQ(ED448_verify(msg.data(), msg.size(), sig.data(), pub.data(), nullptr, 0), 1);
}

}  // namespace
