// SM2 with Botan's own implementation (its base provider; host only):
// signatures with an identifier and ciphertexts travel both ways.
#include "crypto/ec/ec_support.h"
#include "crypto/sm2/sm2_local.h"

#ifdef QZ_HAVE_PEER_BOTAN
#include <botan/ec_group.h>
#include <botan/hex.h>
#include <botan/pubkey.h>
#include <botan/sm2.h>
#include <botan/system_rng.h>

namespace {

using namespace ec_test;
using Sm2BotanTest = EcOpenerTest;

// Gives one SM2 private key to both implementations and lets each check what the other produced.
// The number crosses over as big-endian bytes through to_botan, sized to the value's own length,
// so 250 bits take 32 bytes. Botan receives the message and identifier and hashes them itself,
// while the functions here sign and verify a digest that has to be computed first. The second test
// uses Botan alone to confirm a published signature on a different curve.
Botan::BigInt to_botan(const BIGNUM* v) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(BN_num_bits(v) + 7) / 8);
  BN_bn2bin(v, bytes.data());
  return Botan::BigInt(bytes.data(), bytes.size());
}

// Both sides must use the same identifier, as it enters the signed digest. Botan reads it from the
// parameter string, before the comma and the hash name.
const std::string identity = "ALICE123@YAHOO.COM";

TEST_F(Sm2BotanTest, SignaturesAndCiphertextsBothWays) {
  key_ptr key(EC_KEY_new_by_curve_name(EVP_PKEY_SM2));
  ASSERT_EQ(EC_KEY_generate_key(key.get()), 1);
  Botan::System_RNG rng;
  // Botan derives the public point from the private number, so the number is all that has to be
  // handed over.
  const Botan::SM2_PrivateKey peer(rng, Botan::EC_Group("sm2p256v1"), to_botan(EC_KEY_get0_private_key(key.get())));
  const qz_test::bytes msg = qz_test::text_bytes("interoperable");
  const qz_test::bytes id(identity.begin(), identity.end());

  Botan::PK_Signer botan_signer(peer, rng, identity + ",SM3", Botan::DER_SEQUENCE, "base");
  const std::vector<std::uint8_t> botan_sig = botan_signer.sign_message(msg.data(), msg.size(), rng);
  // SM2 does not sign the plain message hash: the identifier, the curve and the public key are
  // hashed first and put before the message. The key is therefore needed even to compute the
  // digest.
  bn_ptr e(sm2_message_digest(EVP_sm3(), key.get(), id.data(), id.size(), msg.data(), msg.size()));
  ASSERT_NE(e, nullptr);
  std::vector<std::uint8_t> digest(32);
  // Pads on the left to 32 bytes. A value with a zero top byte would otherwise come out shorter
  // and no longer match the length passed below.
  BN_bn2binpad(e.get(), digest.data(), 32);
  EXPECT_EQ(sm2_verify_der(digest.data(), 32, botan_sig.data(), static_cast<int>(botan_sig.size()), key.get()), 1);

  // ECDSA_size is an upper bound, because DER integers vary in length. The vector is cut to the
  // real length after signing, so that Botan sees no trailing bytes.
  std::vector<std::uint8_t> ours(static_cast<std::size_t>(ECDSA_size(key.get())));
  unsigned int len = 0;
  ASSERT_EQ(sm2_sign_der(digest.data(), 32, ours.data(), &len, key.get()), 1);
  ours.resize(len);
  Botan::PK_Verifier botan_verifier(peer, identity + ",SM3", Botan::DER_SEQUENCE, "base");
  EXPECT_TRUE(botan_verifier.verify_message(msg.data(), msg.size(), ours.data(), ours.size()));

  Botan::PK_Encryptor_EME botan_encryptor(peer, rng, "SM3", "base");
  const std::vector<std::uint8_t> botan_ct = botan_encryptor.encrypt(msg.data(), msg.size(), rng);
  // Passes the room in the buffer to the decryption, which must recover exactly the message.
  std::size_t pt_len = msg.size();
  qz_test::bytes pt(pt_len);
  ASSERT_EQ(sm2_decrypt(key.get(), EVP_sm3(), botan_ct.data(), botan_ct.size(), pt.data(), &pt_len), 1);
  EXPECT_EQ(pt, msg);

  std::size_t ct_len = 0;
  // Asks for the size first to allocate the buffer. The encryption then updates ct_len, and the
  // resize drops what was not used.
  ASSERT_EQ(sm2_encrypted_size(key.get(), EVP_sm3(), msg.size(), &ct_len), 1);
  qz_test::bytes ct(ct_len);
  ASSERT_EQ(sm2_encrypt(key.get(), EVP_sm3(), msg.data(), msg.size(), ct.data(), &ct_len), 1);
  ct.resize(ct_len);
  Botan::PK_Decryptor_EME botan_decryptor(peer, rng, "SM3", "base");
  // Success shows that Botan can parse the ciphertext layout written here, not just that the two
  // agree on the arithmetic.
  const Botan::secure_vector<std::uint8_t> back = botan_decryptor.decrypt(ct.data(), ct.size());
  EXPECT_EQ(qz_test::bytes(back.begin(), back.end()), msg);
}

// Botan accepts the published signature of GB/T 32918.2 on its example
// curve, and so the values the example test holds.
TEST_F(Sm2BotanTest, PublishedExampleAgrees) {
  // The arguments are the prime, the coefficients a and b, the base point's x and y, the order and
  // the cofactor.
  const Botan::EC_Group group(Botan::BigInt("0x8542D69E4C044F18E8B92435BF6FF7DE457283915C45517D722EDB8B08F1DFC3"),
                              Botan::BigInt("0x787968B4FA32C3FD2417842E73BBFEFF2F3C848B6831D7E0EC65228B3937E498"),
                              Botan::BigInt("0x63E4C6D3B23B0C849CF84241484BFE48F61D59A5B16BA06E6E12D1DA27C5249A"),
                              Botan::BigInt("0x421DEBD61B62EAB6746434EBC3CC315E32220B3BADD50BDC4C4E6C147FEDD43D"),
                              Botan::BigInt("0x0680512BCBB42C07D47349D2153B70C4E5D7FDFCBFA36EA1A85841B9E46E09A2"),
                              Botan::BigInt("0x8542D69E4C044F18E8B92435BF6FF7DD297720630485628D5AE74EE7C32E79B7"),
                              Botan::BigInt(1));
  Botan::System_RNG rng;
  const Botan::SM2_PrivateKey key(rng, group,
                                  Botan::BigInt("0x128B2FA8BD433C6C068C8D803DFF79792A519A55171B1B650C23661D15897263"));
  // r and s are 32 bytes each, joined without DER framing, which is why the verifier below takes
  // the IEEE 1363 format.
  const std::vector<std::uint8_t> r_s = Botan::hex_decode(
      "40F1EC59F793D9F49E09DCEF49130D4194F79FB1EED2CAA55BACDB49C4E755D1"
      "6FC6DAC32C5D5CF10C77DFB20F7C2EB667A457872FB09EC56327A67EC7DEEBE7");
  const std::string text = "message digest";
  Botan::PK_Verifier verifier(key, identity + ",SM3", Botan::IEEE_1363, "base");
  // SM2 signatures depend on a random number, so the published one is verified rather than
  // reproduced.
  EXPECT_TRUE(verifier.verify_message(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), r_s.data(),
                                      r_s.size()));
}

}  // namespace
#endif
