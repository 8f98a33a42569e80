// The test role of both sides: the client sends a hello; the server
// answers with its hello, ChangeCipherSpec and Finished; the client sends
// ChangeCipherSpec and Finished. Each flight ends with a flush.
#include <cstring>

#include "ssl/session_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_driver.h"
#include "tests/ssl/statem/statem_fixture.h"

using statem_test::side_of;

namespace {

constexpr const char* source_path = "tests/ssl/statem/test_role";
constexpr int mt_client_hello = 1;
constexpr int mt_server_hello = 2;
constexpr int mt_finished = 20;
constexpr int reason_unexpected_message = 244;
constexpr unsigned char suite_ecdhe_rsa_aes128_gcm_sha256[2] = {0xC0, 0x2F};

int put_hello(SSL* s, WPACKET* pkt) {
  const auto& body = side_of(s).hello_body;
  return WPACKET_memcpy(pkt, body.data(), body.size());
}

// Both sides agree on a suite and a master secret when the hellos pass.
bool agree_on_keys(SSL* s) {
  // A session that is already set is kept and its cipher and master key are overwritten.
  if (s->session == nullptr) s->session = SSL_SESSION_new();
  if (s->session == nullptr) return false;
  s->s3->tmp.new_cipher = ssl3_get_cipher_by_char(suite_ecdhe_rsa_aes128_gcm_sha256);
  s->session->cipher = s->s3->tmp.new_cipher;
  // No key exchange takes place, so both sides fill in the same 48 bytes. The Finished values
  // depend on the master secret and would not match otherwise.
  std::memset(s->session->master_key, 0x0B, 48);
  s->session->master_key_length = 48;
  return s->s3->tmp.new_cipher != nullptr;
}

// Returns 0 so that callers reporting failure as 0 can return it directly. Callers with their own
// result type call it for the alert and then return their own error value.
int refuse(SSL* s) {
  ssl_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, 0, reason_unexpected_message, source_path);
  return 0;
}

// The server's hello and ChangeCipherSpec are not listed, so they are not flushed on their own but
// go out with the flush after its Finished.
bool flight_ends(const SSL* s) {
  const int hs = s->statem.hand_state;
  return hs == HS_WRITE_CLIENT_HELLO || hs == HS_SERVER_WRITE_FINISHED ||
         hs == HS_CLIENT_WRITE_FINISHED;
}

// As the real roles do, post-work first forgets the message just sent.
WORK_STATE post_work(SSL* s, WORK_STATE wst) {
  s->init_num = 0;
  auto& sd = side_of(s);
  // Asked to come back: first at phase A, then B, then on.
  if (sd.post_work_more > 0) {
    // With post_work_more at 2, a first call at phase A returns B, the second returns A, and the
    // third goes on to the flush. The count belongs to the connection, not the message, so the
    // first messages written use it up.
    --sd.post_work_more;
    return wst == WORK_MORE_A ? WORK_MORE_B : WORK_MORE_A;
  }
  // A flush that cannot complete asks to be called again, and the next call tries the flush once
  // more.
  if (flight_ends(s) && !statem_flush(s)) return WORK_MORE_A;
  return WORK_FINISHED_CONTINUE;
}

// The write transitions enter HS_OK with WRITE_TRAN_CONTINUE, which brings the handshake here to
// be finished. The other states need no work before their message.
WORK_STATE pre_work(SSL* s, WORK_STATE wst) {
  if (s->statem.hand_state == HS_OK) return tls_finish_handshake(s, wst, 1, 1);
  return WORK_FINISHED_CONTINUE;
}

int construct(SSL* s, confunc_f* confunc, int* mt) {
  switch (s->statem.hand_state) {
    case HS_WRITE_CLIENT_HELLO:
    case HS_WRITE_SERVER_HELLO: {
      // A nonzero hello_type replaces the role's own type while the body stays the same. A client
      // hello sent with type 2, for example, is refused by the server's read transition, which
      // expects 1.
      const int type = side_of(s).hello_type;
      *confunc = put_hello;
      *mt = type != 0 ? type : s->server ? mt_server_hello : mt_client_hello;
      return 1;
    }
    case HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC:
    case HS_SERVER_WRITE_CHANGE_CIPHER_SPEC:
      *confunc = tls_construct_change_cipher_spec;
      *mt = SSL3_MT_CHANGE_CIPHER_SPEC;
      return 1;
    case HS_CLIENT_WRITE_FINISHED:
    case HS_SERVER_WRITE_FINISHED:
      *confunc = tls_construct_finished;
      *mt = mt_finished;
      return 1;
    default:
      return refuse(s);
  }
}

// Runs on the state that the read transition has just entered, so hand_state names the message in
// hand.
MSG_PROCESS_RETURN process(SSL* s, PACKET* pkt) {
  switch (s->statem.hand_state) {
    case HS_READ_CLIENT_HELLO:
    case HS_READ_SERVER_HELLO:
      // The body is compared with the receiver's own hello_body, so a test that changes it on one
      // side must change it on the other for the handshake to pass.
      if (!PACKET_equal(pkt, side_of(s).hello_body.data(), side_of(s).hello_body.size()) ||
          !agree_on_keys(s)) {
        refuse(s);
        return MSG_PROCESS_ERROR;
      }
      // After the client's hello it is the server's turn to write, while the client still has
      // ChangeCipherSpec and Finished to read.
      return s->server ? MSG_PROCESS_FINISHED_READING : MSG_PROCESS_CONTINUE_READING;
    case HS_CLIENT_READ_CHANGE_CIPHER_SPEC:
    case HS_SERVER_READ_CHANGE_CIPHER_SPEC:
      return tls_process_change_cipher_spec(s, pkt);
    case HS_CLIENT_READ_FINISHED:
    case HS_SERVER_READ_FINISHED:
      return tls_process_finished(s, pkt);
    default:
      refuse(s);
      return MSG_PROCESS_ERROR;
  }
}

int construct_message(SSL* s, WPACKET*, confunc_f* confunc, int* mt) {
  return construct(s, confunc, mt);
}

std::size_t max_message_size(SSL* s) { return side_of(s).max_message_size; }

WORK_STATE post_process_message(SSL*, WORK_STATE) { return WORK_FINISHED_CONTINUE; }

// Changes the state only when both the current state and the message type match. The read
// transitions chain calls with ||, which stops at the first match, so one message makes at most
// one step.
bool move(SSL* s, int from, int mt, int expected, int to) {
  if (s->statem.hand_state != from || mt != expected) return false;
  s->statem.hand_state = to;
  return true;
}

WRITE_TRAN client_write_transition(SSL* s) {
  TOLV_STATEM* st = &s->statem;
  switch (st->hand_state) {
    case HS_BEFORE:
      st->hand_state = HS_WRITE_CLIENT_HELLO;
      return WRITE_TRAN_CONTINUE;
    case HS_WRITE_CLIENT_HELLO:
      // The state stays at the hello just written, and client_read_transition starts from there
      // when the server's answer arrives.
      return WRITE_TRAN_FINISHED;
    case HS_CLIENT_READ_FINISHED:
      st->hand_state = HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC;
      return WRITE_TRAN_CONTINUE;
    case HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC:
      st->hand_state = HS_CLIENT_WRITE_FINISHED;
      return WRITE_TRAN_CONTINUE;
    case HS_CLIENT_WRITE_FINISHED:
      // HS_OK has no message of its own. CONTINUE is returned so that pre_work gets to finish the
      // handshake.
      st->hand_state = HS_OK;
      return WRITE_TRAN_CONTINUE;
    default:
      refuse(s);
      return WRITE_TRAN_ERROR;
  }
}

// Accepts only hello, ChangeCipherSpec, Finished in that order. A Finished straight after the
// server's hello matches no step and is refused with the state unchanged.
int client_read_transition(SSL* s, int mt) {
  if (move(s, HS_WRITE_CLIENT_HELLO, mt, mt_server_hello, HS_READ_SERVER_HELLO) ||
      move(s, HS_READ_SERVER_HELLO, mt, SSL3_MT_CHANGE_CIPHER_SPEC,
           HS_CLIENT_READ_CHANGE_CIPHER_SPEC) ||
      move(s, HS_CLIENT_READ_CHANGE_CIPHER_SPEC, mt, mt_finished, HS_CLIENT_READ_FINISHED)) {
    return 1;
  }
  return refuse(s);
}

WRITE_TRAN server_write_transition(SSL* s) {
  TOLV_STATEM* st = &s->statem;
  switch (st->hand_state) {
    case HS_BEFORE:
    // The server has nothing to write before the client's hello arrives, nor after its own
    // Finished until the client's ChangeCipherSpec and Finished are in.
    case HS_SERVER_WRITE_FINISHED:
      return WRITE_TRAN_FINISHED;
    case HS_READ_CLIENT_HELLO:
      st->hand_state = HS_WRITE_SERVER_HELLO;
      return WRITE_TRAN_CONTINUE;
    case HS_WRITE_SERVER_HELLO:
      st->hand_state = HS_SERVER_WRITE_CHANGE_CIPHER_SPEC;
      return WRITE_TRAN_CONTINUE;
    case HS_SERVER_WRITE_CHANGE_CIPHER_SPEC:
      st->hand_state = HS_SERVER_WRITE_FINISHED;
      return WRITE_TRAN_CONTINUE;
    case HS_SERVER_READ_FINISHED:
      st->hand_state = HS_OK;
      return WRITE_TRAN_CONTINUE;
    default:
      refuse(s);
      return WRITE_TRAN_ERROR;
  }
}

int server_read_transition(SSL* s, int mt) {
  if (move(s, HS_BEFORE, mt, mt_client_hello, HS_READ_CLIENT_HELLO) ||
      move(s, HS_SERVER_WRITE_FINISHED, mt, SSL3_MT_CHANGE_CIPHER_SPEC,
           HS_SERVER_READ_CHANGE_CIPHER_SPEC) ||
      move(s, HS_SERVER_READ_CHANGE_CIPHER_SPEC, mt, mt_finished, HS_SERVER_READ_FINISHED)) {
    return 1;
  }
  return refuse(s);
}

}  // namespace

// The driver takes the test role in place of the library's: both sides
// share every hook but their transitions.
void statem_role_hooks_of(SSL* s, statem_role_hooks* hooks) {
  // The role is read from s->server when the hooks are filled in, so accept or connect state has
  // to be set before that.
  hooks->write_transition = s->server ? server_write_transition : client_write_transition;
  hooks->pre_work = pre_work;
  hooks->construct_message = construct_message;
  hooks->post_work = post_work;
  hooks->read_transition = s->server ? server_read_transition : client_read_transition;
  hooks->process_message = process;
  hooks->max_message_size = max_message_size;
  hooks->post_process_message = post_process_message;
}
