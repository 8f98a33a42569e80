// The session ticket of a ClientHello.
#include "ssl/statem/statem_clienthello.h"
#include "ssl/t1_lib_local.h"

// Passes the ClientHello's ticket and session id to tls_decrypt_ticket, unless the version is SSL
// 3.0 or lower, tickets are off or the extension is absent.
extern "C" SSL_TICKET_STATUS tls_get_ticket_from_client(SSL* s, CLIENTHELLO_MSG* hello,
                                                        SSL_SESSION** psess) {
  // Cleared before the early returns, since tls_decrypt_ticket sets this flag but does not clear
  // it.
  s->ext.ticket_expected = 0;
  *psess = nullptr;
  if (s->version <= 0x300 || !tls_use_ticket(s)) return SSL_TICKET_NONE;
  const RAW_EXTENSION& ticket = hello->pre_proc_exts[TLSEXT_IDX_session_ticket];
  if (!ticket.present) return SSL_TICKET_NONE;
  return tls_decrypt_ticket(s, PACKET_data(&ticket.data), PACKET_remaining(&ticket.data),
                            hello->session_id, hello->session_id_len, psess);
}
