// Turning certificate-transparency checks on and off, and the CT log list
// of a context.
#include "crypto/err/err_raise.h"
#include "ssl/ssl_ct_local.h"
#include "ssl/ssl_local.h"
#include "tolvane/ct.h"

namespace {

// Switches certificate-transparency checking on or off by storing a validation callback: a
// non-null callback is what "enabled" means for a context or a connection. The enable calls
// translate a mode into one of two built-in callbacks and pass it to the setters, which first
// refuse to compete with an application's own SCT extension handler. ssl_validate_ct later calls
// the stored callback, where a positive result accepts the connection. The log list used to judge
// the SCTs belongs to the context.
constexpr const char* source_path = "ssl/ssl_ct";

constexpr unsigned int type_signed_certificate_timestamp = 18;
constexpr long status_type_ocsp = 1;

// The SCT extension is the library's own while CT validation is on.
bool custom_sct_handler(const SSL_CTX* ctx, int func) {
  if (SSL_CTX_has_client_custom_extension(ctx, type_signed_certificate_timestamp) == 0) {
    return false;
  }
  err_raise(ERR_LIB_SSL, func, SSL_R_CUSTOM_EXT_HANDLER_ALREADY_INSTALLED, source_path);
  return true;
}

// Accepts whatever was found, even no SCT at all, while the SCTs are still collected and validated
// for the application to inspect.
int ct_permissive(const CT_POLICY_EVAL_CTX*, const STACK_OF(SCT) *, void*) { return 1; }

// At least one SCT from a known log that verifies.
int ct_strict(const CT_POLICY_EVAL_CTX*, const STACK_OF(SCT) * scts, void*) {
  // A null or empty list never enters the loop and so ends in the error below.
  for (int i = 0; i < sk_SCT_num(scts); ++i) {
    if (SCT_get_validation_status(sk_SCT_value(scts, i)) == SCT_VALIDATION_STATUS_VALID) return 1;
  }
  err_raise(ERR_LIB_SSL, SSL_F_CT_STRICT, SSL_R_NO_VALID_SCTS, source_path);
  return 0;
}

ssl_ct_validation_cb callback_of_mode(int validation_mode) {
  switch (validation_mode) {
    case SSL_CT_VALIDATION_PERMISSIVE:
      return ct_permissive;
    case SSL_CT_VALIDATION_STRICT:
      return ct_strict;
    default:
      // Null marks an unknown mode. The enable calls must catch it, because the setters would take
      // a null callback as a request to turn checking off.
      return nullptr;
  }
}

}  // namespace

int SSL_CTX_set_ct_validation_callback(SSL_CTX* ctx, ssl_ct_validation_cb callback, void* arg) {
  // Turning the check off with a null callback needs no conflict test, so it works even with a
  // custom handler installed.
  if (callback != nullptr && custom_sct_handler(ctx, SSL_F_SSL_CTX_SET_CT_VALIDATION_CALLBACK)) {
    return 0;
  }
  ctx->ct_validation_callback = callback;
  ctx->ct_validation_callback_arg = arg;
  return 1;
}

int SSL_set_ct_validation_callback(SSL* s, ssl_ct_validation_cb callback, void* arg) {
  if (callback != nullptr) {
    if (custom_sct_handler(s->ctx, SSL_F_SSL_SET_CT_VALIDATION_CALLBACK)) return 0;
    // The SCTs may come stapled in an OCSP response.
    if (SSL_ctrl(s, SSL_CTRL_SET_TLSEXT_STATUS_REQ_TYPE, status_type_ocsp, nullptr) <= 0) return 0;
  }
  // Reached only after the status request was accepted, so a failure above leaves the previous
  // callback and argument in force.
  s->ct_validation_callback = callback;
  s->ct_validation_callback_arg = arg;
  return 1;
}

int SSL_CTX_enable_ct(SSL_CTX* ctx, int validation_mode) {
  const ssl_ct_validation_cb callback = callback_of_mode(validation_mode);
  if (callback == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_CTX_ENABLE_CT, SSL_R_INVALID_CT_VALIDATION_TYPE, source_path);
    return 0;
  }
  return SSL_CTX_set_ct_validation_callback(ctx, callback, nullptr);
}

int SSL_enable_ct(SSL* s, int validation_mode) {
  const ssl_ct_validation_cb callback = callback_of_mode(validation_mode);
  if (callback == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_ENABLE_CT, SSL_R_INVALID_CT_VALIDATION_TYPE, source_path);
    return 0;
  }
  return SSL_set_ct_validation_callback(s, callback, nullptr);
}

int SSL_CTX_ct_is_enabled(const SSL_CTX* ctx) { return ctx->ct_validation_callback != nullptr; }

int SSL_ct_is_enabled(const SSL* s) { return s->ct_validation_callback != nullptr; }

int SSL_CTX_set_default_ctlog_list_file(SSL_CTX* ctx) {
  return CTLOG_STORE_load_default_file(ctx->ctlog_store);
}

int SSL_CTX_set_ctlog_list_file(SSL_CTX* ctx, const char* path) {
  return CTLOG_STORE_load_file(ctx->ctlog_store, path);
}

void SSL_CTX_set0_ctlog_store(SSL_CTX* ctx, CTLOG_STORE* logs) {
  // The context owns its log store: the old one is freed here, and the new one passes from the
  // caller to the context.
  CTLOG_STORE_free(ctx->ctlog_store);
  ctx->ctlog_store = logs;
}

const CTLOG_STORE* SSL_CTX_get0_ctlog_store(const SSL_CTX* ctx) { return ctx->ctlog_store; }
