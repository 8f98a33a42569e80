// The later stages of the server's decisions on a ClientHello: the
// certificate callback, the suite up to TLS 1.2, the signature algorithm,
// the status request, ALPN and the SRP user; and the work after parsing.
#include "frame/callback.h"
#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_srvr_local.h"
#include "ssl/t1_sigalgs_local.h"

namespace {

// Finishes handling a ClientHello in three resumable stages, A, B and C, selected by the
// WORK_STATE value passed in. Work that has to wait returns the WORK_MORE value of its own stage,
// so the next call re-enters there instead of starting over. Stage B settles the suite and the
// signature algorithm before the status request, whose callback depends on the certificate in
// s->s3->tmp, and before stage C, which reads the suite's key exchange bits. Failures detected
// here are raised at once through fail, and the return codes carry the outcome up.
constexpr const char* source_path = "ssl/statem/statem_srvr_post";

// Answers shared by the status and ALPN callbacks. With 3 the handshake goes on without a stapled
// response or without a protocol; other nonzero answers are fatal.
constexpr int tlsext_err_ok = 0;
constexpr int tlsext_err_noack = 3;
constexpr int srp_param_fatal = 2;

void fail(SSL* s, int alert, int func, int reason) {
  ssl_fatal(s, alert, func, reason, source_path);
}

bool same_alpn(const SSL_SESSION* sess, const unsigned char* sel, std::size_t len) {
  // A session without a stored protocol matches nothing, and the lengths must agree before the
  // bytes are compared, so neither buffer is read past its end.
  return sess->ext.alpn_selected != nullptr && sess->ext.alpn_selected_len == len &&
         CRYPTO_memcmp(sess->ext.alpn_selected, sel, len) == 0;
}

// 1 go on, -1 retry, 0 after the fatal path.
int run_cert_cb(SSL* s) {
  CERT* c = s->cert;
  if (c->cert_cb == nullptr) return 1;
  const int rv = frame::invoke_callback(c->cert_cb, s, c->cert_cb_arg);
  if (rv == 0) {
    fail(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_POST_PROCESS_CLIENT_HELLO, SSL_R_CERT_CB_ERROR);
    return 0;
  }
  if (rv < 0) {
    // Lets the application learn from SSL_get_error that its certificate callback is being waited
    // for. stage_b then returns WORK_MORE_B, and the callback runs again on the next call.
    s->rwstate = SSL_X509_LOOKUP;
    return -1;
  }
  s->rwstate = SSL_NOTHING;
  return 1;
}

// The suite, signature algorithm and resumability of a new session.
bool decide_new_session(SSL* s) {
  // In TLS 1.3 the suite must already be in new_cipher, because the code below dereferences it
  // without choosing one.
  if (!SSL_IS_TLS13(s)) {
    const SSL_CIPHER* cipher = ssl3_pick_suite(s, s->peer_ciphers, SSL_get_cipher_stack(s));
    if (cipher == nullptr) {
      fail(s, SSL_AD_HANDSHAKE_FAILURE, SSL_F_TLS_POST_PROCESS_CLIENT_HELLO,
           SSL_R_NO_SHARED_CIPHER);
      return false;
    }
    s->s3->tmp.new_cipher = cipher;
  }
  // A hit gets this far in TLS 1.3 alone, since stage_b sends older resumptions down its other
  // branch.
  if (s->hit) return true;
  if (!tls_choose_sigalg(s, 1)) return false;
  if (s->not_resumable_session_cb != nullptr) {
    // A mask containing SSL_kECDHE gives 1; one with neither ephemeral bit gives 0.
    const int forward_secure = (s->s3->tmp.new_cipher->kx_mask & (SSL_kDHE | SSL_kECDHE)) != 0;
    s->session->not_resumable =
        frame::invoke_callback(s->not_resumable_session_cb, s, forward_secure);
  }
  // Clearing the flag also keeps the write transition from choosing a NewSessionTicket for a
  // session that cannot be resumed.
  if (s->session->not_resumable) s->ext.ticket_expected = 0;
  return true;
}

// Stage B; WORK_MORE_C when done.
WORK_STATE stage_b(SSL* s) {
  if (!s->hit || SSL_IS_TLS13(s)) {
    if (!s->hit) {
      const int cb = run_cert_cb(s);
      if (cb == 0) return WORK_ERROR;
      if (cb < 0) return WORK_MORE_B;
    }
    if (!decide_new_session(s)) return WORK_ERROR;
  } else {
    // A resumption up to TLS 1.2 keeps its session's suite. pre_change_cipher_spec later treats a
    // difference between the two as a fatal error.
    s->s3->tmp.new_cipher = s->session->cipher;
  }
  if (!tls_handle_status_request(s)) return WORK_ERROR;
  if (!SSL_IS_TLS13(s) && !tls_handle_alpn(s)) return WORK_ERROR;
  return WORK_MORE_C;
}

}  // namespace

extern "C" {

int tls_handle_status_request(SSL* s) {
  // Cleared first, so that each early return below leaves no CertificateStatus to send.
  s->ext.status_expected = 0;
  SSL_CTX* ctx = s->ctx;
  if (s->ext.status_type == -1 || ctx == nullptr || ctx->status_cb == nullptr ||
      s->s3->tmp.cert == nullptr) {
    return 1;
  }
  // The callback looks at the certificate that will be sent.
  s->cert->key = s->s3->tmp.cert;
  const int rv = frame::invoke_callback(ctx->status_cb, s, ctx->status_arg);
  if (rv == tlsext_err_noack) return 1;
  if (rv != tlsext_err_ok) {
    fail(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_HANDLE_STATUS_REQUEST, SSL_R_CLIENTHELLO_TLSEXT);
    return 0;
  }
  // A callback that reports success but sets no response still yields no CertificateStatus.
  if (s->ext.ocsp.resp != nullptr) s->ext.status_expected = 1;
  return 1;
}

// Returns 1 to go on, with or without a protocol, and 0 after a fatal error. stage_b calls it up
// to TLS 1.2 only.
int tls_handle_alpn(SSL* s) {
  SSL_CTX* ctx = s->ctx;
  if (ctx->alpn_select_cb != nullptr && s->s3->alpn_proposed != nullptr) {
    const unsigned char* selected = nullptr;
    unsigned char selected_len = 0;
    const int rv = frame::invoke_callback(ctx->alpn_select_cb, s, &selected, &selected_len,
                                          static_cast<const unsigned char*>(s->s3->alpn_proposed),
                                          static_cast<unsigned int>(s->s3->alpn_proposed_len),
                                          ctx->alpn_select_cb_arg);
    if (rv == tlsext_err_ok) {
      // An earlier selection on this connection is replaced. The callback's result is copied, so
      // the connection does not depend on how long the callback's buffer lives.
      CRYPTO_free(s->s3->alpn_selected, source_path, __LINE__);
      s->s3->alpn_selected =
          static_cast<unsigned char*>(CRYPTO_memdup(selected, selected_len, source_path, __LINE__));
      if (s->s3->alpn_selected == nullptr) {
        s->s3->alpn_selected_len = 0;
        fail(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_HANDLE_ALPN, ERR_R_INTERNAL_ERROR);
        return 0;
      }
      s->s3->alpn_selected_len = selected_len;
      // ALPN takes precedence over next-protocol negotiation.
      s->s3->npn_seen = 0;
      SSL_SESSION* sess = s->session;
      // This comparison has to come before the session gets its copy below; afterwards a new
      // session would match itself. With nothing stored yet, a new session clears early_data_ok
      // here.
      if (!same_alpn(sess, selected, selected_len)) s->ext.early_data_ok = 0;
      if (!s->hit) {
        // A new session must not carry a protocol yet. A resumed one keeps the protocol it was
        // stored with, even if this handshake selected another.
        if (sess->ext.alpn_selected != nullptr) {
          fail(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_HANDLE_ALPN, ERR_R_INTERNAL_ERROR);
          return 0;
        }
        sess->ext.alpn_selected = static_cast<unsigned char*>(
            CRYPTO_memdup(selected, selected_len, source_path, __LINE__));
        if (sess->ext.alpn_selected == nullptr) {
          fail(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_HANDLE_ALPN, ERR_R_INTERNAL_ERROR);
          return 0;
        }
        sess->ext.alpn_selected_len = selected_len;
      }
      return 1;
    }
    // Only the no-acknowledgement answer falls through to the case without a protocol.
    if (rv != tlsext_err_noack) {
      fail(s, SSL_AD_NO_APPLICATION_PROTOCOL, SSL_F_TLS_HANDLE_ALPN, SSL_R_NO_APPLICATION_PROTOCOL);
      return 0;
    }
  }
  // No protocol now: early data of a session that had one cannot go on.
  if (s->session->ext.alpn_selected != nullptr) s->ext.early_data_ok = 0;
  return 1;
}

// Returns 1 to go on, 0 to wait for the user lookup and -1 after a fatal error. Zero and negative
// thus mean the reverse of what they mean in run_cert_cb.
int ssl_check_srp_ext_ClientHello(SSL* s) {
  if ((s->s3->tmp.new_cipher->kx_mask & SSL_kSRP) == 0 ||
      s->srp_ctx.TLS_ext_srp_username_callback == nullptr) {
    return 1;
  }
  if (s->srp_ctx.login == nullptr) {
    fail(s, SSL_AD_UNKNOWN_PSK_IDENTITY, SSL_F_SSL_CHECK_SRP_EXT_CLIENTHELLO,
         SSL_R_PSK_IDENTITY_NOT_FOUND);
    return -1;
  }
  // A default that the call may overwrite through the pointer; the alert then also decides which
  // reason is recorded.
  int alert = SSL_AD_UNRECOGNIZED_NAME;
  const int rv = SSL_srp_server_param_with_username(s, &alert);
  if (rv < 0) return 0;
  if (rv == srp_param_fatal) {
    fail(s, alert, SSL_F_SSL_CHECK_SRP_EXT_CLIENTHELLO,
         alert == SSL_AD_UNKNOWN_PSK_IDENTITY ? SSL_R_PSK_IDENTITY_NOT_FOUND
                                              : SSL_R_CLIENTHELLO_TLSEXT);
    return -1;
  }
  return 1;
}

WORK_STATE tls_post_process_client_hello(SSL* s, WORK_STATE wst) {
  if (wst == WORK_MORE_A) {
    const int rv = tls_early_post_process_client_hello(s);
    if (rv == 0) return WORK_ERROR;
    if (rv < 0) return WORK_MORE_A;
    wst = WORK_MORE_B;
  }
  if (wst == WORK_MORE_B) {
    wst = stage_b(s);
    // Either WORK_ERROR or WORK_MORE_B; the latter repeats stage B from its beginning.
    if (wst != WORK_MORE_C) return wst;
  }
  if (wst == WORK_MORE_C) {
    const int rv = ssl_check_srp_ext_ClientHello(s);
    if (rv == 0) {
      // The stage is kept, so the next call repeats just the SRP check and not the suite choice or
      // the ALPN callback.
      s->rwstate = SSL_X509_LOOKUP;
      return WORK_MORE_C;
    }
    if (rv < 0) return WORK_ERROR;
  }
  return WORK_FINISHED_STOP;
}

}  // extern "C"
