// DSA method records built by applications: heap records whose name is an
// owned copy.
#include "crypto/dsa/dsa_local.h"

namespace {

constexpr const char source_path[] = "crypto/dsa/dsa_meth";

}  // namespace

extern "C" DSA_METHOD* DSA_meth_new(const char* name, int flags) {
  auto* meth = static_cast<DSA_METHOD*>(CRYPTO_zalloc(sizeof(DSA_METHOD), source_path, __LINE__));
  if (meth != nullptr) {
    meth->flags = flags;
    meth->name = CRYPTO_strdup(name, source_path, __LINE__);
    if (meth->name != nullptr) return meth;
    CRYPTO_free(meth, source_path, __LINE__);
  }
  dsa_raise(DSA_F_DSA_METH_NEW, ERR_R_MALLOC_FAILURE, source_path);
  return nullptr;
}

extern "C" DSA_METHOD* DSA_meth_dup(const DSA_METHOD* meth) {
  auto* copy = static_cast<DSA_METHOD*>(CRYPTO_malloc(sizeof(DSA_METHOD), source_path, __LINE__));
  if (copy != nullptr) {
    *copy = *meth;
    copy->name = CRYPTO_strdup(meth->name, source_path, __LINE__);
    if (copy->name != nullptr) return copy;
    CRYPTO_free(copy, source_path, __LINE__);
  }
  dsa_raise(DSA_F_DSA_METH_DUP, ERR_R_MALLOC_FAILURE, source_path);
  return nullptr;
}

extern "C" void DSA_meth_free(DSA_METHOD* meth) {
  if (meth == nullptr) return;
  CRYPTO_free(meth->name, source_path, __LINE__);
  CRYPTO_free(meth, source_path, __LINE__);
}

extern "C" const char* DSA_meth_get0_name(const DSA_METHOD* meth) { return meth->name; }

extern "C" int DSA_meth_set1_name(DSA_METHOD* meth, const char* name) {
  char* copy = CRYPTO_strdup(name, source_path, __LINE__);
  if (copy == nullptr) {
    dsa_raise(DSA_F_DSA_METH_SET1_NAME, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  CRYPTO_free(meth->name, source_path, __LINE__);
  meth->name = copy;
  return 1;
}

extern "C" int DSA_meth_get_flags(const DSA_METHOD* meth) { return meth->flags; }

extern "C" int DSA_meth_set_flags(DSA_METHOD* meth, int flags) {
  meth->flags = flags;
  return 1;
}

extern "C" void* DSA_meth_get0_app_data(const DSA_METHOD* meth) { return meth->app_data; }

extern "C" int DSA_meth_set0_app_data(DSA_METHOD* meth, void* app_data) {
  meth->app_data = app_data;
  return 1;
}

extern "C" decltype(DSA_METHOD::dsa_do_sign) DSA_meth_get_sign(const DSA_METHOD* meth) {
  return meth->dsa_do_sign;
}

extern "C" int DSA_meth_set_sign(DSA_METHOD* meth, decltype(DSA_METHOD::dsa_do_sign) fn) {
  meth->dsa_do_sign = fn;
  return 1;
}

extern "C" decltype(DSA_METHOD::dsa_sign_setup) DSA_meth_get_sign_setup(const DSA_METHOD* meth) {
  return meth->dsa_sign_setup;
}

extern "C" int DSA_meth_set_sign_setup(DSA_METHOD* meth, decltype(DSA_METHOD::dsa_sign_setup) fn) {
  meth->dsa_sign_setup = fn;
  return 1;
}

extern "C" decltype(DSA_METHOD::dsa_do_verify) DSA_meth_get_verify(const DSA_METHOD* meth) {
  return meth->dsa_do_verify;
}

extern "C" int DSA_meth_set_verify(DSA_METHOD* meth, decltype(DSA_METHOD::dsa_do_verify) fn) {
  meth->dsa_do_verify = fn;
  return 1;
}

extern "C" decltype(DSA_METHOD::dsa_mod_exp) DSA_meth_get_mod_exp(const DSA_METHOD* meth) {
  return meth->dsa_mod_exp;
}

extern "C" int DSA_meth_set_mod_exp(DSA_METHOD* meth, decltype(DSA_METHOD::dsa_mod_exp) fn) {
  meth->dsa_mod_exp = fn;
  return 1;
}

extern "C" decltype(DSA_METHOD::bn_mod_exp) DSA_meth_get_bn_mod_exp(const DSA_METHOD* meth) {
  return meth->bn_mod_exp;
}

extern "C" int DSA_meth_set_bn_mod_exp(DSA_METHOD* meth, decltype(DSA_METHOD::bn_mod_exp) fn) {
  meth->bn_mod_exp = fn;
  return 1;
}

extern "C" decltype(DSA_METHOD::init) DSA_meth_get_init(const DSA_METHOD* meth) {
  return meth->init;
}

extern "C" int DSA_meth_set_init(DSA_METHOD* meth, decltype(DSA_METHOD::init) fn) {
  meth->init = fn;
  return 1;
}

extern "C" decltype(DSA_METHOD::finish) DSA_meth_get_finish(const DSA_METHOD* meth) {
  return meth->finish;
}

extern "C" int DSA_meth_set_finish(DSA_METHOD* meth, decltype(DSA_METHOD::finish) fn) {
  meth->finish = fn;
  return 1;
}

extern "C" decltype(DSA_METHOD::dsa_paramgen) DSA_meth_get_paramgen(const DSA_METHOD* meth) {
  return meth->dsa_paramgen;
}

extern "C" int DSA_meth_set_paramgen(DSA_METHOD* meth, decltype(DSA_METHOD::dsa_paramgen) fn) {
  meth->dsa_paramgen = fn;
  return 1;
}

extern "C" decltype(DSA_METHOD::dsa_keygen) DSA_meth_get_keygen(const DSA_METHOD* meth) {
  return meth->dsa_keygen;
}

extern "C" int DSA_meth_set_keygen(DSA_METHOD* meth, decltype(DSA_METHOD::dsa_keygen) fn) {
  meth->dsa_keygen = fn;
  return 1;
}
