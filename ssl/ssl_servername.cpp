// The server name of a connection: the one the client asks for, or, on a
// resumption below TLS 1.3, the one its session was made with.
#include "ssl/session_local.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_version_local.h"

namespace {

bool before_first_message(const SSL* s) {
  return s->statem.hand_state == TLS_ST_BEFORE && s->statem.state == FLOW_UNINITED;
}

const char* session_hostname(const SSL* s) {
  return s->session != nullptr ? s->session->ext.hostname : nullptr;
}

}  // namespace

const char* SSL_get_servername(const SSL* s, const int type) {
  if (type != TLSEXT_NAMETYPE_host_name) return nullptr;
  // A connection counts as a client until its role is set.
  const bool server = s->handshake_func != nullptr && s->server != 0;
  if (server) {
    if (s->hit != 0 && !SSL_IS_TLS13(s)) return session_hostname(s);
  } else if (before_first_message(s)) {
    if (s->ext.hostname == nullptr && s->session != nullptr &&
        s->session->ssl_version != TLS1_3_VERSION) {
      return session_hostname(s);
    }
  } else if (!SSL_IS_TLS13(s) && s->hit != 0 && session_hostname(s) != nullptr) {
    return session_hostname(s);
  }
  return s->ext.hostname;
}

int SSL_get_servername_type(const SSL* s) {
  return SSL_get_servername(s, TLSEXT_NAMETYPE_host_name) != nullptr ? TLSEXT_NAMETYPE_host_name
                                                                     : -1;
}
