// Digest records built by applications and engines: heap records of the
// built-in layout; the builder owns nothing they point to.
#include "crypto/evp/evp_local.h"
#include "crypto/meth_record.h"
#include "tolvane/crypto.h"

namespace {

// Creates, copies and frees EVP_MD records on the heap and names a getter and a setter for each
// field a builder may fill, through TOLV_METH_FIELD. A record starts in EVP_MD_meth_new or
// EVP_MD_meth_dup, takes its sizes, flags and callbacks from the setters, and ends in
// EVP_MD_meth_free.
constexpr const char source_path[] = "crypto/evp/dmeth_lib";

}  // namespace

extern "C" EVP_MD* EVP_MD_meth_new(int md_type, int pkey_type) {
  // Zeroed memory leaves every size, flag and callback that is not set later at zero or null.
  auto* md = static_cast<EVP_MD*>(CRYPTO_zalloc(sizeof(EVP_MD), source_path, __LINE__));
  if (md != nullptr) {
    md->type = md_type;
    md->pkey_type = pkey_type;
  }
  return md;
}

extern "C" EVP_MD* EVP_MD_meth_dup(const EVP_MD* md) {
  auto* to = static_cast<EVP_MD*>(CRYPTO_malloc(sizeof(EVP_MD), source_path, __LINE__));
  // A member-by-member copy: the new record shares whatever the source's pointers refer to, and md
  // must not be null.
  if (to != nullptr) *to = *md;
  return to;
}

extern "C" void EVP_MD_meth_free(EVP_MD* md) { CRYPTO_free(md, source_path, __LINE__); }

extern "C" {

TOLV_METH_FIELD(EVP_MD, EVP_MD_meth_get_input_blocksize, EVP_MD_meth_set_input_blocksize,
                block_size)
TOLV_METH_FIELD(EVP_MD, EVP_MD_meth_get_result_size, EVP_MD_meth_set_result_size, md_size)
TOLV_METH_FIELD(EVP_MD, EVP_MD_meth_get_app_datasize, EVP_MD_meth_set_app_datasize, ctx_size)
TOLV_METH_FIELD(EVP_MD, EVP_MD_meth_get_flags, EVP_MD_meth_set_flags, flags)
TOLV_METH_FIELD(EVP_MD, EVP_MD_meth_get_init, EVP_MD_meth_set_init, init)
TOLV_METH_FIELD(EVP_MD, EVP_MD_meth_get_update, EVP_MD_meth_set_update, update)
TOLV_METH_FIELD(EVP_MD, EVP_MD_meth_get_final, EVP_MD_meth_set_final, final)
TOLV_METH_FIELD(EVP_MD, EVP_MD_meth_get_copy, EVP_MD_meth_set_copy, copy)
TOLV_METH_FIELD(EVP_MD, EVP_MD_meth_get_cleanup, EVP_MD_meth_set_cleanup, cleanup)
TOLV_METH_FIELD(EVP_MD, EVP_MD_meth_get_ctrl, EVP_MD_meth_set_ctrl, md_ctrl)

}  // extern "C"
