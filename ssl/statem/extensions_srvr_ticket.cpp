// session_ticket (RFC 5077): the application's look at the client's ticket
// bytes, and the server's promise of a NewSessionTicket.
#include "frame/callback.h"
#include "ssl/statem/extensions_srvr_local.h"
#include "ssl/t1_lib_local.h"

namespace {

// Shows the client's ticket bytes to an application callback and announces a new ticket in the
// ServerHello. The two handlers do not pass data to each other: the answer depends on
// s->ext.ticket_expected and tls_use_ticket.
constexpr const char* source_path = "ssl/statem/extensions_srvr_ticket";

}  // namespace

// A callback that returns zero ends the handshake with an internal_error alert. An empty
// extension, by which a client without a ticket signals support, still reaches the callback, with
// length 0.
extern "C" int tls_parse_ctos_session_ticket(SSL* s, PACKET* pkt, unsigned int, X509*,
                                             std::size_t) {
  // The ticket itself is read by the session lookup.
  if (s->ext.session_ticket_cb != nullptr &&
      !frame::invoke_callback(s->ext.session_ticket_cb, s, PACKET_data(pkt),
                              static_cast<int>(PACKET_remaining(pkt)),
                              s->ext.session_ticket_cb_arg)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_PARSE_CTOS_SESSION_TICKET, ERR_R_INTERNAL_ERROR,
              source_path);
    return 0;
  }
  return 1;
}

extern "C" EXT_RETURN tls_construct_stoc_session_ticket(SSL* s, WPACKET* pkt, unsigned int, X509*,
                                                        std::size_t) {
  if (!s->ext.ticket_expected || !tls_use_ticket(s)) {
    // Clearing the flag keeps it in step with the ServerHello: without the extension the client
    // has not been promised a NewSessionTicket.
    s->ext.ticket_expected = 0;
    return EXT_RETURN_NOT_SENT;
  }
  // The second value is the extension's length, 0: the ticket itself travels later, in its own
  // message.
  if (!WPACKET_put_bytes_u16(pkt, srvr_ext::ext_session_ticket) || !WPACKET_put_bytes_u16(pkt, 0)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_STOC_SESSION_TICKET,
              ERR_R_INTERNAL_ERROR, source_path);
    return EXT_RETURN_FAIL;
  }
  return EXT_RETURN_SENT;
}
