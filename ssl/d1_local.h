// The DTLS state record of a connection (`d1`): handshake sequence numbers,
// the queues of received and sent handshake messages, the path MTU and the
// retransmission timer; and the operations of the DTLS method records that
// create, reset and control it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl/ssl_local.h"

struct pqueue_st;

inline constexpr std::size_t DTLS1_COOKIE_LENGTH = 256;
inline constexpr std::size_t DTLS1_HM_HEADER_LENGTH = 12;
inline constexpr int DTLS1_MT_HELLO_VERIFY_REQUEST = 3;

// Time of day as the datagram BIO's deadline control reads it (8 bytes).
struct dtls1_timeval {
  std::uint32_t tv_sec;
  std::uint32_t tv_usec;
};

// What was in force when a message was first sent, so that its
// retransmission uses the same keys and epoch.
struct dtls1_retransmit_state {
  EVP_CIPHER_CTX* enc_write_ctx;
  EVP_MD_CTX* write_hash;
  COMP_CTX* compress;
  SSL_SESSION* session;
  std::uint16_t epoch;
};

// The header of a handshake message being written or read.
struct hm_header_st {
  std::uint8_t type;
  std::uint32_t msg_len;
  std::uint16_t seq;
  std::uint32_t frag_off;
  std::uint32_t frag_len;
  std::uint32_t is_ccs;
  dtls1_retransmit_state saved_retransmit_state;
};

struct dtls1_state_st {
  unsigned char cookie[DTLS1_COOKIE_LENGTH];
  std::uint32_t cookie_len;
  std::uint32_t cookie_verified;
  std::uint16_t handshake_write_seq;
  std::uint16_t next_handshake_write_seq;
  std::uint16_t handshake_read_seq;
  pqueue_st* buffered_messages;  // owned
  pqueue_st* sent_messages;      // owned
  std::uint32_t link_mtu;
  std::uint32_t mtu;
  hm_header_st w_msg_hdr;
  hm_header_st r_msg_hdr;
  std::uint32_t read_timeouts;
  std::uint32_t num_alerts;
  dtls1_timeval next_timeout;  // both 0: timer not running
  std::uint32_t timeout_duration_us;
  std::int32_t retransmitting;
  DTLS_timer_cb timer_cb;
};
typedef struct dtls1_state_st DTLS1_STATE;

// The datagram BIO written to, beneath the buffer a handshake pushes in
// front of it.
inline BIO* dtls1_datagram_wbio(const SSL* s) {
  return s->bbio != nullptr && s->wbio == s->bbio ? BIO_next(s->bbio) : s->wbio;
}

extern "C" {
// The DTLS method records' protocol operations.
int dtls1_new(SSL* s);
int dtls1_clear(SSL* s);
void dtls1_free(SSL* s);
long dtls1_default_timeout(void);
int dtls1_shutdown(SSL* s);
long dtls1_ctrl(SSL* s, int cmd, long larg, void* parg);

// The retransmission timer.
void dtls1_start_timer(SSL* s);
void dtls1_stop_timer(SSL* s);
dtls1_timeval* dtls1_get_timeout(SSL* s, dtls1_timeval* timeleft);
int dtls1_is_timer_expired(SSL* s);
int dtls1_handle_timeout(SSL* s);
int dtls1_check_timeout_num(SSL* s);

// The path MTU.
std::size_t dtls1_min_mtu(SSL* s);
int dtls1_query_mtu(SSL* s);

// Emptying the handshake message queues.
void dtls1_clear_received_buffer(SSL* s);
void dtls1_clear_sent_buffer(SSL* s);
}
