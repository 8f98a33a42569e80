// The server role's dispatch: the builder and type of each message it
// writes, the size limit and parser of each message it reads, and the work
// after parsing.
#include "ssl/d1_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_dtls.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/statem/statem_srvr_local.h"
#include "ssl/statem/statem_srvr_msg.h"
#include "ssl/statem/statem_srvr_values.h"

namespace {

// Maps the server's hand_state to the code that handles it; nothing here changes that state. For
// writing, the construct hook hands back a builder and a message type, and the caller runs the
// builder. For reading, the size limit is asked for after the read transition has moved
// hand_state, then the parser runs on the body, and post-processing follows only if the parser
// asks for it. A state without a builder, parser or post-work hook ends in a fatal internal error.
constexpr const char* source_path = "ssl/statem/statem_srvr_dispatch";

// The limits are inclusive and count the body without its 4-byte header: read_header refuses only
// a larger size. On the stream transport they also bound how far init_buf grows, so a ClientHello
// of 131396 bytes asks for 131400.
constexpr std::size_t client_hello_max_length = 131396;
constexpr std::size_t client_key_exchange_max_length = 2048;
constexpr std::size_t certificate_verify_max_length = 16384;
constexpr std::size_t next_proto_max_length = 514;
constexpr std::size_t change_cipher_spec_max_length = 1;
constexpr std::size_t key_update_max_length = 1;
constexpr std::size_t finished_max_length = 64;

// A builder of an empty body.
int construct_empty(SSL*, WPACKET*) { return 1; }

// The builder and type for a state; false when the state writes nothing
// the server knows.
bool builder_of(SSL* s, confunc_f* confunc, int* mt) {
  switch (s->statem.hand_state) {
    // construct_empty returns 1 and not CON_FUNC_DONT_SEND, so the message still goes out, with no
    // body.
    case HS_WRITE_HELLO_REQUEST:
      *confunc = construct_empty;
      *mt = srvr::mt_hello_request;
      return true;
    case HS_WRITE_HELLO_VERIFY_REQUEST:
      *confunc = dtls_construct_hello_verify_request;
      *mt = DTLS1_MT_HELLO_VERIFY_REQUEST;
      return true;
    case HS_WRITE_SERVER_HELLO:
      *confunc = tls_construct_server_hello;
      *mt = srvr::mt_server_hello;
      return true;
    case HS_WRITE_SERVER_CERTIFICATE:
      *confunc = tls_construct_server_certificate;
      *mt = srvr::mt_certificate;
      return true;
    case HS_WRITE_SERVER_KEY_EXCHANGE:
      *confunc = tls_construct_server_key_exchange;
      *mt = srvr::mt_server_key_exchange;
      return true;
    case HS_WRITE_CERTIFICATE_REQUEST:
      *confunc = tls_construct_certificate_request;
      *mt = srvr::mt_certificate_request;
      return true;
    case HS_WRITE_SERVER_DONE:
      *confunc = tls_construct_server_done;
      *mt = srvr::mt_server_done;
      return true;
    case HS_WRITE_SESSION_TICKET:
      *confunc = tls_construct_new_session_ticket;
      *mt = srvr::mt_new_session_ticket;
      return true;
    case HS_WRITE_CERTIFICATE_STATUS:
      *confunc = tls_construct_cert_status;
      *mt = srvr::mt_certificate_status;
      return true;
    // The transports differ in the builder but share the type, which tls_close_construct_packet
    // tests to skip closing a length.
    case HS_SERVER_WRITE_CHANGE_CIPHER_SPEC:
      *confunc =
          SSL_IS_DTLS(s) ? dtls_construct_change_cipher_spec : tls_construct_change_cipher_spec;
      *mt = SSL3_MT_CHANGE_CIPHER_SPEC;
      return true;
    case HS_SERVER_WRITE_FINISHED:
      *confunc = tls_construct_finished;
      *mt = srvr::mt_finished;
      return true;
    case HS_WRITE_ENCRYPTED_EXTENSIONS:
      *confunc = tls_construct_encrypted_extensions;
      *mt = srvr::mt_encrypted_extensions;
      return true;
    case HS_WRITE_SERVER_CERTIFICATE_VERIFY:
      *confunc = tls_construct_cert_verify;
      *mt = srvr::mt_certificate_verify;
      return true;
    case HS_WRITE_SERVER_KEY_UPDATE:
      *confunc = tls_construct_key_update;
      *mt = srvr::mt_key_update;
      return true;
    // A known state that sends nothing, hence true with a null builder: the caller has to check
    // for SSL3_MT_NONE before calling it. Returning false would turn this state into a fatal
    // error.
    case HS_EARLY_DATA:
      *confunc = nullptr;
      *mt = SSL3_MT_NONE;
      return true;
    // Both outputs stay unset here, so they may be used only after true.
    default:
      return false;
  }
}

using parser_f = MSG_PROCESS_RETURN (*)(SSL* s, PACKET* pkt);

// The parser for a reading state; false for a state without one.
bool parser_of(int hand_state, parser_f* parse) {
  switch (hand_state) {
    case HS_READ_CLIENT_HELLO:
      *parse = tls_process_client_hello;
      return true;
    case HS_READ_CLIENT_CERTIFICATE:
      *parse = tls_process_client_certificate;
      return true;
    case HS_READ_CLIENT_KEY_EXCHANGE:
      *parse = tls_process_client_key_exchange;
      return true;
    case HS_READ_CLIENT_CERTIFICATE_VERIFY:
      *parse = tls_process_cert_verify;
      return true;
    case HS_READ_NEXT_PROTO:
      *parse = tls_process_next_proto;
      return true;
    case HS_SERVER_READ_CHANGE_CIPHER_SPEC:
      *parse = tls_process_change_cipher_spec;
      return true;
    case HS_SERVER_READ_FINISHED:
      *parse = tls_process_finished;
      return true;
    case HS_READ_CLIENT_KEY_UPDATE:
      *parse = tls_process_key_update;
      return true;
    // This state has no case in the size limits and gets their default of 0, so the parser is only
    // reached with an empty body.
    case HS_READ_END_OF_EARLY_DATA:
      *parse = tls_process_end_of_early_data;
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" {

// Only selects: the packet is unused and the builder has not run when this returns 1.
int tolv_statem_server_construct_message(SSL* s, WPACKET*, confunc_f* confunc, int* mt) {
  if (!builder_of(s, confunc, mt)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TOLV_STATEM_SERVER_CONSTRUCT_MESSAGE,
              SSL_R_BAD_HANDSHAKE_STATE, source_path);
    return 0;
  }
  return 1;
}

std::size_t tolv_statem_server_max_message_size(SSL* s) {
  switch (s->statem.hand_state) {
    case HS_READ_CLIENT_HELLO:
      return client_hello_max_length;
    // The one limit taken from the connection, since the length of a certificate chain depends on
    // the deployment.
    case HS_READ_CLIENT_CERTIFICATE:
      return s->max_cert_list;
    case HS_READ_CLIENT_KEY_EXCHANGE:
      return client_key_exchange_max_length;
    case HS_READ_CLIENT_CERTIFICATE_VERIFY:
      return certificate_verify_max_length;
    case HS_READ_NEXT_PROTO:
      return next_proto_max_length;
    case HS_SERVER_READ_CHANGE_CIPHER_SPEC:
      return change_cipher_spec_max_length;
    case HS_READ_CLIENT_KEY_UPDATE:
      return key_update_max_length;
    case HS_SERVER_READ_FINISHED:
      return finished_max_length;
    // With 0, a single body byte already fails in read_header as an excessive message size. A new
    // reading state whose message has a body needs a case here as well as in the read transition
    // and parser_of.
    default:
      return 0;
  }
}

// The result steers read_body: MSG_PROCESS_CONTINUE_READING goes on to the next header, as after a
// client Certificate, while MSG_PROCESS_CONTINUE_PROCESSING leads to the post-processing hook
// below with hand_state unchanged.
MSG_PROCESS_RETURN tolv_statem_server_process_message(SSL* s, PACKET* pkt) {
  parser_f parse = nullptr;
  if (!parser_of(s->statem.hand_state, &parse)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TOLV_STATEM_SERVER_PROCESS_MESSAGE,
              ERR_R_INTERNAL_ERROR, source_path);
    return MSG_PROCESS_ERROR;
  }
  return parse(s, pkt);
}

// The first call gets WORK_MORE_A. If the hook returns one of the WORK_MORE values,
// read_state_work keeps it and the next entry passes it back as wst, so the hook resumes at that
// phase.
WORK_STATE tolv_statem_server_post_process_message(SSL* s, WORK_STATE wst) {
  switch (s->statem.hand_state) {
    case HS_READ_CLIENT_HELLO:
      return tls_post_process_client_hello(s, wst);
    case HS_READ_CLIENT_KEY_EXCHANGE:
      return tls_post_process_client_key_exchange(s, wst);
    // A parser for any other state must not return MSG_PROCESS_CONTINUE_PROCESSING, or the
    // handshake fails here.
    default:
      ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TOLV_STATEM_SERVER_POST_PROCESS_MESSAGE,
                ERR_R_INTERNAL_ERROR, source_path);
      return WORK_ERROR;
  }
}

}  // extern "C"
