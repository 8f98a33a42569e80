// What the TLS 1.0-1.2 and TLS 1.3 record protection share.
#pragma once

#include "ssl/record/record_dtls.h"
#include "ssl/s3_local.h"

inline constexpr int SSL3_RT_ALERT_TYPE = 21;

// Reads with encrypt-then-MAC negotiated.
inline constexpr std::int32_t TLS1_FLAGS_ENCRYPT_THEN_MAC_READ = 0x100;

// The pipeline capability of a cipher and its buffer controls.
inline constexpr unsigned long EVP_CIPH_FLAG_PIPELINE = 0x800000;
inline constexpr int EVP_CTRL_SET_PIPELINE_OUTPUT_BUFS = 0x22;
inline constexpr int EVP_CTRL_SET_PIPELINE_INPUT_BUFS = 0x23;
inline constexpr int EVP_CTRL_SET_PIPELINE_INPUT_LENS = 0x24;

// The 8-byte explicit nonce of a TLS 1.2 GCM or CCM record.
inline constexpr std::size_t TLS_AEAD_EXPLICIT_NONCE_LEN = 8;

// The 13 bytes of TLS MAC header and AEAD additional data.
inline constexpr std::size_t TLS_MAC_HEADER_LEN = 13;
inline void tls_mac_header(unsigned char out[TLS_MAC_HEADER_LEN], const unsigned char seq[8],
                           int type, int version, std::size_t length) {
  for (int i = 0; i < 8; ++i) out[i] = seq[i];
  out[8] = static_cast<unsigned char>(type);
  out[9] = static_cast<unsigned char>(version >> 8);
  out[10] = static_cast<unsigned char>(version);
  out[11] = static_cast<unsigned char>(length >> 8);
  out[12] = static_cast<unsigned char>(length);
}

// The sequence input of a record's MAC or additional data. A datagram
// record's starts with the epoch of its direction, and its sequence number
// moves on with each record written or read, not here.
inline void record_sequence_input(const SSL* s, int sending, unsigned char out[8]) {
  const unsigned char* seq = sending ? s->rlayer.write_sequence : s->rlayer.read_sequence;
  for (int i = 0; i < 8; ++i) out[i] = seq[i];
  if (SSL_IS_DTLS(s)) {
    const unsigned int epoch = sending ? s->rlayer.d->w_epoch : s->rlayer.d->r_epoch;
    out[0] = static_cast<unsigned char>(epoch >> 8);
    out[1] = static_cast<unsigned char>(epoch);
  }
}

// A record left as it is (no keys yet): the plaintext is the input.
inline void record_pass_through(SSL3_RECORD* rec) {
  if (rec->data != rec->input && rec->length != 0) {
    __builtin_memmove(rec->data, rec->input, rec->length);
  }
  rec->input = rec->data;
}
