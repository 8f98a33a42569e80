// The record layer's operations: set-up and release of its buffers and
// records, the queries the rest of the library asks of it, and the reading
// side (bytes in, records decoded, record types dispatched).
#pragma once

#include <cstddef>

#include "ssl/ssl_local.h"

inline constexpr std::size_t SSL3_RT_HEADER_LENGTH = 5;
inline constexpr std::size_t DTLS1_RT_HEADER_LENGTH = 13;
inline constexpr std::size_t SSL2_RT_HEADER_LENGTH = 2;
// rec_version of a record that came in the SSL 2.0 ClientHello format.
inline constexpr int SSL2_VERSION_MARK = 2;
inline constexpr std::size_t SSL3_RT_MAX_ENCRYPTED_OVERHEAD = 256 + 64;
inline constexpr std::size_t SSL3_RT_MAX_COMPRESSED_OVERHEAD = 1024;
inline constexpr std::size_t SSL3_RT_SEND_MAX_ENCRYPTED_OVERHEAD = 16 + 64;
inline constexpr std::size_t SSL3_ALIGN_PAYLOAD = 8;
inline constexpr std::size_t SSL3_RT_MAX_COMPRESSED_LENGTH = 16384 + 1024;
inline constexpr std::size_t SSL3_RT_MAX_ENCRYPTED_LENGTH = 16384 + 1024 + 320;
inline constexpr std::size_t SSL3_RT_MAX_TLS13_ENCRYPTED_LENGTH = 16384 + 256;
inline constexpr std::size_t MAX_EMPTY_RECORDS = 32;
inline constexpr unsigned int MAX_WARN_ALERT_COUNT = 5;
// What an undecryptable early-data record may carry beyond its plaintext.
inline constexpr std::size_t EARLY_DATA_CIPHERTEXT_OVERHEAD = 104;

// rstate: what the reader expects next.
inline constexpr int SSL_ST_READ_HEADER = 0xF0;
inline constexpr int SSL_ST_READ_BODY = 0xF1;
inline constexpr int SSL_ST_READ_DONE = 0xF2;

// Content types.
inline constexpr int SSL3_RT_CHANGE_CIPHER_SPEC = 20;
inline constexpr int SSL3_RT_ALERT = 21;
inline constexpr int SSL3_RT_HANDSHAKE = 22;
inline constexpr int SSL3_RT_APPLICATION_DATA = 23;
// What the message callback is told for a record header and a TLS 1.3
// inner content type.
inline constexpr int SSL3_RT_HEADER = 256;
inline constexpr int SSL3_RT_INNER_CONTENT_TYPE = 257;

extern "C" {
// Set-up, reset and release of a connection's record layer.
void RECORD_LAYER_init(RECORD_LAYER* rl, SSL* s);
void RECORD_LAYER_clear(RECORD_LAYER* rl);
void RECORD_LAYER_release(RECORD_LAYER* rl);

// Queries and the sequence numbers.
int RECORD_LAYER_read_pending(const RECORD_LAYER* rl);
int RECORD_LAYER_processed_read_pending(const RECORD_LAYER* rl);
int RECORD_LAYER_write_pending(const RECORD_LAYER* rl);
void RECORD_LAYER_reset_read_sequence(RECORD_LAYER* rl);
void RECORD_LAYER_reset_write_sequence(RECORD_LAYER* rl);
int RECORD_LAYER_is_sslv2_record(const RECORD_LAYER* rl);
std::size_t RECORD_LAYER_get_rrec_length(const RECORD_LAYER* rl);
std::size_t ssl3_pending(const SSL* s);
void ssl3_record_sequence_update(unsigned char* seq);

// Buffers and records.
void RECORD_BUFFER_clear(SSL3_BUFFER* b);
void RECORD_BUFFER_release(SSL3_BUFFER* b);
void TLS_RECORD_clear(SSL3_RECORD* r, std::size_t num_recs);
void TLS_RECORD_release(SSL3_RECORD* r, std::size_t num_recs);
void TLS_RECORD_set_seq_num(SSL3_RECORD* r, const unsigned char* seq_num);
int ssl3_setup_read_buffer(SSL* s);
int ssl3_setup_write_buffer(SSL* s, std::size_t numwpipes, std::size_t len);
int ssl3_setup_buffers(SSL* s);
int ssl3_release_read_buffer(SSL* s);
int ssl3_release_write_buffer(SSL* s);

// Reading: bytes into the read buffer, records out of it, and what each
// record type means to the caller.
int ssl3_read_n(SSL* s, std::size_t n, std::size_t max, int extend, int clearold,
                std::size_t* readbytes);
int ssl3_get_record(SSL* s);
int early_data_count_ok(SSL* s, std::size_t length, std::size_t overhead, int send);
int ssl3_do_uncompress(SSL* s, SSL3_RECORD* rr);
int ssl3_do_compress(SSL* s, SSL3_RECORD* wr);
int ssl3_read_bytes(SSL* s, int type, int* recvd_type, unsigned char* buf, std::size_t len,
                    int peek, std::size_t* readbytes);
}
