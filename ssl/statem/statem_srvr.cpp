// The server role's read transition: which client message is acceptable in
// the current state.
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_srvr_local.h"
#include "ssl/statem/statem_srvr_values.h"
#include "tolvane/bio.h"

namespace {

// Decides whether a client message type may follow the current hand_state and, if so, moves
// hand_state to the matching reading state. The public transition picks one of two tables by
// protocol version; read_header calls it once a header is in and before the body is read. The new
// hand_state then selects the size limit and the parser, so a wrong move here hands the body to
// the wrong parser. A refusal leaves hand_state as it was.
constexpr const char* source_path = "ssl/statem/statem_srvr";

// The TLS 1.3 table; false when the pair is refused.
bool tls13_read_transition(SSL* s, int mt) {
  // HS_BEFORE has no case here, so a first ClientHello gets through only by the classic table.
  TOLV_STATEM* st = &s->statem;
  switch (st->hand_state) {
    case HS_OK:
      // While early data is being read, even a KeyUpdate is refused.
      if (s->early_data_state == SSL_EARLY_DATA_READING) return false;
      if (mt == srvr::mt_certificate && s->post_handshake_auth == srvr::pha_requested) {
        st->hand_state = HS_READ_CLIENT_CERTIFICATE;
        return true;
      }
      if (mt == srvr::mt_key_update) {
        st->hand_state = HS_READ_CLIENT_KEY_UPDATE;
        return true;
      }
      return false;
    case HS_EARLY_DATA:
      // Tested before early data: with a retry pending only another ClientHello is accepted,
      // whatever ext.early_data holds.
      if (s->hello_retry_request == srvr::hrr_pending) {
        if (mt != srvr::mt_client_hello) return false;
        st->hand_state = HS_READ_CLIENT_HELLO;
        return true;
      }
      if (s->ext.early_data == SSL_EARLY_DATA_ACCEPTED) {
        if (mt != srvr::mt_end_of_early_data) return false;
        st->hand_state = HS_READ_END_OF_EARLY_DATA;
        return true;
      }
      // With no retry pending and no early data accepted, no EndOfEarlyData is due. The client
      // owes what it would owe after one: a Certificate if asked, otherwise Finished.
      [[fallthrough]];
    case HS_READ_END_OF_EARLY_DATA:
    case HS_SERVER_WRITE_FINISHED:
      if (s->s3->tmp.cert_request) {
        if (mt != srvr::mt_certificate) return false;
        st->hand_state = HS_READ_CLIENT_CERTIFICATE;
        return true;
      }
      if (mt != srvr::mt_finished) return false;
      st->hand_state = HS_SERVER_READ_FINISHED;
      return true;
    case HS_READ_CLIENT_CERTIFICATE:
      // tls_process_client_certificate stores the leaf in peer. An empty list leaves it null, so
      // there is no signature to wait for and Finished comes next.
      if (s->session->peer != nullptr) {
        if (mt != srvr::mt_certificate_verify) return false;
        st->hand_state = HS_READ_CLIENT_CERTIFICATE_VERIFY;
        return true;
      }
      if (mt != srvr::mt_finished) return false;
      st->hand_state = HS_SERVER_READ_FINISHED;
      return true;
    case HS_READ_CLIENT_CERTIFICATE_VERIFY:
      if (mt != srvr::mt_finished) return false;
      st->hand_state = HS_SERVER_READ_FINISHED;
      return true;
    default:
      return false;
  }
}

// The table of the other versions and DTLS.
bool classic_read_transition(SSL* s, int mt) {
  TOLV_STATEM* st = &s->statem;
  // The handshake states start at 0, so -1 can mark a pair without a match.
  int next = -1;
  switch (st->hand_state) {
    case HS_BEFORE:
    case HS_OK:
    case HS_WRITE_HELLO_VERIFY_REQUEST:
      if (mt == srvr::mt_client_hello) next = HS_READ_CLIENT_HELLO;
      break;
    case HS_WRITE_SERVER_DONE:
      // A client that was asked must answer with a (possibly empty)
      // Certificate first.
      if (s->s3->tmp.cert_request) {
        if (mt == srvr::mt_certificate) next = HS_READ_CLIENT_CERTIFICATE;
      } else if (mt == srvr::mt_client_key_exchange) {
        next = HS_READ_CLIENT_KEY_EXCHANGE;
      }
      break;
    case HS_READ_CLIENT_CERTIFICATE:
      if (mt == srvr::mt_client_key_exchange) next = HS_READ_CLIENT_KEY_EXCHANGE;
      break;
    case HS_READ_CLIENT_KEY_EXCHANGE:
      if (s->session->peer != nullptr && st->no_cert_verify == 0) {
        if (mt == srvr::mt_certificate_verify) next = HS_READ_CLIENT_CERTIFICATE_VERIFY;
      } else if (mt == SSL3_MT_CHANGE_CIPHER_SPEC) {
        next = HS_SERVER_READ_CHANGE_CIPHER_SPEC;
      }
      break;
    case HS_READ_CLIENT_CERTIFICATE_VERIFY:
    // When the server's Finished goes out first, as in resumption, the client's ChangeCipherSpec
    // is what comes next.
    case HS_SERVER_WRITE_FINISHED:
      if (mt == SSL3_MT_CHANGE_CIPHER_SPEC) next = HS_SERVER_READ_CHANGE_CIPHER_SPEC;
      break;
    case HS_SERVER_READ_CHANGE_CIPHER_SPEC:
      if (s->s3->npn_seen) {
        if (mt == srvr::mt_next_proto) next = HS_READ_NEXT_PROTO;
      } else if (mt == srvr::mt_finished) {
        next = HS_SERVER_READ_FINISHED;
      }
      break;
    case HS_READ_NEXT_PROTO:
      if (mt == srvr::mt_finished) next = HS_SERVER_READ_FINISHED;
      break;
    default:
      break;
  }
  if (next < 0) return false;
  st->hand_state = next;
  return true;
}

}  // namespace

extern "C" {

int tolv_statem_server_read_transition(SSL* s, int mt) {
  const bool moved =
      SSL_IS_TLS13(s) ? tls13_read_transition(s, mt) : classic_read_transition(s, mt);
  if (moved) return 1;
  if (SSL_IS_DTLS(s) && mt == SSL3_MT_CHANGE_CIPHER_SPEC) {
    // It carries no message sequence number: taken as out of order and
    // dropped; the read is retried.
    s->init_num = 0;
    // Makes the 0 look like a read that would block: this path raises no fatal error and keeps
    // hand_state, so the expected message can still arrive.
    s->rwstate = SSL_READING;
    BIO_clear_retry_flags(s->rbio);
    BIO_set_retry_read(s->rbio);
    return 0;
  }
  ssl_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_F_TOLV_STATEM_SERVER_READ_TRANSITION,
            SSL_R_UNEXPECTED_MESSAGE, source_path);
  return 0;
}

}  // extern "C"
