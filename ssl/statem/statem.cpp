// The handshake driver: every handshake of both roles and every version
// alternates between the write and the read sub-machine until a hook ends
// it. Between calls the position lives entirely in the state-machine
// record, so a call that stopped on blocking I/O resumes where it stopped.
#include "crypto/err/err_raise.h"
#include "frame/task_context.h"
#include "ssl/cert_local.h"
#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/statem/statem_driver.h"
#include "tolvane/err.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem";

constexpr std::size_t initial_init_buf_len = 16384;
constexpr int tls_major = 3;
constexpr int dtls_major = 0xFE;
// The pre-standard DTLS version 0x100, which only a client may run.
constexpr int dtls_bad_ver_major = 0x01;
// Set around SSL_accept_stateless's handshake call after it cleared the
// connection itself.
constexpr std::int32_t tls1_flags_stateless = 0x800;

bool first_handshake(const SSL* s) {
  return s->s3->tmp.finish_md_len == 0 || s->s3->tmp.peer_finish_md_len == 0;
}

bool version_fits_method(const SSL* s, int server) {
  const int major = (s->version >> 8) & 0xFF;
  if (SSL_IS_DTLS(s)) return major == dtls_major || (!server && major == dtls_bad_ver_major);
  return major == tls_major;
}

void init_failed(SSL* s, int line) {
  statem_fatal_error(s, SSL_AD_NO_ALERT, SSL_F_STATE_MACHINE, ERR_R_INTERNAL_ERROR, source_path,
                     line);
}

// Step 4: a new handshake or a later pass from FLOW_FINISHED. The init
// buffer made here goes to *buf until the connection holds it.
bool start_handshake(SSL* s, int server, SSL_info_cb cb, BUF_MEM** buf) {
  TOLV_STATEM* st = &s->statem;
  if (st->state == FLOW_UNINITED) {
    st->hand_state = HS_BEFORE;
    st->request_state = HS_BEFORE;
  }
  s->server = server;
  // A TLS 1.3 post-handshake pass is no new handshake.
  if (first_handshake(s) || !SSL_IS_TLS13(s)) statem_raise_info(s, cb, SSL_CB_HANDSHAKE_START, 1);
  if (!version_fits_method(s, server)) {
    init_failed(s, __LINE__);
    return false;
  }
  if (!ssl_security(s, SSL_SECOP_VERSION, 0, s->version, nullptr)) {
    init_failed(s, __LINE__);
    return false;
  }
  if (s->init_buf == nullptr) {
    *buf = BUF_MEM_new();
    if (*buf == nullptr || BUF_MEM_grow(*buf, initial_init_buf_len) == 0) {
      init_failed(s, __LINE__);
      return false;
    }
    s->init_buf = *buf;
    *buf = nullptr;
  }
  if (!ssl3_setup_buffers(s)) {
    init_failed(s, __LINE__);
    return false;
  }
  s->init_num = 0;
  s->s3->change_cipher_spec = 0;
  if (!ssl_init_wbio_buffer(s)) {
    init_failed(s, __LINE__);
    return false;
  }
  if (SSL_is_before_handshake(s) || s->renegotiate) {
    if (!tls_setup_handshake(s)) return false;
    if (first_handshake(s)) st->read_state_first_init = 1;
  }
  st->state = FLOW_WRITING;
  st->write_state = WRITE_STATE_TRANSITION;
  return true;
}

int run_flows(SSL* s) {
  TOLV_STATEM* st = &s->statem;
  while (st->state != FLOW_FINISHED) {
    if (st->state == FLOW_READING) {
      if (read_state_machine(s) != SUB_STATE_FINISHED) return -1;
      st->state = FLOW_WRITING;
      st->write_state = WRITE_STATE_TRANSITION;
    } else if (st->state == FLOW_WRITING) {
      const SUB_STATE_RETURN ssret = write_state_machine(s);
      if (ssret == SUB_STATE_FINISHED) {
        st->state = FLOW_READING;
        st->read_state = READ_STATE_HEADER;
      } else if (ssret == SUB_STATE_END_HANDSHAKE) {
        st->state = FLOW_FINISHED;
      } else {
        return -1;
      }
    } else {
      statem_check_fatal(s, SSL_F_STATE_MACHINE, source_path);
      err_raise(ERR_LIB_SSL, SSL_F_STATE_MACHINE, SSL_R_CALLED_A_FUNCTION_YOU_SHOULD_NOT_CALL,
                source_path);
      return -1;
    }
  }
  return 1;
}

}  // namespace

extern "C" int state_machine(SSL* s, int server) {
  TOLV_STATEM* st = &s->statem;
  if (st->state == FLOW_ERROR) return -1;

  ERR_clear_error();
  task_errno_set(0);
  const SSL_info_cb cb = statem_info_callback(s);
  ++st->in_handshake;
  if (!st->in_init || SSL_is_before_handshake(s)) {
    if ((s->s3->flags & tls1_flags_stateless) == 0 && !SSL_clear(s)) {
      --st->in_handshake;
      return -1;
    }
  }

  BUF_MEM* buf = nullptr;
  int ret = -1;
  if ((st->state != FLOW_UNINITED && st->state != FLOW_FINISHED) ||
      start_handshake(s, server, cb, &buf)) {
    ret = run_flows(s);
  }

  --st->in_handshake;
  BUF_MEM_free(buf);
  statem_raise_info(s, cb, server ? SSL_CB_ACCEPT_EXIT : SSL_CB_CONNECT_EXIT, ret);
  return ret;
}

extern "C" int tolv_statem_accept(SSL* s) { return state_machine(s, 1); }

extern "C" int tolv_statem_connect(SSL* s) { return state_machine(s, 0); }
