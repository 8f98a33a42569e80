// Actions of the commands whose value names a file or directory:
// certificates and keys, server info, the chain and verification stores,
// CA names and DH parameters.
#include "ssl/ssl_conf_local.h"
#include "tolvane/pem.h"

namespace {

// Carries out the commands whose value is a path, applying it to the context or connection bound
// in the SSL_CONF_CTX. Where both can take the value, the context is tried first. With neither
// bound, the certificate, key, store, server info and DH commands succeed without opening
// anything, while CA names are read regardless, because they gather in the SSL_CONF_CTX itself.
constexpr const char* source_path = "ssl/ssl_conf_files";

CERT* bound_holder(const SSL_CONF_CTX* cctx) {
  if (cctx->ctx != nullptr) return cctx->ctx->cert;
  if (cctx->ssl != nullptr) return cctx->ssl->cert;
  return nullptr;
}

// Remembers the certificate file of the holder's current slot, for the key
// that the finishing step loads when none was given.
bool remember_certificate_file(SSL_CONF_CTX* cctx, const CERT* c, const char* file) {
  // Copying before freeing leaves the slot's earlier name in place when the allocation fails.
  char* copy = CRYPTO_strdup(file, source_path, __LINE__);
  if (copy == nullptr) return false;
  // The distance from the start of the array is the slot index: a key pointer at &pkeys[2] gives
  // 2.
  const auto slot = static_cast<std::size_t>(c->key - c->pkeys);
  CRYPTO_free(cctx->cert_filename[slot], source_path, __LINE__);
  cctx->cert_filename[slot] = copy;
  return true;
}

int add_to_store(const SSL_CONF_CTX* cctx, bool verify, const char* file, const char* dir) {
  CERT* c = bound_holder(cctx);
  if (c == nullptr) return 1;
  X509_STORE** store = verify ? &c->verify_store : &c->chain_store;
  // The store is created on first use and stays with the holder even if the load below fails;
  // later commands add to the same one.
  if (*store == nullptr && (*store = X509_STORE_new()) == nullptr) return 0;
  return X509_STORE_load_locations(*store, file, dir) > 0;
}

bool ca_names_ready(SSL_CONF_CTX* cctx) {
  // One stack serves all the CA name commands, so several files and directories add up.
  if (cctx->canames == nullptr) cctx->canames = sk_X509_NAME_new_null();
  return cctx->canames != nullptr;
}

}  // namespace

int ssl_conf_cmd_certificate(SSL_CONF_CTX* cctx, const char* value) {
  CERT* c = bound_holder(cctx);
  if (c == nullptr) return 1;
  const int rv = cctx->ctx != nullptr ? SSL_CTX_use_certificate_chain_file(cctx->ctx, value)
                                      : SSL_use_certificate_chain_file(cctx->ssl, value);
  if (rv <= 0) return 0;
  // This runs after the load, so the slot is read from the key pointer as the load left it. If the
  // copy fails, the command fails although the certificate is already in use.
  if ((cctx->flags & SSL_CONF_REQUIRE_KEY) != 0 && !remember_certificate_file(cctx, c, value)) {
    return 0;
  }
  return 1;
}

int ssl_conf_cmd_private_key(SSL_CONF_CTX* cctx, const char* value) {
  // Without the permission the command is reported as not recognised, even when nothing is bound.
  if ((cctx->flags & SSL_CONF_ALLOW_CERTIFICATE) == 0) return -2;
  if (cctx->ctx != nullptr) {
    return SSL_CTX_use_PrivateKey_file(cctx->ctx, value, SSL_FILETYPE_PEM) > 0;
  }
  if (cctx->ssl != nullptr) return SSL_use_PrivateKey_file(cctx->ssl, value, SSL_FILETYPE_PEM) > 0;
  return 1;
}

int ssl_conf_cmd_serverinfo_file(SSL_CONF_CTX* cctx, const char* value) {
  // Server info belongs to contexts only.
  if (cctx->ctx == nullptr) return 1;
  return SSL_CTX_use_serverinfo_file(cctx->ctx, value) > 0;
}

int ssl_conf_cmd_chain_ca_path(SSL_CONF_CTX* cctx, const char* value) {
  return add_to_store(cctx, false, nullptr, value);
}

int ssl_conf_cmd_chain_ca_file(SSL_CONF_CTX* cctx, const char* value) {
  return add_to_store(cctx, false, value, nullptr);
}

int ssl_conf_cmd_verify_ca_path(SSL_CONF_CTX* cctx, const char* value) {
  return add_to_store(cctx, true, nullptr, value);
}

int ssl_conf_cmd_verify_ca_file(SSL_CONF_CTX* cctx, const char* value) {
  return add_to_store(cctx, true, value, nullptr);
}

int ssl_conf_cmd_request_ca_file(SSL_CONF_CTX* cctx, const char* value) {
  if (!ca_names_ready(cctx)) return 0;
  return SSL_add_file_cert_subjects_to_stack(cctx->canames, value);
}

int ssl_conf_cmd_request_ca_path(SSL_CONF_CTX* cctx, const char* value) {
  if (!ca_names_ready(cctx)) return 0;
  return SSL_add_dir_cert_subjects_to_stack(cctx->canames, value);
}

int ssl_conf_cmd_dh_parameters(SSL_CONF_CTX* cctx, const char* value) {
  // With nothing bound the file is not opened, so a wrong path goes unnoticed here.
  if (cctx->ctx == nullptr && cctx->ssl == nullptr) return 1;
  BIO* in = BIO_new_file(value, "r");
  if (in == nullptr) return 0;
  DH* dh = PEM_read_bio_DHparams(in, nullptr, nullptr, nullptr);
  // Closed before the result is tested, so both outcomes release it.
  BIO_free(in);
  if (dh == nullptr) return 0;
  long rv = 0;
  if (cctx->ctx != nullptr) {
    rv = SSL_CTX_ctrl(cctx->ctx, SSL_CTRL_SET_TMP_DH, 0, dh);
  } else {
    rv = SSL_ctrl(cctx->ssl, SSL_CTRL_SET_TMP_DH, 0, dh);
  }
  // This function's own reference is dropped whether or not the control accepted the parameters.
  DH_free(dh);
  return rv > 0;
}
