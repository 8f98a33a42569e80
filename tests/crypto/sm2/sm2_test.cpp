// SM2: the signature example of GB/T 32918 (its Fp-256 test curve, Z and
// e), the range and DER rules of verification, encryption on the SM2 curve
// with every refusal of decryption, and the ciphertext's buffer rules.
#include <algorithm>
#include <cstring>

#include "crypto/ec/ec_support.h"
#include "crypto/sm2/sm2_local.h"

namespace {

using namespace ec_test;
using Sm2Test = EcOpenerTest;

// Calls the sm2_ functions directly, below the EVP layer. The signature tests build the example
// curve by hand and put a known private key on it, so that Z, e and the signature can be compared
// with published values; the DER and encryption tests use generated keys on the built-in curve.
// Each refusal is followed by last_sm2_error, which also empties the queue for the next check. The
// cipher tests take a good ciphertext from the fixture's encrypt and damage it at offsets counted
// from its end.
const qz_test::bytes alice_id = qz_test::text_bytes("ALICE123@YAHOO.COM");
const qz_test::bytes message = qz_test::text_bytes("message digest");

// The Fp-256 example curve of GB/T 32918.2, annex A.
group_ptr example_group() {
  ctx_ptr ctx(BN_CTX_new());
  bn_ptr p = hex("8542D69E4C044F18E8B92435BF6FF7DE457283915C45517D722EDB8B08F1DFC3");
  bn_ptr a = hex("787968B4FA32C3FD2417842E73BBFEFF2F3C848B6831D7E0EC65228B3937E498");
  bn_ptr b = hex("63E4C6D3B23B0C849CF84241484BFE48F61D59A5B16BA06E6E12D1DA27C5249A");
  // The group exists before its generator, because the point can be made only on a group. The
  // order is set last, together with the point, and the group keeps copies of both.
  group_ptr group(EC_GROUP_new_curve_GFp(p.get(), a.get(), b.get(), ctx.get()));
  point_ptr g(EC_POINT_new(group.get()));
  bn_ptr x = hex("421DEBD61B62EAB6746434EBC3CC315E32220B3BADD50BDC4C4E6C147FEDD43D");
  bn_ptr y = hex("0680512BCBB42C07D47349D2153B70C4E5D7FDFCBFA36EA1A85841B9E46E09A2");
  EXPECT_EQ(EC_POINT_set_affine_coordinates(group.get(), g.get(), x.get(), y.get(), ctx.get()), 1);
  bn_ptr n = hex("8542D69E4C044F18E8B92435BF6FF7DD297720630485628D5AE74EE7C32E79B7");
  EXPECT_EQ(EC_GROUP_set_generator(group.get(), g.get(), n.get(), BN_value_one()), 1);
  return group;
}

// Derives the public key as d times the generator: with a null point and a null second scalar,
// EC_POINT_mul computes just that product. The key copies the group, number and point, so the
// locals may go and the caller keeps ownership of its group.
key_ptr key_on(const EC_GROUP* group, const char* private_hex) {
  key_ptr key(EC_KEY_new());
  EC_KEY_set_group(key.get(), group);
  bn_ptr d = hex(private_hex);
  point_ptr pub(EC_POINT_new(group));
  EC_POINT_mul(group, pub.get(), d.get(), nullptr, nullptr, nullptr);
  EC_KEY_set_private_key(key.get(), d.get());
  EC_KEY_set_public_key(key.get(), pub.get());
  return key;
}

// The public half is not written down but derived. The comparison of Z covers it, because Z hashes
// the public point.
key_ptr example_key(const EC_GROUP* group) {
  return key_on(group, "128B2FA8BD433C6C068C8D803DFF79792A519A55171B1B650C23661D15897263");
}

sig_ptr signature(const char* r, const char* s) {
  sig_ptr sig(ECDSA_SIG_new());
  // ECDSA_SIG_set0 takes over both numbers, hence the release; otherwise they would be freed
  // twice.
  ECDSA_SIG_set0(sig.get(), hex(r).release(), hex(s).release());
  return sig;
}

struct sm2_error {
  int func;
  int reason;
  bool operator==(const sm2_error&) const = default;
};
sm2_error last_sm2_error() {
  // Reads the newest entry, and must do so before the queue is cleared. An empty queue gives 0,
  // whose library is not SM2, so the result is the pair of -1.
  const unsigned long e = ERR_peek_last_error();
  ERR_clear_error();
  if (ERR_GET_LIB(e) != ERR_LIB_SM2) return {-1, -1};
  return {ERR_GET_FUNC(e), ERR_GET_REASON(e)};
}

TEST_F(Sm2Test, PublishedSignatureExample) {
  group_ptr group = example_group();
  key_ptr key = example_key(group.get());
  std::uint8_t z[32];
  // Z hashes the identifier's bit length, the identifier, a, b, the generator and the public key.
  // For these 18 bytes the length field is 144.
  ASSERT_EQ(sm2_z_digest(z, EVP_sm3(), alice_id.data(), alice_id.size(), key.get()), 1);
  EXPECT_EQ(qz_test::hex(z, 32), "f4a38489e32b45b6f876e3ac2168ca392362dc8f23459c1d1146fc3dbfb7bc9a");
  // e is the hash of Z followed by the message, taken as a number.
  bn_ptr e(sm2_message_digest(EVP_sm3(), key.get(), alice_id.data(), alice_id.size(), message.data(), message.size()));
  EXPECT_EQ(to_hex(e.get()), "B524F552CD82B8B028476E005C377FB19A87E6FC682D48BB5D42E3D9B9EFFE76");
  sig_ptr published = signature("40F1EC59F793D9F49E09DCEF49130D4194F79FB1EED2CAA55BACDB49C4E755D1",
                                "6FC488A1C5F68D15B913C6DC3B599F539C40825CA5A47358FB7FC324DA05C8FD");
  EXPECT_EQ(sm2_verify_message(key.get(), EVP_sm3(), published.get(), alice_id.data(), alice_id.size(),
                               message.data(), message.size()),
            1);
  // One byte less gives another Z and so another e, though key, message and signature are
  // unchanged.
  EXPECT_EQ(sm2_verify_message(key.get(), EVP_sm3(), published.get(), alice_id.data(), alice_id.size() - 1,
                               message.data(), message.size()),
            0)
      << "another identifier";

  // The nonce is not fixed here, so our signature cannot be compared with the published one; it is
  // checked by verifying it.
  sig_ptr ours(sm2_sign_message(key.get(), EVP_sm3(), alice_id.data(), alice_id.size(), message.data(), message.size()));
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(sm2_verify_message(key.get(), EVP_sm3(), ours.get(), alice_id.data(), alice_id.size(), message.data(),
                               message.size()),
            1);
}

TEST_F(Sm2Test, IdentifierLengths) {
  group_ptr group = example_group();
  key_ptr key = example_key(group.get());
  std::uint8_t z[32];
  // A null pointer is accepted with length 0: Z then covers a zero length field and no identifier
  // bytes.
  EXPECT_EQ(sm2_z_digest(z, EVP_sm3(), nullptr, 0, key.get()), 1);
  // The limit itself is still accepted; one byte more is refused.
  const qz_test::bytes longest(sm2_max_id_len, 'a');
  EXPECT_EQ(sm2_z_digest(z, EVP_sm3(), longest.data(), longest.size(), key.get()), 1);
  const qz_test::bytes too_long(sm2_max_id_len + 1, 'a');
  EXPECT_EQ(sm2_z_digest(z, EVP_sm3(), too_long.data(), too_long.size(), key.get()), 0);
  EXPECT_EQ(last_sm2_error(), (sm2_error{SM2_F_SM2_Z_DIGEST, SM2_R_ID_TOO_LARGE}));
}

TEST_F(Sm2Test, VerificationRanges) {
  group_ptr group = example_group();
  key_ptr key = example_key(group.get());
  // This is the e of the published example, so the key and digest are good and the refusal rests
  // on r and s alone.
  bn_ptr e = hex("B524F552CD82B8B028476E005C377FB19A87E6FC682D48BB5D42E3D9B9EFFE76");
  const char* n = "8542D69E4C044F18E8B92435BF6FF7DD297720630485628D5AE74EE7C32E79B7";
  const char* one = "01";
  const char* n_minus_one = "8542D69E4C044F18E8B92435BF6FF7DD297720630485628D5AE74EE7C32E79B6";
  const struct {
    const char* name;
    const char* r;
    const char* s;
  } refused[] = {{"r = 0", "00", one}, {"r = n", n, one}, {"s = 0", one, "00"}, {"s = n", one, n}, {"r + s = n", one, n_minus_one}};
  for (const auto& c : refused) {
    sig_ptr sig = signature(c.r, c.s);
    EXPECT_EQ(sm2_verify_raw(key.get(), sig.get(), e.get()), 0) << c.name;
    EXPECT_EQ(last_sm2_error(), (sm2_error{SM2_F_SM2_VERIFY_RAW, SM2_R_BAD_SIGNATURE})) << c.name;
  }
}

TEST_F(Sm2Test, OnlyExactDerSignatures) {
  key_ptr key(EC_KEY_new_by_curve_name(EVP_PKEY_SM2));
  ASSERT_EQ(EC_KEY_generate_key(key.get()), 1);
  const qz_test::bytes digest(32, 0x5c);
  // ECDSA_size gives the most a signature can take; the buffer is cut to the written length
  // afterwards.
  std::vector<std::uint8_t> sig(static_cast<std::size_t>(ECDSA_size(key.get())));
  unsigned int len = 0;
  ASSERT_EQ(sm2_sign_der(digest.data(), 32, sig.data(), &len, key.get()), 1);
  sig.resize(len);
  EXPECT_EQ(sm2_verify_der(digest.data(), 32, sig.data(), static_cast<int>(len), key.get()), 1);

  std::vector<std::uint8_t> trailing = sig;
  trailing.push_back(0);
  // Bad encoding gives -1, while a well-formed signature that does not match gives 0, as at the
  // end of this test.
  EXPECT_EQ(sm2_verify_der(digest.data(), 32, trailing.data(), static_cast<int>(trailing.size()), key.get()), -1);
  EXPECT_EQ(last_sm2_error(), (sm2_error{SM2_F_SM2_VERIFY_DER, SM2_R_INVALID_ENCODING}));
  // The outer length in long form: 30 81 len.
  std::vector<std::uint8_t> long_form(sig.size() + 1);
  long_form[0] = 0x30;
  long_form[1] = 0x81;
  // Copies from the old length byte on. A signature of 70 content bytes changes from 30 46 to 30
  // 81 46, which BER allows but DER does not for lengths below 128.
  std::copy(sig.begin() + 1, sig.end(), long_form.begin() + 2);
  EXPECT_EQ(sm2_verify_der(digest.data(), 32, long_form.data(), static_cast<int>(long_form.size()), key.get()), -1);
  EXPECT_EQ(last_sm2_error(), (sm2_error{SM2_F_SM2_VERIFY_DER, SM2_R_INVALID_ENCODING}));
  const qz_test::bytes truncated(sig.begin(), sig.begin() + 10);
  EXPECT_EQ(sm2_verify_der(digest.data(), 32, truncated.data(), 10, key.get()), -1);
  EXPECT_EQ(last_sm2_error(), (sm2_error{SM2_F_SM2_VERIFY_DER, SM2_R_INVALID_ENCODING}));
  qz_test::bytes other = digest;
  // The signature is untouched and parses, so the answer is 0 and not -1.
  other[0] ^= 1;
  EXPECT_EQ(sm2_verify_der(other.data(), 32, sig.data(), static_cast<int>(len), key.get()), 0);
}

class Sm2CipherTest : public Sm2Test {
 protected:
  void SetUp() override {
    Sm2Test::SetUp();
    key.reset(EC_KEY_new_by_curve_name(EVP_PKEY_SM2));
    ASSERT_EQ(EC_KEY_generate_key(key.get()), 1);
  }
  // The key goes before the fixture checks the opener's blocks.
  void TearDown() override {
    key.reset();
    Sm2Test::TearDown();
  }
  // Asks for the size first, then lets sm2_encrypt lower it to the length really written. INTEGERs
  // drop leading zero bytes, so the ciphertext's length can change from call to call.
  qz_test::bytes encrypt(const qz_test::bytes& msg) {
    std::size_t size = 0;
    EXPECT_EQ(sm2_encrypted_size(key.get(), EVP_sm3(), msg.size(), &size), 1);
    qz_test::bytes out(size);
    EXPECT_EQ(sm2_encrypt(key.get(), EVP_sm3(), msg.data(), msg.size(), out.data(), &size), 1);
    out.resize(size);
    return out;
  }
  key_ptr key;
  const qz_test::bytes msg = qz_test::text_bytes("encryption standard");
};

TEST_F(Sm2CipherTest, RoundTripWithFreshNonces) {
  const qz_test::bytes a = encrypt(msg), b = encrypt(msg);
  // Equal ciphertexts for one message would mean that the nonce was used twice.
  EXPECT_NE(a, b);
  for (const auto& ct : {a, b}) {
    std::size_t len = 0;
    // The plaintext's length is read from the ciphertext alone; no key is needed.
    ASSERT_EQ(sm2_decrypted_size(ct.data(), ct.size(), &len), 1);
    EXPECT_EQ(len, msg.size());
    qz_test::bytes out(len);
    ASSERT_EQ(sm2_decrypt(key.get(), EVP_sm3(), ct.data(), ct.size(), out.data(), &len), 1);
    EXPECT_EQ(out, msg);
  }
  std::size_t size = 0;
  ASSERT_EQ(sm2_encrypted_size(key.get(), EVP_sm3(), 32, &size), 1);
  // The contents are 70 + 34 + 34 = 138 bytes. From 128 on the outer length needs an extra byte,
  // so the header takes 3 bytes instead of 2.
  EXPECT_EQ(size, 3u + 2 * (2 + 33) + (2 + 32) + (2 + 32)) << "two 33-byte INTEGERs, a long-form length";
}

// The encoding's length is checked before anything is written.
TEST_F(Sm2CipherTest, EncryptionRefusesAShortBuffer) {
  std::size_t size = 0;
  ASSERT_EQ(sm2_encrypted_size(key.get(), EVP_sm3(), msg.size(), &size), 1);
  qz_test::bytes out(size, 0xAA);
  // The buffer really has the full size and only the stated length is short. A write past 64 would
  // thus show as a changed 0xAA instead of damaging other memory.
  std::size_t len = 64;
  EXPECT_EQ(sm2_encrypt(key.get(), EVP_sm3(), msg.data(), msg.size(), out.data(), &len), 0);
  EXPECT_EQ(last_sm2_error(), (sm2_error{SM2_F_SM2_ENCRYPT, SM2_R_BUFFER_TOO_SMALL}));
  for (std::size_t i = 64; i < out.size(); ++i) EXPECT_EQ(out[i], 0xAA) << "written past the length: " << i;
}

TEST_F(Sm2CipherTest, DecryptionRefusals) {
  const qz_test::bytes ct = encrypt(msg);
  const auto decrypt = [&](const qz_test::bytes& c, std::size_t room, qz_test::bytes* out) {
    // The 0x33 filling makes it visible that a refusal clears the output: the checks below expect
    // zeros.
    out->assign(room, 0x33);
    std::size_t len = room;
    return sm2_decrypt(key.get(), EVP_sm3(), c.data(), c.size(), out->data(), &len);
  };
  qz_test::bytes out;
  // 18 bytes of room for a plaintext of 19.
  EXPECT_EQ(decrypt(ct, msg.size() - 1, &out), 0);
  EXPECT_EQ(last_sm2_error(), (sm2_error{SM2_F_SM2_DECRYPT, SM2_R_BUFFER_TOO_SMALL}));
  EXPECT_EQ(out, qz_test::bytes(msg.size() - 1));

  // The last bytes are C2; C3 sits right before them.
  for (std::size_t at : {ct.size() - 1, ct.size() - msg.size() - 3, ct.size() - msg.size() - 2 - 32}) {
    qz_test::bytes bad = ct;
    bad[at] ^= 0x01;
    EXPECT_EQ(decrypt(bad, msg.size(), &out), 0) << at;
    EXPECT_EQ(last_sm2_error(), (sm2_error{SM2_F_SM2_DECRYPT, SM2_R_DIGEST_FAILURE})) << at;
    EXPECT_EQ(out, qz_test::bytes(msg.size())) << "no plaintext left: " << at;
  }

  // C1 moved off the curve: the last byte of C1y (before C3's 04 20).
  qz_test::bytes off_curve = ct;
  // For a given x only y and p - y are on the curve. The DER stays well formed, so the refusal
  // comes from the curve arithmetic and not from parsing. In a ciphertext of 127 bytes this is
  // offset 71.
  off_curve[ct.size() - msg.size() - 2 - 32 - 2 - 1] ^= 0x01;
  EXPECT_EQ(decrypt(off_curve, msg.size(), &out), 0);
  EXPECT_EQ(last_sm2_error(), (sm2_error{SM2_F_SM2_DECRYPT, ERR_R_EC_LIB}));

  // C3 of 31 bytes: re-encode with one byte fewer.
  qz_test::bytes short_c3;
  const std::size_t c3_at = ct.size() - msg.size() - 2 - 32 - 2;
  // These two checks confirm the computed offset before the ciphertext is rebuilt around it.
  ASSERT_EQ(ct[c3_at], 0x04);
  ASSERT_EQ(ct[c3_at + 1], 0x20);
  short_c3.assign(ct.begin(), ct.begin() + static_cast<long>(c3_at));
  short_c3.push_back(0x04);
  short_c3.push_back(0x1F);
  // The 3 skips the old tag, the old length and C3's first byte, leaving 31 bytes of C3 and then
  // C2 unchanged.
  short_c3.insert(short_c3.end(), ct.begin() + static_cast<long>(c3_at) + 3, ct.end());
  // The whole is one byte shorter, so the outer length must follow. The contents are at most 70 +
  // 34 + 21 = 125 bytes, so this one byte is the entire length.
  short_c3[1] = static_cast<std::uint8_t>(short_c3[1] - 1);
  EXPECT_EQ(decrypt(short_c3, msg.size(), &out), 0);
  EXPECT_EQ(last_sm2_error(), (sm2_error{SM2_F_SM2_DECRYPT, SM2_R_INVALID_ENCODING}));

  // The SEQUENCE claims 3 bytes, but 2 follow.
  const qz_test::bytes garbage = {0x30, 0x03, 0x02, 0x01};
  EXPECT_EQ(decrypt(garbage, msg.size(), &out), 0);
  EXPECT_EQ(last_sm2_error(), (sm2_error{SM2_F_SM2_DECRYPT, SM2_R_ASN1_ERROR}));
  std::size_t len = 0;
  EXPECT_EQ(sm2_decrypted_size(garbage.data(), garbage.size(), &len), 0);
  // The same bytes get a different reason here than from sm2_decrypt.
  EXPECT_EQ(last_sm2_error(), (sm2_error{SM2_F_SM2_DECRYPTED_SIZE, SM2_R_INVALID_ENCODING}));
}

}  // namespace
