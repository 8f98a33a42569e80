// DH method records built by applications: heap records whose name is an
// owned copy.
#include "crypto/dh/dh_local.h"
#include "crypto/meth_record.h"

namespace {

// Gives applications C functions to create, duplicate, edit and free a DH_METHOD, with creation,
// duplication, naming and release handed to the shared meth_record helpers. Calls that can fail
// pass those helpers the DH library code, their own function code and the source path, so an error
// is reported under the DH name.
constexpr const char source_path[] = "crypto/dh/dh_meth";

}  // namespace

extern "C" {

DH_METHOD* DH_meth_new(const char* name, int flags) {
  return tolv::meth_record_new<DH_METHOD>(name, flags, {ERR_LIB_DH, DH_F_DH_METH_NEW, source_path});
}

DH_METHOD* DH_meth_dup(const DH_METHOD* meth) {
  return tolv::meth_record_dup(meth, {ERR_LIB_DH, DH_F_DH_METH_DUP, source_path});
}

void DH_meth_free(DH_METHOD* meth) { tolv::meth_record_free(meth, source_path); }

// The pointer belongs to the record; callers must not free it or keep it past a rename or release.
const char* DH_meth_get0_name(const DH_METHOD* meth) { return meth->name; }

int DH_meth_set1_name(DH_METHOD* meth, const char* name) {
  return tolv::meth_record_set1_name(meth, name, {ERR_LIB_DH, DH_F_DH_METH_SET1_NAME, source_path});
}

void* DH_meth_get0_app_data(const DH_METHOD* meth) { return meth->app_data; }

int DH_meth_set0_app_data(DH_METHOD* meth, void* app_data) {
  // Stores the caller's pointer as it is; the cast only fits it to the field's type.
  meth->app_data = static_cast<char*>(app_data);
  return 1;
}

// Each line ties a getter name and a setter name to one field of the record.
TOLV_METH_FIELD(DH_METHOD, DH_meth_get_flags, DH_meth_set_flags, flags)
TOLV_METH_FIELD(DH_METHOD, DH_meth_get_generate_key, DH_meth_set_generate_key, generate_key)
TOLV_METH_FIELD(DH_METHOD, DH_meth_get_compute_key, DH_meth_set_compute_key, compute_key)
TOLV_METH_FIELD(DH_METHOD, DH_meth_get_bn_mod_exp, DH_meth_set_bn_mod_exp, bn_mod_exp)
TOLV_METH_FIELD(DH_METHOD, DH_meth_get_init, DH_meth_set_init, init)
TOLV_METH_FIELD(DH_METHOD, DH_meth_get_finish, DH_meth_set_finish, finish)
TOLV_METH_FIELD(DH_METHOD, DH_meth_get_generate_params, DH_meth_set_generate_params,
                generate_params)

}  // extern "C"
