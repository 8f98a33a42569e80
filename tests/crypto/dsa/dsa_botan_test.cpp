// Interoperation with Botan: its PKCS#8 and SubjectPublicKeyInfo encodings
// of a DSA key load here, and each side verifies the other's signatures.
#ifdef QZ_HAVE_PEER_BOTAN
#include <botan/auto_rng.h>
#include <botan/dl_group.h>
#include <botan/dsa.h>
#include <botan/pkcs8.h>
#include <botan/pubkey.h>
#include <botan/x509_key.h>

#include <vector>

#include "dsa_support.h"
#include "tolvane/x509.h"

namespace {

using namespace dsa_test;

using DsaBotanTest = DsaOpenerTest;

// Carries one Botan key over in its private and public encodings, compares the two loaded halves,
// then signs on each side and verifies on the other. The DSA calls here take a finished SHA-256
// digest, while Botan takes the message and hashes it itself under EMSA1(SHA-256), so both work on
// the same 32 bytes.
TEST_F(DsaBotanTest, KeysLoadAndSignaturesCross) {
  Botan::AutoSeeded_RNG rng;
  const Botan::DSA_PrivateKey botan_key(rng, Botan::DL_Group("dsa/botan/2048"));
  const Botan::secure_vector<uint8_t> p8_der = Botan::PKCS8::BER_encode(botan_key);
  const std::vector<uint8_t> spki_der = Botan::X509::BER_encode(botan_key);

  const unsigned char* p = p8_der.data();
  PKCS8_PRIV_KEY_INFO* p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(p8_der.size()));
  ASSERT_NE(p8, nullptr);
  EVP_PKEY* priv = EVP_PKCS82PKEY(p8);
  PKCS8_PRIV_KEY_INFO_free(p8);
  ASSERT_NE(priv, nullptr);
  // The first decode moved p through the PKCS#8 buffer, so it is pointed at the second encoding.
  p = spki_der.data();
  EVP_PKEY* pub = d2i_PUBKEY(nullptr, &p, static_cast<long>(spki_der.size()));
  ASSERT_NE(pub, nullptr);
  // The private half computed its public value while loading; it must equal the one Botan encoded.
  EXPECT_EQ(EVP_PKEY_cmp(priv, pub), 1);
  DSA* ours = EVP_PKEY_get0_DSA(priv);
  EXPECT_EQ(BN_num_bits(DSA_get0_q(ours)), 256);

  const std::vector<uint8_t> msg = {'D', 'S', 'A', ' ', 'a', 'c', 'r', 'o', 's', 's'};
  const qz_test::bytes dgst = digest(EVP_sha256(), msg);
  std::vector<unsigned char> sig(static_cast<size_t>(DSA_size(ours)));
  unsigned int siglen = 0;
  ASSERT_EQ(DSA_sign(0, dgst.data(), 32, sig.data(), &siglen, ours), 1);
  // DSA_size is the upper bound. A DER signature can be shorter, and leftover bytes would reach
  // the verifier as part of it.
  sig.resize(siglen);
  Botan::PK_Verifier verifier(botan_key, "EMSA1(SHA-256)", Botan::DER_SEQUENCE, "base");
  EXPECT_TRUE(verifier.verify_message(msg, sig));

  Botan::PK_Signer signer(botan_key, rng, "EMSA1(SHA-256)", Botan::DER_SEQUENCE, "base");
  const std::vector<uint8_t> theirs = signer.sign_message(msg, rng);
  EXPECT_EQ(DSA_verify(0, dgst.data(), 32, theirs.data(), static_cast<int>(theirs.size()),
                       EVP_PKEY_get0_DSA(pub)),
            1);
  EVP_PKEY_free(priv);
  EVP_PKEY_free(pub);
}

}  // namespace
#endif
