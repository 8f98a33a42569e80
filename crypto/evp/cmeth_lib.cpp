// Cipher records built by applications and engines: heap records of the
// built-in layout; the builder owns nothing they point to.
#include "crypto/evp/evp_local.h"
#include "crypto/meth_record.h"
#include "tolvane/crypto.h"

namespace {

// Builds cipher records at run time: a caller gets a zeroed or copied record, fills in its sizes,
// flags and function slots through the setters, and gives it back to EVP_CIPHER_meth_free. The
// setters store without checking and return 1.
constexpr const char source_path[] = "crypto/evp/cmeth_lib";

}  // namespace

extern "C" EVP_CIPHER* EVP_CIPHER_meth_new(int cipher_type, int block_size, int key_len) {
  // Zeroed memory leaves the fields not set here, such as iv_len, flags and the function slots, at
  // zero or null until a setter fills them.
  auto* cipher = static_cast<EVP_CIPHER*>(CRYPTO_zalloc(sizeof(EVP_CIPHER), source_path, __LINE__));
  if (cipher != nullptr) {
    cipher->nid = cipher_type;
    cipher->block_size = block_size;
    cipher->key_len = key_len;
  }
  return cipher;
}

extern "C" EVP_CIPHER* EVP_CIPHER_meth_dup(const EVP_CIPHER* cipher) {
  auto* to = static_cast<EVP_CIPHER*>(CRYPTO_malloc(sizeof(EVP_CIPHER), source_path, __LINE__));
  // The assignment overwrites the whole record, so it needs no zeroing first. Pointers are copied
  // as they are, and both records share their targets.
  if (to != nullptr) *to = *cipher;
  return to;
}

extern "C" void EVP_CIPHER_meth_free(EVP_CIPHER* cipher) {
  CRYPTO_free(cipher, source_path, __LINE__);
}

extern "C" int EVP_CIPHER_meth_set_iv_length(EVP_CIPHER* cipher, int iv_len) {
  cipher->iv_len = iv_len;
  return 1;
}

extern "C" int EVP_CIPHER_meth_set_flags(EVP_CIPHER* cipher, unsigned long flags) {
  // The field has 32 bits: where unsigned long is wider, 0x100000001 is stored as 1.
  cipher->flags = static_cast<std::uint32_t>(flags);
  return 1;
}

extern "C" int EVP_CIPHER_meth_set_impl_ctx_size(EVP_CIPHER* cipher, int ctx_size) {
  cipher->ctx_size = ctx_size;
  return 1;
}

extern "C" {

TOLV_METH_FIELD(EVP_CIPHER, EVP_CIPHER_meth_get_init, EVP_CIPHER_meth_set_init, init)
TOLV_METH_FIELD(EVP_CIPHER, EVP_CIPHER_meth_get_do_cipher, EVP_CIPHER_meth_set_do_cipher,
                do_cipher)
TOLV_METH_FIELD(EVP_CIPHER, EVP_CIPHER_meth_get_cleanup, EVP_CIPHER_meth_set_cleanup, cleanup)
TOLV_METH_FIELD(EVP_CIPHER, EVP_CIPHER_meth_get_set_asn1_params,
                EVP_CIPHER_meth_set_set_asn1_params, set_asn1_parameters)
TOLV_METH_FIELD(EVP_CIPHER, EVP_CIPHER_meth_get_get_asn1_params,
                EVP_CIPHER_meth_set_get_asn1_params, get_asn1_parameters)
TOLV_METH_FIELD(EVP_CIPHER, EVP_CIPHER_meth_get_ctrl, EVP_CIPHER_meth_set_ctrl, ctrl)

}  // extern "C"
