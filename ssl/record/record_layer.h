// The record-layer record embedded in every connection: its buffers, the
// decoded records, the pending write and the sequence numbers. The record
// layer's own code fills and uses it.
#pragma once

#include <cstddef>
#include <cstdint>

struct ssl_st;
struct dtls_record_layer_st;

inline constexpr int SSL_MAX_PIPELINES = 32;

struct ssl3_buffer_st {
  unsigned char* buf;  // owned; null while not allocated
  std::size_t default_len;
  std::size_t len;
  std::size_t offset;
  std::size_t left;
};
typedef struct ssl3_buffer_st SSL3_BUFFER;

struct ssl3_record_st {
  int rec_version;
  int type;
  std::size_t length;
  std::size_t orig_len;
  std::size_t off;
  unsigned char* data;
  unsigned char* input;
  unsigned char* comp;  // owned
  unsigned int read;
  unsigned long epoch;
  unsigned char seq_num[8];
};
typedef struct ssl3_record_st SSL3_RECORD;

struct record_layer_st {
  ssl_st* s;
  int read_ahead;
  int rstate;
  std::size_t numrpipes;
  std::size_t numwpipes;
  SSL3_BUFFER rbuf;
  SSL3_BUFFER wbuf[SSL_MAX_PIPELINES];
  SSL3_RECORD rrec[SSL_MAX_PIPELINES];
  unsigned char* packet;
  std::size_t packet_length;
  std::size_t wnum;
  unsigned char handshake_fragment[4];
  std::size_t handshake_fragment_len;
  std::size_t empty_record_count;
  std::size_t wpend_tot;
  int wpend_type;
  std::size_t wpend_ret;
  const unsigned char* wpend_buf;
  unsigned char read_sequence[8];
  unsigned char write_sequence[8];
  std::size_t is_first_record;
  unsigned int alert_count;
  dtls_record_layer_st* d;  // owned; null for TLS
};
typedef struct record_layer_st RECORD_LAYER;
