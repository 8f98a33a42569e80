// DH method records built by applications: heap records whose name is an
// owned copy.
#include "crypto/dh/dh_local.h"

namespace {

constexpr const char source_path[] = "crypto/dh/dh_meth";

}  // namespace

extern "C" DH_METHOD* DH_meth_new(const char* name, int flags) {
  auto* meth = static_cast<DH_METHOD*>(CRYPTO_zalloc(sizeof(DH_METHOD), source_path, __LINE__));
  if (meth != nullptr) {
    meth->flags = flags;
    meth->name = CRYPTO_strdup(name, source_path, __LINE__);
    if (meth->name != nullptr) return meth;
    CRYPTO_free(meth, source_path, __LINE__);
  }
  dh_raise(DH_F_DH_METH_NEW, ERR_R_MALLOC_FAILURE, source_path);
  return nullptr;
}

extern "C" DH_METHOD* DH_meth_dup(const DH_METHOD* meth) {
  auto* copy = static_cast<DH_METHOD*>(CRYPTO_malloc(sizeof(DH_METHOD), source_path, __LINE__));
  if (copy != nullptr) {
    *copy = *meth;
    copy->name = CRYPTO_strdup(meth->name, source_path, __LINE__);
    if (copy->name != nullptr) return copy;
    CRYPTO_free(copy, source_path, __LINE__);
  }
  dh_raise(DH_F_DH_METH_DUP, ERR_R_MALLOC_FAILURE, source_path);
  return nullptr;
}

extern "C" void DH_meth_free(DH_METHOD* meth) {
  if (meth == nullptr) return;
  CRYPTO_free(meth->name, source_path, __LINE__);
  CRYPTO_free(meth, source_path, __LINE__);
}

extern "C" const char* DH_meth_get0_name(const DH_METHOD* meth) { return meth->name; }

extern "C" int DH_meth_set1_name(DH_METHOD* meth, const char* name) {
  char* copy = CRYPTO_strdup(name, source_path, __LINE__);
  if (copy == nullptr) {
    dh_raise(DH_F_DH_METH_SET1_NAME, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  CRYPTO_free(meth->name, source_path, __LINE__);
  meth->name = copy;
  return 1;
}

extern "C" int DH_meth_get_flags(const DH_METHOD* meth) { return meth->flags; }

extern "C" int DH_meth_set_flags(DH_METHOD* meth, int flags) {
  meth->flags = flags;
  return 1;
}

extern "C" void* DH_meth_get0_app_data(const DH_METHOD* meth) { return meth->app_data; }

extern "C" int DH_meth_set0_app_data(DH_METHOD* meth, void* app_data) {
  meth->app_data = static_cast<char*>(app_data);
  return 1;
}

extern "C" decltype(DH_METHOD::generate_key) DH_meth_get_generate_key(const DH_METHOD* meth) {
  return meth->generate_key;
}

extern "C" int DH_meth_set_generate_key(DH_METHOD* meth, decltype(DH_METHOD::generate_key) fn) {
  meth->generate_key = fn;
  return 1;
}

extern "C" decltype(DH_METHOD::compute_key) DH_meth_get_compute_key(const DH_METHOD* meth) {
  return meth->compute_key;
}

extern "C" int DH_meth_set_compute_key(DH_METHOD* meth, decltype(DH_METHOD::compute_key) fn) {
  meth->compute_key = fn;
  return 1;
}

extern "C" decltype(DH_METHOD::bn_mod_exp) DH_meth_get_bn_mod_exp(const DH_METHOD* meth) {
  return meth->bn_mod_exp;
}

extern "C" int DH_meth_set_bn_mod_exp(DH_METHOD* meth, decltype(DH_METHOD::bn_mod_exp) fn) {
  meth->bn_mod_exp = fn;
  return 1;
}

extern "C" decltype(DH_METHOD::init) DH_meth_get_init(const DH_METHOD* meth) { return meth->init; }

extern "C" int DH_meth_set_init(DH_METHOD* meth, decltype(DH_METHOD::init) fn) {
  meth->init = fn;
  return 1;
}

extern "C" decltype(DH_METHOD::finish) DH_meth_get_finish(const DH_METHOD* meth) {
  return meth->finish;
}

extern "C" int DH_meth_set_finish(DH_METHOD* meth, decltype(DH_METHOD::finish) fn) {
  meth->finish = fn;
  return 1;
}

extern "C" decltype(DH_METHOD::generate_params) DH_meth_get_generate_params(
    const DH_METHOD* meth) {
  return meth->generate_params;
}

extern "C" int DH_meth_set_generate_params(DH_METHOD* meth,
                                           decltype(DH_METHOD::generate_params) fn) {
  meth->generate_params = fn;
  return 1;
}
