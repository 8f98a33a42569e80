// Ed448 and Ed448ph: the published signatures with and without context,
// Wycheproof's verdicts, the range of S, the checks on the encodings, the
// context rules, and agreement with nettle.
#include <cstring>

#include "curve448_support.h"
#include "tolvane/evp.h"

#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/eddsa.h>
#endif

namespace {

using namespace ecx_test;
using Ed448Test = qz_test::OpenerTest;

// Checks the Ed448 calls by signing, verifying and comparing results as hex, first with published
// values and then with altered inputs that must be refused. The wrappers take whole values instead
// of raw pointers: sign and public_of record a test failure unless the library returns 1, while
// verify passes its result back so that a caller can expect 0 as well. An omitted context is an
// empty one of length 0. Ed448Signed prepares one key pair and signature, and its tests alter
// copies of them.
bytes114 sign(const qz_test::bytes& msg, const bytes57& pub, const bytes57& priv, const qz_test::bytes& context = {}) {
  bytes114 sig;
  EXPECT_EQ(ED448_sign(sig.data(), msg.data(), msg.size(), pub.data(), priv.data(), context.data(), context.size()), 1);
  return sig;
}

int verify(const qz_test::bytes& msg, const bytes114& sig, const bytes57& pub, const qz_test::bytes& context = {}) {
  return ED448_verify(msg.data(), msg.size(), sig.data(), pub.data(), context.data(), context.size());
}

bytes57 public_of(const bytes57& priv) {
  bytes57 pub;
  EXPECT_EQ(ED448_public_from_private(pub.data(), priv.data()), 1);
  return pub;
}

TEST_F(Ed448Test, PublishedSignatures) {
  int n = 0;
  for (const auto& r : qz_test::nist_records("cavp/asymmetric/Ed448/rfc8032.txt")) {
    const bytes57 priv = fixed<57>(r.at("SECRET"));
    const bytes57 pub = fixed<57>(r.at("PUBLIC"));
    const qz_test::bytes msg = qz_test::unhex(r.at("MESSAGE"));
    // A record signed without a context has no CONTEXT entry, so the entry is looked for before
    // at() is called on it.
    const qz_test::bytes context = r.count("CONTEXT") != 0 ? qz_test::unhex(r.at("CONTEXT")) : qz_test::bytes{};
    EXPECT_EQ(hex(public_of(priv)), r.at("PUBLIC")) << r.at("COUNT");
    // Ed448 signing uses no random input, so the same key, message and context must give the
    // published bytes exactly.
    const bytes114 sig = sign(msg, pub, priv, context);
    EXPECT_EQ(hex(sig), r.at("SIGNATURE")) << r.at("COUNT");
    EXPECT_EQ(verify(msg, sig, pub, context), 1) << r.at("COUNT");
    ++n;
  }
  // A loop over too few records would pass without having checked them, so the count is pinned.
  EXPECT_EQ(n, 9);
}

// RFC 8032, 7.5: "abc", prehashed with SHAKE256 to 64 bytes.
TEST_F(Ed448Test, PublishedPrehashedSignatures) {
  const bytes57 priv = fixed<57>(
      "833fe62409237b9d62ec77587520911e9a759cec1d19755b7da901b96dca3d42ef7822e0d5104127dc05d6dbefde69e3ab2cec7c867c6e2c49");
  const bytes57 pub = public_of(priv);
  EXPECT_EQ(hex(pub),
            "259b71c19f83ef77a7abd26524cbdb3161b590a48f7d17de3ee0ba9c52beb743c09428a131d6b1b57303d90d8132c276d5ed3d5d01c0f53880");
  std::uint8_t prehash[64];
  const qz_test::bytes abc = qz_test::text_bytes("abc");
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ASSERT_EQ(EVP_DigestInit_ex(ctx, EVP_shake256(), nullptr), 1);
  ASSERT_EQ(EVP_DigestUpdate(ctx, abc.data(), abc.size()), 1);
  // SHAKE256 has no fixed output length, so the 64 bytes wanted are passed to the XOF form of the
  // final call.
  ASSERT_EQ(EVP_DigestFinalXOF(ctx, prehash, sizeof prehash), 1);
  EVP_MD_CTX_free(ctx);
  const struct {
    const char* context;
    const char* signature;
  } cases[] = {
      {"",
       "822f6901f7480f3d5f562c592994d9693602875614483256505600bbc281ae381f54d6bce2ea911574932f52a4e6cadd78769375ec3ffd1b80"
       "1a0d9b3f4030cd433964b6457ea39476511214f97469b57dd32dbc560a9a94d00bff07620464a3ad203df7dc7ce360c3cd3696d9d9fab90f00"},
      {"666f6f",
       "c32299d46ec8ff02b54540982814dce9a05812f81962b649d528095916a2aa481065b1580423ef927ecf0af5888f90da0f6a9a85ad5dc3f280"
       "d91224ba9911a3653d00e484e2ce232521481c8658df304bb7745a73514cdb9bf3e15784ab71284f8d0704a608c54a6b62d97beb511d132100"},
  };
  for (const auto& c : cases) {
    const qz_test::bytes context = qz_test::unhex(c.context);
    bytes114 sig;
    ASSERT_EQ(ED448ph_sign(sig.data(), prehash, pub.data(), priv.data(), context.data(), context.size()), 1);
    EXPECT_EQ(hex(sig), c.signature) << c.context;
    EXPECT_EQ(ED448ph_verify(prehash, sig.data(), pub.data(), context.data(), context.size()), 1);
    // Ed448ph sets a flag in the prefix that is hashed ahead of the message. The same 64 bytes
    // taken as an ordinary message therefore give another challenge, and the signature must not
    // carry over.
    EXPECT_EQ(verify(qz_test::bytes(prehash, prehash + 64), sig, pub, context), 0) << "plain Ed448 of the prehash";
  }
}

// Every verdict is the listed one ("acceptable" counts as refused; the
// file has none whose verdict this verifier's non-canonical rules change).
TEST_F(Ed448Test, Wycheproof) {
  const qz_test::json file = qz_test::wycheproof("ed448_test.json");
  int checked = 0;
  for (const auto& group : file["testGroups"].items) {
    const bytes57 pub = fixed<57>(group["publicKey"]["pk"].str);
    for (const auto& t : group["tests"].items) {
      const int id = t["tcId"].integer();
      const qz_test::bytes msg = t["msg"].hex_bytes();
      const qz_test::bytes sig = t["sig"].hex_bytes();
      const int expected = t["result"].str == "valid" ? 1 : 0;
      // ED448_verify has no parameter for the signature's length, so a signature of any size but
      // 114 is counted as refused without making the call.
      const int got = sig.size() == 114 ? ED448_verify(msg.data(), msg.size(), sig.data(), pub.data(), nullptr, 0) : 0;
      EXPECT_EQ(got, expected) << "tcId " << id << " " << t["comment"].str;
      ++checked;
    }
  }
  EXPECT_GT(checked, 80);
}

class Ed448Signed : public Ed448Test {
 protected:
  const bytes57 priv = fixed<57>(
      "258cdd4ada32ed9c9ff54e63756ae582fb8fab2ac721f2c8e676a72768513d939f63dddb55609133f29adf86ec9929dccb52c1c5fd2ff7e21b");
  const qz_test::bytes msg = qz_test::text_bytes("range");
  bytes57 pub{};
  bytes114 sig{};

  // The hashes need the opener, which the base fixture enters.
  void SetUp() override {
    Ed448Test::SetUp();
    // The order matters: sign reads pub, which holds zeros until this line has run.
    pub = public_of(priv);
    sig = sign(msg, pub, priv);
  }
};

TEST_F(Ed448Signed, RangeOfSAndEncodings) {
  // The untouched signature has to verify first, or the refusals below could come from a bad
  // starting point and prove nothing.
  ASSERT_EQ(verify(msg, sig, pub), 1);
  // A signature is 57 bytes of R followed by 57 bytes of S. This keeps R and puts another S into a
  // copy.
  const auto with_s = [&](const std::uint8_t* s) {
    bytes114 out = sig;
    std::memcpy(out.data() + 57, s, 57);
    return out;
  };
  std::uint8_t s_plus_q[57];
  // Adds the order to S byte by byte, lowest byte first. For example 0xF0 + 0x20 gives 0x110: 0x10
  // is stored and 1 is carried. Both numbers are below 2^446, so the sum fits and no carry is left
  // at the end.
  unsigned carry = 0;
  for (int i = 0; i < 57; ++i) {
    carry += unsigned{sig[57 + i]} + sc448_order_bytes[i];
    s_plus_q[i] = static_cast<std::uint8_t>(carry);
    carry >>= 8;
  }
  EXPECT_EQ(verify(msg, with_s(sc448_order_bytes), pub), 0) << "S = q";
  // S + q is the same scalar as S modulo q, so the curve equation still holds and only the range
  // check can refuse it.
  EXPECT_EQ(verify(msg, with_s(s_plus_q), pub), 0) << "S + q";
  bytes114 top = sig;
  // The order is below 2^446 and fills 56 bytes at most, so the last byte of a valid S is zero.
  top[113] = 1;
  EXPECT_EQ(verify(msg, top, pub), 0) << "byte 113 set";

  // y of p or more, and bits beside the sign bit in byte 56.
  bytes57 bad_pub{};
  // p + 1 is the field element 1 written out of range, and y = 1 belongs to the neutral point.
  // Decoding would succeed if the value were merely reduced. Byte 56 stays zero from the
  // initialiser.
  const bytes56 p = field448_prime_plus(1);
  std::memcpy(bad_pub.data(), p.data(), 56);
  point448 decoded;
  EXPECT_EQ(point448_decode_ed448(&decoded, bad_pub.data()), 0u) << "y = p + 1";
  // Only the top bit of byte 56 has a meaning, the sign of x. 0x01 and 0x40 are the lowest and
  // highest of the other seven bits, and 0x81 sets a forbidden bit together with the sign.
  for (std::uint8_t extra : {0x01, 0x40, 0x81}) {
    bytes57 padded = pub;
    padded[56] |= extra;
    EXPECT_EQ(point448_decode_ed448(&decoded, padded.data()), 0u) << int{extra};
    EXPECT_EQ(verify(msg, sig, padded), 0) << int{extra};
  }
  // Bytes 0 and 56 are the ends of R. Bytes 57 and 112 are the lowest byte of S and the highest
  // one that can be nonzero.
  for (std::size_t i : {0u, 56u, 57u, 112u}) {
    bytes114 bad = sig;
    bad[i] ^= 1;
    EXPECT_EQ(verify(msg, bad, pub), 0) << "signature byte " << i;
  }
}

TEST_F(Ed448Signed, Contexts) {
  // The context's length is hashed as a single byte, so 255 is the longest that can be expressed
  // and 256 the first that must be refused.
  const qz_test::bytes longest(255, 0x5A), too_long(256, 0x5A), other = qz_test::text_bytes("other");
  const bytes114 with_context = sign(msg, pub, priv, longest);
  EXPECT_EQ(verify(msg, with_context, pub, longest), 1);
  EXPECT_EQ(verify(msg, with_context, pub, other), 0);
  EXPECT_EQ(verify(msg, with_context, pub), 0);
  EXPECT_EQ(verify(msg, sig, pub, other), 0);
  bytes114 out;
  // Called directly, because the sign wrapper expects success.
  EXPECT_EQ(ED448_sign(out.data(), msg.data(), msg.size(), pub.data(), priv.data(), too_long.data(), too_long.size()), 0);
  EXPECT_EQ(ED448_verify(msg.data(), msg.size(), sig.data(), pub.data(), too_long.data(), too_long.size()), 0);
}

// Signed with a public key that is not the signer's: valid under neither.
TEST_F(Ed448Signed, MismatchedPublicKey) {
  bytes57 other_priv = priv;
  other_priv[0] ^= 1;
  const bytes57 other_pub = public_of(other_priv);
  // The challenge hashes the public key passed in, while S is made with the scalar of priv. Under
  // pub the verifier computes another challenge, and under other_pub the scalar does not belong to
  // the key.
  const bytes114 mixed = sign(msg, other_pub, priv);
  EXPECT_EQ(verify(msg, mixed, pub), 0);
  EXPECT_EQ(verify(msg, mixed, other_pub), 0);
}

#ifdef QZ_HAVE_PEER_NETTLE
TEST_F(Ed448Test, AgreesWithNettle) {
  byte_stream rng(8032448);
  for (int n = 0; n < 16; ++n) {
    bytes57 priv;
    rng.fill(priv.data(), priv.size());
    // Lengths run from 0 to 195 bytes in steps of 13, so the first round signs an empty message.
    qz_test::bytes msg(static_cast<std::size_t>(n) * 13);
    rng.fill(msg.data(), msg.size());
    bytes57 their_pub;
    nettle_ed448_shake256_public_key(their_pub.data(), priv.data());
    const bytes57 pub = public_of(priv);
    EXPECT_EQ(hex(pub), hex(their_pub));
    bytes114 their_sig;
    nettle_ed448_shake256_sign(their_pub.data(), priv.data(), msg.size(), msg.data(), their_sig.data());
    const bytes114 sig = sign(msg, pub, priv);
    EXPECT_EQ(hex(sig), hex(their_sig));
    EXPECT_EQ(nettle_ed448_shake256_verify(pub.data(), msg.size(), msg.data(), sig.data()), 1);
  }
}
#endif

}  // namespace
