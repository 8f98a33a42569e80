// Validation of SCTs against the policy context: a known log, a time not
// in the future and a signature over the certificate.
#include "crypto/ct/ct_local.h"

namespace {

// The status of a v1 SCT from a known log; false on an internal failure.
bool check_sct(SCT* sct, const CT_POLICY_EVAL_CTX* ctx, const CTLOG* log, SCT_CTX* sctx,
               X509_PUBKEY** log_pkey, X509_PUBKEY** issuer_pkey) {
  // The key objects are stored through the caller's pointers, so SCT_validate can free them
  // whichever way this returns.
  if (X509_PUBKEY_set(log_pkey, CTLOG_get0_public_key(log)) != 1 ||
      SCT_CTX_set1_pubkey(sctx, *log_pkey) != 1)
    return false;
  // Only a pre-certificate entry needs the issuer's key hash. A missing issuer is a status of the
  // SCT and not an internal failure, hence the return of true.
  if (sct->entry_type == CT_LOG_ENTRY_TYPE_PRECERT) {
    if (ctx->issuer == nullptr) {
      sct->validation_status = SCT_VALIDATION_STATUS_UNVERIFIED;
      return true;
    }
    if (X509_PUBKEY_set(issuer_pkey, X509_get0_pubkey(ctx->issuer)) != 1 ||
        SCT_CTX_set1_issuer_pubkey(sctx, *issuer_pkey) != 1)
      return false;
  }
  SCT_CTX_set_time(sctx, ctx->epoch_time_in_ms);
  // A missing or unusable certificate proves nothing against the SCT, so the status is unverified
  // and not invalid.
  if (ctx->cert == nullptr || SCT_CTX_set1_cert(sctx, ctx->cert, nullptr) != 1) {
    sct->validation_status = SCT_VALIDATION_STATUS_UNVERIFIED;
  } else {
    sct->validation_status = SCT_CTX_verify(sctx, sct) == 1 ? SCT_VALIDATION_STATUS_VALID
                                                            : SCT_VALIDATION_STATUS_INVALID;
  }
  return true;
}

}  // namespace

extern "C" {

int SCT_validate(SCT* sct, const CT_POLICY_EVAL_CTX* ctx) {
  // An unknown version or log gives 0 and a status that says why. An internal failure gives -1 and
  // leaves the status as it was.
  if (sct->version != SCT_VERSION_V1) {
    sct->validation_status = SCT_VALIDATION_STATUS_UNKNOWN_VERSION;
    return 0;
  }
  const CTLOG* log = ctx->log_store != nullptr
                         ? CTLOG_STORE_get0_log_by_id(ctx->log_store, sct->log_id, sct->log_id_len)
                         : nullptr;
  if (log == nullptr) {
    sct->validation_status = SCT_VALIDATION_STATUS_UNKNOWN_LOG;
    return 0;
  }
  SCT_CTX* sctx = SCT_CTX_new();
  if (sctx == nullptr) return -1;
  X509_PUBKEY* log_pkey = nullptr;
  X509_PUBKEY* issuer_pkey = nullptr;
  const bool checked = check_sct(sct, ctx, log, sctx, &log_pkey, &issuer_pkey);
  X509_PUBKEY_free(log_pkey);
  X509_PUBKEY_free(issuer_pkey);
  SCT_CTX_free(sctx);
  if (!checked) return -1;
  return sct->validation_status == SCT_VALIDATION_STATUS_VALID ? 1 : 0;
}

int SCT_LIST_validate(const STACK_OF(SCT)* scts, CT_POLICY_EVAL_CTX* ctx) {
  // No list counts as valid, just like an empty one, so a caller who requires an SCT must count
  // them itself.
  if (scts == nullptr) return 1;
  int are_scts_valid = 1;
  for (int i = 0; i < sk_SCT_num(scts); ++i) {
    SCT* sct = sk_SCT_value(scts, i);
    if (sct == nullptr) continue;
    const int is_sct_valid = SCT_validate(sct, ctx);
    // An internal failure ends the loop, and later SCTs keep the status they had.
    if (is_sct_valid < 0) return is_sct_valid;
    // One 0 makes the result 0, but the loop goes on so that the other SCTs get their status too:
    // 1, 0, 1 gives 0.
    are_scts_valid &= is_sct_valid;
  }
  return are_scts_valid;
}

}  // extern "C"
