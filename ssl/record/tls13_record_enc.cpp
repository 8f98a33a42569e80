// Sealing and opening TLS 1.3 records: AES-GCM, AES-CCM (16- and 8-byte
// tags) and ChaCha20-Poly1305, with the nonce made from the static IV and
// the record sequence number and the record header as additional data.
#include "ssl/record/record_prot.h"
#include "ssl/record/record_seq.h"
#include "ssl/record/ssl3_record_enc_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"

namespace {

constexpr const char* source_path = "ssl/record/tls13_record_enc";

constexpr std::int32_t early_data_write_retry = 3;
constexpr std::int32_t early_data_writing = 4;
constexpr std::size_t seq_len = 8;
constexpr std::size_t max_iv = 16;
constexpr std::size_t header_len = 5;

void fatal(SSL* s) {
  ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS13_ENC, ERR_R_INTERNAL_ERROR, source_path);
}

// The suite whose keys protect the record: early data goes under the
// resumed session's suite (or the external PSK's).
const SSL_CIPHER* record_suite(const SSL* s) {
  if (s->early_data_state == early_data_write_retry || s->early_data_state == early_data_writing) {
    if (s->session != nullptr && s->session->ext.max_early_data > 0) return s->session->cipher;
    if (s->psksession != nullptr && s->psksession->ext.max_early_data > 0) {
      return s->psksession->cipher;
    }
    return nullptr;
  }
  return s->s3->tmp.new_cipher;
}

// The tag length of the suite's AEAD; 0 for a suite that is not one.
std::size_t suite_tag_length(std::uint32_t enc_mask) {
  if (enc_mask & SSL_AESCCM) return (enc_mask & (SSL_AES128CCM8 | SSL_AES256CCM8)) ? 8 : 16;
  if (enc_mask & (SSL_AESGCM | SSL_CHACHA20POLY1305)) return 16;
  return 0;
}

}  // namespace

int tls13_enc(SSL* s, SSL3_RECORD* recs, std::size_t n_recs, int sending) {
  if (n_recs != 1) {
    fatal(s);
    return -1;
  }
  EVP_CIPHER_CTX* ctx = sending ? s->enc_write_ctx : s->enc_read_ctx;
  const unsigned char* static_iv = sending ? s->write_iv : s->read_iv;
  unsigned char* seq = sending ? s->rlayer.write_sequence : s->rlayer.read_sequence;
  SSL3_RECORD* rec = &recs[0];
  // Before keys, and for the alerts that may go in the clear.
  if (ctx == nullptr || rec->type == SSL3_RT_ALERT_TYPE) {
    record_pass_through(rec);
    return 1;
  }
  const SSL_CIPHER* suite = record_suite(s);
  if (suite == nullptr) {
    fatal(s);
    return -1;
  }
  const std::size_t taglen = suite_tag_length(suite->enc_mask);
  if (taglen == 0) {
    fatal(s);
    return -1;
  }
  const int tag_arg = static_cast<int>(taglen);
  const bool ccm = (suite->enc_mask & SSL_AESCCM) != 0;
  if (ccm && sending && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, tag_arg, nullptr) <= 0) {
    fatal(s);
    return -1;
  }
  if (!sending) {
    if (rec->length < taglen + 1) return 0;
    rec->length -= taglen;
  }

  const int ivlen_int = EVP_CIPHER_CTX_iv_length(ctx);
  if (ivlen_int < static_cast<int>(seq_len) || ivlen_int > static_cast<int>(max_iv)) {
    fatal(s);
    return -1;
  }
  const std::size_t ivlen = static_cast<std::size_t>(ivlen_int);
  unsigned char nonce[max_iv];
  const std::size_t offset = ivlen - seq_len;
  for (std::size_t i = 0; i < offset; ++i) nonce[i] = static_iv[i];
  for (std::size_t i = 0; i < seq_len; ++i) nonce[offset + i] = static_iv[offset + i] ^ seq[i];
  if (record_sequence_increment(seq)) return -1;

  if (EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, nonce, sending) <= 0 ||
      (!sending &&
       EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, tag_arg, rec->data + rec->length) <= 0)) {
    return -1;
  }
  // The record header as it goes on the wire.
  const std::size_t wire_length = rec->length + taglen;
  const unsigned char header[header_len] = {
      static_cast<unsigned char>(rec->type), static_cast<unsigned char>(rec->rec_version >> 8),
      static_cast<unsigned char>(rec->rec_version), static_cast<unsigned char>(wire_length >> 8),
      static_cast<unsigned char>(wire_length)};
  const int length = static_cast<int>(rec->length);
  int outl = 0;
  int finl = 0;
  if ((ccm && EVP_CipherUpdate(ctx, nullptr, &outl, nullptr, length) <= 0) ||
      EVP_CipherUpdate(ctx, nullptr, &outl, header, static_cast<int>(header_len)) <= 0 ||
      EVP_CipherUpdate(ctx, rec->data, &outl, rec->input, length) <= 0 ||
      EVP_CipherFinal_ex(ctx, rec->data + outl, &finl) <= 0 ||
      static_cast<std::size_t>(outl) + static_cast<std::size_t>(finl) != rec->length) {
    return -1;
  }
  if (sending) {
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, tag_arg, rec->data + rec->length) <= 0) {
      fatal(s);
      return -1;
    }
    rec->length += taglen;
  }
  return 1;
}
