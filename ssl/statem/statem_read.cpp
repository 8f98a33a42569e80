// The read sub-machine: one handshake message at a time from the record
// layer, checked against the role's transitions and size limit, then
// handed to the role's processing.
#include "crypto/err/err_raise.h"
#include "ssl/d1_local.h"
#include "ssl/s3_local.h"
#include "ssl/statem/statem_driver.h"
#include "ssl/statem/statem_dtls.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_read";

constexpr std::size_t handshake_header_len = 4;

void fatal(SSL* s, int al, int reason, int line) {
  statem_fatal_error(s, al, SSL_F_READ_STATE_MACHINE, reason, source_path, line);
}

void stop_timer(SSL* s) {
  if (SSL_IS_DTLS(s)) dtls1_stop_timer(s);
}

// Reads the next header and checks it; false to return SUB_STATE_ERROR.
bool read_header(SSL* s, const statem_role_hooks& role, SSL_info_cb cb, std::size_t* dtls_len) {
  int mt = 0;
  if (SSL_IS_DTLS(s)) {
    if (!dtls_get_message(s, &mt, dtls_len)) return false;
  } else if (!tls_get_message_header(s, &mt)) {
    return false;
  }
  statem_raise_info(s, cb, s->server ? SSL_CB_ACCEPT_LOOP : SSL_CB_CONNECT_LOOP, 1);
  // A refusing transition took the fatal path itself.
  if (!role.read_transition(s, mt)) return false;

  const std::size_t size = s->s3->tmp.message_size;
  if (size > role.max_message_size(s)) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_EXCESSIVE_MESSAGE_SIZE, __LINE__);
    return false;
  }
  if (!SSL_IS_DTLS(s) && size > 0) {
    unsigned char* base = reinterpret_cast<unsigned char*>(s->init_buf->data);
    const std::size_t msg_offset = static_cast<unsigned char*>(s->init_msg) - base;
    const std::size_t grown = BUF_MEM_grow_clean(s->init_buf, size + handshake_header_len);
    if (grown == 0 || grown < msg_offset) {
      fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_BUF_LIB, __LINE__);
      return false;
    }
    // Growing may move the buffer: keep the body at its offset.
    s->init_msg = s->init_buf->data + msg_offset;
  }
  s->statem.read_state = READ_STATE_BODY;
  return true;
}

// Reads the body and processes it; false to return *ret now.
bool read_body(SSL* s, const statem_role_hooks& role, std::size_t dtls_len, SUB_STATE_RETURN* ret) {
  TOLV_STATEM* st = &s->statem;
  std::size_t len = dtls_len;
  *ret = SUB_STATE_ERROR;
  if (!SSL_IS_DTLS(s) && !tls_get_message_body(s, &len)) return false;
  s->first_packet = 0;
  PACKET pkt;
  // The reader refuses a length with the top bit set.
  if (!PACKET_buf_init(&pkt, static_cast<const unsigned char*>(s->init_msg), len)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR, __LINE__);
    return false;
  }
  const MSG_PROCESS_RETURN result = role.process_message(s, &pkt);
  // The message is used up whatever the result.
  s->init_num = 0;
  switch (result) {
    case MSG_PROCESS_ERROR:
      statem_check_fatal(s, SSL_F_READ_STATE_MACHINE, source_path);
      return false;
    case MSG_PROCESS_FINISHED_READING:
      stop_timer(s);
      *ret = SUB_STATE_FINISHED;
      return false;
    case MSG_PROCESS_CONTINUE_PROCESSING:
      st->read_state = READ_STATE_POST_PROCESS;
      st->read_state_work = WORK_MORE_A;
      return true;
    default:
      st->read_state = READ_STATE_HEADER;
      return true;
  }
}

bool post_process(SSL* s, const statem_role_hooks& role, SUB_STATE_RETURN* ret) {
  TOLV_STATEM* st = &s->statem;
  st->read_state_work = role.post_process_message(s, static_cast<WORK_STATE>(st->read_state_work));
  *ret = SUB_STATE_ERROR;
  switch (st->read_state_work) {
    case WORK_ERROR:
      statem_check_fatal(s, SSL_F_READ_STATE_MACHINE, source_path);
      return false;
    case WORK_FINISHED_CONTINUE:
      st->read_state = READ_STATE_HEADER;
      return true;
    case WORK_FINISHED_STOP:
      stop_timer(s);
      *ret = SUB_STATE_FINISHED;
      return false;
    default:
      // WORK_MORE_A to C: call again later with the kept value.
      return false;
  }
}

}  // namespace

SUB_STATE_RETURN read_state_machine(SSL* s) {
  TOLV_STATEM* st = &s->statem;
  statem_role_hooks role;
  statem_role_hooks_of(s, &role);
  const SSL_info_cb cb = statem_info_callback(s);
  if (st->read_state_first_init) {
    s->first_packet = 1;
    st->read_state_first_init = 0;
  }

  // DTLS delivers the whole message with its header.
  std::size_t dtls_len = 0;
  SUB_STATE_RETURN ret = SUB_STATE_ERROR;
  for (;;) {
    switch (st->read_state) {
      case READ_STATE_HEADER:
        if (!read_header(s, role, cb, &dtls_len)) return SUB_STATE_ERROR;
        break;
      case READ_STATE_BODY:
        if (!read_body(s, role, dtls_len, &ret)) return ret;
        break;
      case READ_STATE_POST_PROCESS:
        if (!post_process(s, role, &ret)) return ret;
        break;
      default:
        fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR, __LINE__);
        return SUB_STATE_ERROR;
    }
  }
}
