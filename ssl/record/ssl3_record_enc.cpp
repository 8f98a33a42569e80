// Sealing and opening TLS 1.0-1.2 records with the connection's cipher
// context: AEAD records with their 13 bytes of additional data, CBC records
// with their padding (removed in constant time), stream ciphers, and several
// records in one cipher call with a pipeline-capable cipher.
#include <cstring>

#include "ssl/record/record_ct.h"
#include "ssl/record/record_prot.h"
#include "ssl/record/record_seq.h"
#include "ssl/record/ssl3_record_enc_local.h"
#include "ssl/ssl_fatal.h"
#include "tolvane/rand.h"

namespace {

// Encrypts or decrypts a batch of records in one direction per call. Each record is first prepared
// with an explicit IV, additional data or padding, then the cipher runs once, and on reading the
// nonce, padding and tag are taken off the lengths. The result steers ssl3_open_read_records: 0
// ends the attempt at once, while -1, which includes bad padding, still lets it compute the MACs,
// so that bad padding and a bad MAC look alike.
constexpr const char* source_path = "ssl/record/ssl3_record_enc";
constexpr std::size_t max_padding = 256;

void fatal(SSL* s, int reason) {
  ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS1_ENC, reason, source_path);
}

// A context without a digest passes, since it has no size to check.
bool digest_size_negative(const EVP_MD_CTX* hash) {
  return hash != nullptr && EVP_MD_CTX_md(hash) != nullptr && EVP_MD_CTX_size(hash) < 0;
}

// Random explicit IVs in the space the writer left in front of each record.
bool fill_explicit_ivs(SSL* s, SSL3_RECORD* recs, std::size_t n_recs, const EVP_CIPHER* enc) {
  if (!(s->method->ssl3_enc->enc_flags & SSL_ENC_FLAG_EXPLICIT_IV) ||
      EVP_CIPHER_mode(enc) != EVP_CIPH_CBC_MODE) {
    return true;
  }
  int ivlen = EVP_CIPHER_iv_length(enc);
  if (ivlen <= 1) return true;
  for (std::size_t i = 0; i < n_recs; ++i) {
    if (recs[i].data != recs[i].input || RAND_bytes(recs[i].input, ivlen) <= 0) {
      fatal(s, ERR_R_INTERNAL_ERROR);
      return false;
    }
  }
  return true;
}

// The cipher keeps the three arrays until it has run, so they belong to the
// caller's frame.
bool set_pipeline_buffers(SSL* s, EVP_CIPHER_CTX* ds, SSL3_RECORD* recs, std::size_t n_recs,
                          std::size_t* reclen, unsigned char** data, unsigned char** input) {
  for (std::size_t i = 0; i < n_recs; ++i) {
    data[i] = recs[i].data;
    input[i] = recs[i].input;
  }
  int n = static_cast<int>(n_recs);
  if (EVP_CIPHER_CTX_ctrl(ds, EVP_CTRL_SET_PIPELINE_OUTPUT_BUFS, n, data) <= 0 ||
      EVP_CIPHER_CTX_ctrl(ds, EVP_CTRL_SET_PIPELINE_INPUT_BUFS, n, input) <= 0 ||
      EVP_CIPHER_CTX_ctrl(ds, EVP_CTRL_SET_PIPELINE_INPUT_LENS, n, reclen) <= 0) {
    fatal(s, SSL_R_PIPELINE_FAILURE);
    return false;
  }
  return true;
}

}  // namespace

int tls1_enc(SSL* s, SSL3_RECORD* recs, std::size_t n_recs, int sending) {
  if (n_recs == 0 || n_recs > SSL_MAX_PIPELINES) {
    fatal(s, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  EVP_CIPHER_CTX* ds = sending ? s->enc_write_ctx : s->enc_read_ctx;
  if (digest_size_negative(sending ? s->write_hash : s->read_hash)) {
    fatal(s, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  const EVP_CIPHER* enc = ds != nullptr ? EVP_CIPHER_CTX_cipher(ds) : nullptr;
  if (sending && enc != nullptr && !fill_explicit_ivs(s, recs, n_recs, enc)) return -1;
  if (s->session == nullptr || enc == nullptr) {
    for (std::size_t i = 0; i < n_recs; ++i) record_pass_through(&recs[i]);
    return 1;
  }

  const unsigned long flags = EVP_CIPHER_flags(enc);
  const std::size_t bs = static_cast<std::size_t>(EVP_CIPHER_block_size(enc));
  // The cipher call below names only record 0; the others reach the cipher through the pipeline
  // arrays, which need this capability.
  if (n_recs > 1 && !(flags & EVP_CIPH_FLAG_PIPELINE)) {
    fatal(s, SSL_R_PIPELINE_FAILURE);
    return -1;
  }
  std::size_t reclen[SSL_MAX_PIPELINES];
  unsigned char aad[SSL_MAX_PIPELINES][TLS_MAC_HEADER_LEN];
  // Keeps the last record's value after the loop, and the final step takes that one value off
  // every record, so the whole batch must share it.
  int pad = 0;
  for (std::size_t i = 0; i < n_recs; ++i) {
    SSL3_RECORD& rec = recs[i];
    reclen[i] = rec.length;
    if (flags & EVP_CIPH_FLAG_AEAD_CIPHER) {
      unsigned char seq[8];
      record_sequence_input(s, sending, seq);
      tls_mac_header(aad[i], seq, rec.type, s->version, rec.length);
      if (!SSL_IS_DTLS(s)) {
        // An AEAD record has no separate MAC step, so its number is used up here; for other
        // ciphers tls1_mac does it. Advancing inside the loop gives each record of a pipeline its
        // own number.
        record_sequence_increment(sending ? s->rlayer.write_sequence : s->rlayer.read_sequence);
      }
      // The control returns how many bytes the protection adds. They are added to the lengths now
      // when sending, but taken off only after decryption when reading.
      pad = EVP_CIPHER_CTX_ctrl(ds, EVP_CTRL_AEAD_TLS1_AAD, TLS_MAC_HEADER_LEN, aad[i]);
      if (pad <= 0) {
        fatal(s, ERR_R_INTERNAL_ERROR);
        return -1;
      }
      if (sending) {
        reclen[i] += static_cast<std::size_t>(pad);
        rec.length += static_cast<std::size_t>(pad);
      }
    } else if (bs != 1 && sending) {
      // A full block of padding when the record is aligned already.
      const std::size_t padnum = bs - (reclen[i] % bs);
      if (padnum > max_padding) {
        fatal(s, ERR_R_INTERNAL_ERROR);
        return -1;
      }
      // Every padding byte, the final length byte included, holds padnum - 1. With 16-byte blocks,
      // 35 bytes gain 13 bytes of value 12, and 32 bytes gain 16 of value 15. The caller must
      // leave that room behind the data.
      std::memset(rec.input + reclen[i], static_cast<int>(padnum - 1), padnum);
      reclen[i] += padnum;
      rec.length += padnum;
    }
    // The length is visible on the wire, so this early return depends on no decrypted byte. With a
    // block size of 1 only an empty record is refused.
    if (!sending && (reclen[i] == 0 || reclen[i] % bs != 0)) return 0;
  }
  unsigned char* data[SSL_MAX_PIPELINES];
  unsigned char* input[SSL_MAX_PIPELINES];
  if (n_recs > 1 && !set_pipeline_buffers(s, ds, recs, n_recs, reclen, data, input)) return -1;

  // An AEAD tag mismatch ends here too: no error entry, the reader reports
  // the bad record.
  const int done =
      EVP_Cipher(ds, recs[0].data, recs[0].input, static_cast<unsigned int>(reclen[0]));
  // A custom cipher returns a byte count, where 0 can be a success, and a negative value on
  // failure; the others return 0 on failure.
  if ((flags & EVP_CIPH_FLAG_CUSTOM_CIPHER) ? done < 0 : done == 0) return -1;
  if (sending) return 1;

  const unsigned long mode = EVP_CIPHER_mode(enc);
  if (mode == EVP_CIPH_GCM_MODE || mode == EVP_CIPH_CCM_MODE) {
    for (std::size_t i = 0; i < n_recs; ++i) {
      // The nonce stands before the ciphertext. With a 16-byte tag, 40 received bytes become 32
      // here and 16 once the tag is taken off at the end.
      recs[i].data += TLS_AEAD_EXPLICIT_NONCE_LEN;
      recs[i].input += TLS_AEAD_EXPLICIT_NONCE_LEN;
      recs[i].length -= TLS_AEAD_EXPLICIT_NONCE_LEN;
    }
  }
  std::size_t mac_size = 0;
  // With encrypt-then-MAC the MAC was checked and cut off before decryption, so the padding check
  // must not reserve room for it and the size stays 0.
  if (!(s->s3->flags & TLS1_FLAGS_ENCRYPT_THEN_MAC_READ) && s->read_hash != nullptr &&
      EVP_MD_CTX_md(s->read_hash) != nullptr) {
    int size = EVP_MD_CTX_size(s->read_hash);
    if (size < 0) {
      fatal(s, ERR_R_INTERNAL_ERROR);
      return -1;
    }
    mac_size = static_cast<std::size_t>(size);
  }
  int ret = 1;
  if (bs != 1) {
    for (std::size_t i = 0; i < n_recs; ++i) {
      const int removed = tls1_cbc_remove_padding(s, &recs[i], bs, mac_size);
      if (removed == 0) return 0;
      // -1 sticks, without a branch on which record had it.
      ret = ct_select_int(ct_eq(static_cast<unsigned int>(ret), 1), removed, -1);
    }
  }
  if (pad > 0) {
    for (std::size_t i = 0; i < n_recs; ++i) recs[i].length -= static_cast<std::size_t>(pad);
  }
  return ret;
}
