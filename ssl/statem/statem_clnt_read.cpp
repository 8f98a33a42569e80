// The client's read side: which server message may come next, how large it
// may be, which parser takes it, and the work after parsing.
#include "ssl/record/record_prot.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_clnt_local.h"
#include "ssl/statem/statem_clnt_msg.h"
#include "ssl/statem/statem_lib_cert.h"
#include "tolvane/bio.h"

namespace {

// Drives the client's reading in four steps that share one variable, hand_state. The read
// transition checks the incoming message type against the current state and, if it fits, stores
// the next state. The size limit, the parser dispatch and the work after parsing then switch on
// that stored state and not on the message type, so they are meaningful only after a transition
// was accepted. TLS 1.3 has its own table of allowed orders; the other versions share the classic
// one, where the suite, the resumption flag and the announced extensions decide which messages may
// be left out.
constexpr const char* source_path = "ssl/statem/statem_clnt_read";

constexpr int mt_hello_request = 0;
constexpr int mt_server_hello = 2;
constexpr int mt_hello_verify_request = 3;
constexpr int mt_new_session_ticket = 4;
constexpr int mt_encrypted_extensions = 8;
constexpr int mt_certificate = 11;
constexpr int mt_server_key_exchange = 12;
constexpr int mt_certificate_request = 13;
constexpr int mt_server_done = 14;
constexpr int mt_certificate_verify = 15;
constexpr int mt_finished = 20;
constexpr int mt_certificate_status = 22;
constexpr int mt_key_update = 24;
// ChangeCipherSpec is not a handshake message and has no type byte of its own. A value above 0xff
// cannot collide with a real one-byte handshake type.
constexpr int mt_change_cipher_spec = 0x101;

// post_handshake_auth: extension sent; a post-handshake request is answered.
constexpr int pha_ext_sent = 1;
// Set once a post-handshake request is accepted. While the field holds this value, a further
// CertificateRequest in HS_OK falls through to tls13_flow and is refused there.
constexpr int pha_requested = 4;
constexpr int dtls1_bad_version = 0x100;

// Body limits of the server's messages.
constexpr std::size_t hello_verify_request_max = 258;
constexpr std::size_t server_hello_max = 20000;
constexpr std::size_t small_message_max = 16384;
constexpr std::size_t server_key_exchange_max = 102400;
constexpr std::size_t tls13_session_ticket_max = 131338;
constexpr std::size_t session_ticket_max = 65541;
constexpr std::size_t finished_max = 64;

// A ServerKeyExchange must come for these key exchanges.
bool key_exchange_expected(const SSL* s) {
  // Reads new_cipher without a null check, so this may run only after set_client_ciphersuite has
  // stored the suite from ServerHello.
  const std::uint32_t kx = s->s3->tmp.new_cipher->kx_mask;
  return (kx & (SSL_kDHE | SSL_kECDHE | SSL_kSRP | SSL_kECDHEPSK | SSL_kDHEPSK)) != 0;
}

// A plain PSK server may still send its identity hint.
bool psk_key_exchange(const SSL* s) { return (s->s3->tmp.new_cipher->kx_mask & SSL_PSK) != 0; }

// Whether the chosen suite lets the server ask for a client certificate. An anonymous suite is
// refused above version 0x0300: with 0x0303 the first test returns false, with exactly 0x0300 it
// does not apply. SRP and PSK authentication are refused in both cases.
bool cert_request_allowed(const SSL* s) {
  const std::uint32_t auth = s->s3->tmp.new_cipher->auth_mask;
  if (s->version > 0x0300 && (auth & SSL_aNULL) != 0) return false;
  return (auth & (SSL_aSRP | SSL_aPSK)) == 0;
}

// The same three conditions under which tls_process_server_hello runs the session-secret callback,
// so when this holds the master secret has already been supplied.
bool ticket_resumption_without_id(const SSL* s) {
  return s->version >= 0x0301 && s->ext.session_secret_cb != nullptr &&
         s->session->ext.tick != nullptr;
}

// A post-handshake CertificateRequest whose transcript copy could not be
// restored has taken the fatal path already.
enum class transition { accepted, refused, failed };

// Never yields failed: that outcome comes only from the post-handshake branch of
// tls13_read_transition.
transition of(bool accepted) { return accepted ? transition::accepted : transition::refused; }

// Holds the TLS 1.3 message order. hand_state changes only on the accepting paths; a false return
// leaves it as it was, so the caller can report the error from the old state.
bool tls13_flow(SSL* s, int mt) {
  TOLV_STATEM* st = &s->statem;
  switch (st->hand_state) {
    case HS_WRITE_CLIENT_HELLO:
      if (mt != mt_server_hello) return false;
      st->hand_state = HS_READ_SERVER_HELLO;
      return true;
    case HS_READ_SERVER_HELLO:
      if (mt != mt_encrypted_extensions) return false;
      st->hand_state = HS_READ_ENCRYPTED_EXTENSIONS;
      return true;
    case HS_READ_ENCRYPTED_EXTENSIONS:
      // A resumed handshake authenticates the server through the pre-shared key. Finished must
      // therefore follow at once, and a Certificate or CertificateRequest is refused here.
      if (s->hit) {
        if (mt != mt_finished) return false;
        st->hand_state = HS_CLIENT_READ_FINISHED;
        return true;
      }
      // The request is optional and comes before the server's certificate. Without it the
      // Certificate is accepted directly from this state.
      if (mt == mt_certificate_request) {
        st->hand_state = HS_READ_CERTIFICATE_REQUEST;
        return true;
      }
      if (mt != mt_certificate) return false;
      st->hand_state = HS_READ_SERVER_CERTIFICATE;
      return true;
    case HS_READ_CERTIFICATE_REQUEST:
      if (mt != mt_certificate) return false;
      st->hand_state = HS_READ_SERVER_CERTIFICATE;
      return true;
    case HS_READ_SERVER_CERTIFICATE:
      if (mt != mt_certificate_verify) return false;
      st->hand_state = HS_READ_SERVER_CERTIFICATE_VERIFY;
      return true;
    case HS_READ_SERVER_CERTIFICATE_VERIFY:
      if (mt != mt_finished) return false;
      st->hand_state = HS_CLIENT_READ_FINISHED;
      return true;
    // Once the handshake is over only tickets and key updates pass here. A post-handshake
    // CertificateRequest is picked out by tls13_read_transition before this table is consulted.
    case HS_OK:
      if (mt == mt_new_session_ticket) {
        st->hand_state = HS_READ_SESSION_TICKET;
        return true;
      }
      if (mt == mt_key_update) {
        st->hand_state = HS_READ_SERVER_KEY_UPDATE;
        return true;
      }
      return false;
    default:
      return false;
  }
}

transition tls13_read_transition(SSL* s, int mt) {
  TOLV_STATEM* st = &s->statem;
  if (st->hand_state == HS_OK && mt == mt_certificate_request &&
      s->post_handshake_auth == pha_ext_sent) {
    // Both fields change before the transcript is restored, so a failed result, unlike a refused
    // one, leaves the state already moved on.
    s->post_handshake_auth = pha_requested;
    st->hand_state = HS_READ_CERTIFICATE_REQUEST;
    return tls13_restore_handshake_digest_for_pha(s) ? transition::accepted : transition::failed;
  }
  return of(tls13_flow(s, mt));
}

// The optional messages after the server's certificate, from the first one
// the state still allows.
bool after_certificate(SSL* s, int mt, int from) {
  // The comparisons with from rely on the numeric order of the states: certificate, then
  // certificate status, then key exchange. A later starting point switches off the earlier blocks,
  // so a message that was already taken cannot come again.
  TOLV_STATEM* st = &s->statem;
  // The status message stays optional even when expected. If another type arrives, control falls
  // through and the message is tested as the next in line.
  if (from <= HS_READ_SERVER_CERTIFICATE && s->ext.status_expected && mt == mt_certificate_status) {
    st->hand_state = HS_READ_CERTIFICATE_STATUS;
    return true;
  }
  if (from <= HS_READ_CERTIFICATE_STATUS) {
    // Here the message is mandatory, so a mismatch returns at once. With an ECDHE suite after the
    // certificate, type 12 is accepted, while type 14 (ServerHelloDone) is refused and does not
    // reach the last test.
    if (key_exchange_expected(s)) {
      if (mt != mt_server_key_exchange) return false;
      st->hand_state = HS_READ_SERVER_KEY_EXCHANGE;
      return true;
    }
    // For plain PSK the message is optional: another type falls through to the tests below.
    if (psk_key_exchange(s) && mt == mt_server_key_exchange) {
      st->hand_state = HS_READ_SERVER_KEY_EXCHANGE;
      return true;
    }
  }
  if (from <= HS_READ_SERVER_KEY_EXCHANGE && mt == mt_certificate_request) {
    if (!cert_request_allowed(s)) return false;
    st->hand_state = HS_READ_CERTIFICATE_REQUEST;
    return true;
  }
  // With the optional messages ruled out, only ServerHelloDone can end the server's flight.
  if (mt != mt_server_done) return false;
  st->hand_state = HS_READ_SERVER_DONE;
  return true;
}

// After the client's Finished, and after ServerHello in a resumption: the
// server's ticket, if announced, then its ChangeCipherSpec.
bool ticket_or_ccs(SSL* s, int mt) {
  // An announced ticket is mandatory: while ticket_expected is set, a ChangeCipherSpec is refused.
  // After the ticket, the HS_READ_SESSION_TICKET state in classic_read_transition accepts nothing
  // but the ChangeCipherSpec.
  TOLV_STATEM* st = &s->statem;
  if (s->ext.ticket_expected) {
    if (mt != mt_new_session_ticket) return false;
    st->hand_state = HS_READ_SESSION_TICKET;
    return true;
  }
  if (mt != mt_change_cipher_spec) return false;
  st->hand_state = HS_CLIENT_READ_CHANGE_CIPHER_SPEC;
  return true;
}

bool server_hello_followup(SSL* s, int mt) {
  TOLV_STATEM* st = &s->statem;
  // Resumption is tested first because it skips the certificate and key exchange whatever suite
  // was chosen.
  if (s->hit) return ticket_or_ccs(s, mt);
  if (SSL_IS_DTLS(s) && mt == mt_hello_verify_request) {
    st->hand_state = HS_READ_HELLO_VERIFY_REQUEST;
    return true;
  }
  if (mt == mt_change_cipher_spec && ticket_resumption_without_id(s)) {
    // The server resumed from the ticket without echoing a session id.
    s->hit = 1;
    st->hand_state = HS_CLIENT_READ_CHANGE_CIPHER_SPEC;
    return true;
  }
  // Suites authenticated by a certificate must send it next. Anonymous, SRP and PSK suites have
  // none to send, so for them this test is skipped.
  if ((s->s3->tmp.new_cipher->auth_mask & (SSL_aNULL | SSL_aSRP | SSL_aPSK)) == 0) {
    if (mt != mt_certificate) return false;
    st->hand_state = HS_READ_SERVER_CERTIFICATE;
    return true;
  }
  // No certificate: on as if it and its status had come.
  return after_certificate(s, mt, HS_READ_CERTIFICATE_STATUS);
}

bool classic_read_transition(SSL* s, int mt) {
  TOLV_STATEM* st = &s->statem;
  switch (st->hand_state) {
    case HS_WRITE_CLIENT_HELLO:
      if (mt == mt_server_hello) {
        st->hand_state = HS_READ_SERVER_HELLO;
        return true;
      }
      if (SSL_IS_DTLS(s) && mt == mt_hello_verify_request) {
        st->hand_state = HS_READ_HELLO_VERIFY_REQUEST;
        return true;
      }
      return false;
    case HS_EARLY_DATA:
      // Early data went out before any version was chosen.
      if (mt != mt_server_hello) return false;
      st->hand_state = HS_READ_SERVER_HELLO;
      return true;
    case HS_READ_SERVER_HELLO:
      return server_hello_followup(s, mt);
    case HS_READ_SERVER_CERTIFICATE:
    case HS_READ_CERTIFICATE_STATUS:
    case HS_READ_SERVER_KEY_EXCHANGE:
      // The current state serves as the starting point, which lets one function cover three
      // states.
      return after_certificate(s, mt, st->hand_state);
    case HS_READ_CERTIFICATE_REQUEST:
      if (mt != mt_server_done) return false;
      st->hand_state = HS_READ_SERVER_DONE;
      return true;
    case HS_CLIENT_WRITE_FINISHED:
      return ticket_or_ccs(s, mt);
    case HS_READ_SESSION_TICKET:
      if (mt != mt_change_cipher_spec) return false;
      st->hand_state = HS_CLIENT_READ_CHANGE_CIPHER_SPEC;
      return true;
    case HS_CLIENT_READ_CHANGE_CIPHER_SPEC:
      if (mt != mt_finished) return false;
      st->hand_state = HS_CLIENT_READ_FINISHED;
      return true;
    case HS_OK:
      if (mt != mt_hello_request) return false;
      st->hand_state = HS_READ_HELLO_REQUEST;
      return true;
    default:
      return false;
  }
}

}  // namespace

// Returns 1 when the message may be parsed. A 0 has two meanings: either the connection has
// entered the fatal path, or a DTLS ChangeCipherSpec was dropped and the read is to be tried
// again.
extern "C" int tolv_statem_client_read_transition(SSL* s, int mt) {
  const transition t =
      SSL_IS_TLS13(s) ? tls13_read_transition(s, mt) : of(classic_read_transition(s, mt));
  if (t == transition::accepted) return 1;
  // The error was already raised where it happened, so ssl_fatal is not called again with a less
  // exact reason.
  if (t == transition::failed) {
    statem_check_fatal(s, SSL_F_TOLV_STATEM_CLIENT_READ_TRANSITION, source_path);
    return 0;
  }
  if (SSL_IS_DTLS(s) && mt == mt_change_cipher_spec) {
    // No message sequence number: taken to be out of order and dropped.
    s->init_num = 0;
    // Together with the retry flags on the read BIO this makes the 0 look like a read that would
    // block, so the application calls again instead of treating the connection as broken.
    s->rwstate = SSL_READING;
    BIO* rbio = s->rbio;
    BIO_clear_retry_flags(rbio);
    BIO_set_retry_read(rbio);
    return 0;
  }
  ssl_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_F_TOLV_STATEM_CLIENT_READ_TRANSITION,
            SSL_R_UNEXPECTED_MESSAGE, source_path);
  return 0;
}

extern "C" std::size_t tolv_statem_client_max_message_size(SSL* s) {
  switch (s->statem.hand_state) {
    case HS_READ_HELLO_VERIFY_REQUEST:
      // Two version bytes, one length byte and a cookie of up to 255 bytes: 2 + 1 + 255 = 258,
      // just what dtls_process_hello_verify reads.
      return hello_verify_request_max;
    case HS_READ_SERVER_HELLO:
    case HS_READ_ENCRYPTED_EXTENSIONS:
      return server_hello_max;
    case HS_READ_SERVER_CERTIFICATE:
    case HS_READ_CERTIFICATE_REQUEST:
      // Both messages are bounded by the connection's own certificate list limit and not by a
      // constant.
      return s->max_cert_list;
    case HS_READ_CERTIFICATE_STATUS:
    case HS_READ_SERVER_CERTIFICATE_VERIFY:
      return small_message_max;
    case HS_READ_SERVER_KEY_EXCHANGE:
      return server_key_exchange_max;
    case HS_READ_SESSION_TICKET:
      return SSL_IS_TLS13(s) ? tls13_session_ticket_max : session_ticket_max;
    case HS_CLIENT_READ_CHANGE_CIPHER_SPEC:
      // The body is a single byte, except under dtls1_bad_version, where three are allowed.
      return s->version == dtls1_bad_version ? 3 : 1;
    case HS_CLIENT_READ_FINISHED:
      return finished_max;
    case HS_READ_SERVER_KEY_UPDATE:
      return 1;
    default:
      // ServerHelloDone and HelloRequest also end up here: their bodies are empty, so a limit of 0
      // is the right one for them.
      return 0;
  }
}

// Picks the parser by hand_state, which the transition has just set. A state without a parser is
// reported as an internal error, since the peer's message was already accepted as legal.
extern "C" MSG_PROCESS_RETURN tolv_statem_client_process_message(SSL* s, PACKET* pkt) {
  switch (s->statem.hand_state) {
    case HS_READ_HELLO_VERIFY_REQUEST:
      return dtls_process_hello_verify(s, pkt);
    case HS_READ_SERVER_HELLO:
      return tls_process_server_hello(s, pkt);
    case HS_READ_SERVER_CERTIFICATE:
      return tls_process_server_certificate(s, pkt);
    case HS_READ_CERTIFICATE_STATUS:
      return tls_process_cert_status(s, pkt);
    case HS_READ_SERVER_KEY_EXCHANGE:
      return tls_process_key_exchange(s, pkt);
    case HS_READ_CERTIFICATE_REQUEST:
      return tls_process_certificate_request(s, pkt);
    case HS_READ_SERVER_DONE:
      return tls_process_server_done(s, pkt);
    case HS_READ_SESSION_TICKET:
      return tls_process_new_session_ticket(s, pkt);
    case HS_CLIENT_READ_CHANGE_CIPHER_SPEC:
      return tls_process_change_cipher_spec(s, pkt);
    case HS_CLIENT_READ_FINISHED:
      return tls_process_finished(s, pkt);
    case HS_READ_ENCRYPTED_EXTENSIONS:
      return tls_process_encrypted_extensions(s, pkt);
    case HS_READ_SERVER_CERTIFICATE_VERIFY:
      return tls_process_cert_verify(s, pkt);
    case HS_READ_HELLO_REQUEST:
      return tls_process_hello_req(s, pkt);
    case HS_READ_SERVER_KEY_UPDATE:
      return tls_process_key_update(s, pkt);
    default:
      ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TOLV_STATEM_CLIENT_PROCESS_MESSAGE,
                ERR_R_INTERNAL_ERROR, source_path);
      return MSG_PROCESS_ERROR;
  }
}

extern "C" WORK_STATE tolv_statem_client_post_process_message(SSL* s, WORK_STATE wst) {
  constexpr int func = SSL_F_TOLV_STATEM_CLIENT_POST_PROCESS_MESSAGE;
  const int state = s->statem.hand_state;
  // These two states lead to choosing the client's certificate. In the classic order that work can
  // follow the request itself; in the TLS 1.3 handshake the server's Certificate and
  // CertificateVerify still come after the request.
  if (state != HS_READ_CERTIFICATE_REQUEST && state != HS_READ_SERVER_CERTIFICATE_VERIFY) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, source_path);
    return WORK_ERROR;
  }
  // wst is handed through unchanged, so the progress of work that had to pause stays between the
  // driver and this function.
  return tls_prepare_client_certificate(s, wst);
}

// Answers a HelloRequest, which classic_read_transition lets through only in HS_OK. The body must
// be empty.
extern "C" MSG_PROCESS_RETURN tls_process_hello_req(SSL* s, PACKET* pkt) {
  if (PACKET_remaining(pkt) > 0) {
    ssl_fatal(s, SSL_AD_DECODE_ERROR, SSL_F_TLS_PROCESS_HELLO_REQ, SSL_R_LENGTH_MISMATCH,
              source_path);
    return MSG_PROCESS_ERROR;
  }
  // Declining is not an error: a warning alert goes out and the connection carries on with its
  // present keys.
  if ((s->options & SSL_OP_NO_RENEGOTIATION) != 0) {
    ssl3_send_alert(s, SSL3_AL_WARNING, SSL_AD_NO_RENEGOTIATION);
    return MSG_PROCESS_FINISHED_READING;
  }
  // DTLS renegotiates in full; TLS resumes the session.
  if (SSL_IS_DTLS(s)) {
    SSL_renegotiate(s);
  } else {
    SSL_renegotiate_abbreviated(s);
  }
  return MSG_PROCESS_FINISHED_READING;
}
