// The finalisers of the extensions that TLS 1.2 and older hellos carry:
// what the whole hello decides once every extension of it was parsed,
// including the absence of one.
#include <atomic>

#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "ssl/record/record_local.h"
#include "ssl/record/record_prot.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_srvr_local.h"
#include "ssl/t1_groups_local.h"
#include "tolvane/err.h"

namespace {

// Makes the decisions that need a whole hello rather than a single extension. The finalisers work
// on what parsing left in s->ext, s->session and s->s3, and where absence matters they look at the
// sent argument; 1 lets the handshake go on and 0 ends it. final_server_name has the widest
// effect, as its callback may switch the connection's context and turn tickets off, and the code
// after it adjusts counters and session to match.
constexpr const char* source_path = "ssl/statem/extensions_final";

constexpr int alert_handshake_failure = 40;
constexpr int alert_illegal_parameter = 47;
constexpr int alert_internal_error = 80;
constexpr int alert_missing_extension = 109;
constexpr int alert_unrecognized_name = 112;

// Server-name callback results.
constexpr int servername_ok = 0;
constexpr int servername_alert_warning = 1;
constexpr int servername_alert_fatal = 2;
constexpr int servername_noack = 3;

constexpr std::int32_t flags_required_extms = 0x1000;

void fatal(SSL* s, int alert, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert, func, reason, source_path, line);
}

// Both lengths are non-zero once the two Finished messages have been through, so a renegotiation
// gives false.
bool first_handshake(const SSL* s) {
  return s->s3->tmp.finish_md_len == 0 || s->s3->tmp.peer_finish_md_len == 0;
}

bool valid_max_fragment_mode(std::uint8_t mode) {
  return mode >= TLSEXT_max_fragment_length_512 && mode <= TLSEXT_max_fragment_length_4096;
}

// The session's host name is the one the server accepted.
bool store_session_hostname(SSL* s) {
  // The pointer is cleared right after the free because the function may return below without
  // storing a new name.
  CRYPTO_free(s->session->ext.hostname, source_path, __LINE__);
  s->session->ext.hostname = nullptr;
  if (s->ext.hostname == nullptr) return true;
  s->session->ext.hostname = CRYPTO_strdup(s->ext.hostname, source_path, __LINE__);
  return s->session->ext.hostname != nullptr;
}

// The callback turned tickets off: no ticket is issued, and a session that
// was to be resumed by one gets an id of its own.
bool drop_expected_ticket(SSL* s) {
  s->ext.ticket_expected = 0;
  // With s->hit the session is an existing one and stays as it is; the stripping below is for a
  // new session.
  if (s->hit) return true;
  SSL_SESSION* ss = s->session;
  if (ss == nullptr) return false;
  CRYPTO_free(ss->ext.tick, source_path, __LINE__);
  ss->ext.tick = nullptr;
  ss->ext.ticklen = 0;
  ss->ext.tick_lifetime_hint = 0;
  ss->ext.tick_age_add = 0;
  return ssl_generate_session_id(s, ss) != 0;
}

}  // namespace

extern "C" {

int final_renegotiate(SSL* s, unsigned int, int sent) {
  if (!s->server) {
    // A client refuses a server whose hello lacked the extension even in the first handshake,
    // unless one of the two options permits it.
    if ((s->options & SSL_OP_LEGACY_SERVER_CONNECT) == 0 &&
        (s->options & SSL_OP_ALLOW_UNSAFE_LEGACY_RENEGOTIATION) == 0 && !sent) {
      fatal(s, alert_handshake_failure, SSL_F_FINAL_RENEGOTIATE,
            SSL_R_UNSAFE_LEGACY_RENEGOTIATION_DISABLED);
      return 0;
    }
    return 1;
  }
  // A server asks less: a client without the extension is refused only when renegotiating.
  if (s->renegotiate && (s->options & SSL_OP_ALLOW_UNSAFE_LEGACY_RENEGOTIATION) == 0 && !sent) {
    fatal(s, alert_handshake_failure, SSL_F_FINAL_RENEGOTIATE,
          SSL_R_UNSAFE_LEGACY_RENEGOTIATION_DISABLED);
    return 0;
  }
  return 1;
}

int final_server_name(SSL* s, unsigned int, int sent) {
  // Taken before the callback, which may set SSL_OP_NO_TICKET; the ticket check further down
  // compares both states.
  const bool tickets_were_allowed = (s->options & SSL_OP_NO_TICKET) == 0;
  int ret = servername_noack;
  int altmp = alert_unrecognized_name;
  // The current context's callback has precedence and the session context's is the fallback. With
  // neither, ret stays servername_noack.
  if (s->ctx->servername_cb != nullptr) {
    ret = frame::invoke_callback(s->ctx->servername_cb, s, &altmp, s->ctx->servername_arg);
  } else if (s->session_ctx->servername_cb != nullptr) {
    ret = frame::invoke_callback(s->session_ctx->servername_cb, s, &altmp,
                                 s->session_ctx->servername_arg);
  }

  if (s->server && sent && ret == servername_ok && !s->hit && !store_session_hostname(s)) {
    fatal(s, alert_internal_error, SSL_F_FINAL_SERVER_NAME, ERR_R_INTERNAL_ERROR);
    return 0;
  }

  // The callback may have moved the connection to another context: the
  // handshake counts as that context's.
  if (first_handshake(s) && s->ctx != s->session_ctx && s->hello_retry_request == 0) {
    ssl_session_stat_inc(s->ctx->stats.sess_accept);
    // One handshake moves from one counter to the other, so their sum stays the same. The
    // hello_retry_request test keeps a second ClientHello from moving it again.
    std::atomic_ref<std::int32_t>(s->session_ctx->stats.sess_accept).fetch_sub(1);
  }

  if (ret == servername_ok && s->ext.ticket_expected && tickets_were_allowed &&
      (s->options & SSL_OP_NO_TICKET) != 0 && !drop_expected_ticket(s)) {
    fatal(s, alert_internal_error, SSL_F_FINAL_SERVER_NAME, ERR_R_INTERNAL_ERROR);
    return 0;
  }

  switch (ret) {
    case servername_alert_fatal:
      fatal(s, altmp, SSL_F_FINAL_SERVER_NAME, SSL_R_CALLBACK_FAILED);
      return 0;
    case servername_alert_warning:
      // TLS 1.3 has no warning alert for this, so there the handshake just goes on.
      if (!SSL_IS_TLS13(s)) ssl3_send_alert(s, SSL3_AL_WARNING, altmp);
      s->servername_done = 0;
      return 1;
    case servername_noack:
      s->servername_done = 0;
      return 1;
    default:
      return 1;
  }
}

int final_maxfragmentlen(SSL* s, unsigned int, int sent) {
  // A resumed session keeps the limit the ClientHello asks for again.
  if (s->server && s->hit && valid_max_fragment_mode(s->session->ext.max_fragment_len_mode) &&
      !sent) {
    fatal(s, alert_missing_extension, SSL_F_FINAL_MAXFRAGMENTLEN, SSL_R_BAD_EXTENSION);
    return 0;
  }
  if (s->session != nullptr && valid_max_fragment_mode(s->session->ext.max_fragment_len_mode)) {
    // Modes 1 to 4 double from 512: mode 3 gives 512 << 2 = 2048. The range check must come first,
    // as mode 0 would shift by -1.
    const std::uint32_t limit = 512u << (s->session->ext.max_fragment_len_mode - 1);
    if (s->max_send_fragment < limit && !ssl3_setup_buffers(s)) return 0;
  }
  return 1;
}

int final_ec_pt_formats(SSL* s, unsigned int, int) {
  if (s->server) return 1;
  const SSL_CIPHER* cipher = s->s3->tmp.new_cipher;
  // There is something to check only if both sides sent a list and the chosen suite uses ECDHE or
  // ECDSA.
  if (s->ext.ecpointformats == nullptr || s->ext.ecpointformats_len == 0 ||
      s->ext.peer_ecpointformats == nullptr || s->ext.peer_ecpointformats_len == 0 ||
      cipher == nullptr ||
      ((cipher->kx_mask & SSL_kECDHE) == 0 && (cipher->auth_mask & SSL_aECDSA) == 0)) {
    return 1;
  }
  for (std::size_t i = 0; i < s->ext.peer_ecpointformats_len; ++i) {
    if (s->ext.peer_ecpointformats[i] == TLSEXT_ECPOINTFORMAT_uncompressed) return 1;
  }
  fatal(s, alert_illegal_parameter, SSL_F_FINAL_EC_PT_FORMATS,
        SSL_R_TLS_INVALID_ECPOINTFORMAT_LIST);
  return 0;
}

int final_alpn(SSL* s, unsigned int, int sent) {
  // Early data was offered for the session's protocol.
  if (!s->server && !sent && s->session->ext.alpn_selected != nullptr) s->ext.early_data_ok = 0;
  if (!s->server || !SSL_IS_TLS13(s)) return 1;
  // Below TLS 1.3 the server chooses with the suite; here it must know
  // before EncryptedExtensions.
  return tls_handle_alpn(s);
}

int final_ems(SSL* s, unsigned int, int) {
  const bool received = (s->s3->flags & ssl_sess_received_extms) != 0;
  // The required flag turns a missing extension into a failure, for client and server alike.
  if (!received && (s->s3->flags & flags_required_extms) != 0) {
    fatal(s, alert_handshake_failure, SSL_F_FINAL_EMS, SSL_R_INCONSISTENT_EXTMS);
    return 0;
  }
  // On resumption the client insists on the same choice as before: a session made with the
  // extended master secret needs the extension again, and one made without it must not get it now.
  if (!s->server && s->hit && received != ((s->session->flags & SSL_SESS_FLAG_EXTMS) != 0)) {
    fatal(s, alert_handshake_failure, SSL_F_FINAL_EMS, SSL_R_INCONSISTENT_EXTMS);
    return 0;
  }
  return 1;
}

}  // extern "C"
