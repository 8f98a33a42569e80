// Cipher records built by applications and engines: heap records of the
// built-in layout; the builder owns nothing they point to.
#include "crypto/evp/evp_local.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char source_path[] = "crypto/evp/cmeth_lib";

}  // namespace

extern "C" EVP_CIPHER* EVP_CIPHER_meth_new(int cipher_type, int block_size, int key_len) {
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
  cipher->flags = static_cast<std::uint32_t>(flags);
  return 1;
}

extern "C" int EVP_CIPHER_meth_set_impl_ctx_size(EVP_CIPHER* cipher, int ctx_size) {
  cipher->ctx_size = ctx_size;
  return 1;
}

extern "C" int EVP_CIPHER_meth_set_init(EVP_CIPHER* cipher, decltype(EVP_CIPHER::init) init) {
  cipher->init = init;
  return 1;
}

extern "C" int EVP_CIPHER_meth_set_do_cipher(EVP_CIPHER* cipher,
                                             decltype(EVP_CIPHER::do_cipher) do_cipher) {
  cipher->do_cipher = do_cipher;
  return 1;
}

extern "C" int EVP_CIPHER_meth_set_cleanup(EVP_CIPHER* cipher,
                                           decltype(EVP_CIPHER::cleanup) cleanup) {
  cipher->cleanup = cleanup;
  return 1;
}

extern "C" int EVP_CIPHER_meth_set_set_asn1_params(
    EVP_CIPHER* cipher, decltype(EVP_CIPHER::set_asn1_parameters) set_asn1_parameters) {
  cipher->set_asn1_parameters = set_asn1_parameters;
  return 1;
}

extern "C" int EVP_CIPHER_meth_set_get_asn1_params(
    EVP_CIPHER* cipher, decltype(EVP_CIPHER::get_asn1_parameters) get_asn1_parameters) {
  cipher->get_asn1_parameters = get_asn1_parameters;
  return 1;
}

extern "C" int EVP_CIPHER_meth_set_ctrl(EVP_CIPHER* cipher, decltype(EVP_CIPHER::ctrl) ctrl) {
  cipher->ctrl = ctrl;
  return 1;
}

extern "C" decltype(EVP_CIPHER::init) EVP_CIPHER_meth_get_init(const EVP_CIPHER* cipher) {
  return cipher->init;
}

extern "C" decltype(EVP_CIPHER::do_cipher) EVP_CIPHER_meth_get_do_cipher(const EVP_CIPHER* cipher) {
  return cipher->do_cipher;
}

extern "C" decltype(EVP_CIPHER::cleanup) EVP_CIPHER_meth_get_cleanup(const EVP_CIPHER* cipher) {
  return cipher->cleanup;
}

extern "C" decltype(EVP_CIPHER::set_asn1_parameters) EVP_CIPHER_meth_get_set_asn1_params(
    const EVP_CIPHER* cipher) {
  return cipher->set_asn1_parameters;
}

extern "C" decltype(EVP_CIPHER::get_asn1_parameters) EVP_CIPHER_meth_get_get_asn1_params(
    const EVP_CIPHER* cipher) {
  return cipher->get_asn1_parameters;
}

extern "C" decltype(EVP_CIPHER::ctrl) EVP_CIPHER_meth_get_ctrl(const EVP_CIPHER* cipher) {
  return cipher->ctrl;
}
