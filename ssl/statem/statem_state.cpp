// The small operations on a connection's state machine that the record
// layer, the connection operations and the public API ask for.
#include "ssl/s3_local.h"
#include "ssl/statem/statem_local.h"
#include "tolvane/bio.h"

namespace {

// Early-data states of a connection.
constexpr int early_data_write_retry = 3;
constexpr int early_data_writing = 4;
constexpr int early_data_finished_writing = 7;
constexpr int early_data_finished_reading = 12;

// Early-data status of the extension, and the HelloRetryRequest status.
constexpr int early_data_not_sent = 0;
constexpr int early_data_rejected = 1;
constexpr int early_data_accepted = 2;
constexpr int hello_retry_complete = 2;

// Both states belong to the span in which a client may still send early data, so the tests on the
// sending side treat them alike.
bool in_early_data_states(const SSL* s) {
  return s->statem.hand_state == HS_PENDING_EARLY_DATA_END || s->statem.hand_state == HS_EARLY_DATA;
}

}  // namespace

extern "C" {

// Resets the flow, the handshake state and no_cert_verify, and leaves in_handshake and
// request_state as they were. Afterwards SSL_is_before_handshake answers 1.
void tolv_statem_clear(SSL* s) {
  s->statem.state = FLOW_UNINITED;
  s->statem.hand_state = HS_BEFORE;
  s->statem.in_init = 1;
  s->statem.no_cert_verify = 0;
}

// Only marks the request. hand_state keeps its value, so it is in_init that makes
// SSL_is_handshake_finished answer 0 from here on.
void tolv_statem_set_renegotiate(SSL* s) {
  s->statem.in_init = 1;
  s->statem.request_state = HS_WRITE_HELLO_REQUEST;
}

int tolv_statem_in_error(const SSL* s) { return s->statem.state == FLOW_ERROR ? 1 : 0; }

void tolv_statem_set_in_init(SSL* s, int init) { s->statem.in_init = init; }

int tolv_statem_get_in_handshake(SSL* s) { return s->statem.in_handshake; }

void tolv_statem_set_in_handshake(SSL* s, int inhand) {
  // in_handshake is a nesting count, not a flag: a nonzero inhand adds one and zero takes one
  // away, so calls must come in pairs.
  if (inhand != 0) {
    ++s->statem.in_handshake;
  } else {
    --s->statem.in_handshake;
  }
}

void tolv_statem_set_hello_verify_done(SSL* s) {
  s->statem.state = FLOW_UNINITED;
  s->statem.in_init = 1;
  // Queries meanwhile report the ClientHello state; the next handshake call
  // starts a server handshake.
  s->statem.hand_state = HS_READ_CLIENT_HELLO;
}

int statem_flush(SSL* s) {
  // Set before the flush and put back only on success, so after a failed or blocked flush rwstate
  // still says that the connection waits on writing.
  s->rwstate = SSL_WRITING;
  if (BIO_flush(s->wbio) <= 0) return 0;
  s->rwstate = SSL_NOTHING;
  return 1;
}

int tolv_statem_app_data_allowed(SSL* s) {
  const TOLV_STATEM& st = s->statem;
  if (st.state == FLOW_UNINITED) return 0;
  // Interleaved data is a matter of renegotiation alone: with total_renegotiations at 0, as in a
  // first handshake, the answer is 0 whatever the state.
  if (!s->s3->in_read_app_data || s->s3->total_renegotiations == 0) return 0;
  // Application data may arrive until the peer has seen our hello.
  if (s->server) return st.hand_state == HS_BEFORE || st.hand_state == HS_READ_CLIENT_HELLO;
  return st.hand_state == HS_WRITE_CLIENT_HELLO ? 1 : 0;
}

int tolv_statem_skip_early_data(SSL* s) {
  return s->ext.early_data == early_data_rejected && s->server &&
                 s->statem.hand_state == HS_EARLY_DATA &&
                 s->hello_retry_request != hello_retry_complete
             ? 1
             : 0;
}

// A sending of -1 applies to either role, 0 means reading and another value writing. Setting
// in_init sends the caller back into the handshake.
void tolv_statem_check_finish_init(SSL* s, int sending) {
  if (sending == -1) {
    if (in_early_data_states(s)) {
      tolv_statem_set_in_init(s, 1);
      if (s->early_data_state == early_data_write_retry) {
        s->early_data_state = early_data_finished_writing;
      }
    }
  } else if (!s->server) {
    // With early_data_state 4 a client's write changes nothing and goes out as early data. With 3
    // the write sets in_init and moves the state to 7, which ends early writing.
    if ((sending && in_early_data_states(s) && s->early_data_state != early_data_writing) ||
        (!sending && s->statem.hand_state == HS_EARLY_DATA)) {
      tolv_statem_set_in_init(s, 1);
      if (sending && s->early_data_state == early_data_write_retry) {
        s->early_data_state = early_data_finished_writing;
      }
    }
  } else if (s->early_data_state == early_data_finished_reading &&
             s->statem.hand_state == HS_EARLY_DATA) {
    tolv_statem_set_in_init(s, 1);
  }
}

int tolv_statem_export_allowed(SSL* s) {
  return s->s3->previous_server_finished_len != 0 &&
                 s->statem.hand_state != HS_SERVER_WRITE_FINISHED
             ? 1
             : 0;
}

// A client may export once early data was sent, even if the status is rejected (1); a server needs
// accepted (2).
int tolv_statem_export_early_allowed(SSL* s) {
  return s->ext.early_data == early_data_accepted ||
                 (!s->server && s->ext.early_data != early_data_not_sent)
             ? 1
             : 0;
}

int SSL_get_handshake_state(const SSL* s) { return s->statem.hand_state; }

int SSL_in_init_flag(const SSL* s) { return s->statem.in_init; }

int SSL_is_handshake_finished(const SSL* s) {
  // Both tests are needed, because a requested renegotiation sets in_init while hand_state can
  // still be HS_OK.
  return s->statem.in_init == 0 && s->statem.hand_state == HS_OK ? 1 : 0;
}

int SSL_is_before_handshake(const SSL* s) {
  return s->statem.hand_state == HS_BEFORE && s->statem.state == FLOW_UNINITED ? 1 : 0;
}

}  // extern "C"
