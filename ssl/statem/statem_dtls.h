// The DTLS handshake message layer: the 12-byte message header, fragments
// cut to the path MTU and kept per flight for retransmission, and incoming
// fragments reassembled, buffered when early and dropped when stale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl/d1_local.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_version_local.h"
#include "ssl/wpacket.h"

typedef struct hm_header_st hm_header;

inline constexpr std::size_t DTLS1_CCS_HEADER_LENGTH = 1;
// The pre-standard version's ChangeCipherSpec carries the message
// sequence number behind its byte.
inline constexpr std::size_t DTLS1_BAD_VER_CCS_LENGTH = 3;

// A queued message: sent messages hold header and body as sent, received
// ones the body. The mask has one bit per body byte received and is null
// once the message is complete (or was never fragmented).
struct hm_fragment_st {
  hm_header msg_header;
  unsigned char* fragment;
  unsigned char* reassembly;
};
typedef struct hm_fragment_st hm_fragment;

extern "C" {
hm_fragment* dtls1_hm_fragment_new(std::size_t frag_len, int reassembly);
void dtls1_hm_fragment_free(hm_fragment* frag);
void dtls1_get_message_header(const unsigned char* data, hm_header* msg_hdr);
std::uint16_t dtls1_get_queue_priority(std::uint16_t seq, int is_ccs);
void dtls1_set_message_header(SSL* s, unsigned char mt, std::size_t len, std::size_t frag_off,
                              std::size_t frag_len);

// The DTLS encryption records' framing slots.
int dtls1_set_handshake_header(SSL* s, WPACKET* pkt, int htype);
int dtls1_close_construct_packet(SSL* s, WPACKET* pkt, int htype);
int dtls1_handshake_write(SSL* s);
int dtls_construct_change_cipher_spec(SSL* s, WPACKET* pkt);

int dtls1_buffer_message(SSL* s, int is_ccs);
int dtls1_do_write(SSL* s, int type);
int dtls1_retransmit_buffered_messages(SSL* s);
int dtls1_retransmit_message(SSL* s, std::uint16_t seq, int* found);
int dtls1_read_failed(SSL* s, int code);
int dtls_get_message(SSL* s, int* mt, std::size_t* len);
}

// Results of the fragment readers that mean "nothing delivered, read on".
inline constexpr int DTLS1_HM_BAD_FRAGMENT = -2;
inline constexpr int DTLS1_HM_FRAGMENT_RETRY = -3;

// The receiving steps behind dtls_get_message. The buffered queue gives 1
// with a whole message in init_buf, 0 for nothing, -1 after the fatal path.
int dtls1_retrieve_buffered_fragment(SSL* s, std::size_t* len);
int dtls1_preprocess_fragment(SSL* s, const hm_header* msg_hdr);
// A fragment whose header was read and whose body is next in the record:
// DTLS1_HM_FRAGMENT_RETRY once it is taken or read away, else a failure.
int dtls1_process_out_of_seq_message(SSL* s, const hm_header* msg_hdr);
int dtls1_reassemble_fragment(SSL* s, const hm_header* msg_hdr);

// The largest message body a DTLS connection takes: a whole encrypted
// record's worth, or the certificate-list limit when that is larger.
std::size_t dtls1_max_handshake_message_len(const SSL* s);

// The queue key of a 16-bit priority: big-endian in the last two bytes.
void dtls1_queue_key(std::uint16_t priority, unsigned char key[8]);
