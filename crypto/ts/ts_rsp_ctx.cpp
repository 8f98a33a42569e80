// The responder context: its setters, the status of the response being
// built and the default serial, time and extension callbacks.
#include <cstring>
#include <ctime>

#include "crypto/err/err_raise.h"
#include "crypto/ts/ts_local.h"
#include "tolvane/crypto.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char source_path[] = "crypto/ts/ts_rsp_ctx";

void raise(int func, int reason) { err_raise(ERR_LIB_TS, func, reason, source_path); }

ASN1_INTEGER* def_serial_cb(TS_RESP_CTX* ctx, void*) {
  ASN1_INTEGER* serial = ASN1_INTEGER_new();
  if (serial == nullptr || !ASN1_INTEGER_set(serial, 1)) {
    raise(TS_F_DEF_SERIAL_CB, ERR_R_MALLOC_FAILURE);
    TS_RESP_CTX_set_status_info(ctx, TS_STATUS_REJECTION, "Error during serial number generation.");
    ASN1_INTEGER_free(serial);
    return nullptr;
  }
  return serial;
}

int def_time_cb(TS_RESP_CTX* ctx, void*, long* sec, long* usec) {
  const time_t now = std::time(nullptr);
  if (now == static_cast<time_t>(-1)) {
    raise(TS_F_DEF_TIME_CB, TS_R_TIME_SYSCALL_ERROR);
    TS_RESP_CTX_set_status_info(ctx, TS_STATUS_REJECTION, "Time is not available.");
    TS_RESP_CTX_add_failure_info(ctx, TS_INFO_TIME_NOT_AVAILABLE);
    return 0;
  }
  *sec = static_cast<long>(now);
  *usec = 0;
  return 1;
}

int def_extension_cb(TS_RESP_CTX* ctx, X509_EXTENSION*, void*) {
  TS_RESP_CTX_set_status_info(ctx, TS_STATUS_REJECTION, "Unsupported extension.");
  TS_RESP_CTX_add_failure_info(ctx, TS_INFO_UNACCEPTED_EXTENSION);
  return 0;
}

void free_accuracy(TS_RESP_CTX* ctx) {
  ASN1_INTEGER_free(ctx->seconds);
  ctx->seconds = nullptr;
  ASN1_INTEGER_free(ctx->millis);
  ctx->millis = nullptr;
  ASN1_INTEGER_free(ctx->micros);
  ctx->micros = nullptr;
}

// A new INTEGER for a given part; a part of 0 is not given.
bool accuracy_part(ASN1_INTEGER** part, int value) {
  if (value == 0) return true;
  *part = ASN1_INTEGER_new();
  return *part != nullptr && ASN1_INTEGER_set(*part, value);
}

}  // namespace

extern "C" TS_RESP_CTX* TS_RESP_CTX_new(void) {
  auto* ctx = static_cast<TS_RESP_CTX*>(CRYPTO_zalloc(sizeof(TS_RESP_CTX), source_path, __LINE__));
  if (ctx == nullptr) {
    raise(TS_F_TS_RESP_CTX_NEW, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  ctx->signer_md = EVP_sha256();
  ctx->serial_cb = def_serial_cb;
  ctx->time_cb = def_time_cb;
  ctx->extension_cb = def_extension_cb;
  return ctx;
}

extern "C" void TS_RESP_CTX_free(TS_RESP_CTX* ctx) {
  if (ctx == nullptr) return;
  X509_free(ctx->signer_cert);
  EVP_PKEY_free(ctx->signer_key);
  sk_X509_pop_free(ctx->certs, X509_free);
  sk_ASN1_OBJECT_pop_free(ctx->policies, ASN1_OBJECT_free);
  ASN1_OBJECT_free(ctx->default_policy);
  sk_EVP_MD_free(ctx->mds);
  free_accuracy(ctx);
  CRYPTO_free(ctx, source_path, __LINE__);
}

extern "C" int TS_RESP_CTX_set_signer_cert(TS_RESP_CTX* ctx, X509* signer) {
  if (X509_check_purpose(signer, X509_PURPOSE_TIMESTAMP_SIGN, 0) != 1) {
    raise(TS_F_TS_RESP_CTX_SET_SIGNER_CERT, TS_R_INVALID_SIGNER_CERTIFICATE_PURPOSE);
    return 0;
  }
  X509_free(ctx->signer_cert);
  ctx->signer_cert = signer;
  X509_up_ref(signer);
  return 1;
}

extern "C" int TS_RESP_CTX_set_signer_key(TS_RESP_CTX* ctx, EVP_PKEY* key) {
  EVP_PKEY_free(ctx->signer_key);
  ctx->signer_key = key;
  EVP_PKEY_up_ref(key);
  return 1;
}

extern "C" int TS_RESP_CTX_set_signer_digest(TS_RESP_CTX* ctx, const EVP_MD* signer_digest) {
  ctx->signer_md = signer_digest;
  return 1;
}

extern "C" int TS_RESP_CTX_set_ess_cert_id_digest(TS_RESP_CTX* ctx, const EVP_MD* md) {
  ctx->ess_cert_id_digest = md;
  return 1;
}

extern "C" int TS_RESP_CTX_set_def_policy(TS_RESP_CTX* ctx, const ASN1_OBJECT* def_policy) {
  ASN1_OBJECT_free(ctx->default_policy);
  ctx->default_policy = OBJ_dup(def_policy);
  if (ctx->default_policy == nullptr) {
    raise(TS_F_TS_RESP_CTX_SET_DEF_POLICY, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return 1;
}

extern "C" int TS_RESP_CTX_set_certs(TS_RESP_CTX* ctx, STACK_OF(X509) * certs) {
  sk_X509_pop_free(ctx->certs, X509_free);
  ctx->certs = nullptr;
  if (certs == nullptr) return 1;
  ctx->certs = X509_chain_up_ref(certs);
  if (ctx->certs == nullptr) {
    raise(TS_F_TS_RESP_CTX_SET_CERTS, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return 1;
}

extern "C" int TS_RESP_CTX_add_policy(TS_RESP_CTX* ctx, const ASN1_OBJECT* policy) {
  if (ctx->policies == nullptr) ctx->policies = sk_ASN1_OBJECT_new_null();
  ASN1_OBJECT* copy = ctx->policies != nullptr ? OBJ_dup(policy) : nullptr;
  if (copy == nullptr || !sk_ASN1_OBJECT_push(ctx->policies, copy)) {
    ASN1_OBJECT_free(copy);
    raise(TS_F_TS_RESP_CTX_ADD_POLICY, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return 1;
}

extern "C" int TS_RESP_CTX_add_md(TS_RESP_CTX* ctx, const EVP_MD* md) {
  if (ctx->mds == nullptr) ctx->mds = sk_EVP_MD_new_null();
  // The list holds the constant records without owning them.
  if (ctx->mds == nullptr || !sk_EVP_MD_push(ctx->mds, const_cast<EVP_MD*>(md))) {
    raise(TS_F_TS_RESP_CTX_ADD_MD, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return 1;
}

extern "C" int TS_RESP_CTX_set_accuracy(TS_RESP_CTX* ctx, int secs, int millis, int micros) {
  free_accuracy(ctx);
  if (!accuracy_part(&ctx->seconds, secs) || !accuracy_part(&ctx->millis, millis) ||
      !accuracy_part(&ctx->micros, micros)) {
    free_accuracy(ctx);
    raise(TS_F_TS_RESP_CTX_SET_ACCURACY, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return 1;
}

extern "C" int TS_RESP_CTX_set_clock_precision_digits(TS_RESP_CTX* ctx,
                                                      unsigned clock_precision_digits) {
  if (clock_precision_digits > TS_MAX_CLOCK_PRECISION_DIGITS) return 0;
  ctx->clock_precision_digits = clock_precision_digits;
  return 1;
}

extern "C" void TS_RESP_CTX_add_flags(TS_RESP_CTX* ctx, int flags) {
  ctx->flags |= static_cast<unsigned>(flags);
}

extern "C" void TS_RESP_CTX_set_serial_cb(TS_RESP_CTX* ctx, TS_serial_cb cb, void* data) {
  ctx->serial_cb = cb;
  ctx->serial_cb_data = data;
}

extern "C" void TS_RESP_CTX_set_time_cb(TS_RESP_CTX* ctx, TS_time_cb cb, void* data) {
  ctx->time_cb = cb;
  ctx->time_cb_data = data;
}

extern "C" void TS_RESP_CTX_set_extension_cb(TS_RESP_CTX* ctx, TS_extension_cb cb, void* data) {
  ctx->extension_cb = cb;
  ctx->extension_cb_data = data;
}

extern "C" int TS_RESP_CTX_set_status_info(TS_RESP_CTX* ctx, int status, const char* text) {
  TS_STATUS_INFO* si = TS_STATUS_INFO_new();
  bool ok = si != nullptr && ASN1_INTEGER_set(si->status, status);
  if (ok && text != nullptr) {
    ASN1_UTF8STRING* utf8 = ASN1_UTF8STRING_new();
    ok = utf8 != nullptr && ASN1_STRING_set(utf8, text, static_cast<int>(strlen(text)));
    if (ok && si->text == nullptr) si->text = sk_ASN1_UTF8STRING_new_null();
    ok = ok && si->text != nullptr && sk_ASN1_UTF8STRING_push(si->text, utf8);
    if (!ok) ASN1_UTF8STRING_free(utf8);
  }
  ok = ok && TS_RESP_set_status_info(ctx->response, si);
  TS_STATUS_INFO_free(si);
  if (!ok) raise(TS_F_TS_RESP_CTX_SET_STATUS_INFO, ERR_R_MALLOC_FAILURE);
  return ok ? 1 : 0;
}

extern "C" int TS_RESP_CTX_set_status_info_cond(TS_RESP_CTX* ctx, int status, const char* text) {
  if (ASN1_INTEGER_get(ctx->response->status_info->status) != TS_STATUS_GRANTED) return 1;
  return TS_RESP_CTX_set_status_info(ctx, status, text);
}

extern "C" int TS_RESP_CTX_add_failure_info(TS_RESP_CTX* ctx, int failure) {
  TS_STATUS_INFO* si = ctx->response->status_info;
  if (si->failure_info == nullptr) si->failure_info = ASN1_BIT_STRING_new();
  if (si->failure_info == nullptr || !ASN1_BIT_STRING_set_bit(si->failure_info, failure, 1)) {
    raise(TS_F_TS_RESP_CTX_ADD_FAILURE_INFO, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return 1;
}

extern "C" TS_REQ* TS_RESP_CTX_get_request(TS_RESP_CTX* ctx) { return ctx->request; }
extern "C" TS_TST_INFO* TS_RESP_CTX_get_tst_info(TS_RESP_CTX* ctx) { return ctx->tst_info; }
