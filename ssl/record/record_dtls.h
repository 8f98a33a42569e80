// The datagram record layer: the record-layer record's DTLS part (epochs,
// replay windows, the queues of records held back) and the DTLS record
// reader, writer and alert sender.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl/pqueue.h"
#include "ssl/ssl_local.h"

// A record queue holds at most this many records; further ones are dropped.
inline constexpr std::size_t DTLS_RECORD_QUEUE_LIMIT = 100;
// The replay window: bit i of `map` is the record max_seq_num - i.
inline constexpr unsigned int DTLS_REPLAY_WINDOW_BITS = 32;

struct dtls1_bitmap_st {
  std::uint32_t map;
  unsigned char max_seq_num[8];  // big-endian
};
typedef struct dtls1_bitmap_st DTLS_BITMAP;

struct record_pqueue_st {
  std::uint16_t epoch;
  pqueue* q;  // owned
};
typedef struct record_pqueue_st DTLS_RECORD_QUEUE;

// A record held in a queue together with the read buffer it lies in.
struct dtls1_record_data_st {
  unsigned char* packet;  // into rbuf.buf
  std::size_t packet_length;
  SSL3_BUFFER rbuf;  // owned
  SSL3_RECORD rrec;
};
typedef struct dtls1_record_data_st DTLS_BUFFERED_RECORD;

struct dtls_record_layer_st {
  std::uint16_t r_epoch;
  std::uint16_t w_epoch;
  DTLS_BITMAP bitmap;
  DTLS_BITMAP next_bitmap;
  DTLS_RECORD_QUEUE unprocessed_rcds;
  DTLS_RECORD_QUEUE processed_rcds;
  DTLS_RECORD_QUEUE buffered_app_data;
  unsigned char last_write_sequence[8];
  unsigned char curr_write_sequence[8];
};
typedef struct dtls_record_layer_st DTLS_RECORD_LAYER;

extern "C" {
// Life of the DTLS part (rl->d) of a record layer.
int DTLS_RECORD_LAYER_new(RECORD_LAYER* rl);
void DTLS_RECORD_LAYER_free(RECORD_LAYER* rl);
void DTLS_RECORD_LAYER_clear(RECORD_LAYER* rl);
// The write epoch while an earlier flight is retransmitted, with its
// sequence number.
void DTLS_RECORD_LAYER_set_saved_w_epoch(RECORD_LAYER* rl, std::uint16_t e);
void DTLS_RECORD_LAYER_set_write_sequence(RECORD_LAYER* rl, const unsigned char* seq);
// The next epoch of reading (rw & SSL3_CC_READ) or writing.
void dtls1_reset_seq_numbers(SSL* s, int rw);
// The ClientHello the stateless listen read, as a processed record.
int dtls_buffer_listen_record(SSL* s, std::size_t len, unsigned char* seq, std::size_t off);

// The method records' slots.
int dtls1_read_bytes(SSL* s, int type, int* recvd_type, unsigned char* buf, std::size_t len,
                     int peek, std::size_t* readbytes);
int dtls1_write_app_data_bytes(SSL* s, int type, const void* buf, std::size_t len,
                               std::size_t* written);
int dtls1_dispatch_alert(SSL* s);

// Records of any content type, for the handshake writer.
int dtls1_write_bytes(SSL* s, int type, const void* buf, std::size_t len, std::size_t* written);
int do_dtls1_write(SSL* s, int type, const unsigned char* buf, std::size_t len,
                   int create_empty_fragment, std::size_t* written);

// The reader: one record into rrec[0] (1), <= 0 from the BIO, -1 fatal.
int dtls1_get_record(SSL* s);
// Replay window, decryption and checks of the record in rrec[0]: 1 accepted,
// 0 dropped (or failed, with the state machine in error).
int dtls1_process_record(SSL* s, DTLS_BITMAP* bitmap);
int dtls1_record_replay_check(SSL* s, DTLS_BITMAP* bitmap);
void dtls1_record_bitmap_update(SSL* s, DTLS_BITMAP* bitmap);
// Moves the record in hand into a queue: 1 queued or duplicate, 0 queue
// full (dropped), -1 failure.
int dtls1_buffer_record(SSL* s, DTLS_RECORD_QUEUE* queue, unsigned char* priority);
int dtls1_retrieve_buffered_record(SSL* s, DTLS_RECORD_QUEUE* queue);
int dtls1_process_buffered_records(SSL* s);
}
