// The identifier of a cipher's algorithm identifier and the parameter
// handling by record and mode.
#include "crypto/evp/cipher_fixtures.h"
#include "crypto/evp/digest_fixtures.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"

namespace {

using namespace evp_test;

using CipherParamsTest = qz_test::OpenerTest;

TEST_F(CipherParamsTest, AlgorithmIdentifierOfTheRecord) {
  const struct {
    int nid;
    int type;
  } cases[] = {
      {655, 429},  // AES-256-CFB8: the CFB base
      {650, 421},  // AES-128-CFB1
      {98, 37},    // RC2-40-CBC
      {659, 30},   // DES-EDE3-CFB8
      {97, 5},     // RC4-40
      {419, 419},  // AES-128-CBC has its own OID
      {904, 0},    // AES-128-CTR has none
      {5001, 0},   // no object at all
  };
  for (const auto& c : cases) {
    toy_cipher toy(16, EVP_CIPH_CBC_MODE, 16, c.nid);
    EXPECT_EQ(EVP_CIPHER_type(toy.get()), c.type) << c.nid;
  }
}

struct handler {
  static inline int result = 0;
  static int params(EVP_CIPHER_CTX*, ASN1_TYPE*) { return result; }
};

// The record's handler first, then the default handling by mode, else
// nothing; failures say whether the mode has no parameters of this form.
TEST_F(CipherParamsTest, ParametersByHandlerAndMode) {
  const struct {
    unsigned long flags;
    bool with_handler;
    int handler_result;
    int result;
    int reason;
  } cases[] = {
      {EVP_CIPH_GCM_MODE | EVP_CIPH_FLAG_DEFAULT_ASN1 | EVP_CIPH_CUSTOM_IV, false, 0, -1,
       EVP_R_UNSUPPORTED_CIPHER},
      {EVP_CIPH_OCB_MODE | EVP_CIPH_FLAG_DEFAULT_ASN1 | EVP_CIPH_CUSTOM_IV, false, 0, -1,
       EVP_R_UNSUPPORTED_CIPHER},
      {EVP_CIPH_XTS_MODE | EVP_CIPH_FLAG_DEFAULT_ASN1 | EVP_CIPH_CUSTOM_IV, false, 0, -1,
       EVP_R_UNSUPPORTED_CIPHER},
      {EVP_CIPH_CCM_MODE | EVP_CIPH_FLAG_DEFAULT_ASN1 | EVP_CIPH_CUSTOM_IV, false, 0, -1,
       EVP_R_UNSUPPORTED_CIPHER},
      {EVP_CIPH_CTR_MODE, false, 0, -1, EVP_R_CIPHER_PARAMETER_ERROR},
      {EVP_CIPH_WRAP_MODE | EVP_CIPH_FLAG_DEFAULT_ASN1 | EVP_CIPH_CUSTOM_IV, false, 0, 1, 0},
      {EVP_CIPH_CBC_MODE, true, 2, 2, 0},
      {EVP_CIPH_CBC_MODE, true, 0, 0, EVP_R_CIPHER_PARAMETER_ERROR},
      {EVP_CIPH_CBC_MODE, true, -7, -1, EVP_R_CIPHER_PARAMETER_ERROR},
      {EVP_CIPH_CBC_MODE | EVP_CIPH_FLAG_DEFAULT_ASN1, true, -2, -1, EVP_R_UNSUPPORTED_CIPHER},
  };
  ASN1_TYPE* type = ASN1_TYPE_new();
  for (const auto& c : cases) {
    toy_cipher toy(8, c.flags, 8);
    if (c.with_handler) {
      EVP_CIPHER_meth_set_set_asn1_params(toy.get(), handler::params);
      EVP_CIPHER_meth_set_get_asn1_params(toy.get(), handler::params);
    }
    handler::result = c.handler_result;
    auto ctx = new_cipher_ctx();
    EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), toy.get(), nullptr, toy_key, toy_iv), 1);
    EXPECT_EQ(EVP_CIPHER_param_to_asn1(ctx.get(), type), c.result) << std::hex << c.flags;
    EXPECT_EQ(last_function(), c.reason != 0 ? EVP_F_EVP_CIPHER_PARAM_TO_ASN1 : 0);
    EXPECT_EQ(last_reason(), c.reason);
    EXPECT_EQ(EVP_CIPHER_asn1_to_param(ctx.get(), type), c.result) << std::hex << c.flags;
    EXPECT_EQ(last_function(), c.reason != 0 ? EVP_F_EVP_CIPHER_ASN1_TO_PARAM : 0);
    EXPECT_EQ(last_reason(), c.reason);
  }
  ASN1_TYPE_free(type);
}

// The CMS triple-DES key wrap writes an ASN.1 NULL; the default handlers
// need a value to work on.
TEST_F(CipherParamsTest, WrapParametersAndMissingValues) {
  toy_cipher cms_wrap(8, EVP_CIPH_WRAP_MODE | EVP_CIPH_FLAG_DEFAULT_ASN1 | EVP_CIPH_CUSTOM_IV, 8,
                      246);
  toy_cipher cbc(16, EVP_CIPH_CBC_MODE | EVP_CIPH_FLAG_DEFAULT_ASN1);
  auto ctx = new_cipher_ctx();
  EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), cms_wrap.get(), nullptr, toy_key, nullptr), 1);
  ASN1_TYPE* type = ASN1_TYPE_new();
  EXPECT_EQ(EVP_CIPHER_param_to_asn1(ctx.get(), type), 1);
  EXPECT_EQ(type->type, V_ASN1_NULL);
  ASN1_TYPE_free(type);

  ASSERT_EQ(EVP_EncryptInit(ctx.get(), cbc.get(), toy_key, toy_iv), 1);
  EXPECT_EQ(EVP_CIPHER_set_asn1_iv(ctx.get(), nullptr), 0);
  EXPECT_EQ(EVP_CIPHER_get_asn1_iv(ctx.get(), nullptr), 0);
}

}  // namespace
