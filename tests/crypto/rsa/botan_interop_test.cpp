// Keys, signatures and ciphertexts exchanged with Botan in both directions.
#ifdef QZ_HAVE_PEER_BOTAN

#include <botan/auto_rng.h>
#include <botan/pubkey.h>
#include <botan/rsa.h>

#include <string>
#include <vector>

#include "certtool_pss_keys.h"
#include "pkey_support.h"
#include "rsa_support.h"
#include "tolvane/evp.h"
#include "tolvane/sha.h"

namespace {

using namespace rsa_test;
using RsaBotanTest = rsa_test::RsaOpenerTest;
using block = std::vector<std::uint8_t>;

// Serves as the common input for signatures and encryption between the two libraries. Keys cross
// over as bare PKCS#1 structures, after which one side signs or encrypts and the other verifies or
// decrypts. Botan hashes the message itself, while the low-level calls here take a digest, so the
// SHA-256 tests compute it separately. For PSS, padding and the raw RSA operation are separate
// steps; the restricted-key test uses the EVP layer, which does both.
const std::string message = "a message signed on one side and checked on the other";

rsa_ptr ours_from(const Botan::RSA_PrivateKey& key) {
  Botan::secure_vector<std::uint8_t> der = key.private_key_bits();
  const unsigned char* p = der.data();
  return rsa_ptr(d2i_RSAPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

Botan::RSA_PrivateKey botan_from(const RSA* rsa) {
  int len = i2d_RSAPrivateKey(rsa, nullptr);
  Botan::secure_vector<std::uint8_t> der(static_cast<size_t>(len));
  unsigned char* p = der.data();
  i2d_RSAPrivateKey(rsa, &p);
  // The bytes are the bare key structure without a PKCS#8 wrapper, so there is no algorithm to
  // name and the identifier is left empty.
  return Botan::RSA_PrivateKey(Botan::AlgorithmIdentifier(), der);
}

block sha256(const std::string& m) {
  block d(32);
  SHA256(reinterpret_cast<const unsigned char*>(m.data()), m.size(), d.data());
  return d;
}

block pss_sign(RSA* rsa, const block& digest) {
  int num = RSA_size(rsa);
  block em(static_cast<size_t>(num)), sig(static_cast<size_t>(num));
  // The encoded message fills the whole modulus size, as the unpadded operation after it requires.
  // The null hash makes MGF1 use SHA-256 too, and the salt of 32 bytes has to match the 32 in
  // Botan's padding name.
  EXPECT_EQ(RSA_padding_add_PKCS1_PSS_mgf1(rsa, em.data(), digest.data(), EVP_sha256(), nullptr, 32), 1);
  EXPECT_EQ(RSA_private_encrypt(num, em.data(), sig.data(), rsa, RSA_PAD_NONE), num);
  return sig;
}

int pss_verify(RSA* rsa, const block& digest, const std::vector<std::uint8_t>& sig) {
  int num = RSA_size(rsa);
  block em(static_cast<size_t>(num));
  // The public operation gives back the encoded message. Any length but the full modulus size,
  // including the negative result of an error, counts as a failed verification.
  if (RSA_public_decrypt(static_cast<int>(sig.size()), sig.data(), em.data(), rsa, RSA_PAD_NONE) != num)
    return 0;
  // The salt length is recovered from the encoded message, so the caller need not know what the
  // signer chose.
  return RSA_verify_PKCS1_PSS_mgf1(rsa, digest.data(), EVP_sha256(), nullptr, em.data(), PSS_SALT_AUTO);
}

TEST_F(RsaBotanTest, BotanKeysSignAndDecryptHere) {
  Botan::AutoSeeded_RNG rng;
  Botan::RSA_PrivateKey key(rng, 2048);
  rsa_ptr rsa = ours_from(key);
  ASSERT_NE(rsa, nullptr);
  EXPECT_EQ(RSA_check_key(rsa.get()), 1);
  block digest = sha256(message);

  Botan::PK_Signer pkcs1_signer(key, rng, "EMSA3(SHA-256)", Botan::IEEE_1363, "base");
  std::vector<std::uint8_t> sig = pkcs1_signer.sign_message(
      reinterpret_cast<const std::uint8_t*>(message.data()), message.size(), rng);
  // This call gets the digest and its identifier, and has to rebuild the same PKCS#1 encoding that
  // Botan made from the message.
  EXPECT_EQ(RSA_verify(672, digest.data(), 32, sig.data(), static_cast<unsigned>(sig.size()), rsa.get()), 1);

  Botan::PK_Signer pss_signer(key, rng, "EMSA4(SHA-256,MGF1,32)", Botan::IEEE_1363, "base");
  sig = pss_signer.sign_message(reinterpret_cast<const std::uint8_t*>(message.data()),
                                message.size(), rng);
  EXPECT_EQ(pss_verify(rsa.get(), digest, sig), 1);

  Botan::PK_Encryptor_EME oaep(key, rng, "EME-OAEP(SHA-256,MGF1(SHA-256))", "base");
  std::vector<std::uint8_t> ct = oaep.encrypt(
      reinterpret_cast<const std::uint8_t*>(message.data()), message.size(), rng);
  int num = RSA_size(rsa.get());
  block em(static_cast<size_t>(num)), out(static_cast<size_t>(num));
  // Padding is removed in a second step because the built-in OAEP mode uses SHA-1, as the opposite
  // direction below shows, and this ciphertext uses SHA-256. The unpadded result keeps its leading
  // zero byte, so it is num bytes long.
  ASSERT_EQ(RSA_private_decrypt(static_cast<int>(ct.size()), ct.data(), em.data(), rsa.get(), RSA_PAD_NONE), num);
  int len = RSA_padding_check_PKCS1_OAEP_mgf1(out.data(), num, em.data(), num, num, nullptr, 0,
                                              EVP_sha256(), nullptr);
  // OAEP with SHA-256 leaves room for 256 - 2 * 32 - 2 = 190 bytes, and the message has 53.
  ASSERT_EQ(len, static_cast<int>(message.size()));
  EXPECT_EQ(std::string(out.begin(), out.begin() + len), message);
}

TEST_F(RsaBotanTest, OurKeysSignAndEncryptForBotan) {
  rsa_ptr rsa = generated_key(2048, 2, 77);
  Botan::RSA_PrivateKey key = botan_from(rsa.get());
  Botan::AutoSeeded_RNG rng;
  // Botan's strong check tests the generated numbers before any signature depends on them.
  EXPECT_TRUE(key.check_key(rng, true));
  block digest = sha256(message);
  const auto* m = reinterpret_cast<const std::uint8_t*>(message.data());

  block sig(static_cast<size_t>(RSA_size(rsa.get())));
  unsigned int siglen = 0;
  ASSERT_EQ(RSA_sign(672, digest.data(), 32, sig.data(), &siglen, rsa.get()), 1);
  Botan::PK_Verifier pkcs1(key, "EMSA3(SHA-256)", Botan::IEEE_1363, "base");
  EXPECT_TRUE(pkcs1.verify_message(m, message.size(), sig.data(), siglen));

  block pss = pss_sign(rsa.get(), digest);
  Botan::PK_Verifier pss_verifier(key, "EMSA4(SHA-256,MGF1,32)", Botan::IEEE_1363, "base");
  EXPECT_TRUE(pss_verifier.verify_message(m, message.size(), pss.data(), pss.size()));

  int num = RSA_size(rsa.get());
  block ct(static_cast<size_t>(num));
  ASSERT_EQ(RSA_public_encrypt(static_cast<int>(message.size()), m, ct.data(), rsa.get(), RSA_PAD_OAEP), num);
  // The hash has to be SHA-1 for both label and mask, to match what RSA_PAD_OAEP does.
  Botan::PK_Decryptor_EME oaep(key, rng, "EME-OAEP(SHA-1,MGF1(SHA-1))", "base");
  Botan::secure_vector<std::uint8_t> plain = oaep.decrypt(ct.data(), ct.size());
  EXPECT_EQ(std::string(plain.begin(), plain.end()), message);
}

// A certtool RSA-PSS key restricted to SHA-384, MGF1-SHA-384 and salt 48:
// its signatures made through the public-key layer (digest and salt from
// the key) verify in Botan, and Botan's verify here.
TEST_F(RsaBotanTest, RestrictedPssKeySignsBothWays) {
  pkey_ptr pkey = pkcs8_key(qz_test::unhex(certtool_pss_sha384_der));
  ASSERT_NE(pkey, nullptr);
  // Only the numbers pass to Botan, not the restrictions, so the padding name has to spell out
  // digest, mask and salt.
  Botan::RSA_PrivateKey key = botan_from(EVP_PKEY_get0_RSA(pkey.get()));
  const auto* m = reinterpret_cast<const std::uint8_t*>(message.data());
  const char* padding = "EMSA4(SHA-384,MGF1,48)";

  mctx_ptr sctx(EVP_MD_CTX_new());
  // The null digest makes the key's own restriction choose SHA-384, which a named digest would
  // leave untested.
  ASSERT_EQ(EVP_DigestSignInit(sctx.get(), nullptr, nullptr, nullptr, pkey.get()), 1);
  block sig(256);
  // On entry siglen is the room in the buffer, 256 bytes for a 2048-bit key; on return it is the
  // signature's length.
  size_t siglen = sig.size();
  ASSERT_EQ(EVP_DigestSign(sctx.get(), sig.data(), &siglen, m, message.size()), 1);
  Botan::PK_Verifier verifier(key, padding, Botan::IEEE_1363, "base");
  EXPECT_TRUE(verifier.verify_message(m, message.size(), sig.data(), siglen));

  Botan::AutoSeeded_RNG rng;
  Botan::PK_Signer signer(key, rng, padding, Botan::IEEE_1363, "base");
  std::vector<std::uint8_t> theirs = signer.sign_message(m, message.size(), rng);
  mctx_ptr vctx(EVP_MD_CTX_new());
  ASSERT_EQ(EVP_DigestVerifyInit(vctx.get(), nullptr, nullptr, nullptr, pkey.get()), 1);
  EXPECT_EQ(EVP_DigestVerify(vctx.get(), theirs.data(), theirs.size(), m, message.size()), 1);

  // A salt shorter than the key allows is refused even when the signature
  // is otherwise sound.
  Botan::PK_Signer short_salt(key, rng, "EMSA4(SHA-384,MGF1,20)", Botan::IEEE_1363, "base");
  theirs = short_salt.sign_message(m, message.size(), rng);
  mctx_ptr v2(EVP_MD_CTX_new());
  ASSERT_EQ(EVP_DigestVerifyInit(v2.get(), nullptr, nullptr, nullptr, pkey.get()), 1);
  EXPECT_EQ(EVP_DigestVerify(v2.get(), theirs.data(), theirs.size(), m, message.size()), 0);
  // The refused verification may leave errors queued, and they should not be carried past this
  // test.
  ERR_clear_error();
}

}  // namespace

#endif
