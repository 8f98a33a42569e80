// The published DH key files (PKCS#3 and X9.42 forms): PKCS#8 private keys,
// SubjectPublicKeyInfo public keys and parameters decode to the numbers
// their text files list.
#include <string>

#include "crypto/evp/pkey_local.h"
#include "dh_support.h"
#include "support/vector_files.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

using namespace dh_test;

// Decodes each published private key, public key and parameter file and compares the numbers with
// those in the matching text file. The private key is loaded first and stays alive through the
// pass, since the public key is checked against it. One table row drives one pass, and its type
// selects the parameter decoder.
class DhKeyFilesTest : public qz_test::OpenerTest {};

constexpr const char* folder = "cavp/asymmetric/DH/";

// The first record of the text file is the one used; at() throws if the file gave no record, which
// fails the test.
qz_test::nist_record values(const std::string& name) {
  return qz_test::nist_records(std::string(folder) + name).at(0);
}

// A number the key lacks counts as a mismatch, so a null from a DH getter fails the expectation
// and isn't passed to BN_cmp. The parsed copy is freed on both outcomes.
bool same(const BIGNUM* a, const std::string& text) {
  BIGNUM* b = nullptr;
  BN_hex2bn(&b, text.c_str());
  const bool equal = a != nullptr && BN_cmp(a, b) == 0;
  BN_free(b);
  return equal;
}

struct key_files {
  const char* private_key;
  const char* public_key;
  const char* params;
  const char* text;
  int type;
};

TEST_F(DhKeyFilesTest, DecodeToTheListedNumbers) {
  for (const key_files& f : {key_files{"dhkey.der", "dhpub.der", "dhp.der", "dhkey.txt", EVP_PKEY_DH},
                             key_files{"dhkey_rfc5114_2.der", "dhpub_rfc5114_2.der",
                                       "dhp_rfc5114_2.der", "dhkey_rfc5114_2.txt", EVP_PKEY_DHX}}) {
    const qz_test::nist_record r = values(f.text);
    const std::string priv_der = qz_test::read_file(std::string(folder) + f.private_key);
    // The decoder moves p past what it reads, so it gets a separate pointer, and p is set anew
    // before each later decode.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(priv_der.data());
    PKCS8_PRIV_KEY_INFO* p8 =
        d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(priv_der.size()));
    ASSERT_NE(p8, nullptr) << f.private_key;
    EVP_PKEY* priv = EVP_PKCS82PKEY(p8);
    // The key built from p8 stands on its own, so p8 can go before the null check, which then has
    // nothing to release.
    PKCS8_PRIV_KEY_INFO_free(p8);
    ASSERT_NE(priv, nullptr) << f.private_key;
    EXPECT_EQ(EVP_PKEY_id(priv), f.type);
    const DH* dh = static_cast<const DH*>(priv->pkey);
    EXPECT_TRUE(same(DH_get0_p(dh), r.at("P")));
    EXPECT_TRUE(same(DH_get0_g(dh), r.at("G")));
    // Q is compared where the text file lists it; for a record without Q nothing is said about the
    // key's q.
    if (r.count("Q") != 0) EXPECT_TRUE(same(DH_get0_q(dh), r.at("Q")));
    EXPECT_TRUE(same(DH_get0_priv_key(dh), r.at("X")));
    // The public value is computed from the private one.
    EXPECT_TRUE(same(DH_get0_pub_key(dh), r.at("Y")));

    const std::string pub_der = qz_test::read_file(std::string(folder) + f.public_key);
    p = reinterpret_cast<const unsigned char*>(pub_der.data());
    EVP_PKEY* pub = d2i_PUBKEY(nullptr, &p, static_cast<long>(pub_der.size()));
    ASSERT_NE(pub, nullptr) << f.public_key;
    // 1 means equal; a difference or a mismatch of types gives another value, so the result can't
    // be tested as a plain boolean.
    EXPECT_EQ(EVP_PKEY_cmp(pub, priv), 1);

    const std::string param_der = qz_test::read_file(std::string(folder) + f.params);
    p = reinterpret_cast<const unsigned char*>(param_der.data());
    // PKCS#3 holds p and g, while the X9.42 form also carries q, so each needs its own decoder.
    DH* params = f.type == EVP_PKEY_DHX
                     ? d2i_DHxparams(nullptr, &p, static_cast<long>(param_der.size()))
                     : d2i_DHparams(nullptr, &p, static_cast<long>(param_der.size()));
    ASSERT_NE(params, nullptr) << f.params;
    EXPECT_TRUE(same(DH_get0_p(params), r.at("P")));
    DH_free(params);
    EVP_PKEY_free(pub);
    EVP_PKEY_free(priv);
  }
}

}  // namespace
