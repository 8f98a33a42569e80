// The TLS PRF through key-derivation contexts: the ACVP master secrets
// and key blocks of TLS 1.0 to 1.2, the split of the secret, the seed
// limit and the errors of derive.
#include <string>

#include "kdf_test_support.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/hmac.h"

namespace {

using kdf_test::derive_ctx;
using kdf_test::expect_only_kdf_error;
using qz_test::bytes;
using qz_test::hex;
using qz_test::text_bytes;
using qz_test::unhex;

class Tls1Prf : public qz_test::OpenerTest {
 protected:
  // Registering the digests lets the string control "md" find SHA256 by name.
  void SetUp() override {
    OpenerTest::SetUp();
    ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_DIGESTS | TOLVANE_INIT_LOAD_CRYPTO_STRINGS,
                                  nullptr),
              1);
  }
};

// Derives on a fresh context. The secret has to be set before the seeds, because setting a secret
// discards the seed collected so far. The seed pieces are joined in the order given, so a label
// and two randoms act as one seed.
bytes prf(const EVP_MD* md, const bytes& secret, const std::vector<bytes>& seeds, std::size_t len) {
  derive_ctx d(EVP_PKEY_TLS1_PRF);
  EXPECT_EQ(d.ctrl_md(EVP_PKEY_CTRL_TLS_MD, md), 1);
  EXPECT_EQ(d.ctrl(EVP_PKEY_CTRL_TLS_SECRET, secret), 1);
  for (const bytes& s : seeds) EXPECT_EQ(d.ctrl(EVP_PKEY_CTRL_TLS_SEED, s), 1);
  return d.derive(len);
}

const EVP_MD* acvp_digest(const std::string& version, const std::string& hash) {
  // The older versions always use the MD5 and SHA-1 pair, so the hash name is not looked at. For
  // the later ones, a name other than the two tested falls through to SHA-512.
  if (version == "v1.0/1.1") return EVP_md5_sha1();
  if (hash == "SHA2-256") return EVP_sha256();
  if (hash == "SHA2-384") return EVP_sha384();
  return EVP_sha512();
}

// The master secret from the pre-master secret (with the hello randoms, or
// the session hash of the extended master secret), then the key block.
TEST_F(Tls1Prf, AcvpMasterSecretsAndKeyBlocks) {
  int cases = 0;
  for (const char* file : {"acvp/kdf-components-tls-1.0/internalProjection.json",
                           "acvp/TLS-v1.2-KDF-RFC7627/internalProjection.json"}) {
    const std::string content = qz_test::read_file(file);
    const qz_test::json doc = qz_test::json_parser(content).parse();
    for (const auto& group : doc["testGroups"].items) {
      const std::string version = group["tlsVersion"].str;
      const EVP_MD* md = acvp_digest(version, group["hashAlg"].str);
      // The files give this length in bits, while derive counts bytes.
      const auto key_block_len = static_cast<std::size_t>(group["keyBlockLength"].integer() / 8);
      for (const auto& t : group["tests"].items) {
        const bytes pms = t["preMasterSecret"].hex_bytes();
        // The master secret is 48 bytes in every version. The extended form replaces the two
        // randoms by the session hash and has its own label.
        const bytes master =
            version == "v1.2_ems"
                ? prf(md, pms, {text_bytes("extended master secret"), t["sessionHash"].hex_bytes()}, 48)
                : prf(md, pms,
                      {text_bytes("master secret"), t["clientHelloRandom"].hex_bytes(),
                       t["serverHelloRandom"].hex_bytes()},
                      48);
        EXPECT_EQ(master, t["masterSecret"].hex_bytes()) << file << " tcId " << t["tcId"].integer();
        // The key block is derived from the master secret just computed, so an error there shows
        // up twice. The server random comes first here, the reverse of the order used for the
        // master secret.
        const bytes key_block = prf(md, master,
                                    {text_bytes("key expansion"), t["serverRandom"].hex_bytes(),
                                     t["clientRandom"].hex_bytes()},
                                    key_block_len);
        EXPECT_EQ(key_block, t["keyBlock"].hex_bytes()) << file << " tcId " << t["tcId"].integer();
        ++cases;
      }
    }
  }
  // Guards against a file or a group that is silently read as empty.
  EXPECT_EQ(cases, 140);
}

// P_hash of RFC 5246 written out with the one-shot HMAC.
bytes p_hash(const EVP_MD* md, const bytes& secret, const bytes& seed, std::size_t len) {
  // The chain value a starts as the seed, which is A(0) in the RFC.
  bytes out, a = seed;
  unsigned char buf[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  while (out.size() < len) {
    // Steps the chain: A(i) is the HMAC of A(i-1). It is not output itself, but goes in front of
    // the seed for the second HMAC, which gives the output block.
    HMAC(md, secret.data(), static_cast<int>(secret.size()), a.data(), a.size(), buf, &n);
    a.assign(buf, buf + n);
    bytes input = a;
    input.insert(input.end(), seed.begin(), seed.end());
    HMAC(md, secret.data(), static_cast<int>(secret.size()), input.data(), input.size(), buf, &n);
    out.insert(out.end(), buf, buf + n);
  }
  // Whole blocks were appended, so the end is cut off: for 50 bytes MD5 makes four blocks of 16,
  // or 64 bytes, and SHA-1 three of 20, or 60.
  out.resize(len);
  return out;
}

// With an odd length the halves share the middle byte: bytes 0 to 2 of a
// 5-byte secret key P_MD5, bytes 2 to 4 P_SHA1.
TEST_F(Tls1Prf, Md5Sha1SplitsTheSecret) {
  const bytes secret = unhex("0102030405"), seed = text_bytes("seed");
  bytes expected = p_hash(EVP_md5(), unhex("010203"), seed, 50);
  const bytes sha1_part = p_hash(EVP_sha1(), unhex("030405"), seed, 50);
  // The two streams are combined by exclusive or, byte by byte. Each runs over the full 50 bytes,
  // whatever its digest size.
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] ^= sha1_part[i];
  EXPECT_EQ(prf(EVP_md5_sha1(), secret, {seed}, 50), expected);
}

TEST_F(Tls1Prf, OutputsAroundTheDigestSizeArePrefixes) {
  const bytes secret = text_bytes("secret"), seed = text_bytes("label seed");
  const bytes longest = prf(EVP_sha256(), secret, {seed}, 97);
  EXPECT_EQ(longest, p_hash(EVP_sha256(), secret, seed, 97));
  // The lengths lie at and next to one and two SHA-256 blocks of 32 bytes, and at the end of the
  // third, so both partial and exactly filled last blocks are tried.
  for (std::size_t len : {1u, 31u, 32u, 33u, 63u, 64u, 65u, 96u})
    EXPECT_EQ(prf(EVP_sha256(), secret, {seed}, len), bytes(longest.begin(), longest.begin() + len))
        << len;
}

TEST_F(Tls1Prf, SeedOfAtMost1024Bytes) {
  derive_ctx d(EVP_PKEY_TLS1_PRF);
  ASSERT_EQ(d.ctrl_md(EVP_PKEY_CTRL_TLS_MD, EVP_sha256()), 1);
  ASSERT_EQ(d.ctrl(EVP_PKEY_CTRL_TLS_SECRET, text_bytes("s")), 1);
  ASSERT_EQ(d.ctrl(EVP_PKEY_CTRL_TLS_SEED, bytes(1000, 1)), 1);
  // An empty piece is accepted and adds nothing: 1000 + 0 + 24 is exactly 1024, and the single
  // byte after that is refused.
  ASSERT_EQ(d.ctrl(EVP_PKEY_CTRL_TLS_SEED, {}), 1);
  ASSERT_EQ(d.ctrl(EVP_PKEY_CTRL_TLS_SEED, bytes(24, 2)), 1);
  EXPECT_EQ(d.ctrl(EVP_PKEY_CTRL_TLS_SEED, bytes(1, 3)), 0);
  bytes seed(1000, 1);
  seed.insert(seed.end(), 24, 2);
  // The expected seed holds only the accepted pieces, so the refused byte must have left no trace.
  EXPECT_EQ(d.derive(40), p_hash(EVP_sha256(), text_bytes("s"), seed, 40));
}

TEST_F(Tls1Prf, DeriveNeedsDigestSecretAndSeed) {
  derive_ctx d(EVP_PKEY_TLS1_PRF);
  ERR_clear_error();
  // The fill pattern lets the test check, after the three failed derivations, that none of them
  // wrote to the buffer.
  bytes out(16, 0xa5);
  std::size_t len = out.size();
  EXPECT_EQ(EVP_PKEY_derive(d.ctx, out.data(), &len), 0);
  expect_only_kdf_error(KDF_F_PKEY_TLS1_PRF_DERIVE, KDF_R_MISSING_MESSAGE_DIGEST);
  ASSERT_EQ(d.str("md", "SHA256"), 1);
  EXPECT_EQ(EVP_PKEY_derive(d.ctx, out.data(), &len), 0);
  expect_only_kdf_error(KDF_F_PKEY_TLS1_PRF_DERIVE, KDF_R_MISSING_SECRET);
  // A zero-length secret cannot be copied.
  EXPECT_EQ(d.ctrl(EVP_PKEY_CTRL_TLS_SECRET, {}), 0);
  ERR_clear_error();
  // A seed sent before the secret is lost with it.
  ASSERT_EQ(d.str("seed", "early"), 1);
  ASSERT_EQ(d.str("hexsecret", "0102"), 1);
  EXPECT_EQ(EVP_PKEY_derive(d.ctx, out.data(), &len), 0);
  expect_only_kdf_error(KDF_F_PKEY_TLS1_PRF_DERIVE, KDF_R_MISSING_SEED);
  EXPECT_EQ(out, bytes(16, 0xa5));
  ASSERT_EQ(d.str("hexseed", "00ff"), 1);
  EXPECT_EQ(d.derive(16), p_hash(EVP_sha256(), unhex("0102"), unhex("00ff"), 16));
  // Changing the secret also drops the seed 00ff, so the expected value uses "x" alone.
  ASSERT_EQ(d.str("secret", "text"), 1);
  ASSERT_EQ(d.str("seed", "x"), 1);
  EXPECT_EQ(d.derive(16), p_hash(EVP_sha256(), text_bytes("text"), text_bytes("x"), 16));
  // A null buffer is refused without an error in the queue; one left here would fail the next
  // check.
  EXPECT_EQ(EVP_PKEY_derive(d.ctx, nullptr, &len), 0) << "no size query";

  EXPECT_EQ(d.str("md", "no such digest"), 0);
  // Here the KDF library itself reports the unknown digest name, unlike the HKDF control, whose
  // error comes from EVP.
  expect_only_kdf_error(KDF_F_PKEY_TLS1_PRF_CTRL_STR, KDF_R_INVALID_DIGEST);
  EXPECT_EQ(d.str("label", "x"), -2);
  expect_only_kdf_error(KDF_F_PKEY_TLS1_PRF_CTRL_STR, KDF_R_UNKNOWN_PARAMETER_TYPE);
  EXPECT_EQ(d.str("seed", nullptr), 0);
  expect_only_kdf_error(KDF_F_PKEY_TLS1_PRF_CTRL_STR, KDF_R_VALUE_MISSING);
}

}  // namespace
