// The handshake state-machine record embedded in every connection; the
// driver owns its meaning.
#pragma once

struct tolv_statem_st {
  int state;
  int write_state;
  int write_state_work;
  int read_state;
  int read_state_work;
  int hand_state;
  int request_state;
  int in_init;
  int read_state_first_init;
  int in_handshake;
  int cleanuphand;
  unsigned int no_cert_verify;
  int use_timer;
  int enc_write_state;
  int enc_read_state;
};
typedef struct tolv_statem_st TOLV_STATEM;

// hand_state: no message sent or received yet.
inline constexpr int TLS_ST_BEFORE = 0;

// state: the connection failed for good.
inline constexpr int FLOW_ERROR = 1;
