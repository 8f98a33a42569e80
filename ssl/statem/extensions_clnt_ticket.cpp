// The client's session_ticket extension (RFC 5077): the ticket it offers
// for resumption, and the server's announcement of a new one.
#include <cstring>

#include "frame/callback.h"
#include "ssl/session_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_clnt.h"
#include "ssl/statem/extensions_clnt_local.h"
#include "ssl/t1_lib_local.h"
#include "ssl/wpacket.h"

using namespace ext_clnt;

namespace {

// Offers a session ticket in ClientHello and notes when the server announces a new one. The
// construct handler prefers the ticket of a session being resumed, then one set by the
// application, and otherwise sends an empty extension. An application ticket is copied into the
// session first, so both kinds are written from sess->ext.tick. The parser accepts only an empty
// answer and sets ext.ticket_expected.
constexpr const char* source_path = "ssl/statem/extensions_clnt_ticket";

constexpr unsigned int type_session_ticket = 35;

}  // namespace

EXT_RETURN tls_construct_ctos_session_ticket(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                             std::size_t) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CTOS_SESSION_TICKET;
  if (tls_use_ticket(s) == 0) return ext_not_sent;
  const auto* app_ticket = static_cast<const TLS_SESSION_TICKET_EXT*>(s->ext.session_ticket);
  SSL_SESSION* sess = s->session;
  std::size_t ticklen = 0;
  // TLS 1.3 tickets are left out here because they are offered in pre_shared_key.
  if (s->new_session == 0 && sess != nullptr && sess->ext.tick != nullptr &&
      sess->ssl_version != TLS1_3_VERSION) {
    ticklen = sess->ext.ticklen;
  } else if (sess != nullptr && app_ticket != nullptr && app_ticket->data != nullptr) {
    // The application's ticket becomes the session's, so that a later
    // resumption offers it again.
    ticklen = app_ticket->length;
    // The session owns its ticket, so the old one is freed before the pointer is replaced.
    CRYPTO_free(sess->ext.tick, source_path, __LINE__);
    sess->ext.tick = static_cast<unsigned char*>(CRYPTO_malloc(ticklen, source_path, __LINE__));
    if (sess->ext.tick == nullptr) {
      // The old ticket is gone by now; its length must go too, or the session would claim bytes
      // behind a null pointer.
      sess->ext.ticklen = 0;
      ssl_fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, source_path);
      return ext_failed;
    }
    std::memcpy(sess->ext.tick, app_ticket->data, ticklen);
    sess->ext.ticklen = static_cast<std::uint32_t>(ticklen);
  }
  // A ticket record without data asks for no extension at all.
  if (ticklen == 0 && app_ticket != nullptr && app_ticket->data == nullptr) return ext_not_sent;
  // With ticklen 0 this writes 00 23 00 00, an empty extension that tells the server the client
  // accepts tickets.
  if (!WPACKET_put_bytes_u16(pkt, type_session_ticket) ||
      !WPACKET_sub_memcpy_u16(pkt, ticklen != 0 ? sess->ext.tick : nullptr, ticklen)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, source_path);
    return ext_failed;
  }
  return ext_sent;
}

int tls_parse_stoc_session_ticket(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  constexpr int func = SSL_F_TLS_PARSE_STOC_SESSION_TICKET;
  // The callback sees the raw body before the checks below, so it also runs for an answer that is
  // refused afterwards. A result of 0 ends the handshake.
  if (s->ext.session_ticket_cb != nullptr &&
      frame::invoke_callback(s->ext.session_ticket_cb, s, PACKET_data(pkt),
                             static_cast<int>(PACKET_remaining(pkt)),
                             s->ext.session_ticket_cb_arg) == 0) {
    ssl_fatal(s, SSL_AD_HANDSHAKE_FAILURE, func, SSL_R_BAD_EXTENSION, source_path);
    return 0;
  }
  // With tickets disabled the extension was not sent, so the server must not answer it.
  if (tls_use_ticket(s) == 0) {
    ssl_fatal(s, SSL_AD_UNSUPPORTED_EXTENSION, func, SSL_R_BAD_EXTENSION, source_path);
    return 0;
  }
  // The ticket itself comes later in a NewSessionTicket message, so the body has to be empty.
  if (PACKET_remaining(pkt) > 0) {
    ssl_fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_EXTENSION, source_path);
    return 0;
  }
  // Records that the server announced such a message.
  s->ext.ticket_expected = 1;
  return 1;
}
