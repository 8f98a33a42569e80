// Record protection of the stream and datagram record layers: sealing and
// opening records with the connection's cipher and MAC contexts, the
// constant-time CBC padding and MAC work, alerts and the read side's switch
// to new keys on ChangeCipherSpec.
#pragma once

#include <cstddef>

#include "ssl/ssl_local.h"

// The largest MAC a record carries (SHA-512).
inline constexpr std::size_t SSL3_CBC_MAX_MD_SIZE = 64;

extern "C" {
// The encryption records' enc and mac operations. enc: 1 success; 0 a
// received ciphertext of impossible length; -1 bad padding or MAC, or any
// other failure.
int tls1_enc(SSL* s, SSL3_RECORD* recs, std::size_t n_recs, int sending);
int tls1_mac(SSL* s, SSL3_RECORD* rec, unsigned char* md, int sending);
int tls13_enc(SSL* s, SSL3_RECORD* recs, std::size_t n_recs, int sending);

// 1 good, -1 bad padding (decided in constant time), 0 record too short.
int tls1_cbc_remove_padding(const SSL* s, SSL3_RECORD* rec, std::size_t block_size,
                            std::size_t mac_size);

// The record HMAC over a secret-length message (data_plus_mac_size) in time
// that depends only on the public total length.
int ssl3_cbc_record_digest_supported(const EVP_MD_CTX* ctx);
int ssl3_cbc_digest_record(const EVP_MD_CTX* ctx, unsigned char* md_out,
                           std::size_t* md_out_size, const unsigned char* header,
                           const unsigned char* data, std::size_t data_plus_mac_size,
                           std::size_t data_plus_mac_plus_padding_size,
                           const unsigned char* mac_secret, std::size_t mac_secret_length);
// The received MAC from the end of the padding-stripped record, read with
// the same accesses wherever it lies.
int ssl3_cbc_copy_mac(unsigned char* out, const SSL3_RECORD* rec, std::size_t md_size);

// Alerts: queue one (sent at once unless bytes are pending) and write the
// queued one.
int ssl3_send_alert(SSL* s, int level, int desc);
int ssl3_dispatch_alert(SSL* s);
// The read side's new keys on a received ChangeCipherSpec.
int ssl3_do_change_cipher_spec(SSL* s);

// What each version sends for an alert description; -1 for none.
int tls1_alert_code(int code);
int tls13_alert_code(int code);
}
