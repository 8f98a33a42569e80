// DSA method records built by applications: heap records whose name is an
// owned copy.
#include "crypto/dsa/dsa_local.h"
#include "crypto/meth_record.h"

namespace {

// Creates, copies, renames and frees method records by handing them to the shared record helpers.
// Calls that can fail also pass the DSA library code and their own function code, so that an error
// is reported under the public function's name. The rest is plain access to members of the record.
constexpr const char source_path[] = "crypto/dsa/dsa_meth";

}  // namespace

extern "C" {

DSA_METHOD* DSA_meth_new(const char* name, int flags) {
  return tolv::meth_record_new<DSA_METHOD>(name, flags,
                                           {ERR_LIB_DSA, DSA_F_DSA_METH_NEW, source_path});
}

DSA_METHOD* DSA_meth_dup(const DSA_METHOD* meth) {
  return tolv::meth_record_dup(meth, {ERR_LIB_DSA, DSA_F_DSA_METH_DUP, source_path});
}

void DSA_meth_free(DSA_METHOD* meth) { tolv::meth_record_free(meth, source_path); }

// Lends the record's own name: the caller must not free it or use it after the record is gone.
const char* DSA_meth_get0_name(const DSA_METHOD* meth) { return meth->name; }

int DSA_meth_set1_name(DSA_METHOD* meth, const char* name) {
  return tolv::meth_record_set1_name(meth, name,
                                     {ERR_LIB_DSA, DSA_F_DSA_METH_SET1_NAME, source_path});
}

// Each line names the record type, a getter, a setter and the member that the pair serves. A slot
// added to dsa_method needs its own line here before applications can reach it.
TOLV_METH_FIELD(DSA_METHOD, DSA_meth_get_flags, DSA_meth_set_flags, flags)
TOLV_METH_FIELD(DSA_METHOD, DSA_meth_get0_app_data, DSA_meth_set0_app_data, app_data)
TOLV_METH_FIELD(DSA_METHOD, DSA_meth_get_sign, DSA_meth_set_sign, dsa_do_sign)
TOLV_METH_FIELD(DSA_METHOD, DSA_meth_get_sign_setup, DSA_meth_set_sign_setup, dsa_sign_setup)
TOLV_METH_FIELD(DSA_METHOD, DSA_meth_get_verify, DSA_meth_set_verify, dsa_do_verify)
TOLV_METH_FIELD(DSA_METHOD, DSA_meth_get_mod_exp, DSA_meth_set_mod_exp, dsa_mod_exp)
TOLV_METH_FIELD(DSA_METHOD, DSA_meth_get_bn_mod_exp, DSA_meth_set_bn_mod_exp, bn_mod_exp)
TOLV_METH_FIELD(DSA_METHOD, DSA_meth_get_init, DSA_meth_set_init, init)
TOLV_METH_FIELD(DSA_METHOD, DSA_meth_get_finish, DSA_meth_set_finish, finish)
TOLV_METH_FIELD(DSA_METHOD, DSA_meth_get_paramgen, DSA_meth_set_paramgen, dsa_paramgen)
TOLV_METH_FIELD(DSA_METHOD, DSA_meth_get_keygen, DSA_meth_set_keygen, dsa_keygen)

}  // extern "C"
