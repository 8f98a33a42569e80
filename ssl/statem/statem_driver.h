// What the driver shares with its two sub-machines: the role's hooks and
// the information callback.
#pragma once

#include "ssl/statem/statem_local.h"

// The eight hooks of one role (client or server).
struct statem_role_hooks {
  WRITE_TRAN (*write_transition)(SSL* s);
  WORK_STATE (*pre_work)(SSL* s, WORK_STATE wst);
  int (*construct_message)(SSL* s, WPACKET* pkt, confunc_f* confunc, int* mt);
  WORK_STATE (*post_work)(SSL* s, WORK_STATE wst);
  int (*read_transition)(SSL* s, int mt);
  MSG_PROCESS_RETURN (*process_message)(SSL* s, PACKET* pkt);
  std::size_t (*max_message_size)(SSL* s);
  WORK_STATE (*post_process_message)(SSL* s, WORK_STATE wst);
};

// The hooks of the connection's role.
void statem_role_hooks_of(SSL* s, statem_role_hooks* hooks);

// The connection's information callback, else its context's; null for none.
SSL_info_cb statem_info_callback(const SSL* s);
void statem_raise_info(const SSL* s, SSL_info_cb cb, int event, int value);

SUB_STATE_RETURN write_state_machine(SSL* s);
SUB_STATE_RETURN read_state_machine(SSL* s);
