// Ed25519 and X25519 keys in SubjectPublicKeyInfo and PKCS#8 form made by
// Botan load here with Botan's public key, and ours load in Botan (host
// only; Botan 2 has neither X448 nor Ed448).
#include "ecx_key_support.h"

#ifdef QZ_HAVE_PEER_BOTAN
#include <botan/curve25519.h>
#include <botan/data_src.h>
#include <botan/ed25519.h>
#include <botan/pkcs8.h>
#include <botan/system_rng.h>
#include <botan/x509_key.h>

namespace {

using namespace ecx_test;

template <class BotanKey>
void exchange(int id, const BotanKey& theirs, const std::vector<std::uint8_t>& their_public) {
  const Botan::secure_vector<std::uint8_t> p8 = Botan::PKCS8::BER_encode(theirs);
  const std::vector<std::uint8_t> spki = Botan::X509::BER_encode(theirs);
  pkey_ptr priv = private_from_der(qz_test::bytes(p8.begin(), p8.end()));
  ASSERT_NE(priv, nullptr);
  EXPECT_EQ(EVP_PKEY_id(priv.get()), id);
  EXPECT_EQ(qz_test::hex(raw_public_of(priv.get())), qz_test::hex(their_public.data(), their_public.size()));
  pkey_ptr pub = public_from_der(qz_test::bytes(spki.begin(), spki.end()));
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(EVP_PKEY_cmp(priv.get(), pub.get()), 1);

  // Ours, read back by Botan.
  PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(priv.get());
  unsigned char* der = nullptr;
  const int n = i2d_PKCS8_PRIV_KEY_INFO(info, &der);
  PKCS8_PRIV_KEY_INFO_free(info);
  ASSERT_GT(n, 0);
  Botan::DataSource_Memory source(der, static_cast<std::size_t>(n));
  CRYPTO_free(der, __FILE__, __LINE__);
  std::unique_ptr<Botan::Private_Key> back(Botan::PKCS8::load_key(source));
  ASSERT_NE(back, nullptr);
  const std::vector<std::uint8_t> back_spki = Botan::X509::BER_encode(*back);
  EXPECT_EQ(qz_test::hex(back_spki.data(), back_spki.size()), qz_test::hex(spki.data(), spki.size()));
}

TEST_F(EcxKeyTest, BotanKeysTravelBothWays) {
  Botan::System_RNG rng;
  for (int n = 0; n < 4; ++n) {
    const Botan::Ed25519_PrivateKey ed(rng);
    exchange(EVP_PKEY_ED25519, ed, ed.get_public_key());
    const Botan::Curve25519_PrivateKey x(rng);
    exchange(EVP_PKEY_X25519, x, x.public_value());
  }
}

}  // namespace
#endif
