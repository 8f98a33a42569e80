// RSASSA-PSS and RSAES-OAEP parameters: their structures, the defaults,
// the parameters built from contexts, and the signature-algorithm slots of
// the key-encoding records.
#include "crypto/rsa/rsa_ameth.h"
#include "crypto/rsa/rsa_params.h"
#include "crypto/x509/x509_local.h"
#include "pkey_support.h"
#include "tolvane/objects.h"

namespace {

using namespace rsa_test;
using qz_test::bytes;
using RsaParamsTest = RsaOpenerTest;

struct pss_deleter {
  void operator()(RSA_PSS_PARAMS* p) const { RSA_PSS_PARAMS_free(p); }
};
using pss_ptr = std::unique_ptr<RSA_PSS_PARAMS, pss_deleter>;

struct algor_deleter {
  void operator()(X509_ALGOR* a) const { X509_ALGOR_free(a); }
};
using algor_ptr = std::unique_ptr<X509_ALGOR, algor_deleter>;

// Encodes twice: the first call only returns the length, the second writes. The encoder moves p
// past the last byte, so it gets a separate pointer and not the vector's own.
bytes der_of(const RSA_PSS_PARAMS* pss) {
  bytes out(static_cast<size_t>(i2d_RSA_PSS_PARAMS(pss, nullptr)));
  unsigned char* p = out.data();
  i2d_RSA_PSS_PARAMS(pss, &p);
  return out;
}

// Returns null when the bytes do not parse, which is why callers check the pointer first. Only the
// structure is checked here; bad values inside it are left for rsa_pss_get_param to find.
pss_ptr pss_from_hex(const char* hex) {
  bytes der = qz_test::unhex(hex);
  const unsigned char* p = der.data();
  return pss_ptr(d2i_RSA_PSS_PARAMS(nullptr, &p, static_cast<long>(der.size())));
}

// An RSASSA-PSS algorithm identifier carrying the DER parameters.
algor_ptr pss_algorithm(const char* params_hex) {
  bytes der = qz_test::unhex(params_hex);
  // The string is handed over to the algorithm identifier below and released with it. It holds the
  // DER as raw bytes, so parameters that the PSS decoder will refuse can be wrapped as well.
  ASN1_STRING* seq = ASN1_STRING_new();
  ASN1_STRING_set(seq, der.data(), static_cast<int>(der.size()));
  algor_ptr alg(X509_ALGOR_new());
  X509_ALGOR_set0(alg.get(), OBJ_nid2obj(EVP_PKEY_RSA_PSS), V_ASN1_SEQUENCE, seq);
  return alg;
}

// SHA-256, MGF1 with SHA-256, salt 32, as this library writes them (the
// digest identifiers without parameters) and with NULL parameters.
constexpr const char* pss_sha256_32_built =
    "3030a00d300b0609608648016503040201a11a301806092a864886f70d010108300b0609608648016503040201a203020120";
// This form serves only as input, to show that identifiers with NULL are accepted. Comparisons
// with what the library encodes use the form above.
constexpr const char* pss_sha256_32 =
    "3034a00f300d06096086480165030402010500a11c301a06092a864886f70d010108300d06096086480165030402010500a203020120";

TEST_F(RsaParamsTest, AbsentFieldsReadAsTheDefaults) {
  pss_ptr pss = pss_from_hex("3000");
  ASSERT_NE(pss, nullptr);
  // A field that is absent stays null in the structure. The defaults are supplied only when
  // rsa_pss_get_param reads it.
  EXPECT_EQ(pss->hashAlgorithm, nullptr);
  EXPECT_EQ(pss->trailerField, nullptr);
  const EVP_MD* md = nullptr;
  const EVP_MD* mgf1md = nullptr;
  int saltlen = 0;
  ASSERT_EQ(rsa_pss_get_param(pss.get(), &md, &mgf1md, &saltlen), 1);
  // Comparing pointers is enough, since each digest getter returns the same static object every
  // time.
  EXPECT_EQ(md, EVP_sha1());
  EXPECT_EQ(mgf1md, EVP_sha1());
  EXPECT_EQ(saltlen, 20);
  // Null parameters are refused quietly: the result is 0 and the error queue stays empty.
  EXPECT_EQ(rsa_pss_get_param(nullptr, &md, &mgf1md, &saltlen), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(RsaParamsTest, BadSaltTrailerAndMaskAreRefused) {
  const EVP_MD* md = nullptr;
  const EVP_MD* mgf1md = nullptr;
  int saltlen = 0;
  // trailerField 2
  pss_ptr trailer = pss_from_hex("3005a303020102");
  // The structure is well formed and decodes; it is the value that gets refused, on reading.
  ASSERT_NE(trailer, nullptr);
  EXPECT_EQ(rsa_pss_get_param(trailer.get(), &md, &mgf1md, &saltlen), 0);
  EXPECT_EQ(last_rsa_reason(), RSA_R_INVALID_TRAILER);
  // saltLength -1
  pss_ptr salt = pss_from_hex("3005a2030201ff");
  ASSERT_NE(salt, nullptr);
  EXPECT_EQ(rsa_pss_get_param(salt.get(), &md, &mgf1md, &saltlen), 0);
  EXPECT_EQ(last_rsa_reason(), RSA_R_INVALID_SALT_LENGTH);
  ERR_clear_error();
  // maskGenAlgorithm sha256 instead of MGF1
  algor_ptr alg = pss_algorithm("300fa10d300b0609608648016503040201");
  // A wrong mask algorithm is already refused while decoding, unlike the bad trailer and salt
  // above, which parse and fail later.
  EXPECT_EQ(rsa_pss_decode(alg.get()), nullptr);
  pkey_ptr pkey = pkey_of(certtool_rsa_key());
  mctx_ptr mctx(EVP_MD_CTX_new());
  // Setting up a verifier decodes the parameters first, so it fails here with -1 and a reason of
  // its own.
  EXPECT_EQ(rsa_pss_to_ctx(mctx.get(), nullptr, alg.get(), pkey.get()), -1);
  EXPECT_EQ(last_rsa_reason(), RSA_R_INVALID_PSS_PARAMETERS);
}

TEST_F(RsaParamsTest, BuiltParametersLeaveTheDefaultsOut) {
  // SHA-1 with a salt of 20 is the default throughout, so every field is left out and the sequence
  // is empty.
  pss_ptr sha1(rsa_pss_params_create(EVP_sha1(), nullptr, 20));
  EXPECT_EQ(qz_test::hex(der_of(sha1.get())), "3000");
  pss_ptr sha256(rsa_pss_params_create(EVP_sha256(), nullptr, 32));
  EXPECT_EQ(qz_test::hex(der_of(sha256.get())), pss_sha256_32_built);
  ASSERT_NE(sha256->maskHash, nullptr);
  // No mask digest was passed, so the signature digest is used for MGF1 as well, and maskHash is
  // filled in without decoding the result again.
  EXPECT_EQ(OBJ_obj2nid(sha256->maskHash->algorithm), 672);
}

// A context's salt codes become lengths: the maximum loses a byte more
// when the modulus is one bit past a byte boundary.
TEST_F(RsaParamsTest, ContextSaltCodesResolve) {
  struct row {
    int bits;
    int code;
    long expected;
  };
  // The largest salt is the encoded length less the digest and two bytes. For 2048 bits that is
  // 256 - 32 - 2 = 222. A 2049-bit modulus takes 257 bytes, but the encoded message has only 2048
  // bits, so one more byte goes and the result is 222 again.
  const row rows[] = {{2049, PSS_SALT_AUTO, 222}, {2048, PSS_SALT_AUTO, 222}, {2048, PSS_SALT_MAX, 222},
                      {2048, PSS_SALT_DIGEST, 32}, {2048, 7, 7}};
  for (const row& r : rows) {
    // Only the size of the modulus counts, because the context is asked for its parameters and
    // never signs; a public key with a made-up n will do.
    rsa_ptr rsa(RSA_new());
    BIGNUM* n = BN_new();
    BN_set_bit(n, r.bits - 1);
    BN_set_bit(n, 0);
    BIGNUM* e = BN_new();
    BN_set_word(e, RSA_F4);
    RSA_set0_key(rsa.get(), n, e, nullptr);
    pkey_ptr pkey = pkey_of(std::move(rsa));
    pctx_ptr ctx = context_for(pkey.get(), EVP_PKEY_sign_init);
    // The padding must be PSS before a salt length can be set.
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PAD_PSS), 1);
    ASSERT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_MD, 0,
                                const_cast<EVP_MD*>(EVP_sha256())),
              1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), r.code), 1);
    // The codes are resolved only here, once digest and key size are both known to the context.
    pss_ptr pss(rsa_ctx_to_pss(ctx.get()));
    ASSERT_NE(pss, nullptr);
    EXPECT_EQ(ASN1_INTEGER_get(pss->saltLength), r.expected) << r.bits << " " << r.code;
  }
}

struct signing_context {
  pkey_ptr pkey;
  mctx_ptr mctx;
  // Belongs to mctx, which frees it; it stays valid when the struct is moved, because the object
  // mctx points to does not move.
  EVP_PKEY_CTX* pctx = nullptr;
};

signing_context signer(int pad) {
  signing_context s{pkey_of(certtool_rsa_key()), mctx_ptr(EVP_MD_CTX_new())};
  // EXPECT is used because this function returns a value, and ASSERT works only in functions
  // returning void. After a failure the caller still gets the context.
  EXPECT_EQ(EVP_DigestSignInit(s.mctx.get(), &s.pctx, EVP_sha256(), nullptr, s.pkey.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(s.pctx, pad), 1);
  return s;
}

TEST_F(RsaParamsTest, ItemSignerSetsPssIdentifiersOnly) {
  signing_context pkcs1 = signer(RSA_PAD_PKCS1);
  algor_ptr a1(X509_ALGOR_new()), a2(X509_ALGOR_new());
  // The result 2 tells the ASN.1 signer to go on and fill in the identifiers itself, so both must
  // come back untouched.
  EXPECT_EQ(rsa_item_sign(pkcs1.mctx.get(), nullptr, nullptr, a1.get(), a2.get(), nullptr), 2);
  EXPECT_EQ(OBJ_obj2nid(a1->algorithm), 0);
  EXPECT_EQ(OBJ_obj2nid(a2->algorithm), 0);
  EXPECT_EQ(a1->parameter, nullptr);

  signing_context pss = signer(RSA_PAD_PSS);
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(pss.pctx, PSS_SALT_DIGEST), 1);
  // The result 3 means that the identifiers are already set and only the signing is left.
  EXPECT_EQ(rsa_item_sign(pss.mctx.get(), nullptr, nullptr, a1.get(), a2.get(), nullptr), 3);
  EXPECT_EQ(OBJ_obj2nid(a1->algorithm), EVP_PKEY_RSA_PSS);
  EXPECT_EQ(X509_ALGOR_cmp(a1.get(), a2.get()), 0);
  pss_ptr params(rsa_pss_decode(a1.get()));
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(qz_test::hex(der_of(params.get())), pss_sha256_32_built);

  // The identifier sets a verifier up, and the signature made with the
  // same settings verifies there.
  const bytes msg = qz_test::text_bytes("to be signed");
  bytes sig(256);
  size_t siglen = sig.size();
  ASSERT_EQ(EVP_DigestSign(pss.mctx.get(), sig.data(), &siglen, msg.data(), msg.size()), 1);
  mctx_ptr vctx(EVP_MD_CTX_new());
  // Here 2 means that the context is ready and the caller should do the verification. The padding,
  // digest and salt all come from a1; nothing is set on vctx by hand.
  ASSERT_EQ(rsa_item_verify(vctx.get(), nullptr, nullptr, a1.get(), nullptr, pss.pkey.get()), 2);
  EXPECT_EQ(EVP_DigestVerify(vctx.get(), sig.data(), siglen, msg.data(), msg.size()), 1);

  algor_ptr plain(X509_ALGOR_new());
  X509_ALGOR_set0(plain.get(), OBJ_nid2obj(668), V_ASN1_NULL, nullptr);
  // 668 is the identifier that PKCS #1 v1.5 signatures carry, and this slot handles PSS only.
  EXPECT_EQ(rsa_item_verify(vctx.get(), nullptr, nullptr, plain.get(), nullptr, pss.pkey.get()), -1);
  EXPECT_EQ(last_rsa_reason(), RSA_R_UNSUPPORTED_SIGNATURE_TYPE);
}

// The item signer and verifier of the ASN.1 family reach the slots: a PSS
// context yields RSASSA-PSS identifiers, and the verifier takes its
// settings from them.
TEST_F(RsaParamsTest, ItemsSignAndVerifyWithPss) {
  for (int pad : {RSA_PAD_PKCS1, RSA_PAD_PSS}) {
    signing_context s = signer(pad);
    algor_ptr data = pss_algorithm(pss_sha256_32);  // any item will do
    algor_ptr a1(X509_ALGOR_new()), a2(X509_ALGOR_new());
    ASN1_BIT_STRING* sig = ASN1_BIT_STRING_new();
    // For PKCS #1 the generic signer writes the identifiers, for PSS the RSA slot does; the checks
    // below expect both copies to match either way.
    EXPECT_GT(ASN1_item_sign_ctx(X509_ALGOR_item(), a1.get(), a2.get(), sig, data.get(), s.mctx.get()), 0);
    EXPECT_EQ(OBJ_obj2nid(a1->algorithm), pad == RSA_PAD_PSS ? EVP_PKEY_RSA_PSS : 668);
    EXPECT_EQ(X509_ALGOR_cmp(a1.get(), a2.get()), 0);
    EXPECT_EQ(ASN1_item_verify(X509_ALGOR_item(), a1.get(), sig, data.get(), s.pkey.get()), 1) << pad;
    // One changed bit must spoil the signature. The verifier may answer with 0 or a negative
    // value, so the check is only that it is not 1.
    sig->data[10] ^= 1;
    EXPECT_NE(ASN1_item_verify(X509_ALGOR_item(), a1.get(), sig, data.get(), s.pkey.get()), 1) << pad;
    // The refused signature may leave errors in the queue, which must not reach the next round.
    ERR_clear_error();
    ASN1_BIT_STRING_free(sig);
  }
}

TEST_F(RsaParamsTest, VerifierWithoutKeyChecksTheDigest) {
  signing_context s = signer(RSA_PAD_PSS);
  algor_ptr sha1_params = pss_algorithm("3000");
  // With no message context and no key, the parameters are applied to a context that already has
  // its digest. The empty sequence means SHA-1 while the context uses SHA-256, so it is refused
  // rather than switched over.
  EXPECT_EQ(rsa_pss_to_ctx(nullptr, s.pctx, sha1_params.get(), nullptr), -1);
  EXPECT_EQ(last_rsa_reason(), RSA_R_DIGEST_DOES_NOT_MATCH);
  algor_ptr sha256_params = pss_algorithm(pss_sha256_32);
  EXPECT_EQ(rsa_pss_to_ctx(nullptr, s.pctx, sha256_params.get(), nullptr), 1);
  int saltlen = 0;
  ASSERT_EQ(EVP_PKEY_CTX_get_rsa_pss_saltlen(s.pctx, &saltlen), 1);
  // The salt length was taken from the parameters; the test never set it on this context.
  EXPECT_EQ(saltlen, 32);
}

TEST_F(RsaParamsTest, SignatureInformation) {
  struct row {
    const char* params;
    int mdnid;
    int secbits;
    uint32_t flags;
  };
  // The security bits are half the digest's length: 128 for SHA-256 and 80 for SHA-1. The second
  // row differs from the first in its salt alone, 20 instead of 32, and loses the TLS flag, which
  // needs a salt as long as the digest. SHA-1 with its matching salt of 20 does not get it either.
  const row rows[] = {
      {pss_sha256_32, 672, 128, X509_SIG_INFO_TLS},
      // SHA-256 and MGF1-SHA-256 with the default salt of 20
      {"302fa00f300d06096086480165030402010500a11c301a06092a864886f70d010108300d06096086480165030402010500",
       672, 128, 0},
      {"3000", 64, 80, 0},
  };
  for (const row& r : rows) {
    algor_ptr alg = pss_algorithm(r.params);
    x509_sig_info_st info{};
    ASSERT_EQ(rsa_sig_info_set(&info, alg.get(), nullptr), 1);
    EXPECT_EQ(info.mdnid, r.mdnid);
    EXPECT_EQ(info.pknid, EVP_PKEY_RSA_PSS);
    EXPECT_EQ(info.secbits, r.secbits);
    EXPECT_EQ(info.flags, r.flags) << r.params;
  }
  algor_ptr plain(X509_ALGOR_new());
  X509_ALGOR_set0(plain.get(), OBJ_nid2obj(668), V_ASN1_NULL, nullptr);
  x509_sig_info_st info{};
  // An identifier other than RSASSA-PSS is refused, so no information is derived from a plain RSA
  // signature here.
  EXPECT_EQ(rsa_sig_info_set(&info, plain.get(), nullptr), 0);
}

TEST_F(RsaParamsTest, OaepParametersRoundTrip) {
  // SHA-256, MGF1 with SHA-256, label 010203
  bytes der = qz_test::unhex(
      "3043a00f300d06096086480165030402010500a11c301a06092a864886f70d010108300d06096086480165030402010500"
      "a212301006092a864886f70d0101090403010203");
  // The decoder moves p past what it has read, so it works on a copy of the pointer.
  const unsigned char* p = der.data();
  RSA_OAEP_PARAMS* oaep = d2i_RSA_OAEP_PARAMS(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(oaep, nullptr);
  EXPECT_EQ(OBJ_obj2nid(oaep->pSourceFunc->algorithm), 935);
  bytes again(static_cast<size_t>(i2d_RSA_OAEP_PARAMS(oaep, nullptr)));
  unsigned char* q = again.data();
  i2d_RSA_OAEP_PARAMS(oaep, &q);
  // Encoding must give back the very same bytes, including the NULL parameters of the digests,
  // which the parameters built by this library leave out.
  EXPECT_EQ(again, der);
  RSA_OAEP_PARAMS_free(oaep);
}

}  // namespace
