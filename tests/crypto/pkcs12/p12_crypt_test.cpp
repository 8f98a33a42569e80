// Password-based encryption under PKCS#12 and PBES2 identifiers: PKCS#8
// keys, the parameters chosen, the key and IV sizes taken, and what a
// wrong pass phrase gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "p12_fixtures.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/objects.h"

namespace {

using qz_test::hex;

// Before a test runs, p8_ holds a fresh PKCS#8 structure with 40 filler bytes under the RSA
// identifier. The parameter tests encrypt it, unpack the algorithm identifier to see what was
// chosen, then decrypt and compare through der_of_p8. The later tests leave p8_ alone and build
// their parameters by hand with pbe_algor, which lets them omit the iteration count or pair the
// parameters with an odd cipher.
class Pkcs12CryptTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS, nullptr), 1);
    // The encryption does not look into the key: any bytes will do.
    p8_ = PKCS8_PRIV_KEY_INFO_new();
    // PKCS8_pkey_set0 hands this buffer to p8_, and TearDown frees it along with the structure. It
    // therefore has to come from the library's allocator; a local array would not do.
    auto* key = static_cast<unsigned char*>(CRYPTO_malloc(40, __FILE__, __LINE__));
    std::memset(key, 0x5A, 40);
    ASSERT_EQ(PKCS8_pkey_set0(p8_, OBJ_nid2obj(NID_rsaEncryption), 0, V_ASN1_NULL, nullptr, key, 40), 1);
  }
  void TearDown() override {
    PKCS8_PRIV_KEY_INFO_free(p8_);
    OpenerTest::TearDown();
  }
  // DER in hex, so that two structures compare as strings and a mismatch prints legibly. The
  // encoder allocates the output because out starts as null, and it is released here once copied.
  // A failed encoding gives the empty string.
  std::string der_of_p8(const PKCS8_PRIV_KEY_INFO* p8) {
    unsigned char* out = nullptr;
    const int len = i2d_PKCS8_PRIV_KEY_INFO(const_cast<PKCS8_PRIV_KEY_INFO*>(p8), &out);
    const std::string h = len > 0 ? hex(out, static_cast<size_t>(len)) : "";
    CRYPTO_free(out, __FILE__, __LINE__);
    return h;
  }
  PKCS8_PRIV_KEY_INFO* p8_ = nullptr;
};

TEST_F(Pkcs12CryptTest, Pkcs12SchemeParameters) {
  // Null cipher, no salt and an iteration count of 0 leave the choice to the library. The checks
  // below pin that choice to an 8-byte salt and 2048 iterations.
  X509_SIG* sig = PKCS8_encrypt(NID_pbeWithSHA1And3_KeyTripleDES_CBC, nullptr, "pw", -1, nullptr, 0, 0, p8_);
  ASSERT_NE(sig, nullptr);
  const X509_ALGOR* alg = nullptr;
  X509_SIG_get0(sig, &alg, nullptr);
  EXPECT_EQ(OBJ_obj2nid(alg->algorithm), NID_pbeWithSHA1And3_KeyTripleDES_CBC);
  auto* pbe = static_cast<PBEPARAM*>(ASN1_TYPE_unpack_sequence(PBEPARAM_item(), alg->parameter));
  ASSERT_NE(pbe, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(pbe->iter), 2048);
  EXPECT_EQ(pbe->salt->length, 8);
  PBEPARAM_free(pbe);
  // The length is given as 2 here, while the encryption took -1 for a terminated string. Both must
  // lead to the same key.
  PKCS8_PRIV_KEY_INFO* back = PKCS8_decrypt(sig, "pw", 2);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(der_of_p8(back), der_of_p8(p8_));
  PKCS8_PRIV_KEY_INFO_free(back);

  // A wrong pass phrase: the padding check or the decoder refuses it.
  EXPECT_EQ(PKCS8_decrypt(sig, "wrong", -1), nullptr);
  // Which reason appears depends on the salt. Decrypting with the wrong key gives noise whose last
  // byte is 0x01, a valid padding, about once in 256 times; the noise then reaches the decoder and
  // fails there.
  const int reason = p12_test::last_reason();
  EXPECT_TRUE(reason == PKCS12_R_PKCS12_PBE_CRYPT_ERROR || reason == PKCS12_R_DECODE_ERROR) << reason;
  ERR_clear_error();
  X509_SIG_free(sig);
}

TEST_F(Pkcs12CryptTest, Pbes2Parameters) {
  // -1 with a cipher, a pseudo-random function's identifier, and a cipher's
  // own identifier in a shrouded bag all choose PBES2.
  X509_SIG* by_cipher = PKCS8_encrypt(-1, EVP_aes_256_cbc(), "pw", -1, nullptr, 0, 0, p8_);
  X509_SIG* by_prf = PKCS8_encrypt(NID_hmacWithSHA512, EVP_aes_128_cbc(), "pw", -1, nullptr, 0, 1000, p8_);
  PKCS12_SAFEBAG* bag = PKCS12_SAFEBAG_create_pkcs8_encrypt(NID_aes_256_cbc, "pw", -1, nullptr, 0, 0, p8_);
  ASSERT_NE(by_cipher, nullptr);
  ASSERT_NE(by_prf, nullptr);
  ASSERT_NE(bag, nullptr);
  // The first and third rows name just a cipher and expect HMAC-SHA256 with 2048 iterations; the
  // second asks for its own function and count. The third signature is borrowed from bag, so bag
  // must outlive the loop.
  const struct {
    const X509_SIG* sig;
    int cipher;
    int prf;
    long iter;
  } cases[] = {{by_cipher, NID_aes_256_cbc, NID_hmacWithSHA256, 2048},
               {by_prf, NID_aes_128_cbc, NID_hmacWithSHA512, 1000},
               {PKCS12_SAFEBAG_get0_pkcs8(bag), NID_aes_256_cbc, NID_hmacWithSHA256, 2048}};
  for (const auto& c : cases) {
    ASSERT_NE(c.sig, nullptr);
    const X509_ALGOR* alg = nullptr;
    X509_SIG_get0(c.sig, &alg, nullptr);
    ASSERT_EQ(OBJ_obj2nid(alg->algorithm), NID_PBES2);
    auto* pbe2 = static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(PBE2PARAM_item(), alg->parameter));
    ASSERT_NE(pbe2, nullptr);
    EXPECT_EQ(OBJ_obj2nid(pbe2->encryption->algorithm), c.cipher);
    // PBES2 parameters are nested: the outer sequence names the cipher and carries the PBKDF2
    // parameters as a packed sequence of their own. Hence two unpacking steps and two structures
    // to free.
    auto* kdf = static_cast<PBKDF2PARAM*>(ASN1_TYPE_unpack_sequence(PBKDF2PARAM_item(), pbe2->keyfunc->parameter));
    ASSERT_NE(kdf, nullptr);
    EXPECT_EQ(ASN1_INTEGER_get(kdf->iter), c.iter);
    EXPECT_EQ(kdf->salt->value.octet_string->length, 8);
    // The function is an optional field whose absence means HMAC-SHA1, so it has to be present for
    // both hashes in the table.
    ASSERT_NE(kdf->prf, nullptr);
    EXPECT_EQ(OBJ_obj2nid(kdf->prf->algorithm), c.prf);
    PBKDF2PARAM_free(kdf);
    PBE2PARAM_free(pbe2);
    PKCS8_PRIV_KEY_INFO* back = PKCS8_decrypt(c.sig, "pw", -1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(der_of_p8(back), der_of_p8(p8_));
    PKCS8_PRIV_KEY_INFO_free(back);
  }
  // The same bag once more, opened as a bag and not through the signature inside it.
  PKCS8_PRIV_KEY_INFO* skey = PKCS12_decrypt_skey(bag, "pw", -1);
  EXPECT_NE(skey, nullptr);
  PKCS8_PRIV_KEY_INFO_free(skey);
  X509_SIG_free(by_cipher);
  X509_SIG_free(by_prf);
  PKCS12_SAFEBAG_free(bag);
}

// Builds the identifier of a PKCS#12 scheme; the caller frees the result. An iter of 0 sets no
// count, which the absent-count test relies on. Packing encodes pbe into alg->parameter, so pbe
// can be freed straight afterwards.
X509_ALGOR* pbe_algor(int nid, const unsigned char* salt, int saltlen, long iter) {
  PBEPARAM* pbe = PBEPARAM_new();
  ASN1_STRING_set(pbe->salt, salt, saltlen);
  if (iter > 0) {
    pbe->iter = ASN1_INTEGER_new();
    ASN1_INTEGER_set(pbe->iter, iter);
  }
  X509_ALGOR* alg = X509_ALGOR_new();
  ASN1_OBJECT_free(alg->algorithm);
  alg->algorithm = OBJ_nid2obj(nid);
  ASN1_TYPE_pack_sequence(PBEPARAM_item(), pbe, &alg->parameter);
  PBEPARAM_free(pbe);
  return alg;
}

// en_de is 1 to encrypt and 0 to decrypt. The result is built from outlen, since encrypted bytes
// may contain zeros. A failure comes back as the word "failed", which no input here equals.
std::string crypt(const X509_ALGOR* alg, const char* pass, const std::string& in, int en_de) {
  unsigned char* out = nullptr;
  int outlen = 0;
  if (PKCS12_pbe_crypt(alg, pass, -1, reinterpret_cast<const unsigned char*>(in.data()),
                       static_cast<int>(in.size()), &out, &outlen, en_de) == nullptr)
    return "failed";
  const std::string r(reinterpret_cast<char*>(out), static_cast<size_t>(outlen));
  CRYPTO_free(out, __FILE__, __LINE__);
  return r;
}

// Parameters without an iteration count mean one iteration; each of the
// six schemes undoes its own encryption.
TEST_F(Pkcs12CryptTest, SchemesAndAbsentIterationCount) {
  const unsigned char salt[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // 39 bytes, so the 8-byte block ciphers must pad by one byte to 40, while RC4 as a stream cipher
  // needs no padding.
  const std::string text = "a text of a few blocks, to be encrypted";
  for (int nid : {NID_pbeWithSHA1And128BitRC4, NID_pbeWithSHA1And40BitRC4, NID_pbeWithSHA1And3_KeyTripleDES_CBC,
                  NID_pbeWithSHA1And2_KeyTripleDES_CBC, NID_pbeWithSHA1And128BitRC2_CBC,
                  NID_pbeWithSHA1And40BitRC2_CBC}) {
    X509_ALGOR* absent = pbe_algor(nid, salt, 8, 0);
    X509_ALGOR* one = pbe_algor(nid, salt, 8, 1);
    X509_ALGOR* two = pbe_algor(nid, salt, 8, 2);
    const std::string enc = crypt(absent, "pw", text, 1);
    EXPECT_NE(enc, "failed") << nid;
    EXPECT_EQ(crypt(one, "pw", text, 1), enc) << nid;
    // Two iterations must give another result; without this check, a count that was ignored would
    // pass the comparison above.
    EXPECT_NE(crypt(two, "pw", text, 1), enc) << nid;
    EXPECT_EQ(crypt(absent, "pw", enc, 0), text) << nid;
    X509_ALGOR_free(absent);
    X509_ALGOR_free(one);
    X509_ALGOR_free(two);
  }
  ERR_clear_error();
}

// Accepts any key and IV, so that a refusal in the next test cannot come from the cipher's own
// set-up.
int no_init(EVP_CIPHER_CTX*, const unsigned char*, const unsigned char*, int) { return 1; }

// A cipher of the application may ask for more key or IV than the
// derivation's buffers hold: refused, not overrun.
TEST_F(Pkcs12CryptTest, OversizedKeyAndIvAreRefused) {
  const unsigned char salt[] = {1, 2, 3, 4, 5, 6, 7, 8};
  X509_ALGOR* alg = pbe_algor(NID_pbeWithSHA1And3_KeyTripleDES_CBC, salt, 8, 1);
  // long_key exceeds the key limit by 16 bytes. long_iv has an ordinary 16-byte key, so its key
  // derivation passes and the IV limit is the one reached.
  EVP_CIPHER* long_key = EVP_CIPHER_meth_new(NID_undef, 8, EVP_MAX_KEY_LENGTH + 16);
  EVP_CIPHER* long_iv = EVP_CIPHER_meth_new(NID_undef, 8, 16);
  ASSERT_EQ(EVP_CIPHER_meth_set_iv_length(long_iv, EVP_MAX_IV_LENGTH + 16), 1);
  ASSERT_EQ(EVP_CIPHER_meth_set_init(long_key, no_init), 1);
  ASSERT_EQ(EVP_CIPHER_meth_set_init(long_iv, no_init), 1);
  const struct {
    EVP_CIPHER* cipher;
    int reason;
  } cases[] = {{long_key, PKCS12_R_KEY_GEN_ERROR}, {long_iv, PKCS12_R_IV_GEN_ERROR}};
  for (const auto& c : cases) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EXPECT_EQ(PKCS12_PBE_keyivgen(ctx, "pw", 2, alg->parameter, c.cipher, EVP_sha1(), 1), 0);
    EXPECT_EQ(p12_test::last_reason(), c.reason);
    // The function code shows that the derivation itself refused, not something it called.
    EXPECT_EQ(ERR_GET_FUNC(ERR_peek_last_error()), PKCS12_F_PKCS12_PBE_KEYIVGEN);
    ERR_clear_error();
    EVP_CIPHER_CTX_free(ctx);
  }
  EXPECT_EQ(PKCS12_PBE_keyivgen(nullptr, "pw", 2, alg->parameter, nullptr, EVP_sha1(), 1), 0);
  // An ASN.1 NULL where the parameter sequence belongs, so the parameters cannot be decoded.
  ASN1_TYPE* junk = ASN1_TYPE_new();
  ASN1_TYPE_set(junk, V_ASN1_NULL, nullptr);
  EXPECT_EQ(PKCS12_PBE_keyivgen(nullptr, "pw", 2, junk, EVP_des_ede3_cbc(), EVP_sha1(), 1), 0);
  EXPECT_EQ(p12_test::last_reason(), PKCS12_R_DECODE_ERROR);
  ERR_clear_error();
  ASN1_TYPE_free(junk);
  EVP_CIPHER_meth_free(long_key);
  EVP_CIPHER_meth_free(long_iv);
  X509_ALGOR_free(alg);
}

}  // namespace
