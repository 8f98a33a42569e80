// EC keys and signatures exchanged with Botan (host only): its public keys
// with named and explicit parameters and compressed points load here and
// travel back; signatures made by either side verify on the other. Botan's
// own "base" provider does its public-key work.
#include "ec_support.h"
#include "tolvane/x509.h"

#ifdef QZ_HAVE_PEER_BOTAN
#include <botan/auto_rng.h>
#include <botan/data_src.h>
#include <botan/ecdsa.h>
#include <botan/pkcs8.h>
#include <botan/pubkey.h>
#include <botan/x509_key.h>
#endif

namespace {

using namespace ec_test;
using EcBotanKeysTest = ec_test::EcOpenerTest;

#ifdef QZ_HAVE_PEER_BOTAN
// One way for Botan to write a key: its curve name, whether the parameters go out as an identifier
// or in full, and the form of the public point.
struct encoding_case {
  const char* curve;
  Botan::EC_Group_Encoding params;
  Botan::PointGFp::Compression_Type point;
};

// The rows cover both kinds of parameters and all three point forms, spread over curves of
// different sizes and families instead of every combination.
const encoding_case encodings[] = {
    {"secp256r1", Botan::EC_DOMPAR_ENC_OID, Botan::PointGFp::UNCOMPRESSED},
    {"secp256r1", Botan::EC_DOMPAR_ENC_EXPLICIT, Botan::PointGFp::UNCOMPRESSED},
    {"secp384r1", Botan::EC_DOMPAR_ENC_OID, Botan::PointGFp::COMPRESSED},
    {"secp521r1", Botan::EC_DOMPAR_ENC_EXPLICIT, Botan::PointGFp::COMPRESSED},
    {"brainpool256r1", Botan::EC_DOMPAR_ENC_OID, Botan::PointGFp::HYBRID},
    {"secp256k1", Botan::EC_DOMPAR_ENC_EXPLICIT, Botan::PointGFp::UNCOMPRESSED},
};

// Writing the point uncompressed whatever form it arrived in lets it be compared octet for octet
// with Botan's own uncompressed encoding.
qz_test::bytes point_of(const EC_KEY* key) {
  return encode_point(EC_KEY_get0_group(key), EC_KEY_get0_public_key(key), POINT_CONVERSION_UNCOMPRESSED);
}

// A fresh Botan key on the case's curve, written with its encodings.
Botan::ECDSA_PrivateKey botan_key_for(const encoding_case& c, Botan::RandomNumberGenerator& rng) {
  Botan::ECDSA_PrivateKey key(rng, Botan::EC_Group(c.curve));
  // The encodings change how the key is written later, not the key pair that was just generated.
  key.set_parameter_encoding(c.params);
  key.set_point_encoding(c.point);
  return key;
}
#endif

// A key goes from Botan to this library and back. The point is compared after each leg, so a
// failure shows which direction lost it, and the domain is compared at the end.
TEST_F(EcBotanKeysTest, PublicKeysTravelBothWays) {
#ifndef QZ_HAVE_PEER_BOTAN
  GTEST_SKIP() << "Botan is not linked";
#else
  Botan::AutoSeeded_RNG rng;
  for (const auto& c : encodings) {
    SCOPED_TRACE(std::string(c.curve) + " params " + std::to_string(c.params) + " point " + std::to_string(c.point));
    const Botan::ECDSA_PrivateKey theirs = botan_key_for(c, rng);
    const std::vector<uint8_t> spki = Botan::X509::BER_encode(theirs);
    const unsigned char* p = spki.data();
    pkey_ptr ours(d2i_PUBKEY(nullptr, &p, static_cast<long>(spki.size())));
    ASSERT_NE(ours, nullptr);
    const EC_KEY* key = EVP_PKEY_get0_EC_KEY(ours.get());
    const std::vector<uint8_t> expected_point = theirs.public_point().encode(Botan::PointGFp::UNCOMPRESSED);
    EXPECT_EQ(point_of(key), qz_test::bytes(expected_point.begin(), expected_point.end()));
    // The flag must follow the encoding that arrived: 1 for an identifier, 0 for parameters in
    // full, even when the explicit numbers describe a known curve.
    EXPECT_EQ(EC_GROUP_get_asn1_flag(EC_KEY_get0_group(key)), c.params == Botan::EC_DOMPAR_ENC_OID ? 1 : 0);

    unsigned char* der = nullptr;
    const int len = i2d_PUBKEY(ours.get(), &der);
    ASSERT_GT(len, 0);
    // Only the named form has to return the very same octets, including the compressed or hybrid
    // point, which shows that the point form is kept too. Explicit keys are held to equal points
    // and domains below.
    if (c.params == Botan::EC_DOMPAR_ENC_OID) EXPECT_EQ(qz_test::bytes(der, der + len), spki);
    Botan::DataSource_Memory source(der, static_cast<size_t>(len));
    std::unique_ptr<Botan::Public_Key> back(Botan::X509::load_key(source));
    CRYPTO_free(der, __FILE__, __LINE__);
    // The loader returns a general public key. The cast proves that it is an EC key and gives a
    // view of it; back remains the owner.
    auto* ec_back = dynamic_cast<Botan::EC_PublicKey*>(back.get());
    ASSERT_NE(ec_back, nullptr);
    EXPECT_TRUE(ec_back->public_point() == theirs.public_point());
    EXPECT_TRUE(ec_back->domain() == theirs.domain());
  }
#endif
}

using p8_ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, deleter<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>;

// The same round trip for private keys, in PKCS #8. The scalar, the point and the domain are
// compared, because the octets of the two encoders need not agree.
TEST_F(EcBotanKeysTest, PrivateKeysTravelBothWays) {
#ifndef QZ_HAVE_PEER_BOTAN
  GTEST_SKIP() << "Botan is not linked";
#else
  Botan::AutoSeeded_RNG rng;
  for (const auto& c : encodings) {
    SCOPED_TRACE(std::string(c.curve) + " params " + std::to_string(c.params) + " point " + std::to_string(c.point));
    const Botan::ECDSA_PrivateKey theirs = botan_key_for(c, rng);
    const Botan::secure_vector<uint8_t> der = Botan::PKCS8::BER_encode(theirs);
    const unsigned char* p = der.data();
    p8_ptr p8(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size())));
    ASSERT_NE(p8, nullptr);
    pkey_ptr ours(EVP_PKCS82PKEY(p8.get()));
    ASSERT_NE(ours, nullptr);
    const EC_KEY* key = EVP_PKEY_get0_EC_KEY(ours.get());
    // This encoding drops leading zero octets, so the scalars are compared as numbers and not as
    // strings of equal length.
    const std::vector<uint8_t> scalar = Botan::BigInt::encode(theirs.private_value());
    EXPECT_EQ(BN_cmp(EC_KEY_get0_private_key(key), from_bytes(qz_test::bytes(scalar.begin(), scalar.end())).get()), 0);
    const std::vector<uint8_t> point = theirs.public_point().encode(Botan::PointGFp::UNCOMPRESSED);
    EXPECT_EQ(point_of(key), qz_test::bytes(point.begin(), point.end()));
    // The check ties the two halves together: the public point must be the private scalar times
    // the generator.
    EXPECT_EQ(EC_KEY_check_key(key), 1);

    p8_ptr mine(EVP_PKEY2PKCS8(ours.get()));
    ASSERT_NE(mine, nullptr);
    unsigned char* out = nullptr;
    const int len = i2d_PKCS8_PRIV_KEY_INFO(mine.get(), &out);
    ASSERT_GT(len, 0);
    Botan::DataSource_Memory source(out, static_cast<size_t>(len));
    std::unique_ptr<Botan::Private_Key> back(Botan::PKCS8::load_key(source));
    // The buffer holds the private key in the clear, so it is wiped as well as freed, and that
    // needs its length.
    CRYPTO_clear_free(out, static_cast<size_t>(len), __FILE__, __LINE__);
    auto* ec_back = dynamic_cast<Botan::EC_PrivateKey*>(back.get());
    ASSERT_NE(ec_back, nullptr);
    EXPECT_EQ(ec_back->private_value(), theirs.private_value());
    EXPECT_TRUE(ec_back->domain() == theirs.domain());
  }
#endif
}

// Each curve is tried in both directions with fresh keys: Botan signs and this library verifies,
// then the roles change. Only public keys cross over, in encoded form, so neither side uses the
// other's key objects.
TEST_F(EcBotanKeysTest, SignaturesVerifyOnTheOtherSide) {
#ifndef QZ_HAVE_PEER_BOTAN
  GTEST_SKIP() << "Botan is not linked";
#else
  Botan::AutoSeeded_RNG rng;
  const std::vector<uint8_t> msg = {'s', 'i', 'g', 'n', ' ', 'm', 'e'};
  // Botan finds a curve by name and this library by number, so each pair has to denote the same
  // curve.
  const std::pair<const char*, int> curves[] = {{"secp256r1", 415}, {"secp384r1", 715}, {"brainpool512r1", 933}};
  for (const auto& [curve, nid] : curves) {
    SCOPED_TRACE(curve);
    Botan::ECDSA_PrivateKey theirs(rng, Botan::EC_Group(curve));
    const std::vector<uint8_t> spki = Botan::X509::BER_encode(theirs);
    const unsigned char* p = spki.data();
    pkey_ptr their_public(d2i_PUBKEY(nullptr, &p, static_cast<long>(spki.size())));
    ASSERT_NE(their_public, nullptr);
    // EMSA1 signs the bare SHA-256 digest, as ECDSA does here. The DER format is needed because
    // the EVP functions expect a SEQUENCE of r and s, not the two numbers joined at fixed width.
    Botan::PK_Signer signer(theirs, rng, "EMSA1(SHA-256)", Botan::DER_SEQUENCE, "base");
    const std::vector<uint8_t> their_sig = signer.sign_message(msg, rng);
    mdctx_ptr vctx(EVP_MD_CTX_new());
    ASSERT_EQ(EVP_DigestVerifyInit(vctx.get(), nullptr, EVP_sha256(), nullptr, their_public.get()), 1);
    // Only 1 means a good signature; a mismatch gives 0 and other failures may be negative, so the
    // result is not tested for mere truth.
    EXPECT_EQ(EVP_DigestVerify(vctx.get(), their_sig.data(), their_sig.size(), msg.data(), msg.size()), 1);

    key_ptr mine(EC_KEY_new_by_curve_name(nid));
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(EC_KEY_generate_key(mine.get()), 1);
    pkey_ptr my_pkey = wrap(mine.get());
    mdctx_ptr sctx(EVP_MD_CTX_new());
    ASSERT_EQ(EVP_DigestSignInit(sctx.get(), nullptr, EVP_sha256(), nullptr, my_pkey.get()), 1);
    size_t len = 0;
    // With no buffer the call returns an upper bound for the size and signs nothing yet.
    ASSERT_EQ(EVP_DigestSign(sctx.get(), nullptr, &len, msg.data(), msg.size()), 1);
    std::vector<uint8_t> my_sig(len);
    ASSERT_EQ(EVP_DigestSign(sctx.get(), my_sig.data(), &len, msg.data(), msg.size()), 1);
    // The integers r and s vary in length in DER, so the signature can be shorter than the bound.
    // Without the cut, unused octets would follow it into Botan's verifier.
    my_sig.resize(len);
    unsigned char* der = nullptr;
    const int der_len = i2d_PUBKEY(my_pkey.get(), &der);
    ASSERT_GT(der_len, 0);
    Botan::DataSource_Memory source(der, static_cast<size_t>(der_len));
    std::unique_ptr<Botan::Public_Key> my_public(Botan::X509::load_key(source));
    CRYPTO_free(der, __FILE__, __LINE__);
    // The digest and the signature format must be the same as those used for signing above, or a
    // good signature would be refused.
    Botan::PK_Verifier verifier(*my_public, "EMSA1(SHA-256)", Botan::DER_SEQUENCE, "base");
    EXPECT_TRUE(verifier.verify_message(msg, my_sig));
  }
#endif
}

}  // namespace
