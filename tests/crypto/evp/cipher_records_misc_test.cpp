// Behaviour of the other cipher records that the vector files do not
// reach: the null cipher, stream positions kept across calls, the ASN.1 IV
// parameters, and the TLS record path of ARIA-GCM.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/evp/aead_helpers.h"
#include "crypto/evp/other_cipher_helpers.h"
#include "support/opener_fixture.h"
#include "support/test_random.h"
#include "tolvane/asn1.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using other_evp::crypt;
using qz_test::bytes;
using qz_test::unhex;

// Checks cipher records by reaching the same result along two routes: one call against several, a
// direct context against a helper's run, a TLS record against an ordinary AEAD opening, a copied
// context against an uninterrupted one. SetUp runs the base fixture first and then switches to the
// test random source. Contexts mostly live in a ctx_guard; the copy test holds one by hand because
// it must be freed halfway through.
class CipherRecordsMisc : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    qz_test::use_test_random();
  }
};

TEST_F(CipherRecordsMisc, NullCipherCopies) {
  aes_evp::ctx_guard g;
  ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_enc_null(), nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_nid(EVP_enc_null()), 0);
  EXPECT_EQ(EVP_CIPHER_key_length(EVP_enc_null()), 0);
  unsigned char buf[5] = {1, 2, 3, 4, 5}, out[5] = {};
  // In place first, then into a separate buffer: both have to leave the five bytes as they were.
  ASSERT_EQ(EVP_Cipher(g.ctx, buf, buf, 5), 1);
  EXPECT_EQ(buf[4], 5);
  ASSERT_EQ(EVP_Cipher(g.ctx, out, buf, 5), 1);
  EXPECT_EQ(std::memcmp(out, buf, 5), 0);
  int n = 0;
  ASSERT_EQ(EVP_EncryptUpdate(g.ctx, out, &n, buf, 5), 1);
  EXPECT_EQ(n, 5);
}

// Stream modes keep their position in the context: any split of the input
// gives the bytes of one call.
TEST_F(CipherRecordsMisc, StreamModesKeepTheirPositionAcrossCalls) {
  const bytes iv = unhex("000102030405060708090a0b0c0d0e0f"), data(37, 0x5c);
  for (const EVP_CIPHER* cipher :
       {EVP_sm4_ctr(), EVP_sm4_cfb(), EVP_sm4_ofb(), EVP_aria_128_ctr(), EVP_aria_192_cfb8(),
        EVP_camellia_256_ctr(), EVP_seed_cfb(), EVP_bf_ofb(), EVP_cast5_cfb(), EVP_idea_cfb(),
        EVP_rc2_ofb(), EVP_rc5_cfb(), EVP_des_ede3_cfb(), EVP_des_ofb(), EVP_rc4()}) {
    const bytes key(static_cast<size_t>(EVP_CIPHER_key_length(cipher)), 0x3a);
    // The 16-byte iv is cut to what the record takes, for example 8 bytes for the ciphers with
    // 64-bit blocks and none for RC4.
    const bytes civ(iv.begin(), iv.begin() + EVP_CIPHER_iv_length(cipher));
    const auto whole = aes_evp::crypt(cipher, key, civ, data, true);
    // The first cuts fall at 10, 16, 17 and 26: inside a 16-byte block, on its end, and one byte
    // into the next, where a lost position would change the output.
    const auto pieces = aes_evp::crypt(cipher, key, civ, data, true, {10, 6, 1, 9});
    EXPECT_TRUE(whole.ok && pieces.ok && whole.out == pieces.out) << EVP_CIPHER_nid(cipher);
    // Decryption is cut differently from encryption, so the position must not depend on how the
    // sender split the data.
    const auto back = aes_evp::crypt(cipher, key, civ, whole.out, false, {3, 14});
    EXPECT_EQ(back.out, data) << EVP_CIPHER_nid(cipher);
  }
}

TEST_F(CipherRecordsMisc, AsnIvParameters) {
  const bytes key(16, 0x01), iv = unhex("0011223344556677");
  aes_evp::ctx_guard g;
  ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_bf_cbc(), nullptr, key.data(), iv.data()), 1);
  ASN1_TYPE* type = ASN1_TYPE_new();
  ASSERT_EQ(EVP_CIPHER_param_to_asn1(g.ctx, type), 1);
  unsigned char read_iv[16];
  ASSERT_EQ(ASN1_TYPE_get_octetstring(type, read_iv, sizeof read_iv), 8);
  EXPECT_EQ(qz_test::hex(read_iv, 8), qz_test::hex(iv));
  // A fresh IDEA-CBC context takes the IV from the parameter.
  aes_evp::ctx_guard r;
  // Neither key nor IV is given, so the original IV compared below can only come from the
  // parameter written by the Blowfish context.
  ASSERT_EQ(EVP_DecryptInit_ex(r.ctx, EVP_idea_cbc(), nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_asn1_to_param(r.ctx, type), 8);
  EXPECT_EQ(std::memcmp(EVP_CIPHER_CTX_original_iv(r.ctx), iv.data(), 8), 0);
  ASN1_TYPE_free(type);
  // CTR records have no parameters.
  ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_aria_128_ctr(), nullptr, key.data(), nullptr), 1);
  type = ASN1_TYPE_new();
  // Zero and negative results both count as failure here; the reason code tells that it failed for
  // want of parameters.
  EXPECT_LE(EVP_CIPHER_param_to_asn1(g.ctx, type), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), EVP_R_CIPHER_PARAMETER_ERROR);
  // Leaves the queue empty, so that no later check picks up an error from this one.
  ERR_clear_error();
  ASN1_TYPE_free(type);
}

TEST_F(CipherRecordsMisc, Cfb1LengthInBits) {
  const bytes key(16, 0x07), iv(16, 0x09), data = unhex("a5c3");
  for (const EVP_CIPHER* cipher : {EVP_aria_128_cfb1(), EVP_camellia_128_cfb1()}) {
    const auto bytewise = crypt(cipher, key, iv, data, true);
    aes_evp::ctx_guard g;
    ASSERT_TRUE(other_evp::key_context(g.ctx, cipher, key, iv, true));
    EVP_CIPHER_CTX_set_flags(g.ctx, EVP_CIPH_FLAG_LENGTH_BITS);
    unsigned char out[2] = {0, 0};
    // With the flag set, 16 counts bits, which is the two bytes of data. Taken as bytes it would
    // run past both two-byte buffers.
    ASSERT_EQ(EVP_Cipher(g.ctx, out, data.data(), 16), 1);
    EXPECT_EQ(qz_test::hex(out, 2), qz_test::hex(bytewise.out));
  }
}

// One TLS record sealed in place with the fixed IV part opens with the
// ordinary calls: nonce = fixed part and explicit nonce, additional data =
// the header with the payload length.
TEST_F(CipherRecordsMisc, AriaGcmTlsRecord) {
  const bytes key(16, 0x21), fixed = unhex("01020304"), payload(30, 0x77);
  unsigned char header[13] = {0, 0, 0, 0, 0, 0, 0, 5, 23, 3, 3, 0, 0};
  // Explicit nonce, ciphertext and tag: 8 + 30 + 16 = 54 bytes.
  const size_t len = 8 + payload.size() + 16;
  // The sender's header counts the explicit nonce and the payload.
  header[12] = static_cast<unsigned char>(8 + payload.size());
  aes_evp::ctx_guard g;
  ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_aria_128_gcm(), nullptr, key.data(), nullptr), 1);
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_SET_IV_FIXED, 4,
                                const_cast<unsigned char*>(fixed.data())),
            1);
  // The result is the tag length, the room the caller has to leave after the payload. The length
  // in the header is 38 here; the record takes off the 8 nonce bytes and authenticates 30.
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_TLS1_AAD, 13, header), 16);
  bytes record(len);
  // The payload starts at byte 8, since the call below writes the explicit nonce in front of it
  // and the tag behind it. Input and output are the same buffer because the TLS path works in
  // place.
  std::memcpy(record.data() + 8, payload.data(), payload.size());
  ASSERT_EQ(EVP_Cipher(g.ctx, record.data(), record.data(), static_cast<unsigned>(len)),
            static_cast<int>(len));
  bytes nonce = fixed;
  nonce.insert(nonce.end(), record.begin(), record.begin() + 8);
  bytes aad(header, header + 13);
  // Rebuilds the length the sealing side authenticated: 30, not the 38 of the header.
  aad[11] = 0;
  aad[12] = static_cast<unsigned char>(payload.size());
  // Bytes 8 to 37 are the ciphertext and 38 to 53 the tag.
  const bytes ct(record.begin() + 8, record.end() - 16), tag(record.end() - 16, record.end());
  const auto opened =
      aead_evp::run(aead_evp::aead::gcm, key, nonce, aad, ct, 16, false, tag, 0, "aria");
  EXPECT_TRUE(opened.ok);
  EXPECT_EQ(opened.text, payload);
}

}  // namespace

namespace {

// A copy made mid-message carries on from there on its own schedule: the
// original is freed before the copy finishes.
TEST_F(CipherRecordsMisc, CopiedAuthenticatedContextsFinishAlone) {
  const bytes key(16, 0x13), iv(12, 0x24), msg(40, 0x35);
  for (const EVP_CIPHER* cipher : {EVP_aria_128_gcm(), EVP_aria_128_ccm()}) {
    const bool ccm = cipher == EVP_aria_128_ccm();
    // The uninterrupted run to compare with. The contexts below never set a tag length, so the 12
    // for CCM has to agree with that record's default.
    const auto expected = aead_evp::run(ccm ? aead_evp::aead::ccm : aead_evp::aead::gcm, key, iv,
                                        {}, msg, ccm ? 12 : 16, true, {}, 0, "aria");
    ASSERT_TRUE(expected.ok);
    EVP_CIPHER_CTX* original = EVP_CIPHER_CTX_new();
    ASSERT_EQ(EVP_EncryptInit_ex(original, cipher, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(original, EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr), 1);
    // Key and IV come in a second init, after the IV length is set, so that the IV is read at its
    // final length.
    ASSERT_EQ(EVP_EncryptInit_ex(original, nullptr, nullptr, key.data(), iv.data()), 1);
    int n = 0;
    bytes out(msg.size());
    // CCM has to know the total length before any data, so a call with null buffers announces 40
    // bytes. It also takes the message in one piece, so its copy is made before the data, while
    // the GCM copy is made after 16 bytes.
    if (ccm) ASSERT_EQ(EVP_EncryptUpdate(original, nullptr, &n, nullptr, 40), 1);
    if (!ccm) ASSERT_EQ(EVP_EncryptUpdate(original, out.data(), &n, msg.data(), 16), 1);
    aes_evp::ctx_guard copy;
    ASSERT_EQ(EVP_CIPHER_CTX_copy(copy.ctx, original), 1);
    // A copy that still pointed at the original's key schedule would be using freed memory from
    // here on.
    EVP_CIPHER_CTX_free(original);
    const size_t done = ccm ? 0 : 16;
    // The copy does all 40 bytes for CCM and the remaining 24 for GCM, whose first 16 are already
    // in out.
    ASSERT_EQ(EVP_EncryptUpdate(copy.ctx, out.data() + done, &n, msg.data() + done,
                                static_cast<int>(msg.size() - done)),
              1);
    // The final call yields no bytes for these modes, so passing the start of out does not disturb
    // the ciphertext.
    ASSERT_EQ(EVP_EncryptFinal_ex(copy.ctx, out.data(), &n), 1);
    bytes tag(expected.tag.size());
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(copy.ctx, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(tag.size()),
                                  tag.data()),
              1);
    EXPECT_EQ(out, expected.text);
    EXPECT_EQ(tag, expected.tag);
  }
}

}  // namespace
