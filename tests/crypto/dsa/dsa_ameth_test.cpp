// The "DSA" key-encoding record through the public-key layer:
// SubjectPublicKeyInfo with and without parameters, PKCS#8, the traditional
// form, the aliases, the controls and the signature printer.
#include <string>
#include <vector>

#include "crypto/asn1/ameth_local.h"
#include "crypto/evp/pkey_local.h"
#include "crypto/dsa/dsa_local.h"
#include "dsa_support.h"
#include "support/raised_error.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/x509.h"

namespace {

using namespace dsa_test;

using DsaAmethTest = DsaOpenerTest;

// Lets unique_ptr release a key through EVP_PKEY_free, which also drops the DSA assigned to it.
struct pkey_deleter {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_deleter>;

// A small generated key: parameters of 512 bits are enough for the forms.
pkey_ptr generated_key() {
  DSA* dsa = DSA_new();
  EXPECT_EQ(dsa_builtin_paramgen(dsa, 512, 160, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                                 nullptr),
            1);
  EXPECT_EQ(DSA_generate_key(dsa), 1);
  pkey_ptr pkey(EVP_PKEY_new());
  // A successful assign hands the DSA to the EVP_PKEY, so it is not freed here.
  EXPECT_EQ(EVP_PKEY_assign(pkey.get(), EVP_PKEY_DSA, dsa), 1);
  return pkey;
}

std::vector<unsigned char> spki(EVP_PKEY* pkey) {
  // Null asks the encoder to allocate the buffer, which is copied into the vector and then freed.
  unsigned char* der = nullptr;
  const int len = i2d_PUBKEY(pkey, &der);
  EXPECT_GT(len, 0);
  // A negative length becomes an empty range, so a failed encoding is reported by the expectation
  // above and does not build a bad vector.
  std::vector<unsigned char> out(der, der + (len > 0 ? len : 0));
  CRYPTO_free(der, __FILE__, __LINE__);
  return out;
}

pkey_ptr from_spki(const std::vector<unsigned char>& der) {
  // The decoder advances the pointer it is given, so it gets a local one. A failed decode returns
  // an empty holder.
  const unsigned char* p = der.data();
  return pkey_ptr(d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
}

TEST_F(DsaAmethTest, PublicKeyWithAndWithoutParameters) {
  pkey_ptr key = generated_key();
  pkey_ptr with = from_spki(spki(key.get()));
  ASSERT_NE(with, nullptr);
  EXPECT_EQ(EVP_PKEY_id(with.get()), EVP_PKEY_DSA);
  EXPECT_EQ(EVP_PKEY_missing_parameters(with.get()), 0);
  EXPECT_EQ(EVP_PKEY_cmp(with.get(), key.get()), 1);
  EXPECT_EQ(EVP_PKEY_bits(with.get()), 512);
  // With a q of 160 bits, r and s take at most 21 bytes each with the leading zero. Two header
  // bytes apiece make 46, and the SEQUENCE header brings the DER signature to 48.
  EXPECT_EQ(EVP_PKEY_size(with.get()), 48);

  // Clearing the save flag makes the encoder leave the parameters out of the next
  // SubjectPublicKeyInfo.
  EVP_PKEY_save_parameters(key.get(), 0);
  pkey_ptr without = from_spki(spki(key.get()));
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(EVP_PKEY_missing_parameters(without.get()), 1);
  // pub_cmp looks at the public values alone, so it already matches here; the full EVP_PKEY_cmp is
  // tried only after the parameters have been copied in.
  EXPECT_EQ(without->ameth->pub_cmp(without.get(), key.get()), 1);
  EXPECT_EQ(EVP_PKEY_cmp_parameters(without.get(), key.get()), 0);
  ASSERT_EQ(EVP_PKEY_copy_parameters(without.get(), key.get()), 1);
  EXPECT_EQ(EVP_PKEY_cmp(without.get(), key.get()), 1);
}

TEST_F(DsaAmethTest, PublicKeyRefusesOtherParameterTypes) {
  pkey_ptr key = generated_key();
  X509_PUBKEY* pub = X509_PUBKEY_new();
  ASN1_STRING* octets = ASN1_OCTET_STRING_new();
  ASSERT_TRUE(ASN1_OCTET_STRING_set(octets, reinterpret_cast<const unsigned char*>("x"), 1));
  auto* penc = static_cast<unsigned char*>(CRYPTO_malloc(3, __FILE__, __LINE__));
  // These bytes are a valid DER INTEGER 5, so the OCTET STRING in place of the parameters is the
  // only thing wrong.
  penc[0] = 2, penc[1] = 1, penc[2] = 5;
  // On success the X509_PUBKEY owns both octets and penc, which is why penc comes from
  // CRYPTO_malloc and only pub is freed at the end.
  ASSERT_EQ(X509_PUBKEY_set0_param(pub, OBJ_nid2obj(EVP_PKEY_DSA), V_ASN1_OCTET_STRING, octets,
                                   penc, 3),
            1);
  pkey_ptr out(EVP_PKEY_new());
  ERR_clear_error();
  EXPECT_EQ(key->ameth->pub_decode(out.get(), pub), 0);
  EXPECT_EQ(last_reason(), DSA_R_PARAMETER_ENCODING_ERROR);
  X509_PUBKEY_free(pub);
}

// A public value that is not an INTEGER: the decoder's own function code,
// reason and file.
TEST_F(DsaAmethTest, PublicValueMustBeAnInteger) {
  pkey_ptr key = generated_key();
  X509_PUBKEY* pub = X509_PUBKEY_new();
  auto* penc = static_cast<unsigned char*>(CRYPTO_malloc(3, __FILE__, __LINE__));
  // Tag 4 is an OCTET STRING, where an INTEGER would start with 2.
  penc[0] = 4, penc[1] = 1, penc[2] = 5;
  // V_ASN1_UNDEF leaves the parameters absent, which the decoder accepts, so it gets as far as the
  // public value.
  ASSERT_EQ(X509_PUBKEY_set0_param(pub, OBJ_nid2obj(EVP_PKEY_DSA), V_ASN1_UNDEF, nullptr, penc, 3),
            1);
  pkey_ptr out(EVP_PKEY_new());
  ERR_clear_error();
  EXPECT_EQ(key->ameth->pub_decode(out.get(), pub), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_DSA, DSA_F_DSA_PUB_DECODE, DSA_R_DECODE_ERROR, "crypto/dsa/dsa_ameth"}));
  // The failed decode must not have given the target a key type.
  EXPECT_EQ(EVP_PKEY_id(out.get()), EVP_PKEY_NONE);
  X509_PUBKEY_free(pub);
}

// A DSA PKCS#8 structure carries the parameters and the private value x but not the public value.
// Equal public values therefore show that the decoder worked out g^x mod p again.
TEST_F(DsaAmethTest, Pkcs8RecomputesPublicValue) {
  pkey_ptr key = generated_key();
  PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(key.get());
  ASSERT_NE(p8, nullptr);
  pkey_ptr back(EVP_PKCS82PKEY(p8));
  PKCS8_PRIV_KEY_INFO_free(p8);
  ASSERT_NE(back, nullptr);
  const DSA* a = EVP_PKEY_get0_DSA(key.get());
  const DSA* b = EVP_PKEY_get0_DSA(back.get());
  EXPECT_EQ(BN_cmp(DSA_get0_priv_key(a), DSA_get0_priv_key(b)), 0);
  EXPECT_EQ(BN_cmp(DSA_get0_pub_key(a), DSA_get0_pub_key(b)), 0);
  // The decoded private value must carry the constant-time flag, since later exponentiations
  // choose their method by it.
  EXPECT_EQ(BN_get_flags(DSA_get0_priv_key(b), BN_FLG_CONSTTIME), BN_FLG_CONSTTIME);
}

TEST_F(DsaAmethTest, Pkcs8RefusesNegativePrivateValue) {
  pkey_ptr key = generated_key();
  PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(key.get());
  ASSERT_NE(p8, nullptr);
  unsigned char* params = nullptr;
  const int plen = i2d_DSAparams(EVP_PKEY_get0_DSA(key.get()), &params);
  ASN1_STRING* seq = ASN1_STRING_new();
  // Ownership moves along: seq takes the parameter buffer, then p8 takes seq and the private value
  // bytes, so freeing p8 releases everything.
  ASN1_STRING_set0(seq, params, plen);
  auto* negative = static_cast<unsigned char*>(CRYPTO_malloc(3, __FILE__, __LINE__));
  // A one-byte INTEGER with its top bit set is negative: 0x85 is 133 - 256 = -123. The parameters
  // are the real ones, so only this value can be refused.
  negative[0] = 2, negative[1] = 1, negative[2] = 0x85;
  ASSERT_EQ(PKCS8_pkey_set0(p8, OBJ_nid2obj(EVP_PKEY_DSA), 0, V_ASN1_SEQUENCE, seq, negative, 3),
            1);
  ERR_clear_error();
  EXPECT_EQ(EVP_PKCS82PKEY(p8), nullptr);
  bool decode_error = false;
  // Empties the queue and looks at each entry, because the DSA error need not be the first or the
  // last one raised.
  for (unsigned long e; (e = ERR_get_error()) != 0;)
    decode_error |= ERR_GET_LIB(e) == ERR_LIB_DSA && ERR_GET_REASON(e) == DSA_R_DECODE_ERROR;
  EXPECT_TRUE(decode_error);
  PKCS8_PRIV_KEY_INFO_free(p8);
}

TEST_F(DsaAmethTest, TraditionalFormAndParameters) {
  pkey_ptr key = generated_key();
  const auto* ameth = key->ameth;
  unsigned char* der = nullptr;
  const int len = ameth->old_priv_encode(key.get(), &der);
  ASSERT_GT(len, 0);
  pkey_ptr back(EVP_PKEY_new());
  // The decoder moves p forward while der keeps the start of the buffer for the later free.
  const unsigned char* p = der;
  ASSERT_EQ(ameth->old_priv_decode(back.get(), &p, len), 1);
  EXPECT_EQ(EVP_PKEY_cmp(back.get(), key.get()), 1);
  // The traditional form holds the private value, so the buffer is wiped before release. The
  // parameters below are public and get a plain free.
  CRYPTO_clear_free(der, static_cast<size_t>(len), __FILE__, __LINE__);
  // Without this the next encoder would write into the buffer just freed; null makes it allocate a
  // new one.
  der = nullptr;
  const int plen = ameth->param_encode(key.get(), &der);
  ASSERT_GT(plen, 0);
  pkey_ptr params(EVP_PKEY_new());
  p = der;
  ASSERT_EQ(ameth->param_decode(params.get(), &p, plen), 1);
  EXPECT_EQ(EVP_PKEY_cmp_parameters(params.get(), key.get()), 1);
  CRYPTO_free(der, __FILE__, __LINE__);
  // The SEQUENCE announces 3 bytes but only 2 follow, so the parameters are cut short.
  const unsigned char junk[] = {0x30, 0x03, 0x02, 0x01};
  p = junk;
  EXPECT_EQ(ameth->param_decode(params.get(), &p, sizeof(junk)), 0);
  EXPECT_EQ(last_reason(), ERR_R_DSA_LIB);
}

TEST_F(DsaAmethTest, AliasesAndControls) {
  for (int alias : {66, 67, 70, 113}) {
    const EVP_PKEY_ASN1_METHOD* found = EVP_PKEY_asn1_find(nullptr, alias);
    ASSERT_NE(found, nullptr) << alias;
    EXPECT_EQ(found->pkey_base_id, EVP_PKEY_DSA);
  }
  // Compares addresses: looking up the base type must return the static record itself, not a copy.
  EXPECT_EQ(EVP_PKEY_asn1_find(nullptr, EVP_PKEY_DSA), &dsa_asn1_meth);
  pkey_ptr key = generated_key();
  int nid = 0;
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(key.get(), &nid), 1);
  EXPECT_EQ(nid, 672);
  int ri_type = 0;
  EXPECT_EQ(dsa_asn1_meth.pkey_ctrl(key.get(), ASN1_PKEY_CTRL_CMS_RI_TYPE, 0, &ri_type), 1);
  EXPECT_EQ(ri_type, -1);
  // A control the record does not handle gives -2, which callers can tell from a plain failure of
  // 0.
  EXPECT_EQ(dsa_asn1_meth.pkey_ctrl(key.get(), 4, 0, nullptr), -2);
  // Verifying a PKCS#7 signer needs no set-up.
  EXPECT_EQ(dsa_asn1_meth.pkey_ctrl(key.get(), ASN1_PKEY_CTRL_PKCS7_SIGN, 1, nullptr), 1);
}

std::string printed(BIO* bio) {
  char* data = nullptr;
  // The data stays inside the BIO and has no terminating zero, so the string is built from the
  // length and remains valid after BIO_free.
  const long n = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(n));
}

TEST_F(DsaAmethTest, SignaturePrinterFallsBackToDump) {
  BIO* bio = BIO_new(BIO_s_mem());
  ASN1_STRING* junk = ASN1_STRING_new();
  // Two bytes that do not parse as a DER signature, so the printer writes them as hex.
  ASSERT_TRUE(ASN1_STRING_set(junk, "\x01\x02", 2));
  EXPECT_EQ(dsa_asn1_meth.sig_print(bio, nullptr, junk, 4, nullptr), 1);
  EXPECT_NE(printed(bio).find("01:02"), std::string::npos) << printed(bio);
  ASN1_STRING_free(junk);
  BIO_free(bio);
  bio = BIO_new(BIO_s_mem());
  // A null signature still succeeds and prints just the line end.
  EXPECT_EQ(dsa_asn1_meth.sig_print(bio, nullptr, nullptr, 4, nullptr), 1);
  EXPECT_EQ(printed(bio), "\n");
  BIO_free(bio);
}

TEST_F(DsaAmethTest, PrintHeaders) {
  pkey_ptr key = generated_key();
  BIO* bio = BIO_new(BIO_s_mem());
  EXPECT_EQ(DSAparams_print(bio, EVP_PKEY_get0_DSA(key.get())), 1);
  std::string text = printed(bio);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("    DSA-Parameters: (512 bit)\n    P:   \n", 0), 0u) << text;
  EXPECT_NE(text.find("\n    Q:   \n"), std::string::npos);
  EXPECT_NE(text.find("\n    G:   \n"), std::string::npos);
  // The key has a public value, but printing the parameters must not show it.
  EXPECT_EQ(text.find("pub"), std::string::npos);
  BIO_free(bio);
  bio = BIO_new(BIO_s_mem());
  EXPECT_EQ(DSA_print(bio, EVP_PKEY_get0_DSA(key.get()), 0), 1);
  text = printed(bio);
  EXPECT_EQ(text.rfind("Private-Key: (512 bit)\npriv:\n", 0), 0u) << text;
  EXPECT_NE(text.find("\npub: \n"), std::string::npos);
  BIO_free(bio);
}

}  // namespace
