// The DSA key method through the public-key contexts: parameter and key
// generation settings, signing with and without a digest set, and the
// controls it refuses.
#include "dsa_support.h"

namespace {

using namespace dsa_test;

using DsaPmethTest = DsaOpenerTest;

struct ctx_deleter {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using ctx_ptr = std::unique_ptr<EVP_PKEY_CTX, ctx_deleter>;
struct pkey_deleter {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_deleter>;

// EXPECT is used because gtest's ASSERT macros need a void function, so a failing step doesn't
// stop here: out then stays null and the caller gets an empty pointer to check. The init call runs
// on every use, even on a context that has already been initialised.
pkey_ptr generate(EVP_PKEY_CTX* ctx, bool parameters) {
  EVP_PKEY* out = nullptr;
  EXPECT_EQ(parameters ? EVP_PKEY_paramgen_init(ctx) : EVP_PKEY_keygen_init(ctx), 1);
  EXPECT_EQ(parameters ? EVP_PKEY_paramgen(ctx, &out) : EVP_PKEY_keygen(ctx, &out), 1);
  return pkey_ptr(out);
}

TEST_F(DsaPmethTest, GeneratesSignsAndVerifies) {
  ctx_ptr pctx(EVP_PKEY_CTX_new_id(EVP_PKEY_DSA, nullptr));
  ASSERT_NE(pctx, nullptr);
  ASSERT_EQ(EVP_PKEY_paramgen_init(pctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(pctx.get(), "dsa_paramgen_bits", "512"), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(pctx.get(), "dsa_paramgen_q_bits", "160"), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(pctx.get(), "dsa_paramgen_md", "SHA1"), 1);
  // Generation writes the new key into a raw pointer, which pkey_ptr takes over only once the call
  // has succeeded.
  EVP_PKEY* params_raw = nullptr;
  ASSERT_EQ(EVP_PKEY_paramgen(pctx.get(), &params_raw), 1);
  pkey_ptr params(params_raw);
  EXPECT_EQ(EVP_PKEY_bits(params.get()), 512);

  // The key context is built from the parameters, so key generation takes p, q and g from them and
  // draws only the key pair.
  ctx_ptr kctx(EVP_PKEY_CTX_new(params.get(), nullptr));
  pkey_ptr key = generate(kctx.get(), false);
  ASSERT_NE(key, nullptr);
  ASSERT_NE(DSA_get0_priv_key(EVP_PKEY_get0_DSA(key.get())), nullptr);

  ctx_ptr sctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_sign_init(sctx.get()), 1);
  const qz_test::bytes dgst = digest(EVP_sha256(), qz_test::text_bytes("abc"));
  size_t siglen = 0;
  // A null output buffer asks for the largest size. With a 160-bit q each integer takes up to 20
  // bytes, a zero byte for the sign and 2 bytes of header, so 23; two of them and the outer header
  // make 48.
  ASSERT_EQ(EVP_PKEY_sign(sctx.get(), nullptr, &siglen, dgst.data(), dgst.size()), 1);
  EXPECT_EQ(siglen, 48u);
  std::vector<unsigned char> sig(siglen);
  ASSERT_EQ(EVP_PKEY_sign(sctx.get(), sig.data(), &siglen, dgst.data(), dgst.size()), 1);
  // With a digest set, only data of its length is signed.
  ASSERT_EQ(EVP_PKEY_CTX_ctrl(sctx.get(), -1, -1, EVP_PKEY_CTRL_MD, 0,
                              const_cast<EVP_MD*>(EVP_sha256())),
            1);
  // The full buffer size is given, so the refusal comes from the 20-byte digest and not from lack
  // of room. A separate length leaves siglen as it was, and sig must still hold the first
  // signature for the verification below.
  size_t short_len = sig.size();
  EXPECT_EQ(EVP_PKEY_sign(sctx.get(), sig.data(), &short_len, dgst.data(), 20), 0);

  ctx_ptr vctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_verify_init(vctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_verify(vctx.get(), sig.data(), siglen, dgst.data(), dgst.size()), 1);
  // The real end is at siglen, which may be below the 48 bytes of the buffer. Changing the last
  // bit alters s but keeps the DER form intact, so the answer is 0 for a wrong signature and not a
  // negative error.
  sig[siglen - 1] ^= 1;
  EXPECT_EQ(EVP_PKEY_verify(vctx.get(), sig.data(), siglen, dgst.data(), dgst.size()), 0);
}

TEST_F(DsaPmethTest, ControlsRefuseWhatTheyCannotUse) {
  ctx_ptr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_DSA, nullptr));
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  // Zero passes as a q size, while unsupported sizes get -2 from the control itself, before any
  // generation starts.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dsa_paramgen_q_bits", "0"), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dsa_paramgen_q_bits", "192"), -2);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dsa_paramgen_bits", "255"), -2);
  ERR_clear_error();
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dsa_paramgen_md", "no such digest"), 0);
  EXPECT_EQ(last_reason(), DSA_R_INVALID_DIGEST_TYPE);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_DSA_PARAMGEN_MD, 0,
                              const_cast<EVP_MD*>(EVP_sha384())),
            0);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_DSA_PARAMGEN_MD, 0, nullptr), 0);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "unknown", "1"), -2);
  // The refused operation doesn't spoil the context: the same one goes on to key generation and
  // then to signing, each through its own init call.
  EXPECT_EQ(EVP_PKEY_derive_init(ctx.get()), -2);
  // Without parameters there is no key to generate.
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  EVP_PKEY* out = nullptr;
  EXPECT_LE(EVP_PKEY_keygen(ctx.get(), &out), 0);
  EXPECT_EQ(last_reason(), DSA_R_NO_PARAMETERS_SET);
  ASSERT_EQ(EVP_PKEY_sign_init(ctx.get()), 1);
  ERR_clear_error();
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_PEER_KEY, 0, nullptr), -2);
  // Other errors may be queued around the expected one, so the loop empties the whole queue and
  // looks for the entry in each of them instead of peeking at the last.
  bool peer_refused = false;
  for (unsigned long e; (e = ERR_get_error()) != 0;)
    peer_refused |= ERR_GET_LIB(e) == ERR_LIB_DSA && ERR_GET_REASON(e) == 150;
  EXPECT_TRUE(peer_refused);
}

TEST_F(DsaPmethTest, CopyKeepsSettings) {
  ctx_ptr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_DSA, nullptr));
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dsa_paramgen_bits", "512"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dsa_paramgen_q_bits", "160"), 1);
  // The copy is taken after both sizes are set. generate() then runs the parameter init again on
  // it, so the settings have to survive the duplication and that second init.
  ctx_ptr copy(EVP_PKEY_CTX_dup(ctx.get()));
  ASSERT_NE(copy, nullptr);
  pkey_ptr params = generate(copy.get(), true);
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(EVP_PKEY_bits(params.get()), 512);
  EXPECT_EQ(BN_num_bits(DSA_get0_q(EVP_PKEY_get0_DSA(params.get()))), 160);
}

}  // namespace
