// The server role's write transition: which message the server sends next,
// for TLS 1.3 and for the other versions and DTLS.
#include "ssl/d1_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_srvr_local.h"
#include "ssl/statem/statem_srvr_values.h"

namespace {

// Chooses the server's next message from the state just completed, with one switch for TLS 1.3 and
// one for the older versions and DTLS. Storing the next state and returning WRITE_TRAN_CONTINUE
// asks for another step, while WRITE_TRAN_FINISHED ends the server's turn to write. The choices
// rest on flags set while the ClientHello was processed, such as hit, ticket_expected,
// status_expected and the selected suite, so these must be settled before the first ServerHello
// transition. A state without a rule is a fatal internal error.
constexpr const char* source_path = "ssl/statem/statem_srvr_write";

WRITE_TRAN go(TOLV_STATEM* st, int next) {
  st->hand_state = next;
  return WRITE_TRAN_CONTINUE;
}

WRITE_TRAN no_rule(SSL* s, int func) {
  ssl_fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, source_path);
  return WRITE_TRAN_ERROR;
}

// tls_construct_new_session_ticket advances sent_tickets in TLS 1.3 even when the application
// declines a ticket, so declined tickets use up the allowance too.
bool tickets_left(const SSL* s) { return s->sent_tickets < s->num_tickets; }

bool middlebox(const SSL* s) { return (s->options & SSL_OP_ENABLE_MIDDLEBOX_COMPAT) != 0; }

// Both Finished values recorded: a handshake ran on this connection before.
bool had_handshake(const SSL* s) {
  // Both lengths are needed: a first handshake still in progress lacks at least one of them and
  // must not be mistaken for a renegotiation.
  return s->s3->tmp.finish_md_len != 0 && s->s3->tmp.peer_finish_md_len != 0;
}

// After ServerHello (and its Certificate) up to TLS 1.2: the next message of
// the server's first flight that the suite calls for, from `from` on.
WRITE_TRAN classic_flight_from(SSL* s, int from) {
  TOLV_STATEM* st = &s->statem;
  // The argument names the message just written, and the cases fall through until a test holds.
  // With an ECDHE suite, no status and no client verification, Certificate leads to
  // ServerKeyExchange, and the next call leads to ServerHelloDone. CertificateRequest has no case
  // of its own and takes the default.
  switch (from) {
    case HS_WRITE_SERVER_CERTIFICATE:
      if (s->ext.status_expected) return go(st, HS_WRITE_CERTIFICATE_STATUS);
      [[fallthrough]];
    case HS_WRITE_CERTIFICATE_STATUS:
      if (send_server_key_exchange(s)) return go(st, HS_WRITE_SERVER_KEY_EXCHANGE);
      [[fallthrough]];
    case HS_WRITE_SERVER_KEY_EXCHANGE:
      if (send_certificate_request(s)) return go(st, HS_WRITE_CERTIFICATE_REQUEST);
      [[fallthrough]];
    default:
      return go(st, HS_WRITE_SERVER_DONE);
  }
}

}  // namespace

extern "C" {

WRITE_TRAN tolv_statem_server13_write_transition(SSL* s) {
  TOLV_STATEM* st = &s->statem;
  switch (st->hand_state) {
    case HS_OK:
      // A key update goes before a pending certificate request. Its state returns to HS_OK, where
      // the request is then found.
      if (s->key_update != SSL_KEY_UPDATE_NONE) return go(st, HS_WRITE_SERVER_KEY_UPDATE);
      if (s->post_handshake_auth == srvr::pha_request_pending) {
        return go(st, HS_WRITE_CERTIFICATE_REQUEST);
      }
      return WRITE_TRAN_FINISHED;
    case HS_READ_CLIENT_HELLO:
      return go(st, HS_WRITE_SERVER_HELLO);
    case HS_WRITE_SERVER_HELLO:
      // The compatibility ChangeCipherSpec follows the first ServerHello or the HelloRetryRequest.
      // After a retry the state is hrr_complete, so the second ServerHello does not send another.
      if (middlebox(s) && s->hello_retry_request != srvr::hrr_complete) {
        return go(st, HS_SERVER_WRITE_CHANGE_CIPHER_SPEC);
      }
      [[fallthrough]];
    case HS_SERVER_WRITE_CHANGE_CIPHER_SPEC:
      // A HelloRetryRequest ends the flight here: HS_EARLY_DATA finishes writing, so that the
      // client's second ClientHello can be read.
      if (s->hello_retry_request == srvr::hrr_pending) return go(st, HS_EARLY_DATA);
      return go(st, HS_WRITE_ENCRYPTED_EXTENSIONS);
    case HS_WRITE_ENCRYPTED_EXTENSIONS:
      // A resumption is authenticated by its pre-shared key, so the certificate messages are
      // skipped.
      if (s->hit) return go(st, HS_SERVER_WRITE_FINISHED);
      if (send_certificate_request(s)) return go(st, HS_WRITE_CERTIFICATE_REQUEST);
      return go(st, HS_WRITE_SERVER_CERTIFICATE);
    case HS_WRITE_CERTIFICATE_REQUEST:
      if (s->post_handshake_auth == srvr::pha_request_pending) {
        // Moving on from pending keeps HS_OK from sending the same request again, and lets the
        // client's later Finished be recognised as the answer to it.
        s->post_handshake_auth = srvr::pha_requested;
        return go(st, HS_OK);
      }
      return go(st, HS_WRITE_SERVER_CERTIFICATE);
    case HS_WRITE_SERVER_CERTIFICATE:
      return go(st, HS_WRITE_SERVER_CERTIFICATE_VERIFY);
    case HS_WRITE_SERVER_CERTIFICATE_VERIFY:
      return go(st, HS_SERVER_WRITE_FINISHED);
    case HS_SERVER_WRITE_FINISHED:
      return go(st, HS_EARLY_DATA);
    case HS_EARLY_DATA:
      return WRITE_TRAN_FINISHED;
    case HS_SERVER_READ_FINISHED:
      // After post-handshake authentication the state goes back to pha_ext_received, which allows
      // another request. This path does not consult ticket_expected, only the ticket allowance.
      if (s->post_handshake_auth == srvr::pha_requested) {
        s->post_handshake_auth = srvr::pha_ext_received;
      } else if (!s->ext.ticket_expected) {
        return go(st, HS_OK);
      }
      return go(st, tickets_left(s) ? HS_WRITE_SESSION_TICKET : HS_OK);
    case HS_READ_CLIENT_KEY_UPDATE:
    case HS_WRITE_SERVER_KEY_UPDATE:
      return go(st, HS_OK);
    case HS_WRITE_SESSION_TICKET:
      // A resumption sends at most one ticket.
      if (s->hit || !tickets_left(s)) return go(st, HS_OK);
      // The state follows itself, one ticket per pass. With num_tickets at 2, a full handshake
      // sends tickets while sent_tickets is 0 and 1, then goes to HS_OK.
      return go(st, HS_WRITE_SESSION_TICKET);
    default:
      return no_rule(s, SSL_F_TOLV_STATEM_SERVER13_WRITE_TRANSITION);
  }
}

WRITE_TRAN tolv_statem_server_write_transition(SSL* s) {
  // Decided before the switch because states such as HS_OK and HS_WRITE_SERVER_HELLO occur in both
  // tables with different successors.
  if (SSL_IS_TLS13(s)) return tolv_statem_server13_write_transition(s);
  TOLV_STATEM* st = &s->statem;
  switch (st->hand_state) {
    case HS_OK:
      if (st->request_state == HS_WRITE_HELLO_REQUEST) {
        // Consumed before the message is sent. HS_WRITE_HELLO_REQUEST leads back to HS_OK, which
        // would otherwise send HelloRequest without end.
        st->request_state = HS_BEFORE;
        return go(st, HS_WRITE_HELLO_REQUEST);
      }
      // A ClientHello is expected next.
      if (!tls_setup_handshake(s)) return WRITE_TRAN_ERROR;
      return WRITE_TRAN_FINISHED;
    case HS_BEFORE:
    case HS_WRITE_HELLO_VERIFY_REQUEST:
    case HS_WRITE_SERVER_DONE:
      return WRITE_TRAN_FINISHED;
    case HS_WRITE_HELLO_REQUEST:
      return go(st, HS_OK);
    case HS_READ_CLIENT_HELLO:
      // Until the cookie is verified, DTLS with cookie exchange answers with HelloVerifyRequest,
      // and that state ends the turn to wait for another ClientHello.
      if (SSL_IS_DTLS(s) && s->d1->cookie_verified == 0 &&
          (s->options & SSL_OP_COOKIE_EXCHANGE) != 0) {
        return go(st, HS_WRITE_HELLO_VERIFY_REQUEST);
      }
      // A refused renegotiation: back to the established state.
      if (s->renegotiate == 0 && had_handshake(s)) return go(st, HS_OK);
      return go(st, HS_WRITE_SERVER_HELLO);
    case HS_WRITE_SERVER_HELLO:
      if (s->hit) {
        // In a resumption the server finishes first, so the ticket or ChangeCipherSpec comes
        // straight after ServerHello.
        return go(st, s->ext.ticket_expected ? HS_WRITE_SESSION_TICKET
                                             : HS_SERVER_WRITE_CHANGE_CIPHER_SPEC);
      }
      if ((s->s3->tmp.new_cipher->auth_mask & srvr::auth_without_certificate) == 0) {
        return go(st, HS_WRITE_SERVER_CERTIFICATE);
      }
      // Starting at the status case skips both Certificate and CertificateStatus, since there is
      // no certificate for a status to describe.
      return classic_flight_from(s, HS_WRITE_CERTIFICATE_STATUS);
    case HS_WRITE_SERVER_CERTIFICATE:
    case HS_WRITE_CERTIFICATE_STATUS:
    case HS_WRITE_SERVER_KEY_EXCHANGE:
    case HS_WRITE_CERTIFICATE_REQUEST:
      return classic_flight_from(s, st->hand_state);
    case HS_SERVER_READ_FINISHED:
      // The server's own Finished went out earlier in a resumption, so the handshake is complete.
      // In a full handshake its last flight starts now.
      if (s->hit) return go(st, HS_OK);
      return go(st, s->ext.ticket_expected ? HS_WRITE_SESSION_TICKET
                                           : HS_SERVER_WRITE_CHANGE_CIPHER_SPEC);
    case HS_WRITE_SESSION_TICKET:
      // Up to TLS 1.2 there is a single ticket, sent before ChangeCipherSpec, and an empty one
      // also continues here.
      return go(st, HS_SERVER_WRITE_CHANGE_CIPHER_SPEC);
    case HS_SERVER_WRITE_CHANGE_CIPHER_SPEC:
      return go(st, HS_SERVER_WRITE_FINISHED);
    case HS_SERVER_WRITE_FINISHED:
      // In a resumption the client's ChangeCipherSpec and Finished follow.
      if (s->hit) return WRITE_TRAN_FINISHED;
      return go(st, HS_OK);
    default:
      return no_rule(s, SSL_F_TOLV_STATEM_SERVER_WRITE_TRANSITION);
  }
}

}  // extern "C"
