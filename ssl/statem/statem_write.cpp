// The write sub-machine: asks the role which message comes next, builds it
// in the init buffer and sends it, with the role's work before and after.
#include "crypto/err/err_raise.h"
#include "ssl/d1_local.h"
#include "ssl/statem/statem_driver.h"
#include "ssl/statem/statem_dtls.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_write";

constexpr int content_change_cipher_spec = 20;

void internal_error(SSL* s, int line) {
  statem_fatal_error(s, SSL_AD_INTERNAL_ERROR, SSL_F_WRITE_STATE_MACHINE, ERR_R_INTERNAL_ERROR,
                     source_path, line);
}

// Builds the message of the state just entered; false after the fatal path.
// A state that sends nothing goes straight to its post-work.
bool construct(SSL* s, const statem_role_hooks& role) {
  TOLV_STATEM* st = &s->statem;
  confunc_f confunc = nullptr;
  int mt = SSL3_MT_NONE;
  WPACKET pkt;
  if (!role.construct_message(s, &pkt, &confunc, &mt)) return false;
  if (mt == SSL3_MT_NONE) {
    st->write_state = WRITE_STATE_POST_WORK;
    st->write_state_work = WORK_MORE_A;
    return true;
  }
  const SSL3_ENC_METHOD* enc = s->method->ssl3_enc;
  if (!WPACKET_init(&pkt, s->init_buf) || !enc->set_handshake_header(s, &pkt, mt)) {
    WPACKET_cleanup(&pkt);
    internal_error(s, __LINE__);
    return false;
  }
  const int built = confunc != nullptr ? confunc(s, &pkt) : 1;
  if (built == 0) {
    WPACKET_cleanup(&pkt);
    statem_check_fatal(s, SSL_F_WRITE_STATE_MACHINE, source_path);
    return false;
  }
  if (built == CON_FUNC_DONT_SEND) {
    WPACKET_cleanup(&pkt);
    st->write_state = WRITE_STATE_POST_WORK;
    st->write_state_work = WORK_MORE_A;
    return true;
  }
  if (!enc->close_construct_packet(s, &pkt, mt) || !WPACKET_finish(&pkt)) {
    WPACKET_cleanup(&pkt);
    internal_error(s, __LINE__);
    return false;
  }
  return true;
}

int send_message(SSL* s) {
  const int hs = s->statem.hand_state;
  if (hs != HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC && hs != HS_SERVER_WRITE_CHANGE_CIPHER_SPEC) {
    return s->method->ssl3_enc->do_write(s);
  }
  if (!SSL_IS_DTLS(s)) return ssl3_do_write(s, content_change_cipher_spec);
  return dtls1_do_write(s, content_change_cipher_spec);
}

// A work hook's result: true when the sub-machine returns *ret now, false
// when it goes on.
bool work_ended(SSL* s, WORK_STATE work, SUB_STATE_RETURN* ret) {
  switch (work) {
    case WORK_ERROR:
      statem_check_fatal(s, SSL_F_WRITE_STATE_MACHINE, source_path);
      *ret = SUB_STATE_ERROR;
      return true;
    case WORK_FINISHED_STOP:
      *ret = SUB_STATE_END_HANDSHAKE;
      return true;
    case WORK_FINISHED_CONTINUE:
      return false;
    default:
      // WORK_MORE_A to C: call again later with the kept value.
      *ret = SUB_STATE_ERROR;
      return true;
  }
}

}  // namespace

SUB_STATE_RETURN write_state_machine(SSL* s) {
  TOLV_STATEM* st = &s->statem;
  statem_role_hooks role;
  statem_role_hooks_of(s, &role);
  const SSL_info_cb cb = statem_info_callback(s);
  SUB_STATE_RETURN ret = SUB_STATE_ERROR;

  for (;;) {
    switch (st->write_state) {
      case WRITE_STATE_TRANSITION:
        statem_raise_info(s, cb, s->server ? SSL_CB_ACCEPT_LOOP : SSL_CB_CONNECT_LOOP, 1);
        switch (role.write_transition(s)) {
          case WRITE_TRAN_CONTINUE:
            st->write_state = WRITE_STATE_PRE_WORK;
            st->write_state_work = WORK_MORE_A;
            break;
          case WRITE_TRAN_FINISHED:
            return SUB_STATE_FINISHED;
          default:
            statem_check_fatal(s, SSL_F_WRITE_STATE_MACHINE, source_path);
            return SUB_STATE_ERROR;
        }
        break;

      case WRITE_STATE_PRE_WORK:
        st->write_state_work = role.pre_work(s, static_cast<WORK_STATE>(st->write_state_work));
        if (work_ended(s, static_cast<WORK_STATE>(st->write_state_work), &ret)) return ret;
        st->write_state = WRITE_STATE_SEND;
        if (!construct(s, role)) return SUB_STATE_ERROR;
        break;

      case WRITE_STATE_SEND:
        if (SSL_IS_DTLS(s) && st->use_timer) dtls1_start_timer(s);
        // Blocked or failed: the next call sends on from here.
        if (send_message(s) <= 0) return SUB_STATE_ERROR;
        st->write_state = WRITE_STATE_POST_WORK;
        st->write_state_work = WORK_MORE_A;
        break;

      case WRITE_STATE_POST_WORK:
        st->write_state_work = role.post_work(s, static_cast<WORK_STATE>(st->write_state_work));
        if (work_ended(s, static_cast<WORK_STATE>(st->write_state_work), &ret)) return ret;
        st->write_state = WRITE_STATE_TRANSITION;
        break;

      default:
        internal_error(s, __LINE__);
        return SUB_STATE_ERROR;
    }
  }
}
