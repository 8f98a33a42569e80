// Digest records built by applications and engines: heap records of the
// built-in layout; the builder owns nothing they point to.
#include "crypto/evp/evp_local.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char source_path[] = "crypto/evp/dmeth_lib";

}  // namespace

extern "C" EVP_MD* EVP_MD_meth_new(int md_type, int pkey_type) {
  auto* md = static_cast<EVP_MD*>(CRYPTO_zalloc(sizeof(EVP_MD), source_path, __LINE__));
  if (md != nullptr) {
    md->type = md_type;
    md->pkey_type = pkey_type;
  }
  return md;
}

extern "C" EVP_MD* EVP_MD_meth_dup(const EVP_MD* md) {
  auto* to = static_cast<EVP_MD*>(CRYPTO_malloc(sizeof(EVP_MD), source_path, __LINE__));
  if (to != nullptr) *to = *md;
  return to;
}

extern "C" void EVP_MD_meth_free(EVP_MD* md) { CRYPTO_free(md, source_path, __LINE__); }

extern "C" int EVP_MD_meth_set_input_blocksize(EVP_MD* md, int blocksize) {
  md->block_size = blocksize;
  return 1;
}

extern "C" int EVP_MD_meth_set_result_size(EVP_MD* md, int resultsize) {
  md->md_size = resultsize;
  return 1;
}

extern "C" int EVP_MD_meth_set_app_datasize(EVP_MD* md, int datasize) {
  md->ctx_size = datasize;
  return 1;
}

extern "C" int EVP_MD_meth_set_flags(EVP_MD* md, unsigned long flags) {
  md->flags = flags;
  return 1;
}

extern "C" int EVP_MD_meth_set_init(EVP_MD* md, decltype(EVP_MD::init) init) {
  md->init = init;
  return 1;
}

extern "C" int EVP_MD_meth_set_update(EVP_MD* md, decltype(EVP_MD::update) update) {
  md->update = update;
  return 1;
}

extern "C" int EVP_MD_meth_set_final(EVP_MD* md, decltype(EVP_MD::final) final) {
  md->final = final;
  return 1;
}

extern "C" int EVP_MD_meth_set_copy(EVP_MD* md, decltype(EVP_MD::copy) copy) {
  md->copy = copy;
  return 1;
}

extern "C" int EVP_MD_meth_set_cleanup(EVP_MD* md, decltype(EVP_MD::cleanup) cleanup) {
  md->cleanup = cleanup;
  return 1;
}

extern "C" int EVP_MD_meth_set_ctrl(EVP_MD* md, decltype(EVP_MD::md_ctrl) ctrl) {
  md->md_ctrl = ctrl;
  return 1;
}

extern "C" int EVP_MD_meth_get_input_blocksize(const EVP_MD* md) { return md->block_size; }
extern "C" int EVP_MD_meth_get_result_size(const EVP_MD* md) { return md->md_size; }
extern "C" int EVP_MD_meth_get_app_datasize(const EVP_MD* md) { return md->ctx_size; }
extern "C" unsigned long EVP_MD_meth_get_flags(const EVP_MD* md) { return md->flags; }
extern "C" decltype(EVP_MD::init) EVP_MD_meth_get_init(const EVP_MD* md) { return md->init; }
extern "C" decltype(EVP_MD::update) EVP_MD_meth_get_update(const EVP_MD* md) { return md->update; }
extern "C" decltype(EVP_MD::final) EVP_MD_meth_get_final(const EVP_MD* md) { return md->final; }
extern "C" decltype(EVP_MD::copy) EVP_MD_meth_get_copy(const EVP_MD* md) { return md->copy; }
extern "C" decltype(EVP_MD::cleanup) EVP_MD_meth_get_cleanup(const EVP_MD* md) {
  return md->cleanup;
}
extern "C" decltype(EVP_MD::md_ctrl) EVP_MD_meth_get_ctrl(const EVP_MD* md) { return md->md_ctrl; }
