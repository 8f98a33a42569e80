// The client's certificate: choosing it (the holder's callback, then the
// engine or the application's client-certificate callback, each of which
// may ask to be called again) and the Certificate message.
#include "frame/callback.h"
#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_clnt_msg.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/t1_enc_local.h"
#include "ssl/t1_lib_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "tolvane/engine.h"
#include "tolvane/err.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_clnt_cert";

// post_handshake_auth: a TLS 1.3 request after the handshake.
constexpr int pha_requested = 4;
// cert_req: an empty certificate list is to be sent.
constexpr int cert_req_empty = 2;
constexpr std::uint32_t strict_check_flags = SSL_CERT_FLAG_TLS_STRICT | SSL_CERT_FLAG_SUITEB_MASK;
// Key switch: handshake keys, client side, write.
constexpr int handshake_client_write = 0x080 | 0x010 | 0x002;

void fatal(SSL* s, int al, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, al, func, reason, source_path, line);
}

bool client_certificate_usable(SSL* s) {
  if (!tls_choose_sigalg(s, 0) || s->s3->tmp.sigalg == nullptr) return false;
  return (s->cert->cert_flags & strict_check_flags) == 0 ||
         tls1_check_chain(s, nullptr, nullptr, nullptr, -2) != 0;
}

WORK_STATE finished(const SSL* s) {
  return s->post_handshake_auth == pha_requested ? WORK_FINISHED_STOP : WORK_FINISHED_CONTINUE;
}

// Installs what a callback handed over; the answer 0 when it cannot be used.
int install_returned(SSL* s, int answer, X509* x509, EVP_PKEY* pkey) {
  if (answer != 1) return answer;
  if (x509 == nullptr || pkey == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_TLS_PREPARE_CLIENT_CERTIFICATE,
              SSL_R_BAD_DATA_RETURNED_BY_CALLBACK, source_path);
    return 0;
  }
  return SSL_use_certificate(s, x509) && SSL_use_PrivateKey(s, pkey) ? 1 : 0;
}

// The holder's certificate callback and the current certificate.
WORK_STATE check_holder(SSL* s, bool* done) {
  *done = true;
  if (s->cert->cert_cb != nullptr) {
    const int rv = frame::invoke_callback(s->cert->cert_cb, s, s->cert->cert_cb_arg);
    if (rv < 0) {
      s->rwstate = SSL_X509_LOOKUP;
      return WORK_MORE_A;
    }
    if (rv == 0) {
      fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_PREPARE_CLIENT_CERTIFICATE, SSL_R_CALLBACK_FAILED);
      return WORK_ERROR;
    }
    s->rwstate = SSL_NOTHING;
  }
  if (client_certificate_usable(s)) return finished(s);
  *done = false;
  return WORK_MORE_B;
}

// The engine's or the application's certificate.
WORK_STATE ask_application(SSL* s) {
  X509* x509 = nullptr;
  EVP_PKEY* pkey = nullptr;
  int answer = ssl_do_client_cert_cb(s, &x509, &pkey);
  if (answer < 0) {
    s->rwstate = SSL_X509_LOOKUP;
    return WORK_MORE_B;
  }
  s->rwstate = SSL_NOTHING;
  answer = install_returned(s, answer, x509, pkey);
  // The connection holds its own references.
  X509_free(x509);
  EVP_PKEY_free(pkey);
  if (answer != 0 && !client_certificate_usable(s)) answer = 0;
  if (answer == 0) {
    s->s3->tmp.cert_req = cert_req_empty;
    if (!ssl3_digest_cached_records(s, 0)) return WORK_ERROR;
  }
  return finished(s);
}

}  // namespace

extern "C" int ssl_do_client_cert_cb(SSL* s, X509** px509, EVP_PKEY** ppkey) {
  if (s->ctx->client_cert_engine != nullptr) {
    const int rv =
        ENGINE_load_ssl_client_cert(s->ctx->client_cert_engine, s, s->s3->tmp.peer_ca_names, px509,
                                    ppkey, nullptr, nullptr, nullptr);
    if (rv != 0) return rv;
  }
  if (s->ctx->client_cert_cb != nullptr) {
    return frame::invoke_callback(s->ctx->client_cert_cb, s, px509, ppkey);
  }
  return 0;
}

extern "C" WORK_STATE tls_prepare_client_certificate(SSL* s, WORK_STATE wst) {
  if (wst == WORK_MORE_A) {
    bool done = false;
    const WORK_STATE next = check_holder(s, &done);
    if (done) return next;
    wst = WORK_MORE_B;
  }
  if (wst == WORK_MORE_B) return ask_application(s);
  fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_PREPARE_CLIENT_CERTIFICATE, ERR_R_INTERNAL_ERROR);
  return WORK_ERROR;
}

extern "C" int tls_construct_client_certificate(SSL* s, WPACKET* pkt) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CLIENT_CERTIFICATE;
  if (SSL_IS_TLS13(s)) {
    const bool written = s->pha_context == nullptr
                             ? WPACKET_put_bytes_u8(pkt, 0) != 0
                             : WPACKET_sub_memcpy_u8(pkt, s->pha_context, s->pha_context_len) != 0;
    if (!written) {
      fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
      return 0;
    }
  }
  CERT_PKEY* cpk = s->s3->tmp.cert_req == cert_req_empty ? nullptr : s->cert->key;
  if (!ssl3_output_cert_chain(s, pkt, cpk)) return 0;

  // In the first TLS 1.3 handshake the rest of the client's flight goes
  // under the handshake keys.
  if (SSL_IS_TLS13(s) && !(s->s3->tmp.finish_md_len != 0 && s->s3->tmp.peer_finish_md_len != 0) &&
      !s->method->ssl3_enc->change_cipher_state(s, handshake_client_write)) {
    // The write state is no longer consistent enough to send an alert.
    fatal(s, SSL_AD_NO_ALERT, func, SSL_R_CANNOT_CHANGE_CIPHER);
    return 0;
  }
  return 1;
}
