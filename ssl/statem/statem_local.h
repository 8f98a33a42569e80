// The handshake state machine: the driver, its queries and fatal path, the
// framing of handshake messages on the stream transport, and what both
// roles share at the edges of a handshake (set-up, ChangeCipherSpec,
// Finished, the end of a handshake, the TLS 1.3 transcript copies).
#pragma once

#include <cstddef>

#include "ssl/packet_local.h"
#include "ssl/ssl_local.h"
#include "ssl/wpacket.h"

// Results of the write transitions.
enum WRITE_TRAN { WRITE_TRAN_ERROR = 0, WRITE_TRAN_CONTINUE = 1, WRITE_TRAN_FINISHED = 2 };

// Results of the work hooks, kept between calls as write_state_work and
// read_state_work: WORK_MORE_A to C resume the hook at that phase.
enum WORK_STATE {
  WORK_ERROR = 0,
  WORK_FINISHED_STOP = 1,
  WORK_FINISHED_CONTINUE = 2,
  WORK_MORE_A = 3,
  WORK_MORE_B = 4,
  WORK_MORE_C = 5,
};

// Results of message processing.
enum MSG_PROCESS_RETURN {
  MSG_PROCESS_ERROR = 0,
  MSG_PROCESS_FINISHED_READING = 1,
  MSG_PROCESS_CONTINUE_PROCESSING = 2,
  MSG_PROCESS_CONTINUE_READING = 3,
};

// Results of the two sub-machines.
enum SUB_STATE_RETURN { SUB_STATE_ERROR = 0, SUB_STATE_FINISHED = 1, SUB_STATE_END_HANDSHAKE = 2 };

// A construct hook's message type when the state sends nothing.
inline constexpr int SSL3_MT_NONE = -1;

typedef int (*confunc_f)(SSL* s, WPACKET* pkt);

// A builder's result when it decided that no message is due after all:
// nothing is sent and the state goes on to its post-work.
inline constexpr int CON_FUNC_DONT_SEND = 2;

// The alert argument of the fatal path that sends none.
inline constexpr int SSL_AD_NO_ALERT = -1;

extern "C" {
// The driver and the handshake functions of the method records.
int state_machine(SSL* s, int server);
int tolv_statem_accept(SSL* s);
int tolv_statem_connect(SSL* s);

// The one fatal path of handshakes: raises the error always, sends at most
// one fatal alert per connection (none for alert -1).
void statem_fatal_error(SSL* s, int al, int func, int reason, const char* file, int line);

// State-machine operations.
void tolv_statem_clear(SSL* s);
void tolv_statem_set_renegotiate(SSL* s);
int tolv_statem_in_error(const SSL* s);
void tolv_statem_set_in_init(SSL* s, int init);
int tolv_statem_get_in_handshake(SSL* s);
void tolv_statem_set_in_handshake(SSL* s, int inhand);
void tolv_statem_set_hello_verify_done(SSL* s);
int statem_flush(SSL* s);
int tolv_statem_app_data_allowed(SSL* s);
int tolv_statem_skip_early_data(SSL* s);
void tolv_statem_check_finish_init(SSL* s, int sending);
int tolv_statem_export_allowed(SSL* s);
int tolv_statem_export_early_allowed(SSL* s);

// Message framing of the stream transport.
int tls_get_message_header(SSL* s, int* mt);
int tls_get_message_body(SSL* s, std::size_t* len);
int ssl3_do_write(SSL* s, int type);
int tls_close_construct_packet(SSL* s, WPACKET* pkt, int htype);

// What both roles share at the edges of a handshake.
int tls_setup_handshake(SSL* s);
int tls_construct_change_cipher_spec(SSL* s, WPACKET* pkt);
MSG_PROCESS_RETURN tls_process_change_cipher_spec(SSL* s, PACKET* pkt);
int tls_construct_finished(SSL* s, WPACKET* pkt);
int ssl3_take_mac(SSL* s);
MSG_PROCESS_RETURN tls_process_finished(SSL* s, PACKET* pkt);
WORK_STATE tls_finish_handshake(SSL* s, WORK_STATE wst, int clearbufs, int stop);
int create_synthetic_message_hash(SSL* s, const unsigned char* hashval, std::size_t hashlen,
                                  const unsigned char* hrr, std::size_t hrrlen);
int tls13_save_handshake_digest_for_pha(SSL* s);
int tls13_restore_handshake_digest_for_pha(SSL* s);
}

// After a hook reported failure: the fatal path with "missing fatal" unless
// the hook took it.
void statem_check_fatal(SSL* s, int func, const char* file, int line = __builtin_LINE());

// The message-trace callback (write_p 1 for sent) when the connection has
// one.
void statem_trace(SSL* s, int write_p, int version, int content_type, const void* buf,
                  std::size_t len);

// Adds handshake bytes to the transcript; 0 after the fatal path.
int statem_add_to_transcript(SSL* s, const unsigned char* buf, std::size_t len);
