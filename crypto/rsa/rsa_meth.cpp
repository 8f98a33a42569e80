// Method records that applications assemble themselves.
#include <cstring>

#include "crypto/rsa/rsa_local.h"

namespace {

constexpr const char* source_path = "crypto/rsa/rsa_meth";

}  // namespace

extern "C" {

RSA_METHOD* RSA_meth_new(const char* name, int flags) {
  auto* meth = static_cast<RSA_METHOD*>(CRYPTO_zalloc(sizeof(RSA_METHOD), source_path, __LINE__));
  if (meth != nullptr) {
    meth->flags = flags;
    meth->name = CRYPTO_strdup(name, source_path, __LINE__);
    if (meth->name != nullptr) return meth;
    CRYPTO_free(meth, source_path, __LINE__);
  }
  rsa_raise(RSA_F_RSA_METH_NEW, ERR_R_MALLOC_FAILURE, source_path);
  return nullptr;
}

void RSA_meth_free(RSA_METHOD* meth) {
  if (meth == nullptr) return;
  CRYPTO_free(meth->name, source_path, __LINE__);
  CRYPTO_free(meth, source_path, __LINE__);
}

RSA_METHOD* RSA_meth_dup(const RSA_METHOD* meth) {
  auto* ret = static_cast<RSA_METHOD*>(CRYPTO_malloc(sizeof(RSA_METHOD), source_path, __LINE__));
  if (ret != nullptr) {
    std::memcpy(ret, meth, sizeof(RSA_METHOD));
    ret->name = CRYPTO_strdup(meth->name, source_path, __LINE__);
    if (ret->name != nullptr) return ret;
    CRYPTO_free(ret, source_path, __LINE__);
  }
  rsa_raise(RSA_F_RSA_METH_DUP, ERR_R_MALLOC_FAILURE, source_path);
  return nullptr;
}

const char* RSA_meth_get0_name(const RSA_METHOD* meth) { return meth->name; }

int RSA_meth_set1_name(RSA_METHOD* meth, const char* name) {
  char* copy = CRYPTO_strdup(name, source_path, __LINE__);
  if (copy == nullptr) {
    rsa_raise(RSA_F_RSA_METH_SET1_NAME, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  CRYPTO_free(meth->name, source_path, __LINE__);
  meth->name = copy;
  return 1;
}

#define QZ_RSA_METH_FIELD(type, getter, setter, field) \
  type getter(const RSA_METHOD* meth) { return meth->field; } \
  int setter(RSA_METHOD* meth, type value) {                  \
    meth->field = value;                                      \
    return 1;                                                 \
  }

QZ_RSA_METH_FIELD(int, RSA_meth_get_flags, RSA_meth_set_flags, flags)
QZ_RSA_METH_FIELD(void*, RSA_meth_get0_app_data, RSA_meth_set0_app_data, app_data)
QZ_RSA_METH_FIELD(RSA_cipher_fn, RSA_meth_get_pub_enc, RSA_meth_set_pub_enc, pub_enc)
QZ_RSA_METH_FIELD(RSA_cipher_fn, RSA_meth_get_pub_dec, RSA_meth_set_pub_dec, pub_dec)
QZ_RSA_METH_FIELD(RSA_cipher_fn, RSA_meth_get_priv_enc, RSA_meth_set_priv_enc, priv_enc)
QZ_RSA_METH_FIELD(RSA_cipher_fn, RSA_meth_get_priv_dec, RSA_meth_set_priv_dec, priv_dec)
QZ_RSA_METH_FIELD(RSA_mod_exp_fn, RSA_meth_get_mod_exp, RSA_meth_set_mod_exp, mod_exp)
QZ_RSA_METH_FIELD(RSA_bn_mod_exp_fn, RSA_meth_get_bn_mod_exp, RSA_meth_set_bn_mod_exp, bn_mod_exp)
QZ_RSA_METH_FIELD(RSA_key_fn, RSA_meth_get_init, RSA_meth_set_init, init)
QZ_RSA_METH_FIELD(RSA_key_fn, RSA_meth_get_finish, RSA_meth_set_finish, finish)
QZ_RSA_METH_FIELD(RSA_sign_fn, RSA_meth_get_sign, RSA_meth_set_sign, sign)
QZ_RSA_METH_FIELD(RSA_verify_fn, RSA_meth_get_verify, RSA_meth_set_verify, verify)
QZ_RSA_METH_FIELD(RSA_keygen_fn, RSA_meth_get_keygen, RSA_meth_set_keygen, keygen)
QZ_RSA_METH_FIELD(RSA_multi_prime_keygen_fn, RSA_meth_get_multi_prime_keygen,
                  RSA_meth_set_multi_prime_keygen, multi_prime_keygen)

#undef QZ_RSA_METH_FIELD

}  // extern "C"
