// The password-based-encryption table and the PBES1 and PBES2 generators
// (PBKDF2 and scrypt) through EVP_PBE_CipherInit.
#include <new>
#include <string>

#include "crypto/evp/p5_crpt2.h"
#include "crypto/evp/wiped_buffer.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::unhex;

// Looks up password-based schemes in the table, runs them over data and checks the reason given
// for each refusal. EVP_PBE_CipherInit takes a scheme's identifier to its table entry, whose
// generator decodes the parameters, derives the key and IV and keys the context; crypt then passes
// the data through that context. Other tests call a generator directly, with parameters built by
// hand, to reach one refusal at a time. Entries an application adds go into a table shared by the
// process, and errors into a shared queue, so each expected error is taken before the next call.
// SetUp loads ciphers and digests first because the table names them by identifier.
class PbeTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS, nullptr), 1);
  }
};

// Runs the scheme of alg over data; "failed" when the set-up or the final
// block fails.
std::string crypt(const X509_ALGOR* alg, const char* pass, const bytes& data, int enc, bool pad = true) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::string result = "failed";
  // A password length of -1 has the string measured up to its terminator.
  if (EVP_PBE_CipherInit(alg->algorithm, pass, -1, alg->parameter, ctx, enc)) {
    // Padding is set once the set-up has bound a cipher and before any data goes in.
    EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0);
    // The spare 32 bytes leave room for the block that padding can add at the end.
    bytes out(data.size() + 32);
    int n = 0, m = 0;
    if (EVP_CipherUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size())) &&
        EVP_CipherFinal_ex(ctx, out.data() + n, &m))
      result = hex(out.data(), static_cast<size_t>(n + m));
  }
  EVP_CIPHER_CTX_free(ctx);
  return result;
}

// Drops all but the newest error and takes that one with its text. The text belongs to the queue,
// so it must be read before later errors reuse the entry.
unsigned long last_error_with_data(const char** data) {
  while (ERR_peek_error() != ERR_peek_last_error()) ERR_get_error();
  int flags = 0;
  return ERR_get_error_line_data(nullptr, nullptr, data, &flags);
}

TEST_F(PbeTest, TableLookups) {
  int cnid = 0, mnid = 0;
  EVP_PBE_KEYGEN* keygen = nullptr;
  EXPECT_EQ(EVP_PBE_find(EVP_PBE_TYPE_OUTER, 0, &cnid, &mnid, &keygen), 0);
  ASSERT_EQ(EVP_PBE_find(EVP_PBE_TYPE_PRF, 163, &cnid, &mnid, &keygen), 1);
  // -1 marks a field the entry does not fill: a PRF entry has a digest but no cipher and no
  // generator.
  EXPECT_EQ(cnid, -1);
  EXPECT_EQ(mnid, 64);
  EXPECT_EQ(keygen, nullptr);
  ASSERT_EQ(EVP_PBE_find(EVP_PBE_TYPE_OUTER, 161, &cnid, &mnid, &keygen), 1);
  // PBES2 names neither cipher nor digest, as its parameters choose both.
  EXPECT_EQ(cnid, -1);
  EXPECT_EQ(mnid, -1);
  EXPECT_EQ(keygen, PKCS5_v2_PBE_keyivgen);
  ASSERT_EQ(EVP_PBE_find(EVP_PBE_TYPE_KDF, 973, nullptr, nullptr, &keygen), 1);
  EXPECT_EQ(keygen, PKCS5_v2_scrypt_keyivgen);
  EXPECT_EQ(EVP_PBE_find(EVP_PBE_TYPE_KDF, 161, nullptr, nullptr, nullptr), 0) << "kinds are apart";

  int type = -5, nid = -5;
  // Index 28 is the last built-in entry, so adding or removing one changes this number and the 29
  // below.
  ASSERT_EQ(EVP_PBE_get(&type, &nid, 28), 1);
  EXPECT_EQ(type, EVP_PBE_TYPE_KDF);
  EXPECT_EQ(nid, 973);
  EXPECT_EQ(EVP_PBE_get(&type, &nid, 29), 0);
  EXPECT_EQ(nid, 973) << "untouched past the end";
  // The table is sorted by kind and identifier.
  int prev_type = -1, prev_nid = 0;
  // Comparing strictly also rules out two entries with the same kind and identifier. The first
  // entry passes because its kind is above the starting -1.
  for (size_t i = 0; EVP_PBE_get(&type, &nid, i); ++i) {
    EXPECT_TRUE(type > prev_type || (type == prev_type && nid > prev_nid)) << i;
    prev_type = type;
    prev_nid = nid;
  }

  // An application entry hides the built-in one until clean-up.
  ASSERT_EQ(EVP_PBE_alg_add_type(EVP_PBE_TYPE_OUTER, 10, 419, 4, PKCS5_PBE_keyivgen), 1);
  ASSERT_EQ(EVP_PBE_find(EVP_PBE_TYPE_OUTER, 10, &cnid, &mnid, nullptr), 1);
  EXPECT_EQ(cnid, 419);
  // This form takes the cipher and digest themselves and stores their identifiers: AES-128-CBC
  // becomes 419 and the null digest -1.
  ASSERT_EQ(EVP_PBE_alg_add(11, EVP_aes_128_cbc(), nullptr, PKCS5_PBE_keyivgen), 1);
  ASSERT_EQ(EVP_PBE_find(EVP_PBE_TYPE_OUTER, 11, &cnid, &mnid, nullptr), 1);
  EXPECT_EQ(cnid, 419);
  EXPECT_EQ(mnid, -1);
  EVP_PBE_cleanup();
  ASSERT_EQ(EVP_PBE_find(EVP_PBE_TYPE_OUTER, 10, &cnid, &mnid, nullptr), 1);
  // Cipher 31 is the built-in value for scheme 10, which the added entry had covered with 419;
  // scheme 11 had no built-in entry, so it is gone.
  EXPECT_EQ(cnid, 31);
  EXPECT_EQ(EVP_PBE_find(EVP_PBE_TYPE_OUTER, 11, nullptr, nullptr, nullptr), 0);
}

TEST_F(PbeTest, CipherInitNamesWhatItCannotUse) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const char* data = nullptr;
  // rsaEncryption is a known object but no entry of the table, and the error names it.
  EXPECT_EQ(EVP_PBE_CipherInit(OBJ_nid2obj(6), "p", -1, nullptr, ctx, 1), 0);
  EXPECT_EQ(last_error_with_data(&data), ERR_PACK(ERR_LIB_EVP, EVP_F_EVP_PBE_CIPHERINIT, EVP_R_UNKNOWN_PBE_ALGORITHM));
  EXPECT_STREQ(data, "TYPE=rsaEncryption");
  EXPECT_EQ(EVP_PBE_CipherInit(nullptr, "p", -1, nullptr, ctx, 1), 0);
  last_error_with_data(&data);
  EXPECT_STREQ(data, "TYPE=NULL");

  // An entry without a generator, or whose cipher is not there.
  ASSERT_EQ(EVP_PBE_alg_add_type(EVP_PBE_TYPE_OUTER, 11, 419, -1, nullptr), 1);
  ASSERT_EQ(EVP_PBE_alg_add_type(EVP_PBE_TYPE_OUTER, 12, 811, -1, PKCS5_PBE_keyivgen), 1);
  EXPECT_EQ(EVP_PBE_CipherInit(OBJ_nid2obj(11), "p", -1, nullptr, ctx, 1), 0);
  // The entry was found and its cipher 419 exists, so the failure is put down to the generator.
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_EVP, EVP_F_EVP_PBE_CIPHERINIT, EVP_R_KEYGEN_FAILURE));
  EXPECT_EQ(EVP_PBE_CipherInit(OBJ_nid2obj(12), "p", -1, nullptr, ctx, 1), 0);
  // The cipher is looked up before the generator runs, so the missing 811 is what gets reported.
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_EVP, EVP_F_EVP_PBE_CIPHERINIT, EVP_R_UNKNOWN_CIPHER));
  EVP_CIPHER_CTX_free(ctx);
}

// PBES1's digest chain, checked against pycryptodome's PBKDF1 with MD5 and
// AES-128-CBC keyed and initialised with its 16 bytes, over a scheme the
// application registers (the built-in rows need DES or RC2).
TEST_F(PbeTest, Pbes1DigestChain) {
  ASSERT_EQ(EVP_PBE_alg_add(9, EVP_aes_128_cbc(), EVP_md5(), PKCS5_PBE_keyivgen), 1);
  const bytes salt = unhex("0102030405060708");
  // Exactly one AES block, so with padding off the ciphertext is 16 bytes, or 32 hex digits.
  const bytes msg = qz_test::text_bytes("sixteen byte msg");
  struct {
    int iter;
    const char* ct;
  } cases[] = {{1000, "31f78752c6ebc985abd1f92f8748e950"}, {1, "c92aa8aead7eaa6688f0d240e2313fb4"}};
  for (const auto& c : cases) {
    X509_ALGOR* alg = PKCS5_pbe_set(9, c.iter, salt.data(), static_cast<int>(salt.size()));
    ASSERT_NE(alg, nullptr);
    EXPECT_EQ(crypt(alg, "secret", msg, 1, false), c.ct) << c.iter;
    EXPECT_EQ(crypt(alg, "secret", unhex(c.ct), 0, false), hex(msg));
    X509_ALGOR_free(alg);
  }

  // Damaged parameters.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // The parameters must be a SEQUENCE holding salt and count; a NULL cannot be decoded as one.
  ASN1_TYPE* not_a_sequence = ASN1_TYPE_new();
  ASN1_TYPE_set(not_a_sequence, V_ASN1_NULL, nullptr);
  EXPECT_EQ(PKCS5_PBE_keyivgen(ctx, "p", 1, not_a_sequence, EVP_aes_128_cbc(), EVP_md5(), 1), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_EVP, EVP_F_PKCS5_PBE_KEYIVGEN, EVP_R_DECODE_ERROR));
  // A key longer than the digest cannot come from it.
  X509_ALGOR* alg = PKCS5_pbe_set(9, 1, salt.data(), 8);
  // These parameters are well formed, so the length alone is at fault: AES-256 needs 32 bytes and
  // MD5 gives 16.
  EXPECT_EQ(PKCS5_PBE_keyivgen(ctx, "p", 1, alg->parameter, EVP_aes_256_cbc(), EVP_md5(), 1), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_EVP, EVP_F_PKCS5_PBE_KEYIVGEN, EVP_R_INVALID_KEY_LENGTH));
  X509_ALGOR_free(alg);
  ASN1_TYPE_free(not_a_sequence);
  EVP_CIPHER_CTX_free(ctx);
}

// The built-in PKCS#5 v1.5 rows with DES: ciphertexts from pycryptodome's
// PBKDF1 and DES-CBC.
TEST_F(PbeTest, Pbes1WithDes) {
  const bytes salt = unhex("a1a2a3a4a5a6a7a8");
  // 25 bytes, which padding brings to 32 with DES's 8-byte blocks: 64 hex digits of ciphertext.
  const bytes msg = qz_test::text_bytes("a PBES1 protected message");
  struct {
    int nid;
    int iter;
    const char* ct;
  } cases[] = {{10, 2048, "bbac23a1f33342790c30f83014936d5426df2b1ef41597cf832277e65f8e6b1d"},    // PBE-MD5-DES
               {170, 1000, "2b3d61b1e86a3b8b1703cebbfbdd1334cd64efa0982f79e9381a45a5df590d80"}};  // PBE-SHA1-DES
  for (const auto& c : cases) {
    X509_ALGOR* alg = PKCS5_pbe_set(c.nid, c.iter, salt.data(), static_cast<int>(salt.size()));
    ASSERT_NE(alg, nullptr);
    EXPECT_EQ(crypt(alg, "secret", msg, 1), c.ct) << c.nid;
    EXPECT_EQ(crypt(alg, "secret", unhex(c.ct), 0), hex(msg));
    // A wrong password mostly fails the padding check, giving "failed", but may by chance pass it
    // and give other bytes. Either differs from the message, and any error left is cleared.
    EXPECT_NE(crypt(alg, "secreT", unhex(c.ct), 0), hex(msg));
    ERR_clear_error();
    X509_ALGOR_free(alg);
  }
}

// What the derived-secret buffers leave behind when their scope ends.
TEST(WipedBuffer, WipesOnDestruction) {
  // The object is built inside storage the test owns, so its bytes can still be read after the
  // destructor has run.
  alignas(wiped_buffer<16>) unsigned char storage[sizeof(wiped_buffer<16>)];
  auto* b = new (storage) wiped_buffer<16>;
  for (auto& c : b->bytes) c = 0xA5;
  b->~wiped_buffer();
  // 32 zero digits are 16 bytes, so the object must also hold nothing besides its buffer.
  EXPECT_EQ(hex(storage, sizeof storage), std::string(32, '0'));
}

TEST_F(PbeTest, Pbes2DefaultsAndRoundTrip) {
  // A count of 0 and a null salt ask for the defaults checked below: 2048 rounds and 8 bytes of
  // salt.
  X509_ALGOR* alg = PKCS5_pbe2_set(EVP_aes_256_cbc(), 0, nullptr, 0);
  ASSERT_NE(alg, nullptr);
  EXPECT_EQ(OBJ_obj2nid(alg->algorithm), 161);
  // The parameters are nested: PBE2PARAM holds a key function and a cipher, and the key function's
  // own parameter packs a PBKDF2PARAM. Each unpacking makes a new object to be freed on its own.
  auto* pbe2 = static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(PBE2PARAM_item(), alg->parameter));
  ASSERT_NE(pbe2, nullptr);
  EXPECT_EQ(OBJ_obj2nid(pbe2->keyfunc->algorithm), 69);
  EXPECT_EQ(OBJ_obj2nid(pbe2->encryption->algorithm), 427);
  EXPECT_EQ(pbe2->encryption->parameter->type, V_ASN1_OCTET_STRING);
  EXPECT_EQ(pbe2->encryption->parameter->value.octet_string->length, 16) << "a random IV";
  auto* kdf = static_cast<PBKDF2PARAM*>(ASN1_TYPE_unpack_sequence(PBKDF2PARAM_item(), pbe2->keyfunc->parameter));
  ASSERT_NE(kdf, nullptr);
  EXPECT_EQ(kdf->salt->value.octet_string->length, 8);
  EXPECT_EQ(ASN1_INTEGER_get(kdf->iter), 2048);
  // No key length is written, so the cipher's own applies.
  EXPECT_EQ(kdf->keylength, nullptr);
  ASSERT_NE(kdf->prf, nullptr);
  EXPECT_EQ(OBJ_obj2nid(kdf->prf->algorithm), 799);
  PBKDF2PARAM_free(kdf);
  PBE2PARAM_free(pbe2);

  const bytes msg = qz_test::text_bytes("a private key's DER, say");
  // Salt and IV are random, so the ciphertext differs from run to run and a round trip is checked
  // instead of fixed bytes.
  const std::string ct = crypt(alg, "secret", msg, 1);
  ASSERT_NE(ct, "failed");
  EXPECT_EQ(crypt(alg, "secret", unhex(ct), 0), hex(msg));
  EXPECT_NE(crypt(alg, "Secret", unhex(ct), 0), hex(msg));
  ERR_clear_error();
  X509_ALGOR_free(alg);

  // hmacWithSHA1 asked for: the default, so not written.
  unsigned char salt[8] = {1, 2, 3, 4, 5, 6, 7, 8}, iv[16] = {};
  alg = PKCS5_pbe2_set_iv(EVP_aes_128_cbc(), 10, salt, 8, iv, 163);
  ASSERT_NE(alg, nullptr);
  pbe2 = static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(PBE2PARAM_item(), alg->parameter));
  kdf = static_cast<PBKDF2PARAM*>(ASN1_TYPE_unpack_sequence(PBKDF2PARAM_item(), pbe2->keyfunc->parameter));
  EXPECT_EQ(kdf->prf, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(kdf->iter), 10);
  PBKDF2PARAM_free(kdf);
  PBE2PARAM_free(pbe2);
  X509_ALGOR_free(alg);
}

// PBKDF2 parameters that the generator refuses, each with its reason.
TEST_F(PbeTest, Pbkdf2ParametersRefused) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  unsigned char salt[8] = {};
  // The generator is given no cipher and takes the one already bound to ctx, so what ctx holds
  // decides the outcome of each call below.
  auto keyivgen = [&](X509_ALGOR* keyfunc) {
    return PKCS5_v2_PBKDF2_keyivgen(ctx, "p", 1, keyfunc->parameter, nullptr, nullptr, 1);
  };
  X509_ALGOR* keyfunc = PKCS5_pbkdf2_set(1, salt, 8, 799, 16);
  EXPECT_EQ(keyivgen(keyfunc), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_EVP, EVP_F_PKCS5_V2_PBKDF2_KEYIVGEN, EVP_R_NO_CIPHER_SET));
  // Binding a cipher without a key is enough, as the generator needs its key length.
  ASSERT_EQ(EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, nullptr, nullptr, 1), 1);
  EXPECT_EQ(keyivgen(keyfunc), 0) << "key length 16 against 32";
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_EVP, EVP_F_PKCS5_V2_PBKDF2_KEYIVGEN, EVP_R_UNSUPPORTED_KEYLENGTH));
  X509_ALGOR_free(keyfunc);

  // A length of 0 leaves the key length out, so the PRF is the one thing left to refuse.
  keyfunc = PKCS5_pbkdf2_set(1, salt, 8, 6, 0);  // rsaEncryption is no PRF
  EXPECT_EQ(keyivgen(keyfunc), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_EVP, EVP_F_PKCS5_V2_PBKDF2_KEYIVGEN, EVP_R_UNSUPPORTED_PRF));
  X509_ALGOR_free(keyfunc);

  // Built by hand because PKCS5_pbkdf2_set takes salt bytes, while this case needs a salt that is
  // not an octet string.
  PBKDF2PARAM* kdf = PBKDF2PARAM_new();
  ASN1_TYPE_set(kdf->salt, V_ASN1_NULL, nullptr);
  ASN1_INTEGER_set(kdf->iter, 1);
  ASN1_TYPE* param = ASN1_TYPE_pack_sequence(PBKDF2PARAM_item(), kdf, nullptr);
  EXPECT_EQ(PKCS5_v2_PBKDF2_keyivgen(ctx, "p", 1, param, nullptr, nullptr, 1), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_EVP, EVP_F_PKCS5_V2_PBKDF2_KEYIVGEN, EVP_R_UNSUPPORTED_SALT_TYPE));
  ASN1_TYPE_free(param);
  PBKDF2PARAM_free(kdf);

  keyfunc = PKCS5_pbkdf2_set(1, salt, 8, 0, 0);
  ASSERT_NE(keyfunc, nullptr);
  // The same context accepts good parameters after three refusals with a cipher bound, so a
  // refusal does not spoil it.
  EXPECT_EQ(keyivgen(keyfunc), 1) << "no PRF: HMAC-SHA1";

  // A key longer than the key buffer is refused, not written past it.
  EVP_CIPHER* wide = EVP_CIPHER_meth_new(811, 1, 100);
  EVP_CIPHER_meth_set_init(wide, [](EVP_CIPHER_CTX*, const unsigned char*, const unsigned char*, int) { return 1; });
  ASSERT_EQ(EVP_CipherInit_ex(ctx, wide, nullptr, nullptr, nullptr, 1), 1);
  EXPECT_EQ(keyivgen(keyfunc), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_EVP, EVP_F_PKCS5_V2_PBKDF2_KEYIVGEN, EVP_R_UNSUPPORTED_KEYLENGTH));
  // PBKDF2 parameters handed to the scrypt generator: it must fail and leave some error, whichever
  // it is.
  EXPECT_EQ(PKCS5_v2_scrypt_keyivgen(ctx, "p", 1, keyfunc->parameter, nullptr, nullptr, 1), 0);
  EXPECT_NE(ERR_get_error(), 0u);
  X509_ALGOR_free(keyfunc);
  EVP_CIPHER_CTX_free(ctx);
  // The cipher goes last, since the context refers to it until freed.
  EVP_CIPHER_meth_free(wide);
}

TEST_F(PbeTest, ScryptSchemeRoundTripAndRefusals) {
  unsigned char salt[8] = {9, 8, 7, 6, 5, 4, 3, 2}, iv[16] = {1};
  // Cost 1024, block size 8 and parallelization 1 need about 128 * 1024 * 8 bytes, or 1 MiB, which
  // keeps the test light.
  X509_ALGOR* alg = PKCS5_pbe2_set_scrypt(EVP_aes_128_cbc(), salt, 8, iv, 1024, 8, 1);
  ASSERT_NE(alg, nullptr);
  const bytes msg = qz_test::text_bytes("scrypt-protected");
  const std::string ct = crypt(alg, "pw", msg, 1);
  ASSERT_NE(ct, "failed");
  EXPECT_EQ(crypt(alg, "pw", unhex(ct), 0), hex(msg));
  X509_ALGOR_free(alg);

  // The scrypt cost must be a power of two above 1, so 1000 is refused while the scheme is being
  // built, before any password is seen.
  EXPECT_EQ(PKCS5_pbe2_set_scrypt(EVP_aes_128_cbc(), salt, 8, iv, 1000, 8, 1), nullptr);
  EXPECT_EQ(ERR_get_error(),
            ERR_PACK(ERR_LIB_ASN1, ASN1_F_PKCS5_PBE2_SET_SCRYPT, ASN1_R_INVALID_SCRYPT_PARAMETERS));
  EXPECT_EQ(PKCS5_pbe2_set_scrypt(nullptr, salt, 8, iv, 1024, 8, 1), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), ERR_R_PASSED_NULL_PARAMETER);

  // A key length in the parameters that differs from the cipher's.
  SCRYPT_PARAMS* sp = SCRYPT_PARAMS_new();
  ASN1_STRING_set(sp->salt, salt, 8);
  // Small but valid values, so that the key length is the one fault in the first call.
  ASN1_INTEGER_set(sp->costParameter, 16);
  ASN1_INTEGER_set(sp->blockSize, 1);
  ASN1_INTEGER_set(sp->parallelizationParameter, 1);
  // The key length is optional and has to be created here; SCRYPT_PARAMS_free releases it with the
  // rest.
  sp->keyLength = ASN1_INTEGER_new();
  ASN1_INTEGER_set(sp->keyLength, 5);
  ASN1_TYPE* param = ASN1_TYPE_pack_sequence(SCRYPT_PARAMS_item(), sp, nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ASSERT_EQ(EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, nullptr, nullptr, 1), 1);
  // The parameters say 5 bytes and AES-128 takes 16.
  EXPECT_EQ(PKCS5_v2_scrypt_keyivgen(ctx, "pw", 2, param, nullptr, nullptr, 1), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_EVP, EVP_F_PKCS5_V2_SCRYPT_KEYIVGEN, EVP_R_UNSUPPORTED_KEYLENGTH));
  ASN1_TYPE_free(param);
  // The length is put right first, so that the refusal below rests on the cost of 15, which is no
  // power of two.
  ASN1_INTEGER_set(sp->keyLength, 16);
  ASN1_INTEGER_set(sp->costParameter, 15);
  // The packed form is an encoding made at the time of the call, so changes to sp count only after
  // packing again.
  param = ASN1_TYPE_pack_sequence(SCRYPT_PARAMS_item(), sp, nullptr);
  EXPECT_EQ(PKCS5_v2_scrypt_keyivgen(ctx, "pw", 2, param, nullptr, nullptr, 1), 0);
  EXPECT_EQ(ERR_get_error(),
            ERR_PACK(ERR_LIB_EVP, EVP_F_PKCS5_V2_SCRYPT_KEYIVGEN, EVP_R_ILLEGAL_SCRYPT_PARAMETERS));
  ASN1_TYPE_free(param);
  SCRYPT_PARAMS_free(sp);
  EVP_CIPHER_CTX_free(ctx);
}

}  // namespace
