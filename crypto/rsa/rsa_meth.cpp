// Method records that applications assemble themselves.
#include "crypto/meth_record.h"
#include "crypto/rsa/rsa_local.h"

namespace {

// Exposes RSA_METHOD records to applications as C functions for creating, copying, naming, editing
// and freeing them. Creation, duplication, renaming and freeing forward to the meth_record
// templates, and those that can fail pass along an RSA error origin. The remaining fields are
// reached through getter and setter pairs generated by one macro.
constexpr const char* source_path = "crypto/rsa/rsa_meth";

}  // namespace

extern "C" {

// The braced triple names the library, function and source path, so a failure inside the shared
// template is reported as coming from this function.
RSA_METHOD* RSA_meth_new(const char* name, int flags) {
  return tolv::meth_record_new<RSA_METHOD>(name, flags,
                                           {ERR_LIB_RSA, RSA_F_RSA_METH_NEW, source_path});
}

void RSA_meth_free(RSA_METHOD* meth) { tolv::meth_record_free(meth, source_path); }

RSA_METHOD* RSA_meth_dup(const RSA_METHOD* meth) {
  return tolv::meth_record_dup(meth, {ERR_LIB_RSA, RSA_F_RSA_METH_DUP, source_path});
}

// Hands out the record's own pointer, not a copy, so the caller must not free it; meth must not be
// null, as it is dereferenced unchecked.
const char* RSA_meth_get0_name(const RSA_METHOD* meth) { return meth->name; }

int RSA_meth_set1_name(RSA_METHOD* meth, const char* name) {
  return tolv::meth_record_set1_name(meth, name,
                                     {ERR_LIB_RSA, RSA_F_RSA_METH_SET1_NAME, source_path});
}

// A field added to rsa_meth_st needs its own line here to be reachable by applications.
TOLV_METH_FIELD(RSA_METHOD, RSA_meth_get_flags, RSA_meth_set_flags, flags)
TOLV_METH_FIELD(RSA_METHOD, RSA_meth_get0_app_data, RSA_meth_set0_app_data, app_data)
TOLV_METH_FIELD(RSA_METHOD, RSA_meth_get_pub_enc, RSA_meth_set_pub_enc, pub_enc)
TOLV_METH_FIELD(RSA_METHOD, RSA_meth_get_pub_dec, RSA_meth_set_pub_dec, pub_dec)
TOLV_METH_FIELD(RSA_METHOD, RSA_meth_get_priv_enc, RSA_meth_set_priv_enc, priv_enc)
TOLV_METH_FIELD(RSA_METHOD, RSA_meth_get_priv_dec, RSA_meth_set_priv_dec, priv_dec)
TOLV_METH_FIELD(RSA_METHOD, RSA_meth_get_mod_exp, RSA_meth_set_mod_exp, mod_exp)
TOLV_METH_FIELD(RSA_METHOD, RSA_meth_get_bn_mod_exp, RSA_meth_set_bn_mod_exp, bn_mod_exp)
TOLV_METH_FIELD(RSA_METHOD, RSA_meth_get_init, RSA_meth_set_init, init)
TOLV_METH_FIELD(RSA_METHOD, RSA_meth_get_finish, RSA_meth_set_finish, finish)
TOLV_METH_FIELD(RSA_METHOD, RSA_meth_get_sign, RSA_meth_set_sign, sign)
TOLV_METH_FIELD(RSA_METHOD, RSA_meth_get_verify, RSA_meth_set_verify, verify)
TOLV_METH_FIELD(RSA_METHOD, RSA_meth_get_keygen, RSA_meth_set_keygen, keygen)
TOLV_METH_FIELD(RSA_METHOD, RSA_meth_get_multi_prime_keygen, RSA_meth_set_multi_prime_keygen,
                multi_prime_keygen)

}  // extern "C"
