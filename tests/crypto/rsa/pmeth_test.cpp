// The RSA and RSA-PSS key methods: the control matrix and text controls,
// the restrictions of RSA-PSS keys, context copies, and every padding
// through EVP_PKEY_sign, verify, verify_recover, encrypt and decrypt.
#include <cstring>

#include "certtool_pss_keys.h"
#include "crypto/rsa/rsa_params.h"
#include "crypto/rsa/rsa_pmeth.h"
#include "pkey_support.h"
#include "support/counting_allocator.h"

namespace {

using namespace rsa_test;
using qz_test::bytes;
using RsaPmethTest = RsaOpenerTest;

// The returned pointer belongs to the context, so it must not be used after the context is freed.
RSA_PKEY_CTX* state(const pctx_ptr& ctx) { return rsa_pkey_state(ctx.get()); }

// Key type -1 leaves the type open, and the signature mask covers signing, verifying and
// recovering, so one helper serves all three. The cast is needed because the control takes a plain
// pointer argument.
int set_md(EVP_PKEY_CTX* ctx, const EVP_MD* md) {
  return EVP_PKEY_CTX_ctrl(ctx, -1, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_MD, 0, const_cast<EVP_MD*>(md));
}

// The RSA reason on the queue (the generic layer may add its own after
// it), or -1; the queue is emptied.
int queued_rsa_reason() {
  // Stays -1 when the queue holds no RSA entry, which lets callers assert that a call raised none.
  int reason = -1;
  // ERR_get_error removes the oldest entry each time, so the loop empties the queue and the newest
  // RSA reason wins. An RSA entry followed by one of the generic layer still yields the RSA
  // reason.
  for (unsigned long e; (e = ERR_get_error()) != 0;)
    if (ERR_GET_LIB(e) == ERR_LIB_RSA) reason = ERR_GET_REASON(e);
  return reason;
}

// The call under test is an argument, so it has already run when the queue is read. Draining the
// queue here also keeps its errors out of the next check. Pass -1 as reason to demand that no RSA
// error was queued.
void expect_reason(int ret, int expected_ret, int reason) {
  EXPECT_EQ(ret, expected_ret);
  EXPECT_EQ(queued_rsa_reason(), reason);
}

TEST_F(RsaPmethTest, FreshContextsHoldTheDefaults) {
  for (int type : {EVP_PKEY_RSA, EVP_PKEY_RSA_PSS}) {
    pctx_ptr ctx(EVP_PKEY_CTX_new_id(type, nullptr));
    ASSERT_NE(ctx, nullptr);
    const RSA_PKEY_CTX* r = state(ctx);
    // Of the values checked here, the padding alone depends on the key type.
    EXPECT_EQ(r->pad_mode, type == EVP_PKEY_RSA ? RSA_PAD_PKCS1 : RSA_PAD_PSS);
    EXPECT_EQ(r->saltlen, PSS_SALT_AUTO);
    EXPECT_EQ(r->min_saltlen, -1);
    EXPECT_EQ(r->nbits, 2048);
    EXPECT_EQ(r->primes, 2);
    EXPECT_EQ(r->pub_exp, nullptr);
    // The generic context points into the state itself instead of holding an array of its own, so
    // both see the same two integers.
    EXPECT_EQ(ctx->keygen_info, r->gentmp);
    EXPECT_EQ(ctx->keygen_info_count, 2);
  }
}

TEST_F(RsaPmethTest, PaddingNamesAndTheOperationsTheyNeed) {
  pkey_ptr pkey = pkey_of(certtool_rsa_key());
  struct row {
    int (*init)(EVP_PKEY_CTX*);
    const char* value;
    int ret;
    int pad;  // or the reason of the refusal
  };
  // Names are matched by case: "oaep" and even the spelling "oeap" are taken, while "OAEP" is
  // unknown. The last two rows use known names under the wrong operation: PSS only signs and OAEP
  // only encrypts, so the reason differs though both kinds return -2.
  const row rows[] = {
      {EVP_PKEY_sign_init, "pkcs1", 1, RSA_PAD_PKCS1},
      {EVP_PKEY_encrypt_init, "sslv23", 1, RSA_PAD_SSLV23},
      {EVP_PKEY_sign_init, "none", 1, RSA_PAD_NONE},
      {EVP_PKEY_sign_init, "x931", 1, RSA_PAD_X931},
      {EVP_PKEY_decrypt_init, "oeap", 1, RSA_PAD_OAEP},
      {EVP_PKEY_encrypt_init, "oaep", 1, RSA_PAD_OAEP},
      {EVP_PKEY_verify_init, "pss", 1, RSA_PAD_PSS},
      {EVP_PKEY_decrypt_init, "OAEP", -2, RSA_R_UNKNOWN_PADDING_TYPE},
      {EVP_PKEY_encrypt_init, "pss", -2, RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE},
      {EVP_PKEY_sign_init, "oaep", -2, RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE},
  };
  // Each row gets a fresh context, so after a refusal the padding can be compared with the PKCS#1
  // default.
  for (const row& r : rows) {
    pctx_ptr ctx = context_for(pkey.get(), r.init);
    int ret = EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_padding_mode", r.value);
    EXPECT_EQ(ret, r.ret) << r.value;
    if (ret == 1) {
      int pad = 0;
      EXPECT_EQ(EVP_PKEY_CTX_get_rsa_padding(ctx.get(), &pad), 1);
      EXPECT_EQ(pad, r.pad) << r.value;
    } else {
      EXPECT_EQ(queued_rsa_reason(), r.pad) << r.value;
      EXPECT_EQ(state(ctx)->pad_mode, RSA_PAD_PKCS1) << "a refused padding changes nothing";
    }
  }
  // A missing value returns 0, unlike the -2 of a bad name. The temporary context lives until the
  // whole expression ends, so the raw pointer stays valid during the call.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(context_for(pkey.get(), EVP_PKEY_sign_init).get(), "rsa_padding_mode", nullptr),
            0);
  EXPECT_EQ(last_rsa_reason(), RSA_R_VALUE_MISSING);
}

TEST_F(RsaPmethTest, PaddingAgainstTheChosenDigest) {
  pkey_ptr pkey = pkey_of(certtool_rsa_key());
  pctx_ptr ctx = context_for(pkey.get(), EVP_PKEY_sign_init);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "digest", "SHA256"), 1);
  // Raw padding has no place for a digest identifier, so it cannot be combined with a chosen
  // digest.
  expect_reason(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PAD_NONE), 0, RSA_R_INVALID_PADDING_MODE);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PAD_X931), 1) << "SHA-256 has an X9.31 identifier";
  // Going back to PKCS#1 lets the digest change to SHA-224 without X9.31 in force; the conflict
  // then has to be caught by the padding call that follows.
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PAD_PKCS1), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "digest", "SHA224"), 1);
  expect_reason(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PAD_X931), 0, RSA_R_INVALID_X931_DIGEST);

  pctx_ptr pss(EVP_PKEY_CTX_new(pkey.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_sign_init(pss.get()), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(pss.get(), RSA_PAD_PSS), 1);
  EXPECT_EQ(state(pss)->md, EVP_sha1()) << "PSS without a digest takes SHA-1";
}

TEST_F(RsaPmethTest, KeyGenerationSettings) {
  pctx_ptr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr));
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  // Three refusals from the method itself, each with -2 and its own reason. The exponent 4 fails
  // because an even number always shares the factor 2 with p - 1.
  expect_reason(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_keygen_bits", "511"), -2, RSA_R_KEY_SIZE_TOO_SMALL);
  expect_reason(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_keygen_primes", "6"), -2, RSA_R_KEY_PRIME_NUM_INVALID);
  expect_reason(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_keygen_pubexp", "4"), -2, RSA_R_BAD_E_VALUE);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_keygen_pubexp", "0x10001"), 1);
  EXPECT_EQ(BN_get_word(state(ctx)->pub_exp), 65537u);
  // Parsing stops at the first character that is no digit, so the trailing word is ignored and
  // 3072 is stored.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_keygen_bits", "3072 bits"), 1);
  EXPECT_EQ(state(ctx)->nbits, 3072);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_keygen_primes", "3"), 1);
  EXPECT_EQ(state(ctx)->primes, 3);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_pss_keygen_md", "SHA256"), -2) << "RSA-PSS contexts only";
  ERR_clear_error();

  // Key-generation settings are refused by the generic layer elsewhere.
  pkey_ptr pkey = pkey_of(certtool_rsa_key());
  pctx_ptr sign = context_for(pkey.get(), EVP_PKEY_sign_init);
  // The generic layer answers -1 where the method answers -2. The newest error is therefore not an
  // RSA one, and the state keeps its default of 2048 bits.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(sign.get(), "rsa_keygen_bits", "4096"), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), EVP_R_INVALID_OPERATION);
  EXPECT_EQ(state(sign)->nbits, 2048);
}

TEST_F(RsaPmethTest, OaepLabelAndDigests) {
  pkey_ptr pkey = pkey_of(certtool_rsa_key());
  pctx_ptr ctx = context_for(pkey.get(), EVP_PKEY_encrypt_init);
  unsigned char* label = nullptr;
  // The label can be read only under OAEP padding; the context still has the PKCS#1 default here.
  expect_reason(EVP_PKEY_CTX_get0_rsa_oaep_label(ctx.get(), &label), -2, RSA_R_INVALID_PADDING_MODE);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_padding_mode", "oaep"), 1);
  // The return value is the label's length, so 0 means no label and not a failure. After the hex
  // text "0a0b0c" is set, the same call returns 3.
  EXPECT_EQ(EVP_PKEY_CTX_get0_rsa_oaep_label(ctx.get(), &label), 0);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_oaep_label", "0a0b0c"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_get0_rsa_oaep_label(ctx.get(), &label), 3);
  EXPECT_EQ(bytes(label, label + 3), (bytes{0x0a, 0x0b, 0x0c}));
  EXPECT_EQ(label, state(ctx)->oaep_label) << "lent, not handed over";
  // A refused label must leave the earlier one in place: the encryption below still has to bind
  // 0a0b0c for the last decryption to succeed.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_oaep_label", "0a0"), 0) << "odd hex";
  ERR_clear_error();
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_oaep_md", "SHA256"), 1);
  const EVP_MD* md = nullptr;
  // No MGF1 digest was set, so the getter falls back to the OAEP digest.
  ASSERT_EQ(EVP_PKEY_CTX_get_rsa_mgf1_md(ctx.get(), &md), 1);
  EXPECT_EQ(md, EVP_sha256()) << "MGF1 follows the OAEP digest";

  // The buffers match the 256-byte modulus. OAEP with SHA-256 leaves 256 - 2 * 32 - 2 = 190 bytes
  // for the message, and this one has 18.
  bytes msg = qz_test::text_bytes("label-bound secret"), ct(256), out(256);
  size_t ctlen = ct.size(), outlen = out.size();
  ASSERT_EQ(EVP_PKEY_encrypt(ctx.get(), ct.data(), &ctlen, msg.data(), msg.size()), 1);
  pctx_ptr dec = context_for(pkey.get(), EVP_PKEY_decrypt_init);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(dec.get(), "rsa_padding_mode", "oaep"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(dec.get(), "rsa_oaep_md", "SHA256"), 1);
  // Failure may be 0 or negative, so the check accepts both.
  EXPECT_LE(EVP_PKEY_decrypt(dec.get(), out.data(), &outlen, ct.data(), ctlen), 0) << "label missing";
  // A failed decryption must not touch the length, because the next call passes it again as the
  // buffer's capacity.
  EXPECT_EQ(outlen, out.size());
  ERR_clear_error();
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(dec.get(), "rsa_oaep_label", "0a0b0c"), 1);
  ASSERT_EQ(EVP_PKEY_decrypt(dec.get(), out.data(), &outlen, ct.data(), ctlen), 1);
  out.resize(outlen);
  EXPECT_EQ(out, msg);
}

// A copy carries over padding, digests, exponent and label, but its salt settings and prime count
// return to the defaults.
TEST_F(RsaPmethTest, CopiesStartUnrestricted) {
  pkey_ptr pkey = pkey_of(certtool_rsa_key());
  pctx_ptr ctx = context_for(pkey.get(), EVP_PKEY_decrypt_init);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_padding_mode", "oaep"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_oaep_label", "010203"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_mgf1_md", "SHA384"), 1);
  // These fields are written past the controls, since a decryption context is not set up for key
  // generation or PSS. Each value differs from its default, so the checks can tell a carried field
  // from a reset one.
  RSA_PKEY_CTX* s = state(ctx);
  s->pub_exp = BN_new();
  BN_set_word(s->pub_exp, 3);
  s->primes = 3;
  s->saltlen = 32;
  s->min_saltlen = 32;
  pctx_ptr copy(EVP_PKEY_CTX_dup(ctx.get()));
  ASSERT_NE(copy, nullptr);
  const RSA_PKEY_CTX* c = state(copy);
  EXPECT_EQ(c->pad_mode, RSA_PAD_OAEP);
  // The test never chose this digest; SHA-1 is what the source was left with once OAEP was
  // selected.
  EXPECT_EQ(c->md, EVP_sha1());
  EXPECT_EQ(c->mgf1md, EVP_sha384());
  EXPECT_EQ(BN_get_word(c->pub_exp), 3u);
  ASSERT_EQ(c->oaep_labellen, 3);
  // The label must be a second buffer with the same bytes, because each context releases its own.
  EXPECT_NE(c->oaep_label, s->oaep_label);
  EXPECT_EQ(std::memcmp(c->oaep_label, "\x01\x02\x03", 3), 0);
  EXPECT_EQ(c->saltlen, PSS_SALT_AUTO);
  EXPECT_EQ(c->min_saltlen, -1);
  EXPECT_EQ(c->primes, 2);
}

// An RSA-PSS key restricted to SHA-384, MGF1 with SHA-384 and salts of at
// least 48 bytes.
TEST_F(RsaPmethTest, RestrictedPssContexts) {
  pkey_ptr pkey = pkcs8_key(qz_test::unhex(certtool_pss_sha384_der));
  ASSERT_NE(pkey, nullptr);
  ASSERT_EQ(EVP_PKEY_id(pkey.get()), EVP_PKEY_RSA_PSS);
  // Both directions take the restrictions from the key during init, before any control is called.
  // Only the automatic salt length is treated differently.
  for (auto init : {EVP_PKEY_sign_init, EVP_PKEY_verify_init}) {
    pctx_ptr ctx = context_for(pkey.get(), init);
    EXPECT_EQ(state(ctx)->min_saltlen, 48);
    EXPECT_EQ(state(ctx)->md, EVP_sha384());
    expect_reason(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PAD_PKCS1), -2,
                  RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE);
    // The symbolic maximum passes, while the plain number 20 is below the minimum of 48 and is
    // refused.
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), PSS_SALT_MAX), 1);
    expect_reason(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), 20), 0, RSA_R_PSS_SALTLEN_TOO_SMALL);
    // A salt as long as the digest is 48 bytes for SHA-384, which meets the minimum exactly. The
    // -1 demands an empty RSA error queue.
    expect_reason(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), PSS_SALT_DIGEST), 1, -1);
    // When verifying, automatic means accepting whatever length the signature carries, which does
    // not fit a key with a minimum. A signer picks the length itself, so it may keep this setting.
    if (init == EVP_PKEY_verify_init)
      expect_reason(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), PSS_SALT_AUTO), -2, RSA_R_INVALID_PSS_SALTLEN);
    else
      EXPECT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), PSS_SALT_AUTO), 1);
    // Naming a different digest fails with 0, yet naming the key's own digest again is accepted.
    expect_reason(EVP_PKEY_CTX_ctrl_str(ctx.get(), "digest", "SHA256"), 0, RSA_R_DIGEST_NOT_ALLOWED);
    EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "digest", "SHA384"), 1);
    expect_reason(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_mgf1_md", "SHA256"), 0, RSA_R_MGF1_DIGEST_NOT_ALLOWED);
    EXPECT_EQ(state(ctx)->mgf1md, EVP_sha384());
  }
}

TEST_F(RsaPmethTest, PssKeyWithImpossibleSaltFailsInit) {
  rsa_ptr rsa = certtool_rsa_key();
  // The salt is 256 - 32 + 1 = 225 bytes. With the 32-byte digest that makes 257, more than the
  // 256-byte modulus can hold, so no signature could be made with this key.
  rsa->pss = rsa_pss_params_create(EVP_sha256(), nullptr, RSA_size(rsa.get()) - 32 + 1);
  pkey_ptr pkey = pkey_of(std::move(rsa), EVP_PKEY_RSA_PSS);
  // The context is built by hand because context_for expects init to succeed.
  pctx_ptr ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr));
  expect_reason(EVP_PKEY_sign_init(ctx.get()), 0, RSA_R_INVALID_SALT_LENGTH);
}

// A null md means the input is signed without a digest, and only then is the input length read.
struct padding_case {
  const char* pad;
  const EVP_MD* (*md)();
  size_t input;  // bytes signed when there is no digest
};

TEST_F(RsaPmethTest, EveryPaddingSignsAndVerifies) {
  pkey_ptr pkey = pkey_of(certtool_rsa_key());
  const padding_case cases[] = {
      {"pkcs1", EVP_sha256, 0}, {"pss", EVP_sha512, 0}, {"x931", EVP_sha1, 0},
      {"pkcs1", nullptr, 40},   {"none", nullptr, 256}, {"x931", nullptr, 30},
  };
  for (const padding_case& c : cases) {
    bytes tbs(c.md != nullptr ? static_cast<size_t>(EVP_MD_size(c.md())) : c.input, 0x5a);
    // A 2048-bit modulus has a top byte of at least 0x80, so a block starting with 0x01 is a
    // smaller number, as the unpadded 256-byte case requires.
    tbs[0] = 0x01;
    bytes sig(256);
    size_t siglen = sig.size();
    pctx_ptr s = context_for(pkey.get(), EVP_PKEY_sign_init);
    ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(s.get(), "rsa_padding_mode", c.pad), 1);
    // The digest comes after the padding: selecting PSS without one puts SHA-1 in place, which
    // this call then replaces with SHA-512.
    if (c.md != nullptr) ASSERT_EQ(set_md(s.get(), c.md()), 1);
    ASSERT_EQ(EVP_PKEY_sign(s.get(), sig.data(), &siglen, tbs.data(), tbs.size()), 1) << c.pad;
    EXPECT_EQ(siglen, 256u);

    pctx_ptr v = context_for(pkey.get(), EVP_PKEY_verify_init);
    ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(v.get(), "rsa_padding_mode", c.pad), 1);
    if (c.md != nullptr) ASSERT_EQ(set_md(v.get(), c.md()), 1);
    EXPECT_EQ(EVP_PKEY_verify(v.get(), sig.data(), siglen, tbs.data(), tbs.size()), 1) << c.pad;
    // One flipped bit must give exactly 0, a mismatch, and not a negative error. The bit is
    // flipped back afterwards because recovery needs the intact signature.
    sig[100] ^= 1;
    EXPECT_EQ(EVP_PKEY_verify(v.get(), sig.data(), siglen, tbs.data(), tbs.size()), 0) << c.pad;
    sig[100] ^= 1;
    ERR_clear_error();

    // PSS holds only a salted hash of the digest, so there is nothing to recover from it.
    if (std::strcmp(c.pad, "pss") == 0) continue;
    pctx_ptr r = context_for(pkey.get(), EVP_PKEY_verify_recover_init);
    ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(r.get(), "rsa_padding_mode", c.pad), 1);
    if (c.md != nullptr) ASSERT_EQ(set_md(r.get(), c.md()), 1);
    bytes rec(256);
    size_t reclen = rec.size();
    ASSERT_EQ(EVP_PKEY_verify_recover(r.get(), rec.data(), &reclen, sig.data(), siglen), 1) << c.pad;
    rec.resize(reclen);
    // Recovery strips all padding and any digest identifier, giving back the bytes that were
    // signed.
    EXPECT_EQ(rec, tbs) << c.pad;
  }
}

TEST_F(RsaPmethTest, DigestLengthIsCheckedBeforeTheKeyIsUsed) {
  pkey_ptr pkey = pkey_of(certtool_rsa_key());
  // Twenty bytes is the length of a SHA-1 digest, while the contexts below are set to SHA-256 and
  // expect 32.
  bytes digest(20), sig(256);
  size_t siglen = sig.size();
  pctx_ptr s = context_for(pkey.get(), EVP_PKEY_sign_init);
  ASSERT_EQ(set_md(s.get(), EVP_sha256()), 1);
  expect_reason(EVP_PKEY_sign(s.get(), sig.data(), &siglen, digest.data(), digest.size()), -1,
                RSA_R_INVALID_DIGEST_LENGTH);
  pctx_ptr v = context_for(pkey.get(), EVP_PKEY_verify_init);
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(v.get(), RSA_PAD_PSS), 1);
  ASSERT_EQ(set_md(v.get(), EVP_sha256()), 1);
  expect_reason(EVP_PKEY_verify(v.get(), sig.data(), sig.size(), digest.data(), digest.size()), -1,
                RSA_R_INVALID_DIGEST_LENGTH);
  // The working buffer is still unallocated, which shows that the length check came before the
  // public-key operation.
  EXPECT_EQ(state(v)->tbuf, nullptr) << "nothing was decrypted";
}

TEST_F(RsaPmethTest, PssKeyGenerationCarriesTheRestrictions) {
  pctx_ptr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA_PSS, nullptr));
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  // A 1024-bit modulus has 128 bytes, enough for the 32-byte digest and 32-byte salt set below.
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_keygen_bits", "1024"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_pss_keygen_md", "SHA256"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_pss_keygen_saltlen", "32"), 1);
  // Starts null so that key generation creates the key object; pkey then takes ownership of it.
  EVP_PKEY* made = nullptr;
  ASSERT_EQ(EVP_PKEY_keygen(ctx.get(), &made), 1);
  pkey_ptr pkey(made);
  EXPECT_EQ(EVP_PKEY_id(pkey.get()), EVP_PKEY_RSA_PSS);
  EXPECT_EQ(EVP_PKEY_bits(pkey.get()), 1024);
  const RSA_PSS_PARAMS* pss = RSA_get0_pss_params(EVP_PKEY_get0_RSA(pkey.get()));
  ASSERT_NE(pss, nullptr);
  const EVP_MD* md = nullptr;
  const EVP_MD* mgf1md = nullptr;
  int saltlen = 0;
  ASSERT_EQ(rsa_pss_get_param(pss, &md, &mgf1md, &saltlen), 1);
  EXPECT_EQ(md, EVP_sha256());
  // No MGF1 digest was requested, so the generated restriction repeats the signature digest.
  EXPECT_EQ(mgf1md, EVP_sha256());
  EXPECT_EQ(saltlen, 32);
  EXPECT_EQ(RSA_check_key(EVP_PKEY_get0_RSA(pkey.get())), 1);
}

// A copy that fails at any allocation leaves nothing behind: the duplicate
// is freed without the method's clean-up, so the method releases its own.
using RsaPmethAllocationTest = qz_test::OpenerTest;

TEST_F(RsaPmethAllocationTest, FailedCopiesLeaveNothingBehind) {
  using qz_test::counting_allocator;
  // Installed before the context is created, and the test stops if that fails, since the block
  // counts would mean nothing.
  ASSERT_TRUE(counting_allocator::install());
  pctx_ptr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr));
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_keygen_pubexp", "3"), 1);
  RSA_PKEY_CTX* s = state(ctx);
  // The label is allocated with the library's own function because the state releases it through
  // the library, and so that the block is counted.
  s->oaep_label = static_cast<unsigned char*>(CRYPTO_memdup("\x01\x02\x03", 3, __FILE__, __LINE__));
  ASSERT_NE(s->oaep_label, nullptr);
  s->oaep_labellen = 3;
  // The error queue exists before allocations fail.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, -12345, 0, nullptr), -2);
  ERR_clear_error();
  // Each round lets one more allocation succeed: 0 fails the first, 1 the second, and so on until
  // a copy is complete. The loop has no other end, so a copy that never succeeds would keep it
  // running.
  for (int succeeding = 0;; ++succeeding) {
    const int before = counting_allocator::live_blocks;
    counting_allocator::allocations_left = succeeding;
    pctx_ptr copy(EVP_PKEY_CTX_dup(ctx.get()));
    // The limit is lifted right after the copy, so that only the copy's allocations can fail and
    // not those of the checks.
    counting_allocator::allocations_left = -1;
    if (copy != nullptr) {
      const RSA_PKEY_CTX* c = state(copy);
      EXPECT_EQ(BN_get_word(c->pub_exp), 3u);
      ASSERT_EQ(c->oaep_labellen, 3);
      EXPECT_EQ(std::memcmp(c->oaep_label, "\x01\x02\x03", 3), 0);
      // The context, the state, the exponent and the label each failed
      // at least once.
      EXPECT_GE(succeeding, 4);
      break;
    }
    // Cleared before the count, so that nothing the failed copy left on the error queue is taken
    // for a leaked block.
    ERR_clear_error();
    EXPECT_EQ(counting_allocator::live_blocks, before) << succeeding;
  }
}

}  // namespace
