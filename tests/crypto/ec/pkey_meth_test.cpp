// The EC key method through the public-key contexts: curve choice by
// number and by name, generation, ECDSA through digest signing and ECDH
// through derivation (plain, cofactor mode, X9.63), against Wycheproof.
#include <cstring>

#include "tolvane/evp.h"
#include "vectors.h"

namespace {

using namespace ec_test;
using EcPkeyMethTest = ec_test::EcOpenerTest;
pkey_ptr generate(int nid) {
  pctx_ptr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
  EXPECT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx.get(), nid), 1);
  EVP_PKEY* out = nullptr;
  EXPECT_EQ(EVP_PKEY_keygen(ctx.get(), &out), 1);
  return pkey_ptr(out);
}

const EC_KEY* ec_of(EVP_PKEY* pkey) { return EVP_PKEY_get0_EC_KEY(pkey); }

TEST_F(EcPkeyMethTest, CurveByNameAndNumber) {
  for (const char* name : {"P-256", "prime256v1"}) {
    pctx_ptr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
    ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
    ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ec_paramgen_curve", name), 1) << name;
    EVP_PKEY* params = nullptr;
    ASSERT_EQ(EVP_PKEY_paramgen(ctx.get(), &params), 1);
    pkey_ptr owned(params);
    EXPECT_EQ(EC_GROUP_get_curve_name(EC_KEY_get0_group(ec_of(params))), 415) << name;
  }
  pctx_ptr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ec_paramgen_curve", "P-999"), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_PKEY_EC_CTRL_STR, EC_R_INVALID_CURVE}));
  EXPECT_EQ(EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx.get(), 4), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_PKEY_EC_CTRL, EC_R_INVALID_CURVE}));
  EVP_PKEY* params = nullptr;
  EXPECT_LE(EVP_PKEY_paramgen(ctx.get(), &params), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_PKEY_EC_PARAMGEN, EC_R_NO_PARAMETERS_SET}));
}

TEST_F(EcPkeyMethTest, ParameterEncoding) {
  pctx_ptr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ec_param_enc", "explicit"), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_PKEY_EC_CTRL, EC_R_NO_PARAMETERS_SET}));
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ec_param_enc", "implicit"), -2);
  EVP_PKEY* out = nullptr;
  EXPECT_LE(EVP_PKEY_keygen(ctx.get(), &out), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_PKEY_EC_KEYGEN, EC_R_NO_PARAMETERS_SET}));
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ec_paramgen_curve", "secp384r1"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ec_param_enc", "explicit"), 1);
  ASSERT_EQ(EVP_PKEY_keygen(ctx.get(), &out), 1);
  pkey_ptr key(out);
  EXPECT_EQ(EC_GROUP_get_asn1_flag(EC_KEY_get0_group(ec_of(out))), 0);
  EXPECT_EQ(EC_KEY_check_key(ec_of(out)), 1);
  // A key of a context's key takes that key's parameters.
  pctx_ptr from_key(EVP_PKEY_CTX_new(out, nullptr));
  ASSERT_EQ(EVP_PKEY_keygen_init(from_key.get()), 1);
  EVP_PKEY* second = nullptr;
  ASSERT_EQ(EVP_PKEY_keygen(from_key.get(), &second), 1);
  pkey_ptr second_key(second);
  EXPECT_EQ(EVP_PKEY_cmp_parameters(out, second), 1);
  EXPECT_NE(EVP_PKEY_cmp(out, second), 1);
}

TEST_F(EcPkeyMethTest, SignatureSizesAndDigests) {
  pkey_ptr key = generate(415);
  pctx_ptr ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_sign_init(ctx.get()), 1);
  const unsigned char dgst[20] = {1, 2, 3};
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_sign(ctx.get(), nullptr, &len, dgst, sizeof(dgst)), 1);
  EXPECT_EQ(len, static_cast<size_t>(ECDSA_size(ec_of(key.get()))));
  qz_test::bytes sig(len);
  size_t short_len = len - 1;
  EXPECT_EQ(EVP_PKEY_sign(ctx.get(), sig.data(), &short_len, dgst, sizeof(dgst)), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_PKEY_EC_SIGN, EC_R_BUFFER_TOO_SMALL}));
  ASSERT_EQ(EVP_PKEY_sign(ctx.get(), sig.data(), &len, dgst, sizeof(dgst)), 1);
  EXPECT_EQ(ECDSA_verify(64, dgst, sizeof(dgst), sig.data(), static_cast<int>(len),
                         const_cast<EC_KEY*>(ec_of(key.get()))),
            1);
  const EVP_MD* md = nullptr;
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_GET_MD, 0, &md), 1);
  EXPECT_EQ(md, nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_MD, 0, const_cast<EVP_MD*>(EVP_sha3_256())), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_MD, 0, const_cast<EVP_MD*>(EVP_md5())), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_PKEY_EC_CTRL, EC_R_INVALID_DIGEST_TYPE}));
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_MD, 0, nullptr), 0);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_GET_MD, 0, &md), 1);
  EXPECT_EQ(md, EVP_sha3_256());
}

// Wycheproof's verification files through EVP_DigestVerify, and our own
// signatures of their messages through EVP_DigestSign.
class WycheproofDigestVerify : public EcPkeyMethTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WycheproofDigestVerify, Verify) {
  const std::string file = GetParam();
  const qz_test::json doc = qz_test::wycheproof(file);
  qz_test::tally tally;
  int index = 0;
  for (const auto& group : doc["testGroups"].items) {
    const int nid = curve_nid(group["publicKey"]["curve"].str);
    key_ptr ec(EC_KEY_new_by_curve_name(nid));
    const qz_test::bytes point = group["publicKey"]["uncompressed"].hex_bytes();
    ASSERT_EQ(EC_KEY_oct2key(ec.get(), point.data(), point.size(), nullptr), 1);
    pkey_ptr pkey = wrap(ec.get());
    std::string digest_name = group["sha"].str;
    digest_name.erase(digest_name.find('-'), 1);
    const EVP_MD* md = EVP_get_digestbyname(digest_name.c_str());
    ASSERT_NE(md, nullptr) << group["sha"].str;
    for (const auto& test : group["tests"].items) {
      if (index++ % (4 * vector_stride) != 0) continue;
      const qz_test::bytes msg = test["msg"].hex_bytes();
      const qz_test::bytes sig = test["sig"].hex_bytes();
      mdctx_ptr mctx(EVP_MD_CTX_new());
      ASSERT_EQ(EVP_DigestVerifyInit(mctx.get(), nullptr, md, nullptr, pkey.get()), 1);
      const int result = EVP_DigestVerify(mctx.get(), sig.data(), sig.size(), msg.data(), msg.size());
      const std::string& expected = test["result"].str;
      tally.count(expected);
      if (expected == "valid") EXPECT_EQ(result, 1) << file << " tcId " << test["tcId"].integer();
      if (expected == "invalid") EXPECT_NE(result, 1) << file << " tcId " << test["tcId"].integer();
      ERR_clear_error();
    }
  }
  tally.report(file);
}

INSTANTIATE_TEST_SUITE_P(Sample, WycheproofDigestVerify,
                         ::testing::Values("ecdsa_secp256r1_sha256_test.json", "ecdsa_secp384r1_sha384_test.json",
                                           "ecdsa_secp521r1_sha512_test.json", "ecdsa_secp256k1_sha256_test.json",
                                           "ecdsa_brainpoolP512r1_sha512_test.json"));

TEST_F(EcPkeyMethTest, DigestSignRoundTrip) {
  for (const int nid : {415, 715, 716, 714}) {
    pkey_ptr key = generate(nid);
    const unsigned char msg[] = "message to sign";
    mdctx_ptr sctx(EVP_MD_CTX_new());
    ASSERT_EQ(EVP_DigestSignInit(sctx.get(), nullptr, EVP_sha384(), nullptr, key.get()), 1);
    size_t len = 0;
    ASSERT_EQ(EVP_DigestSign(sctx.get(), nullptr, &len, msg, sizeof(msg)), 1);
    qz_test::bytes sig(len);
    ASSERT_EQ(EVP_DigestSign(sctx.get(), sig.data(), &len, msg, sizeof(msg)), 1);
    sig.resize(len);
    mdctx_ptr vctx(EVP_MD_CTX_new());
    ASSERT_EQ(EVP_DigestVerifyInit(vctx.get(), nullptr, EVP_sha384(), nullptr, key.get()), 1);
    EXPECT_EQ(EVP_DigestVerify(vctx.get(), sig.data(), sig.size(), msg, sizeof(msg)), 1) << nid;
    sig[sig.size() - 1] ^= 1;
    ASSERT_EQ(EVP_DigestVerifyInit(vctx.get(), nullptr, EVP_sha384(), nullptr, key.get()), 1);
    EXPECT_NE(EVP_DigestVerify(vctx.get(), sig.data(), sig.size(), msg, sizeof(msg)), 1) << nid;
    ERR_clear_error();
  }
}

struct derive_result {
  int status;
  qz_test::bytes secret;
};

derive_result derive(EVP_PKEY_CTX* ctx, size_t len) {
  derive_result r{0, qz_test::bytes(len)};
  r.status = EVP_PKEY_derive(ctx, r.secret.data(), &len);
  r.secret.resize(r.status == 1 ? len : 0);
  return r;
}

pctx_ptr derive_context(EVP_PKEY* own, EVP_PKEY* peer) {
  pctx_ptr ctx(EVP_PKEY_CTX_new(own, nullptr));
  EXPECT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx.get(), peer), 1);
  return ctx;
}

class WycheproofDerive : public EcPkeyMethTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WycheproofDerive, SharedSecret) {
  const std::string file = GetParam();
  const qz_test::json doc = qz_test::wycheproof(file);
  qz_test::tally tally;
  int index = 0;
  for (const auto& group : doc["testGroups"].items) {
    const int nid = curve_nid(group["curve"].str);
    for (const auto& test : group["tests"].items) {
      if (index++ % (2 * vector_stride) != 0) continue;
      const std::string& expected = test["result"].str;
      const qz_test::bytes octets = spki_point(test["public"].hex_bytes(), nid);
      if (octets.empty()) continue;
      key_ptr own(EC_KEY_new_by_curve_name(nid));
      ASSERT_EQ(EC_KEY_set_private_key(own.get(), from_bytes(test["private"].hex_bytes()).get()), 1);
      key_ptr peer(EC_KEY_new_by_curve_name(nid));
      pkey_ptr own_pkey = wrap(own.get());
      const bool peer_ok = EC_KEY_oct2key(peer.get(), octets.data(), octets.size(), nullptr) == 1;
      qz_test::bytes shared;
      if (peer_ok) {
        pkey_ptr peer_pkey = wrap(peer.get());
        pctx_ptr ctx(EVP_PKEY_CTX_new(own_pkey.get(), nullptr));
        ASSERT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
        if (EVP_PKEY_derive_set_peer(ctx.get(), peer_pkey.get()) == 1) shared = derive(ctx.get(), 66).secret;
      }
      tally.count(expected);
      if (expected == "valid") EXPECT_EQ(qz_test::hex(shared), test["shared"].str) << file << " " << test["tcId"].integer();
      if (expected == "invalid") EXPECT_TRUE(shared.empty()) << file << " tcId " << test["tcId"].integer();
      ERR_clear_error();
    }
  }
  tally.report(file);
}

INSTANTIATE_TEST_SUITE_P(Sample, WycheproofDerive,
                         ::testing::Values("ecdh_secp256r1_test.json", "ecdh_secp521r1_test.json",
                                           "ecdh_brainpoolP256r1_test.json"));

TEST_F(EcPkeyMethTest, DeriveLengths) {
  for (const auto& [nid, field_bytes] : {std::pair{415, size_t{32}}, std::pair{716, size_t{66}}}) {
    pkey_ptr a = generate(nid), b = generate(nid);
    pctx_ptr ctx = derive_context(a.get(), b.get());
    size_t len = 0;
    ASSERT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 1);
    EXPECT_EQ(len, field_bytes);
    const derive_result full = derive(ctx.get(), len);
    const derive_result head = derive(ctx.get(), 10);
    ASSERT_EQ(head.status, 1);
    EXPECT_EQ(head.secret, qz_test::bytes(full.secret.begin(), full.secret.begin() + 10));
    pctx_ptr other = derive_context(b.get(), a.get());
    EXPECT_EQ(derive(other.get(), len).secret, full.secret);
  }
  pkey_ptr a = generate(415);
  pctx_ptr ctx(EVP_PKEY_CTX_new(a.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
  size_t len = 32;
  unsigned char out[32];
  EXPECT_EQ(EVP_PKEY_derive(ctx.get(), out, &len), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_PKEY_EC_DERIVE, EC_R_KEYS_NOT_SET}));
}

TEST_F(EcPkeyMethTest, X963Derivation) {
  pkey_ptr a = generate(415), b = generate(415);
  pctx_ptr plain = derive_context(a.get(), b.get());
  const derive_result z = derive(plain.get(), 32);
  pctx_ptr ctx = derive_context(a.get(), b.get());
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_kdf_type(ctx.get()), EVP_PKEY_ECDH_KDF_NONE);
  EXPECT_EQ(EVP_PKEY_CTX_set_ecdh_kdf_type(ctx.get(), 3), -2);
  ASSERT_EQ(EVP_PKEY_CTX_set_ecdh_kdf_type(ctx.get(), EVP_PKEY_ECDH_KDF_X9_63), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ecdh_kdf_md", "SHA256"), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ecdh_kdf_md", "no-such-digest"), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_PKEY_EC_CTRL_STR, EC_R_INVALID_DIGEST}));
  EXPECT_EQ(EVP_PKEY_CTX_set_ecdh_kdf_outlen(ctx.get(), 0), -2);
  ASSERT_EQ(EVP_PKEY_CTX_set_ecdh_kdf_outlen(ctx.get(), 48), 1);
  auto* ukm = static_cast<unsigned char*>(CRYPTO_malloc(5, __FILE__, __LINE__));
  std::memcpy(ukm, "share", 5);
  // A negative length is refused and leaves the buffer with the caller.
  EXPECT_EQ(EVP_PKEY_CTX_set0_ecdh_kdf_ukm(ctx.get(), ukm, -1), -2);
  ASSERT_EQ(EVP_PKEY_CTX_set0_ecdh_kdf_ukm(ctx.get(), ukm, 5), 1);
  unsigned char* got_ukm = nullptr;
  EXPECT_EQ(EVP_PKEY_CTX_get0_ecdh_kdf_ukm(ctx.get(), &got_ukm), 5);
  EXPECT_EQ(got_ukm, ukm);
  int outlen = 0;
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_kdf_outlen(ctx.get(), &outlen), 1);
  EXPECT_EQ(outlen, 48);
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 1);
  EXPECT_EQ(len, 48u);
  EXPECT_EQ(derive(ctx.get(), 32).status, 0);
  const derive_result derived = derive(ctx.get(), 48);
  ASSERT_EQ(derived.status, 1);
  qz_test::bytes expected(48);
  ASSERT_EQ(ECDH_KDF_X9_62(expected.data(), expected.size(), z.secret.data(), z.secret.size(),
                           reinterpret_cast<const unsigned char*>("share"), 5, EVP_sha256()),
            1);
  EXPECT_EQ(derived.secret, expected);
  // The copy carries the derivation settings and its own copy of the
  // shared information.
  pctx_ptr copy(EVP_PKEY_CTX_dup(ctx.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(derive(copy.get(), 48).secret, expected);
}

// secp128r2 has cofactor 4: the cofactor mode changes the secret for a
// peer point outside the prime-order subgroup, which the plain mode
// accepts. Cofactor 1 curves ignore the mode.
TEST_F(EcPkeyMethTest, CofactorMode) {
  pkey_ptr a = generate(415), b = generate(415);
  pctx_ptr ctx = derive_context(a.get(), b.get());
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_cofactor_mode(ctx.get()), 0);
  EXPECT_EQ(EVP_PKEY_CTX_set_ecdh_cofactor_mode(ctx.get(), 2), -2);
  ASSERT_EQ(EVP_PKEY_CTX_set_ecdh_cofactor_mode(ctx.get(), 1), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_cofactor_mode(ctx.get()), 1);
  EXPECT_EQ(derive(ctx.get(), 32).status, 1);

  pkey_ptr c = generate(707), d = generate(707);
  EC_KEY_set_flags(const_cast<EC_KEY*>(ec_of(c.get())), EC_FLAG_COFACTOR_ECDH);
  pctx_ptr cof = derive_context(c.get(), d.get());
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_cofactor_mode(cof.get()), 1);
  const derive_result with_flag = derive(cof.get(), 16);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(cof.get(), "ecdh_cofactor_mode", "0"), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_cofactor_mode(cof.get()), 0);
  const derive_result without = derive(cof.get(), 16);
  ASSERT_EQ(with_flag.status, 1);
  ASSERT_EQ(without.status, 1);
  // Both keys lie in the prime-order subgroup and the cofactor 4 is
  // invertible modulo the order: the secrets differ (k·h·P against k·P).
  EXPECT_NE(with_flag.secret, without.secret);
  // The copy answers from its key's flag, but derives with the copied
  // key whose flag was cleared.
  pctx_ptr copy(EVP_PKEY_CTX_dup(cof.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_cofactor_mode(copy.get()), 1);
  EXPECT_EQ(derive(copy.get(), 16).secret, without.secret);
  ASSERT_EQ(EVP_PKEY_CTX_set_ecdh_cofactor_mode(cof.get(), -1), 1);
  EXPECT_EQ(derive(cof.get(), 16).secret, with_flag.secret);

  pctx_ptr keyless(EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
  ASSERT_EQ(EVP_PKEY_derive_init(keyless.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_cofactor_mode(keyless.get()), -1);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_PKEY_EC_CTRL, EC_R_KEYS_NOT_SET}));
}

}  // namespace
