// Certificate transparency on the client: the server's SCTs from the TLS
// extension, the stapled OCSP response and the certificate, checked against
// the context's logs once the chain verified.
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "ssl/session_local.h"
#include "ssl/ssl_ct_local.h"
#include "ssl/statem/statem_local.h"
#include "tolvane/ct.h"
#include "tolvane/objects.h"
#include "tolvane/ocsp.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char* source_path = "ssl/ssl_ct_validate";

// The verification result of a connection whose SCTs were not accepted.
constexpr std::int32_t verify_err_no_valid_scts = 71;

STACK_OF(SCT) * *collected(SSL* s) { return reinterpret_cast<STACK_OF(SCT)**>(&s->scts); }

// Moves every SCT of src onto *dst with its source; the count moved, or -1
// (an SCT that could not move stays in src).
int ct_move_scts(STACK_OF(SCT) * *dst, STACK_OF(SCT) * src, sct_source_t origin) {
  if (*dst == nullptr) {
    *dst = sk_SCT_new_null();
    if (*dst == nullptr) {
      err_raise(ERR_LIB_SSL, SSL_F_CT_MOVE_SCTS, ERR_R_MALLOC_FAILURE, source_path);
      return -1;
    }
  }
  int moved = 0;
  SCT* sct = nullptr;
  while ((sct = sk_SCT_pop(src)) != nullptr) {
    if (SCT_set_source(sct, origin) != 1 || sk_SCT_push(*dst, sct) <= 0) {
      sk_SCT_push(src, sct);
      return -1;
    }
    ++moved;
  }
  return moved;
}

int moved_and_freed(SSL* s, STACK_OF(SCT) * scts, sct_source_t origin) {
  const int moved = ct_move_scts(collected(s), scts, origin);
  SCT_LIST_free(scts);
  return moved;
}

int extension_scts(SSL* s) {
  if (s->ext.scts == nullptr) return 0;
  const unsigned char* p = s->ext.scts;
  return moved_and_freed(s, o2i_SCT_LIST(nullptr, &p, s->ext.scts_len), SCT_SOURCE_TLS_EXTENSION);
}

// A response that does not decode only contributes nothing.
int ocsp_response_scts(SSL* s) {
  if (s->ext.ocsp.resp == nullptr || s->ext.ocsp.resp_len == 0) return 0;
  const unsigned char* p = s->ext.ocsp.resp;
  OCSP_RESPONSE* rsp = d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(s->ext.ocsp.resp_len));
  OCSP_BASICRESP* br = rsp != nullptr ? OCSP_response_get1_basic(rsp) : nullptr;
  int moved = 0;
  for (int i = 0; br != nullptr && i < OCSP_resp_count(br); ++i) {
    OCSP_SINGLERESP* single = OCSP_resp_get0(br, i);
    if (single == nullptr) continue;
    auto* scts = static_cast<STACK_OF(SCT)*>(
        OCSP_SINGLERESP_get1_ext_d2i(single, NID_CT_Certificate_SCTs, nullptr, nullptr));
    const int n = moved_and_freed(s, scts, SCT_SOURCE_OCSP_STAPLED_RESPONSE);
    if (n < 0) {
      moved = -1;
      break;
    }
    moved += n;
  }
  OCSP_BASICRESP_free(br);
  OCSP_RESPONSE_free(rsp);
  return moved;
}

int certificate_scts(SSL* s) {
  X509* cert = s->session != nullptr ? s->session->peer : nullptr;
  if (cert == nullptr) return 0;
  auto* scts = static_cast<STACK_OF(SCT)*>(
      X509_get_ext_d2i(cert, NID_CT_Precertificate_SCTs, nullptr, nullptr));
  return moved_and_freed(s, scts, SCT_SOURCE_X509V3_EXTENSION);
}

// DANE-TA and DANE-EE matches stand on their own (RFC 7671, 4.2).
bool dane_authenticated(const SSL* s) {
  const danetls_record* matched = s->dane.mtlsa;
  return s->dane.trecs != nullptr && matched != nullptr &&
         (matched->usage == qz_dane::usage_dane_ta || matched->usage == qz_dane::usage_dane_ee);
}

}  // namespace

const STACK_OF(SCT) * SSL_get0_peer_scts(SSL* s) {
  if (s->scts_parsed == 0) {
    if (extension_scts(s) < 0 || ocsp_response_scts(s) < 0 || certificate_scts(s) < 0) {
      return nullptr;
    }
    s->scts_parsed = 1;
  }
  return *collected(s);
}

int ssl_validate_ct(SSL* s) {
  X509* cert = s->session != nullptr ? s->session->peer : nullptr;
  if (s->ct_validation_callback == nullptr || cert == nullptr || s->verify_result != 0 ||
      s->verified_chain == nullptr || sk_X509_num(s->verified_chain) <= 1) {
    return 1;
  }
  if (dane_authenticated(s)) return 1;

  // Without peer verification a rejection is only recorded, as a failed
  // chain is: no alert, nothing on the error queue.
  const bool verify_peer = (s->verify_mode & SSL_VERIFY_PEER) != 0;
  if (!verify_peer) ERR_set_mark();
  int alert = SSL_AD_HANDSHAKE_FAILURE;
  int reason = 0;
  int line = 0;
  int ret = 0;
  CT_POLICY_EVAL_CTX* ctx = CT_POLICY_EVAL_CTX_new();
  if (ctx == nullptr) {
    alert = SSL_AD_INTERNAL_ERROR;
    reason = ERR_R_MALLOC_FAILURE;
    line = __LINE__;
  } else {
    X509* issuer = sk_X509_value(s->verified_chain, 1);
    CT_POLICY_EVAL_CTX_set1_cert(ctx, cert);
    CT_POLICY_EVAL_CTX_set1_issuer(ctx, issuer);
    CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE(ctx, s->ctx->ctlog_store);
    CT_POLICY_EVAL_CTX_set_time(
        ctx, static_cast<std::uint64_t>(SSL_SESSION_get_time(s->session)) * 1000);
    const STACK_OF(SCT)* scts = SSL_get0_peer_scts(s);
    // Invalid SCTs are for the callback to judge; only a failure to check
    // them ends here.
    if (SCT_LIST_validate(scts, ctx) < 0) {
      reason = SSL_R_SCT_VERIFICATION_FAILED;
      line = __LINE__;
    } else {
      ret = frame::invoke_callback(s->ct_validation_callback,
                                   static_cast<const CT_POLICY_EVAL_CTX*>(ctx), scts,
                                   s->ct_validation_callback_arg);
      if (ret < 0) ret = 0;
      if (ret == 0) {
        reason = SSL_R_CALLBACK_FAILED;
        line = __LINE__;
      }
    }
    CT_POLICY_EVAL_CTX_free(ctx);
  }
  if (ret > 0) {
    if (!verify_peer) ERR_pop_to_mark();
    return 1;
  }
  s->verify_result = verify_err_no_valid_scts;
  if (!verify_peer) {
    ERR_pop_to_mark();
    return 1;
  }
  statem_fatal_error(s, alert, SSL_F_SSL_VALIDATE_CT, reason, source_path, line);
  return 0;
}
