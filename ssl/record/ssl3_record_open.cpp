// Removing the protection from the records one read gathered: the TLS 1.3
// compatibility ChangeCipherSpec, encrypt-then-MAC, decryption,
// MAC-then-encrypt, decompression, the TLS 1.3 inner type, the plaintext
// limits, empty records and early data.
#include "frame/callback.h"
#include "ssl/record/record_local.h"
#include "ssl/record/record_prot.h"
#include "ssl/record/record_read_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_fatal.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

constexpr const char* source_path = "ssl/record/ssl3_record_open";

constexpr std::int32_t etm_read_flag = 0x100;
constexpr int early_data_reading = 11;
constexpr std::size_t max_mac_size = EVP_MAX_MD_SIZE;

void record_fatal(SSL* s, int alert, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert, SSL_F_SSL3_GET_RECORD, reason, source_path, line);
}

bool skipping_early_data(SSL* s) {
  return tolv_statem_skip_early_data(s) != 0;
}

// Early data the server cannot decrypt is dropped as if empty.
int skip_early_record(SSL* s) {
  SSL3_RECORD* rr = &s->rlayer.rrec[0];
  if (!early_data_count_ok(s, rr->length, EARLY_DATA_CIPHERTEXT_OVERHEAD, 0)) return -1;
  rr->length = 0;
  rr->read = 1;
  s->rlayer.numrpipes = 1;
  RECORD_LAYER_reset_read_sequence(&s->rlayer);
  return 1;
}

// The reason for a record that failed to open; 0 when the early-data skip
// took it instead.
int failed_open(SSL* s, std::size_t num_recs, int reason) {
  if (s->statem.state == FLOW_ERROR) return -1;
  if (num_recs == 1 && skipping_early_data(s)) return skip_early_record(s);
  record_fatal(s, SSL_AD_BAD_RECORD_MAC, reason);
  return -1;
}

// The MAC the peer should have sent; 0 when it cannot be computed.
int compute_mac(SSL* s, SSL3_RECORD* rr, unsigned char* md) {
  return frame::invoke_callback(s->method->ssl3_enc->mac, s, rr, md, 0);
}

// The MAC size of the read side; -1 when it cannot be used.
int read_mac_size(SSL* s) {
  int size = EVP_MD_CTX_size(s->read_hash);
  return size < 0 || static_cast<std::size_t>(size) > max_mac_size ? -1 : size;
}

bool check_etm(SSL* s, SSL3_RECORD* rr, std::size_t num_recs) {
  int size = read_mac_size(s);
  if (size < 0) {
    record_fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    return false;
  }
  auto mac_size = static_cast<std::size_t>(size);
  for (std::size_t j = 0; j < num_recs; ++j) {
    if (rr[j].length < mac_size) {
      record_fatal(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_TOO_SHORT);
      return false;
    }
    rr[j].length -= mac_size;
    const unsigned char* mac = rr[j].data + rr[j].length;
    unsigned char md[EVP_MAX_MD_SIZE];
    int ok = compute_mac(s, &rr[j], md);
    if (!ok || CRYPTO_memcmp(md, mac, mac_size) != 0) {
      record_fatal(s, SSL_AD_BAD_RECORD_MAC, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC);
      return false;
    }
  }
  return true;
}

// MAC-then-encrypt: every record's MAC is computed and compared whatever the
// padding said, so that both failures look alike. -1 after the fatal path
// ran, 0 bad, 1 good.
int check_mte(SSL* s, SSL3_RECORD* rr, std::size_t num_recs) {
  int size = read_mac_size(s);
  if (size < 0) {
    record_fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  auto mac_size = static_cast<std::size_t>(size);
  const bool cbc = EVP_CIPHER_CTX_mode(s->enc_read_ctx) == EVP_CIPH_CBC_MODE;
  int good = 1;
  for (std::size_t j = 0; j < num_recs; ++j) {
    SSL3_RECORD* r = &rr[j];
    if (r->orig_len < mac_size || (cbc && r->orig_len < mac_size + 1)) {
      record_fatal(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_TOO_SHORT);
      return -1;
    }
    unsigned char mac_tmp[EVP_MAX_MD_SIZE];
    const unsigned char* mac = mac_tmp;
    if (cbc) {
      // Where the MAC sits depends on the padding: copied out in constant time.
      if (!ssl3_cbc_copy_mac(mac_tmp, r, mac_size)) {
        record_fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
        return -1;
      }
      r->length -= mac_size;
    } else {
      r->length -= mac_size;
      mac = r->data + r->length;
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    int ok = compute_mac(s, r, md);
    good &= ok != 0 && CRYPTO_memcmp(md, mac, mac_size) == 0;
    good &= r->length <= SSL3_RT_MAX_COMPRESSED_LENGTH + mac_size;
  }
  return good;
}

// The inner content type behind the TLS 1.3 padding; false after the fatal
// path ran.
bool strip_tls13_padding(SSL* s, SSL3_RECORD* r) {
  if (r->length == 0 || r->type != SSL3_RT_APPLICATION_DATA) {
    record_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_BAD_RECORD_TYPE);
    return false;
  }
  std::size_t end = r->length - 1;
  while (end > 0 && r->data[end] == 0) --end;
  r->length = end;
  r->type = r->data[end];
  if (r->type != SSL3_RT_APPLICATION_DATA && r->type != SSL3_RT_ALERT &&
      r->type != SSL3_RT_HANDSHAKE) {
    record_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_BAD_RECORD_TYPE);
    return false;
  }
  if (s->msg_callback != nullptr) {
    frame::invoke_callback(s->msg_callback, 0, s->version, SSL3_RT_INNER_CONTENT_TYPE,
                           static_cast<const void*>(&r->data[end]), std::size_t{1}, s,
                           s->msg_callback_arg);
  }
  return true;
}

// The checks on one opened record; false after the fatal path ran.
bool check_plaintext(SSL* s, SSL3_RECORD* r) {
  const bool tls13 = SSL_IS_TLS13(s);
  if (s->expand != nullptr) {
    if (r->length > SSL3_RT_MAX_COMPRESSED_LENGTH) {
      record_fatal(s, SSL_AD_RECORD_OVERFLOW, SSL_R_COMPRESSED_LENGTH_TOO_LONG);
      return false;
    }
    if (!ssl3_do_uncompress(s, r)) {
      record_fatal(s, SSL_AD_DECOMPRESSION_FAILURE, SSL_R_BAD_DECOMPRESSION);
      return false;
    }
  }
  if (tls13 && s->enc_read_ctx != nullptr && r->type != SSL3_RT_ALERT &&
      !strip_tls13_padding(s, r)) {
    return false;
  }
  if (tls13 && (r->type == SSL3_RT_HANDSHAKE || r->type == SSL3_RT_ALERT) && r->length == 0) {
    record_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_BAD_LENGTH);
    return false;
  }
  std::size_t limit = SSL3_RT_MAX_PLAIN_LENGTH;
  if (s->session != nullptr) {
    unsigned int mode = s->session->ext.max_fragment_len_mode;
    if (mode >= 1 && mode <= 4) limit = std::size_t{512} << (mode - 1);
  }
  if (r->length > limit) {
    record_fatal(s, SSL_AD_RECORD_OVERFLOW, SSL_R_DATA_LENGTH_TOO_LONG);
    return false;
  }
  r->off = 0;
  if (r->length == 0) {
    if (++s->rlayer.empty_record_count > MAX_EMPTY_RECORDS) {
      record_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_RECORD_TOO_SMALL);
      return false;
    }
  } else {
    s->rlayer.empty_record_count = 0;
  }
  return true;
}

// The TLS 1.3 middlebox-compatibility ChangeCipherSpec: one byte 1,
// treated as an empty handshake record.
int take_compat_ccs(SSL* s, SSL3_RECORD* rr) {
  if (rr->length != 1 || rr->data[0] != 1) {
    record_fatal(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_INVALID_CCS_MESSAGE);
    return -1;
  }
  rr->type = SSL3_RT_HANDSHAKE;
  if (++s->rlayer.empty_record_count > MAX_EMPTY_RECORDS) {
    record_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_CCS_MESSAGE);
    return -1;
  }
  rr->read = 1;
  s->rlayer.numrpipes = 1;
  return 1;
}

}  // namespace

int ssl3_open_read_records(SSL* s, std::size_t num_recs) {
  SSL3_RECORD* rr = s->rlayer.rrec;
  if (num_recs == 1 && rr[0].type == SSL3_RT_CHANGE_CIPHER_SPEC &&
      (SSL_IS_TLS13(s) || s->hello_retry_request != 0) && ssl3_record_is_first_handshake(s)) {
    return take_compat_ccs(s, rr);
  }

  const bool etm = (s->s3->flags & etm_read_flag) != 0;
  if (etm && s->read_hash != nullptr && !check_etm(s, rr, num_recs)) return -1;

  int enc = frame::invoke_callback(s->method->ssl3_enc->enc, s, rr, num_recs, 0);
  if (enc == 0) return failed_open(s, num_recs, SSL_R_BLOCK_CIPHER_PAD_IS_WRONG);

  if (s->session != nullptr && s->enc_read_ctx != nullptr && !etm &&
      EVP_MD_CTX_md(s->read_hash) != nullptr) {
    int good = check_mte(s, rr, num_recs);
    if (good < 0) return -1;
    if (!good) enc = -1;
  }
  if (enc < 0) return failed_open(s, num_recs, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC);

  for (std::size_t j = 0; j < num_recs; ++j) {
    if (!check_plaintext(s, &rr[j])) return -1;
  }
  if (s->early_data_state == early_data_reading && rr[0].type == SSL3_RT_APPLICATION_DATA &&
      !early_data_count_ok(s, rr[0].length, 0, 0)) {
    return -1;
  }
  s->rlayer.numrpipes = num_recs;
  return 1;
}
