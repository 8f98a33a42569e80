// The SM2 key method through the public-key contexts: digest signing with
// the identifier (none, empty, too long, negative), the signature buffer,
// encryption and decryption, the controls and their string forms, and the
// copy of a context.
#include "crypto/ec/ec_support.h"
#include "tolvane/sm2.h"

namespace {

using namespace ec_test;

// Runs a generated SM2 key through the EVP calls and checks results, lengths and error codes. The
// fixture makes a new key for each test; sign and verify both build on context_with_id, which
// carries the identifier into the digest context. first_sm2_error drains the error queue, so a
// test calls it straight after a refusal and begins the next step with an empty queue. The last
// test starts from a context without a key and gives it a group, a digest and an identifier step
// by step.
class Sm2PkeyTest : public EcOpenerTest {
 protected:
  void SetUp() override {
    EcOpenerTest::SetUp();
    key_ptr ec(EC_KEY_new_by_curve_name(EVP_PKEY_SM2));
    ASSERT_EQ(EC_KEY_generate_key(ec.get()), 1);
    pkey.reset(EVP_PKEY_new());
    // The EVP_PKEY takes its own reference, so ec may go at the end of this method. The alias then
    // makes new contexts pick the SM2 method instead of the plain EC one.
    ASSERT_EQ(EVP_PKEY_set1_EC_KEY(pkey.get(), ec.get()), 1);
    ASSERT_EQ(EVP_PKEY_set_alias_type(pkey.get(), EVP_PKEY_SM2), 1);
  }
  void TearDown() override {
    // The key has to be gone before the base class ends the test and looks for blocks still held.
    pkey.reset();
    EcOpenerTest::TearDown();
  }

  // Digest signing or verifying with SM3; the identifier is set when given
  // (a negative length is passed as it stands).
  pctx_ptr context_with_id(const qz_test::bytes* id, int id_len) {
    pctx_ptr ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr));
    // An identifier of 8191 bytes is still accepted here; it is refused later, when Z is computed.
    if (id != nullptr) EXPECT_EQ(EVP_PKEY_CTX_set1_id(ctx.get(), id->data(), id_len), id_len < 0 ? 0 : 1);
    return ctx;
  }

  // A null id leaves the identifier unset, which is not the same as an empty one of length 0. A
  // failed init or final gives 0, and the reason stays in the error queue for the caller.
  int sign(const qz_test::bytes* id, qz_test::bytes* sig) {
    pctx_ptr pctx = context_with_id(id, id != nullptr ? static_cast<int>(id->size()) : 0);
    mdctx_ptr mctx(EVP_MD_CTX_new());
    // mctx borrows pctx and does not free it. pctx is declared first, so it is destroyed last and
    // outlives its user.
    EVP_MD_CTX_set_pkey_ctx(mctx.get(), pctx.get());
    if (EVP_DigestSignInit(mctx.get(), nullptr, EVP_sm3(), nullptr, pkey.get()) != 1) return 0;
    EVP_DigestSignUpdate(mctx.get(), msg.data(), msg.size());
    size_t len = 0;
    // The null buffer asks for the largest length. The second call takes that as the room and
    // replaces it with the real DER length, hence the resize.
    if (EVP_DigestSignFinal(mctx.get(), nullptr, &len) != 1) return 0;
    sig->assign(len, 0);
    const int ok = EVP_DigestSignFinal(mctx.get(), sig->data(), &len);
    sig->resize(len);
    return ok;
  }

  int verify(const qz_test::bytes& id, const qz_test::bytes& sig) {
    pctx_ptr pctx = context_with_id(&id, static_cast<int>(id.size()));
    mdctx_ptr mctx(EVP_MD_CTX_new());
    EVP_MD_CTX_set_pkey_ctx(mctx.get(), pctx.get());
    // The -1 keeps a failed setup apart from the 0 of a signature that does not match.
    if (EVP_DigestVerifyInit(mctx.get(), nullptr, EVP_sm3(), nullptr, pkey.get()) != 1) return -1;
    EVP_DigestVerifyUpdate(mctx.get(), msg.data(), msg.size());
    return EVP_DigestVerifyFinal(mctx.get(), sig.data(), sig.size());
  }

  pkey_ptr pkey;
  const qz_test::bytes msg = qz_test::text_bytes("signed with the identifier");
};

struct sm2_error {
  int func;
  int reason;
  bool operator==(const sm2_error&) const = default;
};
// The first SM2 entry of the queue, which is emptied.
sm2_error first_sm2_error() {
  // The pair of -1 stays when the queue holds no SM2 entry, and so equals no real code.
  sm2_error found{-1, -1};
  for (unsigned long e; (e = ERR_get_error()) != 0;) {
    // ERR_get_error hands out the oldest entry first, so the innermost cause wins over what outer
    // layers add after it.
    if (ERR_GET_LIB(e) == ERR_LIB_SM2 && found.func == -1) found = {ERR_GET_FUNC(e), ERR_GET_REASON(e)};
  }
  return found;
}

TEST_F(Sm2PkeyTest, DigestSignaturesWithIdentifiers) {
  // Z begins with the identifier's length in bits as a 16-bit number: 8190 bytes give 65520. 8191
  // is the first length refused.
  const qz_test::bytes alice = qz_test::text_bytes("1234567812345678"), empty, longest(8190, 'i'),
                       too_long(8191, 'i');
  for (const auto* id : {&alice, &empty, &longest}) {
    qz_test::bytes sig;
    ASSERT_EQ(sign(id, &sig), 1) << id->size();
    EXPECT_EQ(verify(*id, sig), 1) << id->size();
    // Z goes into the signed digest, so a signature made under one identifier fails under another.
    // The empty case is left out, as it would compare an identifier with itself.
    if (!id->empty()) EXPECT_EQ(verify(empty, sig), 0) << "another identifier";
  }
  qz_test::bytes sig;
  EXPECT_EQ(sign(nullptr, &sig), 0);
  EXPECT_EQ(first_sm2_error(), (sm2_error{SM2_F_PKEY_SM2_DIGEST_CUSTOM, SM2_R_ID_NOT_SET}));
  EXPECT_EQ(sign(&too_long, &sig), 0);
  EXPECT_EQ(first_sm2_error(), (sm2_error{SM2_F_SM2_Z_DIGEST, SM2_R_ID_TOO_LARGE}));

  // A negative length is refused and leaves no identifier.
  pctx_ptr ctx = context_with_id(&alice, -1);
  EXPECT_EQ(first_sm2_error(), (sm2_error{SM2_F_PKEY_SM2_CTRL, ERR_R_PASSED_INVALID_ARGUMENT}));
  // The 99 shows that the call really writes the 0.
  size_t id_len = 99;
  EXPECT_EQ(EVP_PKEY_CTX_get1_id_len(ctx.get(), &id_len), 1);
  EXPECT_EQ(id_len, 0u);
}

TEST_F(Sm2PkeyTest, SignatureBuffer) {
  pctx_ptr ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_sign_init(ctx.get()), 1);
  const qz_test::bytes digest(32, 7);
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_sign(ctx.get(), nullptr, &len, digest.data(), digest.size()), 1);
  // Two INTEGERs of up to 33 bytes with 2-byte headers make 70, and the SEQUENCE header adds 2.
  EXPECT_EQ(len, 72u) << "ECDSA_size of a 256-bit order";
  qz_test::bytes sig(len);
  // 71 bytes might hold the actual signature, since DER lengths vary, but the room is held against
  // the maximum of 72. The separate variable keeps len at 72 for the good call.
  size_t short_len = len - 1;
  EXPECT_EQ(EVP_PKEY_sign(ctx.get(), sig.data(), &short_len, digest.data(), digest.size()), 0);
  EXPECT_EQ(first_sm2_error(), (sm2_error{SM2_F_PKEY_SM2_SIGN, SM2_R_BUFFER_TOO_SMALL}));
  ASSERT_EQ(EVP_PKEY_sign(ctx.get(), sig.data(), &len, digest.data(), digest.size()), 1);
  sig.resize(len);
  ASSERT_EQ(EVP_PKEY_verify_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_verify(ctx.get(), sig.data(), sig.size(), digest.data(), digest.size()), 1);
}

TEST_F(Sm2PkeyTest, EncryptionThroughTheContext) {
  pctx_ptr ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_encrypt_init(ctx.get()), 1);
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_encrypt(ctx.get(), nullptr, &len, msg.data(), msg.size()), 1);
  qz_test::bytes ct(len);
  ASSERT_EQ(EVP_PKEY_encrypt(ctx.get(), ct.data(), &len, msg.data(), msg.size()), 1);
  // The size call may answer with more than the encoding needs, so the buffer is cut to the length
  // written.
  ct.resize(len);
  ASSERT_EQ(EVP_PKEY_decrypt_init(ctx.get()), 1);
  size_t pt_len = 0;
  ASSERT_EQ(EVP_PKEY_decrypt(ctx.get(), nullptr, &pt_len, ct.data(), ct.size()), 1);
  EXPECT_EQ(pt_len, msg.size());
  qz_test::bytes pt(pt_len);
  ASSERT_EQ(EVP_PKEY_decrypt(ctx.get(), pt.data(), &pt_len, ct.data(), ct.size()), 1);
  EXPECT_EQ(pt, msg);

  // With SHA-256 instead of SM3, C3 has the same length but another value.
  ASSERT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_MD, 0, const_cast<EVP_MD*>(EVP_sha256())), 1);
  // Both digests have 32 bytes, so the refusal comes from the contents and not from a length
  // check.
  EXPECT_EQ(EVP_PKEY_decrypt(ctx.get(), pt.data(), &pt_len, ct.data(), ct.size()), 0);
  ERR_clear_error();
}

TEST_F(Sm2PkeyTest, Controls) {
  pctx_ptr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_SM2, nullptr));
  ASSERT_NE(ctx, nullptr);
  // The encoding flag belongs to a group, and this context has none until the curve is set by name
  // below. That is why the same setting succeeds afterwards.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_EC_PARAM_ENC, 1, nullptr), 0);
  EXPECT_EQ(first_sm2_error(), (sm2_error{SM2_F_PKEY_SM2_CTRL, SM2_R_NO_PARAMETERS_SET}));
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_EC_PARAMGEN_CURVE_NID, 99999, nullptr), 0);
  EXPECT_EQ(first_sm2_error(), (sm2_error{SM2_F_PKEY_SM2_CTRL, SM2_R_INVALID_CURVE}));
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ec_paramgen_curve", "SM2"), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ec_param_enc", "explicit"), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ec_paramgen_curve", "no such curve"), 0);
  EXPECT_EQ(first_sm2_error(), (sm2_error{SM2_F_PKEY_SM2_CTRL_STR, SM2_R_INVALID_CURVE}));
  // -2 means that the key or value is not supported, as against 0 for a known control that failed.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ec_param_enc", "other"), -2);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "no such key", "x"), -2);
  ERR_clear_error();

  const EVP_MD* md = nullptr;
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_MD, 0, const_cast<EVP_MD*>(EVP_sm3())), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_GET_MD, 0, &md), 1);
  EXPECT_EQ(md, EVP_sm3());
  const qz_test::bytes id = qz_test::text_bytes("id");
  ASSERT_EQ(EVP_PKEY_CTX_set1_id(ctx.get(), id.data(), 2), 1);

  // The copy has its own identifier and group.
  pctx_ptr copy(EVP_PKEY_CTX_dup(ctx.get()));
  ASSERT_NE(copy, nullptr);
  // The original goes first, so whatever is read below must belong to the copy.
  ctx.reset();
  size_t len = 0;
  EXPECT_EQ(EVP_PKEY_CTX_get1_id_len(copy.get(), &len), 1);
  EXPECT_EQ(len, 2u);
  // EVP_PKEY_CTX_get1_id takes no size, so the buffer must fit the length asked for before.
  std::uint8_t got[2] = {};
  EXPECT_EQ(EVP_PKEY_CTX_get1_id(copy.get(), got), 1);
  EXPECT_EQ(qz_test::hex(got, 2), qz_test::hex(id));
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(copy.get(), -1, -1, EVP_PKEY_CTRL_GET_MD, 0, &md), 1);
  EXPECT_EQ(md, EVP_sm3());
  // This succeeds because the group set by name survived the failed curve change and was copied
  // too.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(copy.get(), -1, -1, EVP_PKEY_CTRL_EC_PARAM_ENC, 1, nullptr), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(copy.get(), -1, -1, 0x1FFF, 0, nullptr), -2);
  ERR_clear_error();
}

}  // namespace
