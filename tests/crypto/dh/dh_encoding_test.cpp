// The DER forms of DH parameters and the "DH" and "X9.42 DH" key-encoding
// records: the optional length, the X9.42 order and validation
// parameters, public and private keys, comparisons and checks.
#include <cstring>
#include <vector>

#include "crypto/dh/dh_local.h"
#include "crypto/evp/pkey_local.h"
#include "dh_support.h"
#include "support/raised_error.h"
#include "support/test_random.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

using namespace dh_test;

// Takes DH parameters and keys through their DER, public-key and PKCS #8 forms and back, and calls
// the key-encoding records directly. der_of() turns an encoder's output into a vector and
// element_count() walks it, which shows whether an optional field was written without comparing
// whole encodings. with_key() generates a key and hands the DH object to an EVP_PKEY that owns it
// from then on. Several tests set or read internal fields such as seed, counter and ameth.
class DhEncodingTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    qz_test::use_test_random();
  }
};

// Lets unique_ptr release keys through EVP_PKEY_free, also when a failed ASSERT leaves the test
// early.
struct pkey_deleter {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_deleter>;

// The null pointer makes the encoder allocate the buffer, which is copied and freed here. A failed
// encoding is recorded by the EXPECT and gives an empty vector.
template <class T>
std::vector<unsigned char> der_of(const T* value, int (*encode)(const T*, unsigned char**)) {
  unsigned char* der = nullptr;
  const int len = encode(value, &der);
  EXPECT_GT(len, 0);
  std::vector<unsigned char> out(der, der + (len > 0 ? len : 0));
  CRYPTO_free(der, __FILE__, __LINE__);
  return out;
}

// The number of elements directly inside the outer SEQUENCE.
int element_count(const std::vector<unsigned char>& der) {
  // ASN1_get_object moves p past a tag and length and reports the content length. The first call
  // steps into the outer SEQUENCE, and the loop then jumps over each content, so a nested element
  // counts once: 30 09 02 01 17 02 01 04 02 01 0b gives 3. The input must be well-formed DER.
  const unsigned char* p = der.data();
  long len = 0;
  int tag = 0, cls = 0;
  ASN1_get_object(&p, &len, &tag, &cls, static_cast<long>(der.size()));
  const unsigned char* end = p + len;
  int count = 0;
  while (p < end) {
    long inner = 0;
    ASN1_get_object(&p, &inner, &tag, &cls, end - p);
    p += inner;
    ++count;
  }
  return count;
}

TEST_F(DhEncodingTest, Pkcs3LengthIsOptional) {
  dh_ptr dh(DH_new_by_nid(1126));
  ASSERT_NE(dh, nullptr);
  // A length of 0 stands for no recommendation, which leaves p and g. Setting 225 adds the third
  // element.
  DH_set_length(dh.get(), 0);
  EXPECT_EQ(element_count(der_of(dh.get(), i2d_DHparams)), 2);
  DH_set_length(dh.get(), 225);
  const auto der = der_of(dh.get(), i2d_DHparams);
  EXPECT_EQ(element_count(der), 3);
  const unsigned char* p = der.data();
  dh_ptr back(d2i_DHparams(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(DH_get_length(back.get()), 225);
  EXPECT_EQ(BN_cmp(DH_get0_p(back.get()), DH_get0_p(dh.get())), 0);
}

TEST_F(DhEncodingTest, X942OrderAndValidationParameters) {
  dh_ptr dh(params(word(23), word(4), word(11)));
  // With a seed but no counter the validation parameters are left out.
  dh->seed = static_cast<unsigned char*>(CRYPTO_memdup("\x01\x02\x03", 3, __FILE__, __LINE__));
  dh->seedlen = 3;
  // Three INTEGERs of three bytes each make the 9 content bytes expected below, in the order p, g,
  // q.
  auto der = der_of(dh.get(), i2d_DHxparams);
  const std::vector<unsigned char> p_g_q = {0x30, 0x09, 0x02, 0x01, 23, 0x02, 0x01, 4,
                                            0x02, 0x01, 11};
  EXPECT_EQ(der, p_g_q);
  const unsigned char* p = der.data();
  dh_ptr back(d2i_DHxparams(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->seed, nullptr);
  EXPECT_TRUE(BN_is_word(DH_get0_q(back.get()), 11));
  // With both seed and counter present the validation parameters are written, as a fourth element.
  dh->counter = word(7);
  der = der_of(dh.get(), i2d_DHxparams);
  EXPECT_EQ(element_count(der), 4);
  p = der.data();
  // An object passed in is filled and returned itself, so into stays the one pointer to free.
  DH* into = DH_new();
  ASSERT_EQ(d2i_DHxparams(&into, &p, static_cast<long>(der.size())), into);
  ASSERT_EQ(into->seedlen, 3);
  EXPECT_EQ(std::memcmp(into->seed, "\x01\x02\x03", 3), 0);
  EXPECT_TRUE(BN_is_word(into->counter, 7));
  DH_free(into);
}

TEST_F(DhEncodingTest, DupSharesStaticGroupNumbers) {
  dh_ptr group(DH_new_by_nid(1126));
  dh_ptr copy(DHparams_dup(group.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(DH_get0_p(copy.get()), DH_get0_p(group.get()));
  dh_ptr x942(DH_get_2048_224());
  dh_ptr x942_copy(DHparams_dup(x942.get()));
  ASSERT_NE(x942_copy, nullptr);
  EXPECT_EQ(BN_cmp(DH_get0_q(x942_copy.get()), DH_get0_q(x942.get())), 0);
  // Both objects go before the group is fetched again, so a free that touched the shared numbers
  // would show in the check.
  group.reset();
  copy.reset();
  dh_ptr again(DH_new_by_nid(1126));
  EXPECT_EQ(DH_check_params_ex(again.get()), 1);
}

// Callers pass a raw DH and must not free it afterwards. type picks the record that encodes the
// key. EXPECT is used because ASSERT cannot leave a function that returns a value.
pkey_ptr with_key(DH* dh, int type) {
  EXPECT_EQ(DH_generate_key(dh), 1);
  pkey_ptr pkey(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_assign(pkey.get(), type, dh), 1);
  return pkey;
}

TEST_F(DhEncodingTest, PublicAndPrivateKeysRoundTrip) {
  // The unary plus turns each lambda into a plain function pointer, which gives both pairs the
  // same type, as the braced list needs.
  for (auto [make, type] : {std::pair{+[] { return DH_new_by_nid(1126); }, EVP_PKEY_DH},
                            std::pair{+[] { return DH_get_1024_160(); }, EVP_PKEY_DHX}}) {
    pkey_ptr key = with_key(make(), type);
    unsigned char* der = nullptr;
    const int len = i2d_PUBKEY(key.get(), &der);
    ASSERT_GT(len, 0);
    // d2i_PUBKEY moves p, so der keeps the start of the buffer for CRYPTO_free.
    const unsigned char* p = der;
    pkey_ptr pub(d2i_PUBKEY(nullptr, &p, len));
    CRYPTO_free(der, __FILE__, __LINE__);
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(EVP_PKEY_id(pub.get()), type);
    EXPECT_EQ(EVP_PKEY_cmp(pub.get(), key.get()), 1);

    PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(key.get());
    ASSERT_NE(p8, nullptr);
    pkey_ptr priv(EVP_PKCS82PKEY(p8));
    PKCS8_PRIV_KEY_INFO_free(p8);
    ASSERT_NE(priv, nullptr);
    const DH* a = static_cast<const DH*>(key->pkey);
    const DH* b = static_cast<const DH*>(priv->pkey);
    EXPECT_EQ(BN_cmp(a->priv_key, b->priv_key), 0);
    // The PKCS #8 private key field holds just the private INTEGER, so an equal public value means
    // that decoding computed it again.
    EXPECT_EQ(BN_cmp(a->pub_key, b->pub_key), 0);
    EXPECT_EQ(priv->ameth->pkey_public_check(priv.get()), 1);
    EXPECT_EQ(EVP_PKEY_missing_parameters(priv.get()), 0);
  }
}

TEST_F(DhEncodingTest, ComparisonLooksAtQOnlyForX942) {
  for (int type : {EVP_PKEY_DH, EVP_PKEY_DHX}) {
    // The two keys share p, g and the public value 8 and differ in q alone, 11 against 3. The
    // plain record therefore reports them as equal with 1, and the X9.42 record as different with
    // 0.
    DH* a = params(word(23), word(4), word(11)).release();
    DH* b = params(word(23), word(4), word(3)).release();
    a->pub_key = word(8);
    b->pub_key = word(8);
    pkey_ptr ka(EVP_PKEY_new()), kb(EVP_PKEY_new());
    ASSERT_EQ(EVP_PKEY_assign(ka.get(), type, a), 1);
    ASSERT_EQ(EVP_PKEY_assign(kb.get(), type, b), 1);
    EXPECT_EQ(ka->ameth->pub_cmp(ka.get(), kb.get()), type == EVP_PKEY_DH ? 1 : 0);
  }
}

TEST_F(DhEncodingTest, RecordsAndChecks) {
  const EVP_PKEY_ASN1_METHOD* dh = EVP_PKEY_asn1_find(nullptr, EVP_PKEY_DH);
  const EVP_PKEY_ASN1_METHOD* dhx = EVP_PKEY_asn1_find(nullptr, EVP_PKEY_DHX);
  ASSERT_NE(dh, nullptr);
  ASSERT_NE(dhx, nullptr);
  EXPECT_STREQ(dh->pem_str, "DH");
  EXPECT_STREQ(dhx->info, "Tolvane X9.42 DH method");
  EXPECT_EQ(dh->pkey_ctrl, nullptr);
  int ri_type = 0;
  // The null key shows that this answer does not depend on one.
  EXPECT_EQ(dhx->pkey_ctrl(nullptr, ASN1_PKEY_CTRL_CMS_RI_TYPE, 0, &ri_type), 1);
  EXPECT_EQ(ri_type, 1);
  // The key agreement needs a recipient info of the message formats; an
  // unknown direction is not handled.
  EXPECT_EQ(dhx->pkey_ctrl(nullptr, ASN1_PKEY_CTRL_CMS_ENVELOPE, 0, nullptr), 0);
  EXPECT_EQ(dhx->pkey_ctrl(nullptr, ASN1_PKEY_CTRL_CMS_ENVELOPE, 1, nullptr), 0);
  // -2 marks an operation or direction that the record does not know, while 0 above is a known one
  // that failed.
  EXPECT_EQ(dhx->pkey_ctrl(nullptr, ASN1_PKEY_CTRL_CMS_ENVELOPE, 2, nullptr), -2);
  EXPECT_EQ(dhx->pkey_ctrl(nullptr, 4, 0, nullptr), -2);
  pkey_ptr key(EVP_PKEY_new());
  // The object has parameters but no key, so the public check must fail while the parameter check
  // passes.
  ASSERT_EQ(EVP_PKEY_assign(key.get(), EVP_PKEY_DHX, DH_get_1024_160()), 1);
  ERR_clear_error();
  EXPECT_EQ(dhx->pkey_public_check(key.get()), 0);
  EXPECT_EQ(last_reason(), DH_R_MISSING_PUBKEY);
  EXPECT_EQ(dhx->pkey_param_check(key.get()), 1);
  EXPECT_EQ(EVP_PKEY_bits(key.get()), 1024);
  EXPECT_EQ(EVP_PKEY_size(key.get()), 128);
  BIO* bio = BIO_new(BIO_s_mem());
  EXPECT_EQ(DHparams_print(bio, static_cast<DH*>(key->pkey)), 1);
  char* text = nullptr;
  // text points into memory that the BIO owns, so it is copied by length before BIO_free.
  long n = BIO_get_mem_data(bio, &text);
  const std::string printed(text, static_cast<size_t>(n));
  // Searching backwards from position 0 can match at the very start alone, which makes this a
  // prefix test.
  EXPECT_EQ(printed.rfind("    DH Parameters: (1024 bit)\n        prime:\n", 0), 0u) << printed;
  EXPECT_NE(printed.find("\n        subgroup order:\n"), std::string::npos);
  BIO_free(bio);
}

// A seed prints 15 bytes a line, the last byte without a colon; the
// recommended private length follows.
TEST_F(DhEncodingTest, PrintSeedAndLength) {
  dh_ptr dh(params(word(23), word(4), word(11)));
  unsigned char seed[20];
  // Each byte equals its index, so the printed lines show where the break falls: 00 to 0e, then 0f
  // to 13.
  for (int i = 0; i < 20; ++i) seed[i] = static_cast<unsigned char>(i);
  // dh frees its seed, so it gets a heap copy and not the local array.
  dh->seed = static_cast<unsigned char*>(CRYPTO_memdup(seed, 20, __FILE__, __LINE__));
  dh->seedlen = 20;
  DH_set_length(dh.get(), 225);
  BIO* bio = BIO_new(BIO_s_mem());
  ASSERT_EQ(DHparams_print(bio, dh.get()), 1);
  char* text = nullptr;
  const long n = BIO_get_mem_data(bio, &text);
  const std::string printed(text, static_cast<size_t>(n));
  EXPECT_NE(printed.find("\n        seed:\n            00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:\n"
                         "            0f:10:11:12:13\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("\n        recommended-private-length: 225 bits\n"), std::string::npos);
  BIO_free(bio);
}

TEST_F(DhEncodingTest, PublicKeyNeedsSequenceParameters) {
  X509_PUBKEY* pub = X509_PUBKEY_new();
  auto* penc = static_cast<unsigned char*>(CRYPTO_malloc(3, __FILE__, __LINE__));
  // 02 01 05 is the INTEGER 5, a well-formed public value, so the refusal has to come from the
  // NULL parameters.
  penc[0] = 2, penc[1] = 1, penc[2] = 5;
  ASSERT_EQ(X509_PUBKEY_set0_param(pub, OBJ_nid2obj(EVP_PKEY_DH), V_ASN1_NULL, nullptr, penc, 3),
            1);
  pkey_ptr out(EVP_PKEY_new());
  // The type has to be set first, as it provides the ameth through which the decoder is called.
  ASSERT_EQ(EVP_PKEY_set_type(out.get(), EVP_PKEY_DH), 1);
  ERR_clear_error();
  EXPECT_EQ(out->ameth->pub_decode(out.get(), pub), 0);
  EXPECT_EQ(last_reason(), DH_R_PARAMETER_ENCODING_ERROR);
  X509_PUBKEY_free(pub);
}

// Parameters that do not decode make the public key a decode error of the
// decoder's own function code and file.
TEST_F(DhEncodingTest, PublicKeyWithUndecodableParameters) {
  X509_PUBKEY* pub = X509_PUBKEY_new();
  ASN1_STRING* params = ASN1_STRING_new();
  // A SEQUENCE with the single INTEGER 5: its type is accepted, but decoding fails because g is
  // absent.
  const unsigned char not_params[] = {0x30, 0x03, 0x02, 0x01, 0x05};
  ASSERT_EQ(ASN1_STRING_set(params, not_params, sizeof not_params), 1);
  auto* penc = static_cast<unsigned char*>(CRYPTO_malloc(3, __FILE__, __LINE__));
  penc[0] = 2, penc[1] = 1, penc[2] = 5;
  // On success pub owns both params and penc, so X509_PUBKEY_free releases them at the end.
  ASSERT_EQ(X509_PUBKEY_set0_param(pub, OBJ_nid2obj(EVP_PKEY_DH), V_ASN1_SEQUENCE, params, penc, 3),
            1);
  pkey_ptr out(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_set_type(out.get(), EVP_PKEY_DH), 1);
  ERR_clear_error();
  EXPECT_EQ(out->ameth->pub_decode(out.get(), pub), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_DH, DH_F_DH_PUB_DECODE, DH_R_DECODE_ERROR, "crypto/dh/dh_ameth"}));
  // A failed decode must not leave a partly built DH in the key.
  EXPECT_EQ(out->pkey, nullptr);
  X509_PUBKEY_free(pub);
}

// A private value encoded as a negative INTEGER is refused, as DSA does.
TEST_F(DhEncodingTest, NegativePrivateValueIsRefused) {
  pkey_ptr key = with_key(DH_new_by_nid(1126), EVP_PKEY_DH);
  // The valid encoding supplies the parameters, so the private value is the one thing wrong in
  // bad.
  PKCS8_PRIV_KEY_INFO* good = EVP_PKEY2PKCS8(key.get());
  ASSERT_NE(good, nullptr);
  const X509_ALGOR* palg = nullptr;
  ASSERT_EQ(PKCS8_pkey_get0(nullptr, nullptr, nullptr, &palg, good), 1);
  int ptype = V_ASN1_UNDEF;
  const void* pval = nullptr;
  // pval points into good, which is why bad is given a duplicate that it can own.
  X509_ALGOR_get0(nullptr, &ptype, &pval, palg);
  ASSERT_EQ(ptype, V_ASN1_SEQUENCE);
  PKCS8_PRIV_KEY_INFO* bad = PKCS8_PRIV_KEY_INFO_new();
  auto* penc = static_cast<unsigned char*>(CRYPTO_malloc(3, __FILE__, __LINE__));
  // 02 01 FF is the INTEGER -1 in two's complement.
  penc[0] = 2, penc[1] = 1, penc[2] = 0xFF;
  ASSERT_EQ(PKCS8_pkey_set0(bad, OBJ_nid2obj(EVP_PKEY_DH), 0, V_ASN1_SEQUENCE,
                            ASN1_STRING_dup(static_cast<const ASN1_STRING*>(pval)), penc, 3),
            1);
  ERR_clear_error();
  EXPECT_EQ(EVP_PKCS82PKEY(bad), nullptr);
  // ERR_peek_error reads the oldest entry, so the decoder's own error is found even if a caller
  // adds another after it.
  const unsigned long first = ERR_peek_error();
  EXPECT_EQ(ERR_GET_LIB(first), ERR_LIB_DH);
  EXPECT_EQ(ERR_GET_FUNC(first), DH_F_DH_PRIV_DECODE);
  EXPECT_EQ(ERR_GET_REASON(first), DH_R_DECODE_ERROR);
  PKCS8_PRIV_KEY_INFO_free(bad);
  PKCS8_PRIV_KEY_INFO_free(good);
}

}  // namespace
