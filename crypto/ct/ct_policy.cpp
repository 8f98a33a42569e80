// The policy evaluation context: the certificate, its issuer, the trusted
// logs and the time SCTs are checked against.
#include <ctime>

#include "crypto/ct/ct_local.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char source_path[] = "crypto/ct/ct_policy";

// SCTs up to five minutes ahead of the local clock pass, for clock skew.
constexpr uint64_t sct_max_future_seconds = 300;

}  // namespace

extern "C" {

CT_POLICY_EVAL_CTX* CT_POLICY_EVAL_CTX_new(void) {
  auto* ctx = static_cast<CT_POLICY_EVAL_CTX*>(
      CRYPTO_zalloc(sizeof(CT_POLICY_EVAL_CTX), source_path, __LINE__));
  if (ctx == nullptr) {
    ct_raise(CT_F_CT_POLICY_EVAL_CTX_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  // In 64 bits: the milliseconds of any current time overflow 32.
  const auto now = static_cast<uint64_t>(std::time(nullptr));
  ctx->epoch_time_in_ms = (now + sct_max_future_seconds) * 1000;
  return ctx;
}

void CT_POLICY_EVAL_CTX_free(CT_POLICY_EVAL_CTX* ctx) {
  if (ctx == nullptr) return;
  X509_free(ctx->cert);
  X509_free(ctx->issuer);
  CRYPTO_free(ctx, source_path, __LINE__);
}

int CT_POLICY_EVAL_CTX_set1_cert(CT_POLICY_EVAL_CTX* ctx, X509* cert) {
  if (!X509_up_ref(cert)) return 0;
  X509_free(ctx->cert);
  ctx->cert = cert;
  return 1;
}

int CT_POLICY_EVAL_CTX_set1_issuer(CT_POLICY_EVAL_CTX* ctx, X509* issuer) {
  if (!X509_up_ref(issuer)) return 0;
  X509_free(ctx->issuer);
  ctx->issuer = issuer;
  return 1;
}

void CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE(CT_POLICY_EVAL_CTX* ctx, CTLOG_STORE* log_store) {
  ctx->log_store = log_store;
}

void CT_POLICY_EVAL_CTX_set_time(CT_POLICY_EVAL_CTX* ctx, uint64_t time_in_ms) {
  ctx->epoch_time_in_ms = time_in_ms;
}

X509* CT_POLICY_EVAL_CTX_get0_cert(const CT_POLICY_EVAL_CTX* ctx) { return ctx->cert; }
X509* CT_POLICY_EVAL_CTX_get0_issuer(const CT_POLICY_EVAL_CTX* ctx) { return ctx->issuer; }
const CTLOG_STORE* CT_POLICY_EVAL_CTX_get0_log_store(const CT_POLICY_EVAL_CTX* ctx) {
  return ctx->log_store;
}
uint64_t CT_POLICY_EVAL_CTX_get_time(const CT_POLICY_EVAL_CTX* ctx) {
  return ctx->epoch_time_in_ms;
}

}  // extern "C"
