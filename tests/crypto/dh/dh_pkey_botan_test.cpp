// Interoperation with Botan through the public-key layer: Botan's X9.42
// encodings of parameters and keys load here, ours load there, and the
// shared secret agrees both ways through EVP_PKEY_derive.
#ifdef QZ_HAVE_PEER_BOTAN
#include <botan/auto_rng.h>
#include <botan/data_src.h>
#include <botan/dh.h>
#include <botan/dl_group.h>
#include <botan/pkcs8.h>
#include <botan/pubkey.h>
#include <botan/x509_key.h>

#include <memory>
#include <vector>

#include "crypto/evp/pkey_local.h"
#include "dh_support.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

using namespace dh_test;

// Builds a 2048-bit group in Botan and carries its parameters and private key into this library,
// then sends a key made here back to Botan. Each side then computes the shared secret from its own
// private key and the other's public one. The first secret derived here must equal Botan's, and
// the second, from the imported Botan key, must equal the first, so a fault in either encoding or
// in the arithmetic shows.
class DhPkeyBotanTest : public qz_test::OpenerTest {};

TEST_F(DhPkeyBotanTest, ParametersKeysAndAgreementBothWays) {
  Botan::AutoSeeded_RNG rng;
  const Botan::DL_Group group("modp/ietf/2048");
  const std::vector<uint8_t> x942 = group.DER_encode(Botan::DL_Group::ANSI_X9_42);
  const unsigned char* p = x942.data();
  dh_ptr params(d2i_DHxparams(nullptr, &p, static_cast<long>(x942.size())));
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(DH_bits(params.get()), 2048);
  // The X9.42 form carries q, which PKCS#3 lacks; that is why the second decode below compares p
  // alone.
  ASSERT_NE(DH_get0_q(params.get()), nullptr);
  const std::vector<uint8_t> pkcs3 = group.DER_encode(Botan::DL_Group::PKCS_3);
  p = pkcs3.data();
  dh_ptr pkcs3_params(d2i_DHparams(nullptr, &p, static_cast<long>(pkcs3.size())));
  ASSERT_NE(pkcs3_params, nullptr);
  EXPECT_EQ(BN_cmp(DH_get0_p(pkcs3_params.get()), DH_get0_p(params.get())), 0);

  const Botan::DH_PrivateKey theirs(rng, group);
  const Botan::secure_vector<uint8_t> p8_der = Botan::PKCS8::BER_encode(theirs);
  p = p8_der.data();
  PKCS8_PRIV_KEY_INFO* p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(p8_der.size()));
  ASSERT_NE(p8, nullptr);
  EVP_PKEY* their_copy = EVP_PKCS82PKEY(p8);
  PKCS8_PRIV_KEY_INFO_free(p8);
  ASSERT_NE(their_copy, nullptr);
  EXPECT_EQ(EVP_PKEY_id(their_copy), EVP_PKEY_DHX);

  // Our key over Botan's parameters, handed over as SubjectPublicKeyInfo.
  DH* own = DHparams_dup(params.get());
  // The copied parameters hold no key pair; this adds one in the group Botan chose.
  ASSERT_EQ(DH_generate_key(own), 1);
  EVP_PKEY* ours = EVP_PKEY_new();
  // On success the EVP_PKEY owns the DH, so own isn't freed separately; it goes with ours at the
  // end.
  ASSERT_EQ(EVP_PKEY_assign(ours, EVP_PKEY_DHX, own), 1);
  // Starting from null makes i2d_PUBKEY allocate the buffer, which has to be released with the
  // library's own CRYPTO_free.
  unsigned char* spki = nullptr;
  const int spki_len = i2d_PUBKEY(ours, &spki);
  ASSERT_GT(spki_len, 0);
  Botan::DataSource_Memory source(spki, static_cast<size_t>(spki_len));
  std::unique_ptr<Botan::Public_Key> our_public(Botan::X509::load_key(source));
  CRYPTO_free(spki, __FILE__, __LINE__);
  ASSERT_NE(our_public, nullptr);
  // load_key returns a general public key; the cast proves that Botan recognised it as DH and
  // gives access to the raw public value.
  const auto* our_dh = dynamic_cast<const Botan::DH_PublicKey*>(our_public.get());
  ASSERT_NE(our_dh, nullptr);

  // "Raw" applies no derivation function, so the result is the bare shared secret that
  // EVP_PKEY_derive also gives.
  Botan::PK_Key_Agreement agreement(theirs, rng, "Raw", "base");
  const Botan::secure_vector<uint8_t> botan_secret =
      agreement.derive_key(0, our_dh->public_value()).bits_of();

  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(ours, nullptr);
  ASSERT_EQ(EVP_PKEY_derive_init(ctx), 1);
  ASSERT_EQ(EVP_PKEY_derive_set_peer(ctx, their_copy), 1);
  // Padding keeps leading zero bytes, so the secret stays at 2048 / 8 = 256 bytes. Both keys are
  // random: without it, about one run in 256 would give a shorter secret.
  ASSERT_EQ(EVP_PKEY_CTX_ctrl(ctx, -1, -1, EVP_PKEY_CTRL_DH_PAD, 1, nullptr), 1);
  std::vector<unsigned char> secret(256);
  size_t len = secret.size();
  ASSERT_EQ(EVP_PKEY_derive(ctx, secret.data(), &len), 1);
  secret.resize(len);
  EXPECT_EQ(std::vector<unsigned char>(botan_secret.begin(), botan_secret.end()), secret);
  EVP_PKEY_CTX_free(ctx);

  // And from their side through our layer, with their private key.
  ctx = EVP_PKEY_CTX_new(their_copy, nullptr);
  ASSERT_EQ(EVP_PKEY_derive_init(ctx), 1);
  // The roles are swapped: the imported key now supplies the private half and ours the public one.
  ASSERT_EQ(EVP_PKEY_derive_set_peer(ctx, ours), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl(ctx, -1, -1, EVP_PKEY_CTRL_DH_PAD, 1, nullptr), 1);
  std::vector<unsigned char> again(256);
  len = again.size();
  ASSERT_EQ(EVP_PKEY_derive(ctx, again.data(), &len), 1);
  EXPECT_EQ(again, secret);
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(ours);
  EVP_PKEY_free(their_copy);
}

}  // namespace
#endif
