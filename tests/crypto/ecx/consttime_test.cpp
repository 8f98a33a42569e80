// Run under valgrind's memcheck (see tests/CMakeLists.txt): the private
// keys are marked undefined, so any branch or address that depends on them
// is reported as an error.
#include "curve25519_support.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define QZ_HAVE_MEMCHECK 1
#endif

namespace {

using namespace ecx_test;
using EcxConstantTimeTest = qz_test::OpenerTest;

#ifdef QZ_HAVE_MEMCHECK
void mark_secret(const void* p, std::size_t n) { VALGRIND_MAKE_MEM_UNDEFINED(p, n); }
void mark_public(const void* p, std::size_t n) { VALGRIND_MAKE_MEM_DEFINED(p, n); }
#define SKIP_UNLESS_MEMCHECK() \
  if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "not running under valgrind"
#else
void mark_secret(const void*, std::size_t) {}
void mark_public(const void*, std::size_t) {}
#define SKIP_UNLESS_MEMCHECK() GTEST_SKIP() << "valgrind headers not available"
#endif

const bytes32 private_key = fixed<32>("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
const bytes32 peer = fixed<32>("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");

TEST_F(EcxConstantTimeTest, X25519NoBranchOnThePrivateKey) {
  SKIP_UNLESS_MEMCHECK();
  bytes32 key = private_key, shared, pub;
  mark_secret(key.data(), key.size());
  const int ok = X25519(shared.data(), key.data(), peer.data());
  X25519_public_from_private(pub.data(), key.data());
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
  mark_public(pub.data(), pub.size());
  ED25519_sign(sig.data(), msg.data(), msg.size(), pub.data(), key.data());
  mark_public(sig.data(), sig.size());
  EXPECT_EQ(ED25519_verify(msg.data(), msg.size(), sig.data(), pub.data()), 1);
}

}  // namespace
