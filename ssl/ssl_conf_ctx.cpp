// The configuration command state: creation, flags, prefix, the bound object
// and the finishing step that loads missing keys and hands over CA names.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/ssl_conf_local.h"

namespace {

// Manages the state that configuration commands work on. Binding a connection or a context stores
// pointers straight into its fields, so commands change the live object and that object must
// outlive the binding. Commands may leave certificate file names and CA names in the state, and
// the finishing call, made after the last command, turns these into loaded keys and a CA list on
// the bound object.
constexpr const char* source_path = "ssl/ssl_conf_ctx";

void free_ca_names(STACK_OF(X509_NAME) * names) { sk_X509_NAME_pop_free(names, X509_NAME_free); }

// Both binding functions start here, so at most one of the two objects is bound at a time. Prefix,
// flags, file names and CA names survive a rebinding.
void clear_bound(SSL_CONF_CTX* cctx) {
  cctx->ctx = nullptr;
  cctx->ssl = nullptr;
  cctx->poptions = nullptr;
  cctx->pcert_flags = nullptr;
  cctx->pvfy_flags = nullptr;
  cctx->min_version = nullptr;
  cctx->max_version = nullptr;
}

// Loads the key of every slot whose certificate file is remembered but
// whose key is missing, from that file; a state that may not load keys
// leaves them missing.
bool load_missing_keys(SSL_CONF_CTX* cctx) {
  // One of the two must be bound, which the finishing call checks beforehand.
  CERT* c = cctx->ctx != nullptr ? cctx->ctx->cert : cctx->ssl->cert;
  for (std::size_t i = 0; i < SSL_PKEY_NUM; ++i) {
    const char* file = cctx->cert_filename[i];
    if (file == nullptr || c->pkeys[i].privatekey != nullptr) continue;
    const int rv = ssl_conf_cmd_private_key(cctx, file);
    // -2 means that the command is not permitted here and is passed over; any other result of 0 or
    // less stops the loop.
    if (rv <= 0 && rv != -2) return false;
  }
  return true;
}

void hand_over_ca_names(SSL_CONF_CTX* cctx) {
  STACK_OF(X509_NAME)* names = cctx->canames;
  // The field is cleared before the list changes owner, so freeing the state or finishing again
  // cannot release it a second time.
  cctx->canames = nullptr;
  if (cctx->ssl != nullptr) {
    SSL_set0_CA_list(cctx->ssl, names);
  } else if (cctx->ctx != nullptr) {
    SSL_CTX_set0_CA_list(cctx->ctx, names);
  } else {
    free_ca_names(names);
  }
}

}  // namespace

extern "C" SSL_CONF_CTX* SSL_CONF_CTX_new(void) {
  // Zeroed memory is a valid start: no flags, no prefix, nothing bound and no remembered files, so
  // the state can be freed at once.
  auto* ret =
      static_cast<SSL_CONF_CTX*>(CRYPTO_zalloc(sizeof(SSL_CONF_CTX), source_path, __LINE__));
  if (ret == nullptr) err_raise(ERR_LIB_SSL, 0, ERR_R_MALLOC_FAILURE, source_path);
  return ret;
}

// Releases what the state owns; the bound object is only borrowed and is left alone.
extern "C" void SSL_CONF_CTX_free(SSL_CONF_CTX* cctx) {
  if (cctx == nullptr) return;
  for (char*& name : cctx->cert_filename) CRYPTO_free(name, source_path, __LINE__);
  CRYPTO_free(cctx->prefix, source_path, __LINE__);
  free_ca_names(cctx->canames);
  CRYPTO_free(cctx, source_path, __LINE__);
}

// Adds to the flags already set and returns the full set; removing a flag takes the clearing
// function.
extern "C" unsigned int SSL_CONF_CTX_set_flags(SSL_CONF_CTX* cctx, unsigned int flags) {
  cctx->flags |= flags;
  return cctx->flags;
}

extern "C" unsigned int SSL_CONF_CTX_clear_flags(SSL_CONF_CTX* cctx, unsigned int flags) {
  cctx->flags &= ~flags;
  return cctx->flags;
}

extern "C" int SSL_CONF_CTX_set1_prefix(SSL_CONF_CTX* cctx, const char* pre) {
  char* copy = nullptr;
  // Copying before the old prefix is freed keeps that prefix in force when memory runs out, and
  // also allows the current prefix to be passed in.
  if (pre != nullptr && (copy = CRYPTO_strdup(pre, source_path, __LINE__)) == nullptr) return 0;
  CRYPTO_free(cctx->prefix, source_path, __LINE__);
  cctx->prefix = copy;
  cctx->prefix_len = copy != nullptr ? std::strlen(copy) : 0;
  return 1;
}

extern "C" void SSL_CONF_CTX_set_ssl(SSL_CONF_CTX* cctx, SSL* ssl) {
  clear_bound(cctx);
  if (ssl == nullptr) return;
  cctx->ssl = ssl;
  cctx->poptions = &ssl->options;
  // This points into the certificate holder the connection has now, not at the connection itself.
  cctx->pcert_flags = &ssl->cert->cert_flags;
  cctx->pvfy_flags = &ssl->verify_mode;
  cctx->min_version = &ssl->min_proto_version;
  cctx->max_version = &ssl->max_proto_version;
}

extern "C" void SSL_CONF_CTX_set_ssl_ctx(SSL_CONF_CTX* cctx, SSL_CTX* ctx) {
  clear_bound(cctx);
  if (ctx == nullptr) return;
  cctx->ctx = ctx;
  cctx->poptions = &ctx->options;
  cctx->pcert_flags = &ctx->cert->cert_flags;
  // The context keeps its verify mode signed; the bits are the same word.
  cctx->pvfy_flags = reinterpret_cast<std::uint32_t*>(&ctx->verify_mode);
  cctx->min_version = &ctx->min_proto_version;
  cctx->max_version = &ctx->max_proto_version;
}

extern "C" int SSL_CONF_CTX_finish(SSL_CONF_CTX* cctx) {
  const bool bound = cctx->ctx != nullptr || cctx->ssl != nullptr;
  // Keys are loaded only if required and an object is bound. On failure the CA names stay in the
  // state, to be freed with it.
  if ((cctx->flags & SSL_CONF_REQUIRE_KEY) != 0 && bound && !load_missing_keys(cctx)) return 0;
  if (cctx->canames != nullptr) hand_over_ca_names(cctx);
  return 1;
}
