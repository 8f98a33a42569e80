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

// state: the top-level flow.
inline constexpr int FLOW_UNINITED = 0;
// The connection failed for good.
inline constexpr int FLOW_ERROR = 1;
inline constexpr int FLOW_READING = 2;
inline constexpr int FLOW_WRITING = 3;
inline constexpr int FLOW_FINISHED = 4;

// write_state and read_state.
inline constexpr int WRITE_STATE_TRANSITION = 0;
inline constexpr int WRITE_STATE_PRE_WORK = 1;
inline constexpr int WRITE_STATE_SEND = 2;
inline constexpr int WRITE_STATE_POST_WORK = 3;
inline constexpr int READ_STATE_HEADER = 0;
inline constexpr int READ_STATE_BODY = 1;
inline constexpr int READ_STATE_POST_PROCESS = 2;

// enc_write_state: whether the write keys may be used (not while they are
// being replaced), or alerts go out in plaintext.
inline constexpr int ENC_WRITE_VALID = 0;
inline constexpr int ENC_WRITE_INVALID = 1;
inline constexpr int ENC_WRITE_PLAIN_ALERTS = 2;
// enc_read_state: whether plaintext alerts may still arrive.
inline constexpr int ENC_READ_VALID = 0;
inline constexpr int ENC_READ_ALLOW_PLAIN_ALERTS = 1;

// hand_state and request_state: the handshake states, also the answers of
// SSL_get_handshake_state.
enum HANDSHAKE_STATE {
  HS_BEFORE = TLS_ST_BEFORE,
  HS_OK,
  HS_READ_HELLO_VERIFY_REQUEST,
  HS_READ_SERVER_HELLO,
  HS_READ_SERVER_CERTIFICATE,
  HS_READ_CERTIFICATE_STATUS,
  HS_READ_SERVER_KEY_EXCHANGE,
  HS_READ_CERTIFICATE_REQUEST,
  HS_READ_SERVER_DONE,
  HS_READ_SESSION_TICKET,
  HS_CLIENT_READ_CHANGE_CIPHER_SPEC,
  HS_CLIENT_READ_FINISHED,
  HS_WRITE_CLIENT_HELLO,
  HS_WRITE_CLIENT_CERTIFICATE,
  HS_WRITE_CLIENT_KEY_EXCHANGE,
  HS_WRITE_CLIENT_CERTIFICATE_VERIFY,
  HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC,
  HS_WRITE_NEXT_PROTO,
  HS_CLIENT_WRITE_FINISHED,
  HS_WRITE_HELLO_REQUEST,
  HS_READ_CLIENT_HELLO,
  HS_WRITE_HELLO_VERIFY_REQUEST,
  HS_WRITE_SERVER_HELLO,
  HS_WRITE_SERVER_CERTIFICATE,
  HS_WRITE_SERVER_KEY_EXCHANGE,
  HS_WRITE_CERTIFICATE_REQUEST,
  HS_WRITE_SERVER_DONE,
  HS_READ_CLIENT_CERTIFICATE,
  HS_READ_CLIENT_KEY_EXCHANGE,
  HS_READ_CLIENT_CERTIFICATE_VERIFY,
  HS_READ_NEXT_PROTO,
  HS_SERVER_READ_CHANGE_CIPHER_SPEC,
  HS_SERVER_READ_FINISHED,
  HS_WRITE_SESSION_TICKET,
  HS_WRITE_CERTIFICATE_STATUS,
  HS_SERVER_WRITE_CHANGE_CIPHER_SPEC,
  HS_SERVER_WRITE_FINISHED,
  HS_WRITE_ENCRYPTED_EXTENSIONS,
  HS_READ_ENCRYPTED_EXTENSIONS,
  HS_READ_SERVER_CERTIFICATE_VERIFY,
  HS_WRITE_SERVER_CERTIFICATE_VERIFY,
  HS_READ_HELLO_REQUEST,
  HS_WRITE_SERVER_KEY_UPDATE,
  HS_WRITE_CLIENT_KEY_UPDATE,
  HS_READ_CLIENT_KEY_UPDATE,
  HS_READ_SERVER_KEY_UPDATE,
  HS_EARLY_DATA,
  HS_PENDING_EARLY_DATA_END,
  HS_WRITE_END_OF_EARLY_DATA,
  HS_READ_END_OF_EARLY_DATA,
};
static_assert(HS_READ_END_OF_EARLY_DATA == 49, "the handshake states keep their numbers");
