// The RSA and RSA-PSS key-encoding records: SubjectPublicKeyInfo and
// PKCS#8 forms (RSA-PSS keys made by GnuTLS certtool among them), default
// digests, key comparison, the controls, and the text forms.
#include <cstdio>

#include "certtool_pss_keys.h"
#include "crypto/asn1/asn1_test_util.h"
#include "crypto/rsa/rsa_ameth.h"
#include "crypto/rsa/rsa_params.h"
#include "pkey_support.h"
#include "support/missing_peer.h"
#include "tolvane/cms.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"
#include "tolvane/pkcs7.h"

namespace {

using namespace rsa_test;
using qz_test::bytes;
using RsaAmethTest = RsaOpenerTest;

// Encodes a public key by asking for the length first and writing second, and serves with its
// counterparts for decoding and for PKCS#8 as the base of the round-trip tests. Keys come from
// certtool's files, from the generator or from small hand-set numbers, and pass through the
// encoders, the method table reached as ameth, or the printers. Many results are compared byte for
// byte or as exact text, so a change of layout shows up here. Objects passed to set0 and add0
// calls belong to their new owner and are not freed separately.
bytes spki_of(EVP_PKEY* pkey) {
  bytes out(static_cast<size_t>(i2d_PUBKEY(pkey, nullptr)));
  unsigned char* p = out.data();
  EXPECT_EQ(i2d_PUBKEY(pkey, &p), static_cast<int>(out.size()));
  return out;
}

pkey_ptr from_spki(const bytes& der) {
  // The decoder moves the pointer it is given, so it gets a copy; a failed decode comes back as an
  // empty holder, which the refusal test relies on.
  const unsigned char* p = der.data();
  return pkey_ptr(d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
}

bytes pkcs8_of(const EVP_PKEY* pkey) {
  PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(pkey);
  EXPECT_NE(p8, nullptr);
  bytes out(static_cast<size_t>(i2d_PKCS8_PRIV_KEY_INFO(p8, nullptr)));
  // The encoder advances p past what it wrote, so the vector's own pointer must not be handed
  // over.
  unsigned char* p = out.data();
  i2d_PKCS8_PRIV_KEY_INFO(p8, &p);
  PKCS8_PRIV_KEY_INFO_free(p8);
  return out;
}

std::string hex_of(const bytes& b) { return qz_test::hex(b); }

// rsaEncryption with NULL; RSASSA-PSS with no parameter.
constexpr const char* rsa_algorithm = "300d06092a864886f70d0101010500";
// The length byte 0b is 11, two less than the 0d above, because the two bytes 05 00 of the NULL
// are absent.
constexpr const char* pss_algorithm_bare = "300b06092a864886f70d01010a03";

TEST_F(RsaAmethTest, SubjectPublicKeyInfoRoundTrips) {
  pkey_ptr rsa = pkey_of(certtool_rsa_key());
  bytes der = spki_of(rsa.get());
  EXPECT_NE(hex_of(der).find(rsa_algorithm), std::string::npos) << "an RSA key gets the NULL parameter";
  pkey_ptr back = from_spki(der);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EVP_PKEY_id(back.get()), EVP_PKEY_RSA);
  EXPECT_EQ(EVP_PKEY_cmp(rsa.get(), back.get()), 1);

  pkey_ptr bare = pkcs8_key(qz_test::unhex(certtool_pss_unrestricted_der));
  ASSERT_NE(bare, nullptr);
  bytes bare_der = spki_of(bare.get());
  EXPECT_NE(hex_of(bare_der).find(pss_algorithm_bare), std::string::npos) << "no parameter at all";
  pkey_ptr bare_back = from_spki(bare_der);
  ASSERT_NE(bare_back, nullptr);
  EXPECT_EQ(EVP_PKEY_id(bare_back.get()), EVP_PKEY_RSA_PSS);
  // An absent parameter must stay absent after decoding: a null pointer means an unrestricted key,
  // which is not the same as a key restricted to default values.
  EXPECT_EQ(RSA_get0_pss_params(EVP_PKEY_get0_RSA(bare_back.get())), nullptr);

  pkey_ptr restricted = pkcs8_key(qz_test::unhex(certtool_pss_sha384_der));
  ASSERT_NE(restricted, nullptr);
  // In the PKCS#8 text, offset 14 skips seven bytes: four of outer SEQUENCE header and three of
  // version. The next 126 digits are 63 bytes, the whole algorithm identifier with its parameters,
  // which must reappear unchanged in the public encoding.
  bytes restricted_der = spki_of(restricted.get());
  // certtool's parameters, as it wrote them into the PKCS#8 file.
  EXPECT_NE(hex_of(restricted_der).find(std::string(certtool_pss_sha384_der).substr(14, 126)), std::string::npos);
  pkey_ptr restricted_back = from_spki(restricted_der);
  ASSERT_NE(restricted_back, nullptr);
  EXPECT_EQ(EVP_PKEY_cmp(restricted.get(), restricted_back.get()), 1);
  EXPECT_EQ(spki_of(restricted_back.get()), restricted_der);
}

TEST_F(RsaAmethTest, PssIdentifierWithNullParameterIsRefused) {
  pkey_ptr rsa = pkey_of(certtool_rsa_key());
  bytes der = spki_of(rsa.get());
  std::string text = hex_of(der);
  size_t at = text.find(rsa_algorithm);
  ASSERT_NE(at, std::string::npos);
  // Both strings are 30 digits long and differ only in the last byte of the identifier, 01 against
  // 0a. The enclosing lengths therefore stay right, and the refusal can only come from the NULL
  // parameter.
  text.replace(at, std::string(rsa_algorithm).size(), "300d06092a864886f70d01010a0500");
  EXPECT_EQ(from_spki(qz_test::unhex(text)), nullptr);
  bool found = false;
  // The queue is read to its end, since the RSA reason may stand before or after errors added by
  // the outer decoders. This also leaves the queue empty.
  for (unsigned long e; (e = ERR_get_error()) != 0;)
    found = found || (ERR_GET_LIB(e) == ERR_LIB_RSA && ERR_GET_REASON(e) == RSA_R_INVALID_PSS_PARAMETERS);
  EXPECT_TRUE(found);
}

TEST_F(RsaAmethTest, CerttoolPkcs8KeysRoundTripUnchanged) {
  for (const char* hex : {certtool_pss_sha384_der, certtool_pss_unrestricted_der}) {
    bytes der = qz_test::unhex(hex);
    pkey_ptr pkey = pkcs8_key(der);
    ASSERT_NE(pkey, nullptr);
    EXPECT_EQ(EVP_PKEY_id(pkey.get()), EVP_PKEY_RSA_PSS);
    EXPECT_EQ(EVP_PKEY_bits(pkey.get()), 2048);
    EXPECT_EQ(pkey->ameth->pkey_check(pkey.get()), 1);
    // Equality with the input bytes shows that the restrictions, or their absence, and the private
    // numbers all survive decoding and encoding.
    EXPECT_EQ(pkcs8_of(pkey.get()), der);
  }
  pkey_ptr rsa = pkey_of(certtool_rsa_key());
  pkey_ptr back = pkcs8_key(pkcs8_of(rsa.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EVP_PKEY_id(back.get()), EVP_PKEY_RSA);
  // The private exponent is compared because type and public numbers alone would not show that the
  // private half came through.
  EXPECT_EQ(BN_cmp(RSA_get0_d(EVP_PKEY_get0_RSA(back.get())), RSA_get0_d(EVP_PKEY_get0_RSA(rsa.get()))), 0);
}

void write_file(const std::string& path, const bytes& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // A fatal assertion needs a function returning void and leaves only this function, so after a
  // failed open the calling test still runs on.
  ASSERT_NE(f, nullptr);
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

// An RSA-PSS key generated here, with its restrictions, reads in certtool.
TEST_F(RsaAmethTest, OurPssKeysReadInCerttool) {
  QZ_REQUIRE_PEER(asn1_test::host_tools_at_hand("certtool"), "certtool");
  pctx_ptr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA_PSS, nullptr));
  // The init call has to come before the two controls, and the controls before generation, because
  // the restrictions are stored in the key as it is made.
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_pss_keygen_md", "SHA256"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_pss_keygen_saltlen", "32"), 1);
  EVP_PKEY* made = nullptr;
  ASSERT_EQ(EVP_PKEY_keygen(ctx.get(), &made), 1);
  pkey_ptr pkey(made);
  const std::string key = ::testing::TempDir() + "qz_rsa_pss_key.der";
  const std::string pub = ::testing::TempDir() + "qz_rsa_pss_pub.der";
  write_file(key, pkcs8_of(pkey.get()));
  write_file(pub, spki_of(pkey.get()));
  // Error output is joined to the normal output so that a failed check prints what certtool
  // complained about.
  std::string info = asn1_test::run("certtool --key-info --inder --infile " + key + " 2>&1");
  EXPECT_NE(info.find("Public Key Algorithm: RSA-PSS"), std::string::npos) << info;
  EXPECT_NE(info.find("Hash Algorithm: SHA256"), std::string::npos) << info;
  EXPECT_NE(info.find("Salt Length: 32"), std::string::npos) << info;
  // certtool shows a public key's algorithm only.
  info = asn1_test::run("certtool --pubkey-info --inder --infile " + pub + " 2>&1");
  EXPECT_NE(info.find("Public Key Algorithm: RSA-PSS"), std::string::npos) << info;
  // Nothing between the writes and these calls returns early, since the checks there are all
  // EXPECTs, so a mismatch still removes the key files.
  std::remove(key.c_str());
  std::remove(pub.c_str());
}

TEST_F(RsaAmethTest, DefaultDigests) {
  int nid = 0;
  pkey_ptr rsa = pkey_of(certtool_rsa_key());
  // Result 1 marks the digest as a suggestion that a caller may override; result 2, for the
  // restricted key below, marks it as the only one allowed.
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(rsa.get(), &nid), 1);
  EXPECT_EQ(nid, 672);
  pkey_ptr pss = pkcs8_key(qz_test::unhex(certtool_pss_sha384_der));
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(pss.get(), &nid), 2);
  EXPECT_EQ(nid, 673);
}

rsa_ptr public_key(unsigned long n, unsigned long e) {
  rsa_ptr rsa(RSA_new());
  BIGNUM* bn = BN_new();
  BIGNUM* be = BN_new();
  BN_set_word(bn, n);
  BN_set_word(be, e);
  // The key takes over both numbers, so they are not freed here; the null private exponent leaves
  // a public-only key.
  RSA_set0_key(rsa.get(), bn, be, nullptr);
  return rsa;
}

// Keys whose method keeps the numbers elsewhere compare equal only when
// the numbers cannot be compared here.
TEST_F(RsaAmethTest, PublicKeyComparison) {
  pkey_ptr a = pkey_of(public_key(3233, 17));
  EXPECT_EQ(a->ameth->pub_cmp(a.get(), pkey_of(public_key(3233, 17)).get()), 1);
  EXPECT_EQ(a->ameth->pub_cmp(a.get(), pkey_of(public_key(3233, 3)).get()), 0);
  EXPECT_EQ(a->ameth->pub_cmp(a.get(), pkey_of(public_key(3127, 17)).get()), 0);

  // The default method is shared, so the flag is set on a duplicate and does not leak into other
  // tests.
  RSA_METHOD* outside = RSA_meth_dup(RSA_get_default_method());
  RSA_meth_set_flags(outside, 0x1);
  rsa_ptr held = public_key(3127, 3);
  RSA_set_method(held.get(), outside);
  pkey_ptr b = pkey_of(std::move(held));
  EXPECT_EQ(a->ameth->pub_cmp(a.get(), b.get()), 0) << "both hold numbers, and they differ";
  rsa_ptr opaque(RSA_new());
  RSA_set_method(opaque.get(), outside);
  pkey_ptr c = pkey_of(std::move(opaque));
  // This key has the flagged method and no numbers at all, so there is nothing to compare and the
  // answer is a match. The flag alone is not enough: the key before it has the same method but
  // holds numbers, and is found different.
  EXPECT_EQ(a->ameth->pub_cmp(a.get(), c.get()), 1);
  // Both keys point to the duplicated method and use it while being freed, so they must go before
  // it does.
  b.reset();
  c.reset();
  RSA_meth_free(outside);
}

TEST_F(RsaAmethTest, ControlsByKeyType) {
  pkey_ptr rsa = pkey_of(certtool_rsa_key());
  pkey_ptr pss = pkcs8_key(qz_test::unhex(certtool_pss_unrestricted_der));
  // Starting from -1 shows that the control really wrote the 0 checked below.
  int ri_type = -1;
  EXPECT_EQ(rsa->ameth->pkey_ctrl(rsa.get(), ASN1_PKEY_CTRL_CMS_RI_TYPE, 0, &ri_type), 1);
  EXPECT_EQ(ri_type, 0);
  // A PSS key is for signatures only, so the controls for recipients answer -2, meaning
  // unsupported.
  EXPECT_EQ(pss->ameth->pkey_ctrl(pss.get(), ASN1_PKEY_CTRL_CMS_RI_TYPE, 0, &ri_type), -2);
  EXPECT_EQ(pss->ameth->pkey_ctrl(pss.get(), ASN1_PKEY_CTRL_CMS_ENVELOPE, 0, nullptr), -2);
  EXPECT_EQ(pss->ameth->pkey_ctrl(pss.get(), ASN1_PKEY_CTRL_PKCS7_ENCRYPT, 0, nullptr), -2);
  for (int op : {0, 4, 6, 9, 10}) EXPECT_EQ(rsa->ameth->pkey_ctrl(rsa.get(), op, 0, nullptr), -2) << op;
  // A CMS recipient info of another kind than key transport is refused.
  CMS_ContentInfo* env = CMS_EnvelopedData_create(EVP_aes_128_cbc());
  // The recipient info takes over this buffer and later frees it with the library's allocator, so
  // it cannot be a stack array or come from new.
  auto* kek = static_cast<unsigned char*>(CRYPTO_zalloc(16, __FILE__, __LINE__));
  CMS_RecipientInfo* kekri =
      CMS_add0_recipient_key(env, 0, kek, 16, nullptr, 0, nullptr, nullptr, nullptr);
  ASSERT_NE(kekri, nullptr);
  // The control itself is supported here but the recipient is of the wrong kind, so the answer is
  // 0 and not -2, for either value of arg1.
  for (long arg1 : {0L, 1L})
    EXPECT_EQ(rsa->ameth->pkey_ctrl(rsa.get(), ASN1_PKEY_CTRL_CMS_ENVELOPE, arg1, kekri), 0)
        << arg1;
  // The recipient info belongs to the envelope and is freed along with it.
  CMS_ContentInfo_free(env);
  // PKCS#7 signer and recipient infos get rsaEncryption.
  PKCS7_SIGNER_INFO* si = PKCS7_SIGNER_INFO_new();
  PKCS7_RECIP_INFO* ri = PKCS7_RECIP_INFO_new();
  EXPECT_EQ(rsa->ameth->pkey_ctrl(rsa.get(), ASN1_PKEY_CTRL_PKCS7_SIGN, 0, si), 1);
  EXPECT_EQ(rsa->ameth->pkey_ctrl(rsa.get(), ASN1_PKEY_CTRL_PKCS7_ENCRYPT, 0, ri), 1);
  EXPECT_EQ(OBJ_obj2nid(si->digest_enc_alg->algorithm), NID_rsaEncryption);
  EXPECT_EQ(OBJ_obj2nid(ri->key_enc_algor->algorithm), NID_rsaEncryption);
  PKCS7_SIGNER_INFO_free(si);
  PKCS7_RECIP_INFO_free(ri);
}

TEST_F(RsaAmethTest, PssSignatureAlgorithmText) {
  X509_ALGOR* alg = X509_ALGOR_new();
  ASN1_STRING* empty = ASN1_STRING_new();
  // The length is given explicitly because the content, an empty SEQUENCE, ends in a zero byte.
  ASN1_STRING_set(empty, "\x30\x00", 2);
  X509_ALGOR_set0(alg, OBJ_nid2obj(EVP_PKEY_RSA_PSS), V_ASN1_SEQUENCE, empty);
  bio_ptr out(BIO_new(BIO_s_mem()));
  EXPECT_EQ(rsa_sig_print(out.get(), alg, nullptr, 4, nullptr), 1);
  // With each field absent the defaults are printed and marked as such; 0x14 is a salt of 20
  // bytes. The four leading spaces come from the indent argument.
  EXPECT_EQ(bio_text(out.get()),
            "    \n"
            "    Hash Algorithm: sha1 (default)\n"
            "    Mask Algorithm: mgf1 with sha1 (default)\n"
            "     Salt Length: 0x14 (default)\n"
            "    Trailer Field: 0xBC (default)\n");
  // Setting the parameter again releases the earlier string, so freeing the algorithm at the end
  // is enough. A NULL is no PSS parameter sequence, yet printing still succeeds and only the text
  // reports it.
  X509_ALGOR_set0(alg, OBJ_nid2obj(EVP_PKEY_RSA_PSS), V_ASN1_NULL, nullptr);
  bio_ptr bad(BIO_new(BIO_s_mem()));
  EXPECT_EQ(rsa_sig_print(bad.get(), alg, nullptr, 2, nullptr), 1);
  EXPECT_EQ(bio_text(bad.get()), "  (INVALID PSS PARAMETERS)\n");
  X509_ALGOR_free(alg);
}

TEST_F(RsaAmethTest, KeyText) {
  rsa_ptr rsa = public_key(3233, 17);
  BIGNUM* d = BN_new();
  BN_set_word(d, 2753);
  // Null for the modulus and public exponent keeps the values already set and adds only the
  // private one. The numbers fit together: 17 * 2753 = 46801 = 15 * 3120 + 1, with 3233 = 61 * 53
  // and 3120 = 60 * 52.
  RSA_set0_key(rsa.get(), nullptr, nullptr, d);
  bio_ptr out(BIO_new(BIO_s_mem()));
  ASSERT_EQ(RSA_print(out.get(), rsa.get(), 0), 1);
  EXPECT_EQ(bio_text(out.get()),
            "RSA Private-Key: (12 bit, 2 primes)\nmodulus: 3233 (0xca1)\npublicExponent: 17 (0x11)\n"
            "privateExponent: 2753 (0xac1)\n");

  // A (toy) three-prime key: one numbered block after the coefficient.
  BIGNUM* v[9];
  for (int i = 0; i < 9; ++i) v[i] = BN_new();
  // The order follows the setters below: private exponent, two primes, two exponents, coefficient,
  // then prime, exponent and coefficient of the third prime. The modulus is 11 * 13 * 17 = 2431;
  // the other values are merely distinct, so a swapped field would show in the text.
  const unsigned long values[] = {1, 11, 13, 2, 3, 4, 17, 5, 6};
  for (int i = 0; i < 9; ++i) BN_set_word(v[i], values[i]);
  rsa_ptr three = public_key(2431, 7);
  RSA_set0_key(three.get(), nullptr, nullptr, v[0]);
  RSA_set0_factors(three.get(), v[1], v[2]);
  RSA_set0_crt_params(three.get(), v[3], v[4], v[5]);
  ASSERT_EQ(RSA_set0_multi_prime_params(three.get(), &v[6], &v[7], &v[8], 1), 1);
  bio_ptr three_out(BIO_new(BIO_s_mem()));
  ASSERT_EQ(RSA_print(three_out.get(), three.get(), 0), 1);
  EXPECT_EQ(bio_text(three_out.get()),
            "RSA Private-Key: (12 bit, 3 primes)\nmodulus: 2431 (0x97f)\npublicExponent: 7 (0x7)\n"
            "privateExponent: 1 (0x1)\nprime1: 11 (0xb)\nprime2: 13 (0xd)\nexponent1: 2 (0x2)\n"
            "exponent2: 3 (0x3)\ncoefficient: 4 (0x4)\nprime3: 17 (0x11)\nexponent3: 5 (0x5)\n"
            "coefficient3: 6 (0x6)\n");

  pkey_ptr pss = pkcs8_key(qz_test::unhex(certtool_pss_sha384_der));
  bio_ptr pub(BIO_new(BIO_s_mem()));
  ASSERT_EQ(EVP_PKEY_print_public(pub.get(), pss.get(), 0, nullptr), 1);
  std::string text = bio_text(pub.get());
  // The prefix is exactly 30 characters long. In the restrictions below, the salt of 0x30 is 48
  // bytes and is printed as a minimum, unlike the plain salt length of a signature.
  EXPECT_EQ(text.substr(0, 30), "RSA-PSS Public-Key: (2048 bit)");
  EXPECT_NE(text.find("PSS parameter restrictions:\n  Hash Algorithm: sha384\n  Mask Algorithm: mgf1 with sha384\n"
                      "  Minimum Salt Length: 0x30\n  Trailer Field: 0xBC (default)\n"),
            std::string::npos);
}

}  // namespace
