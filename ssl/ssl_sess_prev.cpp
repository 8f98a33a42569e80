// The server's choice of a session to resume from a ClientHello: a TLS 1.3
// PSK, a ticket, or an id found in the cache.
#include <cstring>
#include <ctime>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/extensions_srvr_local.h"
#include "ssl/statem/statem_clienthello.h"
#include "ssl/t1_lib_local.h"

namespace {

constexpr const char* source_path = "ssl/ssl_sess_prev";

void fatal(SSL* s, int alert, int reason) {
  ssl_fatal(s, alert, SSL_F_SSL_GET_PREV_SESSION, reason, source_path);
}

bool parse_early(SSL* s, CLIENTHELLO_MSG* hello, std::size_t idx) {
  return tls_parse_extension(s, idx, SSL_EXT_CLIENT_HELLO, hello->pre_proc_exts, nullptr, 0) != 0;
}

// The TLS 1.3 candidate: the PSK handler sets it as the current session.
// A stateless server learns from the cookie (which needs the key share's
// group) that a HelloRetryRequest went before, and the binder covers it:
// those come first.
bool parse_psk_extensions(SSL* s, CLIENTHELLO_MSG* hello) {
  if ((s->s3->flags & srvr_ext::flag_stateless) != 0 &&
      (!parse_early(s, hello, TLSEXT_IDX_supported_groups) ||
       !parse_early(s, hello, TLSEXT_IDX_key_share) || !parse_early(s, hello, TLSEXT_IDX_cookie))) {
    return false;
  }
  return tls_parse_extension(s, TLSEXT_IDX_psk_kex_modes, SSL_EXT_CLIENT_HELLO,
                             hello->pre_proc_exts, nullptr, 0) &&
         tls_parse_extension(s, TLSEXT_IDX_psk, SSL_EXT_CLIENT_HELLO, hello->pre_proc_exts,
                             nullptr, 0);
}

// The candidate up to TLS 1.2; false on a fatal result.
bool find_candidate(SSL* s, CLIENTHELLO_MSG* hello, SSL_SESSION** ret, bool* from_cache) {
  switch (tls_get_ticket_from_client(s, hello, ret)) {
    case SSL_TICKET_NONE:
    case SSL_TICKET_EMPTY:
      if (hello->session_id_len > 0) {
        *from_cache = true;
        *ret = lookup_sess_in_cache(s, hello->session_id, hello->session_id_len);
      }
      return true;
    case SSL_TICKET_NO_DECRYPT:
    case SSL_TICKET_SUCCESS:
    case SSL_TICKET_SUCCESS_RENEW:
      return true;
    default:
      fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return false;
  }
}

// 1 resume, 0 not, -1 fatal, for a candidate in hand.
int check_candidate(SSL* s, SSL_SESSION* ret, bool from_cache) {
  if (ret->ssl_version != s->version) return 0;
  if (ret->sid_ctx_length != s->sid_ctx_length ||
      std::memcmp(ret->sid_ctx, s->sid_ctx, ret->sid_ctx_length) != 0) {
    return 0;
  }
  // Without an id context a verifying server could resume a session
  // verified for another purpose.
  if ((s->verify_mode & SSL_VERIFY_PEER) != 0 && s->sid_ctx_length == 0) {
    fatal(s, SSL_AD_INTERNAL_ERROR, SSL_R_SESSION_ID_CONTEXT_UNINITIALIZED);
    return -1;
  }
  if (ssl_session_expired(ret, static_cast<std::int64_t>(std::time(nullptr)))) {
    ssl_session_stat_inc(s->session_ctx->stats.sess_timeout);
    if (from_cache) remove_session_lock(s->session_ctx, ret, 1);
    return 0;
  }
  const bool received_extms = (s->s3->flags & ssl_sess_received_extms) != 0;
  if ((ret->flags & SSL_SESS_FLAG_EXTMS) != 0) {
    if (!received_extms) {
      fatal(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_INCONSISTENT_EXTMS);
      return -1;
    }
  } else if (received_extms) {
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" int ssl_get_prev_session(SSL* s, CLIENTHELLO_MSG* hello) {
  SSL_SESSION* ret = nullptr;
  bool from_cache = false;
  int result = 0;
  if (SSL_IS_TLS13(s)) {
    s->ext.ticket_expected = 1;
    if (!parse_psk_extensions(s, hello)) return -1;
    ret = s->session;
  } else if (!find_candidate(s, hello, &ret, &from_cache)) {
    result = -1;
  }
  if (ret != nullptr && result == 0) result = check_candidate(s, ret, from_cache);
  if (result == 1) {
    if (!SSL_IS_TLS13(s)) {
      SSL_SESSION_free(s->session);
      s->session = ret;
    }
    ssl_session_stat_inc(s->session_ctx->stats.sess_hit);
    s->verify_result = s->session->verify_result;
    return 1;
  }
  if (ret != nullptr) {
    SSL_SESSION_free(ret);
    if (SSL_IS_TLS13(s)) s->session = nullptr;
    // A new ticket stands in for a session that the client cannot use.
    if (!from_cache) s->ext.ticket_expected = 1;
  }
  return result;
}
