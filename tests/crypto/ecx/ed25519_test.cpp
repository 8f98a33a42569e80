// Ed25519: the published signatures, Wycheproof's verdicts (with the
// encodings this verifier keeps on purpose), the range of S, the
// identity as public key, and agreement with libsodium.
#include <cstring>
#include <sstream>

#include "curve25519_support.h"

#ifdef QZ_HAVE_PEER_SODIUM
#include <sodium.h>
#endif

namespace {

using namespace ecx_test;
using Ed25519Test = qz_test::OpenerTest;

// Every line on the host; every seventh under the emulator.
constexpr int line_stride = sizeof(void*) == 4 ? 7 : 1;

bytes64 sign(const qz_test::bytes& msg, const bytes32& pub, const bytes32& priv) {
  bytes64 sig;
  EXPECT_EQ(ED25519_sign(sig.data(), msg.data(), msg.size(), pub.data(), priv.data()), 1);
  return sig;
}

int verify(const qz_test::bytes& msg, const bytes64& sig, const bytes32& pub) {
  return ED25519_verify(msg.data(), msg.size(), sig.data(), pub.data());
}

// Lines "secret||public:public:message:signature||message:".
TEST_F(Ed25519Test, PublishedSignatures) {
  std::istringstream lines(qz_test::read_file("cavp/asymmetric/Ed25519/sign.input"));
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    if (n++ % line_stride != 0) continue;
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string item; std::getline(fields, item, ':');) f.push_back(item);
    ASSERT_GE(f.size(), 4u) << n;
    const bytes32 priv = fixed<32>(f[0].substr(0, 64));
    const bytes32 pub = fixed<32>(f[1]);
    const qz_test::bytes msg = qz_test::unhex(f[2]);
    bytes32 derived;
    ED25519_public_from_private(derived.data(), priv.data());
    EXPECT_EQ(hex(derived), f[1]) << n;
    const bytes64 sig = sign(msg, pub, priv);
    EXPECT_EQ(hex(sig), f[3].substr(0, 128)) << n;
    EXPECT_EQ(verify(msg, sig, pub), 1) << n;
  }
  EXPECT_EQ(n, 1024);
}

// No case of the file depends on what this verifier keeps and RFC 8032
// refuses (a public key with y >= p or with x = 0 and the sign bit set):
// every verdict is the listed one. The identity test below covers those
// encodings.
TEST_F(Ed25519Test, Wycheproof) {
  const qz_test::json file = qz_test::wycheproof("ed25519_test.json");
  for (const auto& group : file["testGroups"].items) {
    const bytes32 pub = fixed<32>(group["publicKey"]["pk"].str);
    for (const auto& t : group["tests"].items) {
      const int id = t["tcId"].integer();
      const qz_test::bytes msg = t["msg"].hex_bytes();
      const qz_test::bytes sig = t["sig"].hex_bytes();
      const int expected = t["result"].str == "valid" ? 1 : 0;
      const int got = sig.size() == 64 ? ED25519_verify(msg.data(), msg.size(), sig.data(), pub.data()) : 0;
      EXPECT_EQ(got, expected) << "tcId " << id << " " << t["comment"].str;
    }
  }
}

TEST_F(Ed25519Test, RangeOfS) {
  const bytes32 priv = fixed<32>("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb");
  bytes32 pub;
  ED25519_public_from_private(pub.data(), priv.data());
  const qz_test::bytes msg = qz_test::text_bytes("range");
  const bytes64 sig = sign(msg, pub, priv);
  ASSERT_EQ(verify(msg, sig, pub), 1);

  const auto with_s = [&](const bytes32& s) {
    bytes64 out = sig;
    std::memcpy(out.data() + 32, s.data(), 32);
    return out;
  };
  bytes32 s;
  std::memcpy(s.data(), sig.data() + 32, 32);
  bytes32 above = small_value(0);
  above[31] = 0x11;
  const struct {
    const char* name;
    bytes32 s;
  } refused[] = {
      {"S + L", add_le(s, group_order())},
      {"S = L", group_order()},
      {"byte 31 above 0x10", above},
  };
  for (const auto& c : refused) EXPECT_EQ(verify(msg, with_s(c.s), pub), 0) << c.name;

  // One byte changed anywhere: message, R or S.
  for (std::size_t i : {0u, 31u, 32u, 40u}) {
    bytes64 bad = sig;
    bad[i] ^= 1;
    EXPECT_EQ(verify(msg, bad, pub), 0) << "signature byte " << i;
  }
  qz_test::bytes other = msg;
  other[0] ^= 1;
  EXPECT_EQ(verify(other, sig, pub), 0);
}

TEST_F(Ed25519Test, KeysAndMessages) {
  const bytes32 priv = fixed<32>("c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7");
  bytes32 pub;
  ED25519_public_from_private(pub.data(), priv.data());
  const qz_test::bytes empty;
  const bytes64 sig = sign(empty, pub, priv);
  EXPECT_EQ(hex(sign(empty, pub, priv)), hex(sig)) << "deterministic";
  EXPECT_EQ(verify(empty, sig, pub), 1);

  EXPECT_EQ(verify(empty, sig, small_value(2)), 0) << "y = 2 is no point";

  // Signed with a public key that is not the signer's: valid under neither.
  bytes32 other_priv = priv, other_pub;
  other_priv[0] ^= 1;
  ED25519_public_from_private(other_pub.data(), other_priv.data());
  const bytes64 mixed = sign(empty, other_pub, priv);
  EXPECT_EQ(verify(empty, mixed, pub), 0);
  EXPECT_EQ(verify(empty, mixed, other_pub), 0);
}

// With the identity as public key, (r*B, r) verifies for every message,
// and so it does with the identity's other encodings.
TEST_F(Ed25519Test, IdentityPublicKey) {
  const bytes32 r = fixed<32>("0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddee00f");
  point25519_ext R;
  point25519_base_mul(&R, r.data());
  bytes64 sig;
  point25519_encode(sig.data(), &R);
  std::memcpy(sig.data() + 32, r.data(), 32);
  bytes32 identity_signed = small_value(1);
  identity_signed[31] |= 0x80;
  for (const bytes32& pub : {small_value(1), identity_signed, add_le(field_prime(), small_value(1))}) {
    for (const char* text : {"", "any message"}) {
      EXPECT_EQ(verify(qz_test::text_bytes(text), sig, pub), 1) << hex(pub) << " " << text;
    }
  }
}

#ifdef QZ_HAVE_PEER_SODIUM
TEST_F(Ed25519Test, AgreesWithLibsodium) {
  ASSERT_GE(sodium_init(), 0);
  byte_stream rng(8032);
  for (int n = 0; n < 32; ++n) {
    bytes32 seed;
    rng.fill(seed.data(), seed.size());
    qz_test::bytes msg(static_cast<std::size_t>(n) * 7);
    rng.fill(msg.data(), msg.size());
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], ssig[crypto_sign_BYTES];
    crypto_sign_seed_keypair(pk, sk, seed.data());
    crypto_sign_detached(ssig, nullptr, msg.data(), msg.size(), sk);
    bytes32 pub;
    ED25519_public_from_private(pub.data(), seed.data());
    EXPECT_EQ(hex(pub), qz_test::hex(pk, 32));
    const bytes64 sig = sign(msg, pub, seed);
    EXPECT_EQ(hex(sig), qz_test::hex(ssig, 64));
    EXPECT_EQ(crypto_sign_verify_detached(sig.data(), msg.data(), msg.size(), pk), 0);
  }
}
#endif

}  // namespace
