// X25519, X448, Ed25519 and Ed448 through the public-key contexts:
// Wycheproof's cases through derive and the one-shot digest signatures,
// the buffer and length rules, the digest controls and the key checks of
// derivation.
#include "ecx_key_support.h"

namespace {

using namespace ecx_test;

// Derives with the context key's private half and the peer's public key;
// the secret, or nothing when derivation fails.
std::optional<qz_test::bytes> derive(EVP_PKEY* key, EVP_PKEY* peer, std::size_t room) {
  pkey_ctx_ptr ctx(EVP_PKEY_CTX_new(key, nullptr));
  if (ctx == nullptr || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer) != 1) {
    return std::nullopt;
  }
  qz_test::bytes out(room);
  size_t len = room;
  if (EVP_PKEY_derive(ctx.get(), out.data(), &len) != 1) return std::nullopt;
  out.resize(len);
  return out;
}

// Every Wycheproof case with keys of the right length: derivation gives
// the listed secret, and fails exactly where the secret is all zero. The
// verdicts that differ are all "acceptable" cases (flag ZeroSharedSecret
// or a low-order public value), which X25519 and X448 refuse by their
// all-zero result; no "valid" case fails and no "invalid" one succeeds.
TEST_F(EcxKeyTest, WycheproofThroughDerive) {
  const struct {
    const char* file;
    int id;
    std::size_t len;
  } files[] = {{"x25519_test.json", EVP_PKEY_X25519, 32}, {"x448_test.json", EVP_PKEY_X448, 56}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const qz_test::json file = qz_test::wycheproof(f.file);
    int refused_acceptable = 0;
    for (const auto& group : file["testGroups"].items) {
      for (const auto& t : group["tests"].items) {
        const int id = t["tcId"].integer();
        pkey_ptr priv = raw_private(f.id, t["private"].hex_bytes());
        pkey_ptr pub = raw_public(f.id, t["public"].hex_bytes());
        if (priv == nullptr || pub == nullptr) {
          ERR_clear_error();
          EXPECT_EQ(t["result"].str, "invalid") << id;
          continue;
        }
        const auto secret = derive(priv.get(), pub.get(), f.len);
        const bool zero = t["shared"].str == std::string(2 * f.len, '0');
        EXPECT_EQ(secret.has_value(), !zero) << id;
        if (secret) EXPECT_EQ(qz_test::hex(*secret), t["shared"].str) << id;
        if (!secret) {
          EXPECT_EQ(t["result"].str, "acceptable") << id;
          EXPECT_EQ(ERR_get_error(), 0u) << "an all-zero secret raises nothing: " << id;
          ++refused_acceptable;
        }
      }
    }
    EXPECT_GT(refused_acceptable, 0);
  }
}

// The same with the keys in SubjectPublicKeyInfo and PKCS#8 form: valid
// cases decode and derive the listed secret, invalid ones (a public key of
// the wrong length, a malformed structure) fail at decoding or derivation;
// acceptable ones that derive give the listed secret.
TEST_F(EcxKeyTest, WycheproofEncodedKeys) {
  for (const char* name : {"x25519_asn_test.json", "x448_asn_test.json"}) {
    SCOPED_TRACE(name);
    const qz_test::json file = qz_test::wycheproof(name);
    for (const auto& group : file["testGroups"].items) {
      for (const auto& t : group["tests"].items) {
        const int id = t["tcId"].integer();
        pkey_ptr priv = private_from_der(t["private"].hex_bytes());
        pkey_ptr pub = public_from_der(t["public"].hex_bytes());
        const auto secret = priv != nullptr && pub != nullptr
                                ? derive(priv.get(), pub.get(), raw_public_of(priv.get()).size())
                                : std::nullopt;
        ERR_clear_error();
        if (t["result"].str == "valid") EXPECT_TRUE(secret.has_value()) << id;
        if (t["result"].str == "invalid") EXPECT_FALSE(secret.has_value()) << id;
        if (secret) EXPECT_EQ(qz_test::hex(*secret), t["shared"].str) << id;
      }
    }
  }
}

TEST_F(EcxKeyTest, DeriveLengthsAndKeys) {
  for (const auto& [id, len] : {std::pair{EVP_PKEY_X25519, std::size_t{32}}, std::pair{EVP_PKEY_X448, std::size_t{56}}}) {
    SCOPED_TRACE(id);
    pkey_ptr key = raw_private(id, qz_test::bytes(len, 0x42));
    pkey_ptr peer = raw_private(id, qz_test::bytes(len, 0x17));
    pkey_ctx_ptr ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
    size_t out_len = 0;
    EXPECT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &out_len), 0);
    EXPECT_TRUE(ec_raised(EC_R_KEYS_NOT_SET));
    ASSERT_EQ(EVP_PKEY_derive_set_peer(ctx.get(), peer.get()), 1);
    EXPECT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &out_len), 1);
    EXPECT_EQ(out_len, len);
    qz_test::bytes out(len);
    out_len = len - 1;
    EXPECT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &out_len), 0);
    EXPECT_TRUE(ec_raised(EC_R_BUFFER_TOO_SMALL));
    EXPECT_EQ(out, qz_test::bytes(len)) << "nothing written";

    const auto ours = derive(key.get(), peer.get(), len + 8);
    const auto theirs = derive(peer.get(), key.get(), len);
    ASSERT_TRUE(ours && theirs);
    EXPECT_EQ(ours->size(), len);
    EXPECT_EQ(qz_test::hex(*ours), qz_test::hex(*theirs));

    pkey_ptr public_only = raw_public(id, raw_public_of(key.get()));
    EXPECT_FALSE(derive(public_only.get(), peer.get(), len));
    EXPECT_TRUE(ec_raised(EC_R_INVALID_PRIVATE_KEY));
  }
}

qz_test::bytes digest_sign(EVP_PKEY* key, const qz_test::bytes& msg, int expected = 1) {
  md_ctx_ptr ctx(EVP_MD_CTX_new());
  EXPECT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key), 1);
  size_t len = 0;
  EXPECT_EQ(EVP_DigestSign(ctx.get(), nullptr, &len, msg.data(), msg.size()), 1);
  qz_test::bytes sig(len);
  EXPECT_EQ(EVP_DigestSign(ctx.get(), sig.data(), &len, msg.data(), msg.size()), expected);
  sig.resize(len);
  return sig;
}

int digest_verify(EVP_PKEY* key, const qz_test::bytes& msg, const qz_test::bytes& sig) {
  md_ctx_ptr ctx(EVP_MD_CTX_new());
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1) return -1;
  return EVP_DigestVerify(ctx.get(), sig.data(), sig.size(), msg.data(), msg.size());
}

// Every verdict is the listed one; signatures of the wrong length are
// refused before the verifier runs.
TEST_F(EcxKeyTest, WycheproofThroughDigestVerify) {
  const struct {
    const char* file;
    int id;
  } files[] = {{"ed25519_test.json", EVP_PKEY_ED25519}, {"ed448_test.json", EVP_PKEY_ED448}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const qz_test::json file = qz_test::wycheproof(f.file);
    for (const auto& group : file["testGroups"].items) {
      pkey_ptr pub = raw_public(f.id, group["publicKey"]["pk"].hex_bytes());
      ASSERT_NE(pub, nullptr);
      for (const auto& t : group["tests"].items) {
        const int got = digest_verify(pub.get(), t["msg"].hex_bytes(), t["sig"].hex_bytes());
        EXPECT_EQ(got == 1, t["result"].str == "valid") << "tcId " << t["tcId"].integer();
        ERR_clear_error();
      }
    }
  }
}

TEST_F(EcxKeyTest, DigestSignatures) {
  const struct {
    int id;
    std::size_t key_len, sig_len;
  } kinds[] = {{EVP_PKEY_ED25519, 32, 64}, {EVP_PKEY_ED448, 57, 114}};
  const qz_test::bytes msg = qz_test::text_bytes("the whole message is signed");
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.id);
    pkey_ptr key = raw_private(k.id, qz_test::bytes(k.key_len, 0x61));
    pkey_ptr pub = raw_public(k.id, raw_public_of(key.get()));
    const qz_test::bytes sig = digest_sign(key.get(), msg);
    ASSERT_EQ(sig.size(), k.sig_len);
    EXPECT_EQ(digest_verify(pub.get(), msg, sig), 1);
    qz_test::bytes longer = sig;
    longer.push_back(0);
    EXPECT_EQ(digest_verify(pub.get(), msg, longer), 0);
    EXPECT_EQ(ERR_get_error(), 0u) << "a wrong length raises nothing";

    md_ctx_ptr ctx(EVP_MD_CTX_new());
    ASSERT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()), 1);
    qz_test::bytes out(k.sig_len);
    size_t len = k.sig_len - 1;
    EXPECT_EQ(EVP_DigestSign(ctx.get(), out.data(), &len, msg.data(), msg.size()), 0);
    EXPECT_TRUE(ec_raised(EC_R_BUFFER_TOO_SMALL));

    // A public key has nothing to sign with.
    md_ctx_ptr pub_ctx(EVP_MD_CTX_new());
    ASSERT_EQ(EVP_DigestSignInit(pub_ctx.get(), nullptr, nullptr, nullptr, pub.get()), 1);
    len = k.sig_len;
    EXPECT_EQ(EVP_DigestSign(pub_ctx.get(), out.data(), &len, msg.data(), msg.size()), 0);
    EXPECT_TRUE(ec_raised(EC_R_INVALID_PRIVATE_KEY));

    // The digest may only be none or the null digest.
    md_ctx_ptr md_null_ctx(EVP_MD_CTX_new());
    EXPECT_EQ(EVP_DigestSignInit(md_null_ctx.get(), nullptr, EVP_md_null(), nullptr, key.get()), 1);
    md_ctx_ptr sha_ctx(EVP_MD_CTX_new());
    EXPECT_NE(EVP_DigestSignInit(sha_ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()), 1);
    EXPECT_TRUE(ec_raised(EC_R_INVALID_DIGEST_TYPE));
  }
}

}  // namespace
