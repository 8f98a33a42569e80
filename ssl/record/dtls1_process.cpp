// Opening one received datagram record: encrypt-then-MAC, decryption,
// MAC-then-encrypt, decompression and the plaintext limit. A record that
// fails authentication, or is too short to carry its MAC, is dropped
// without telling the peer: anyone can send a datagram, so such a record
// must not end the connection. Only records that authenticate and still
// break a limit, and internal failures, are fatal.
#include "frame/callback.h"
#include "ssl/record/record_dtls_local.h"
#include "ssl/record/record_local.h"
#include "ssl/record/record_prot.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

constexpr const char* source_path = "ssl/record/dtls1_process";

constexpr std::int32_t etm_read_flag = 0x100;

void process_fatal(SSL* s, int alert, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert, SSL_F_DTLS1_PROCESS_RECORD, reason, source_path, line);
}

int compute_mac(SSL* s, SSL3_RECORD* rr, unsigned char* md) {
  return frame::invoke_callback(s->method->ssl3_enc->mac, s, rr, md, 0);
}

// -1 after the fatal path ran, 0 bad (too short for its MAC, or the MAC
// differs), 1 good.
int check_etm(SSL* s, SSL3_RECORD* rr) {
  const int size = EVP_MD_CTX_size(s->read_hash);
  if (size < 0 || static_cast<std::size_t>(size) > EVP_MAX_MD_SIZE) {
    process_fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  const auto mac_size = static_cast<std::size_t>(size);
  if (rr->orig_len < mac_size) return 0;
  rr->length -= mac_size;
  const unsigned char* mac = rr->data + rr->length;
  unsigned char md[EVP_MAX_MD_SIZE];
  if (!compute_mac(s, rr, md)) return tolv_statem_in_error(s) ? -1 : 0;
  return CRYPTO_memcmp(md, mac, mac_size) == 0 ? 1 : 0;
}

// MAC-then-encrypt: the MAC is computed and compared whatever the padding
// said. -1 after the fatal path ran, 0 bad, 1 good.
int check_mte(SSL* s, SSL3_RECORD* rr) {
  const int size = EVP_MD_CTX_size(s->read_hash);
  if (size < 0) {
    process_fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    return -1;
  }
  const auto mac_size = static_cast<std::size_t>(size);
  if (mac_size > EVP_MAX_MD_SIZE) {
    process_fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  const bool cbc = EVP_CIPHER_CTX_mode(s->enc_read_ctx) == EVP_CIPH_CBC_MODE;
  if (rr->orig_len < mac_size || (cbc && rr->orig_len < mac_size + 1)) return 0;
  unsigned char mac_tmp[EVP_MAX_MD_SIZE];
  const unsigned char* mac = mac_tmp;
  if (cbc) {
    // Where the MAC sits depends on the padding: copied out in constant time.
    if (!ssl3_cbc_copy_mac(mac_tmp, rr, mac_size)) {
      process_fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return -1;
    }
    rr->length -= mac_size;
  } else {
    rr->length -= mac_size;
    mac = rr->data + rr->length;
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  int good = compute_mac(s, rr, md) != 0;
  good &= CRYPTO_memcmp(md, mac, mac_size) == 0;
  good &= rr->length <= SSL3_RT_MAX_COMPRESSED_LENGTH + mac_size;
  return good;
}

int drop(SSL* s) {
  dtls1_drop_record(s);
  return 0;
}

}  // namespace

extern "C" int dtls1_process_record(SSL* s, DTLS_BITMAP* bitmap) {
  SSL3_RECORD* rr = &s->rlayer.rrec[0];
  rr->input = s->rlayer.packet + DTLS1_RT_HEADER_LENGTH;
  if (rr->length > SSL3_RT_MAX_ENCRYPTED_LENGTH) {
    process_fatal(s, SSL_AD_RECORD_OVERFLOW, SSL_R_ENCRYPTED_LENGTH_TOO_LONG);
    return 0;
  }
  rr->data = rr->input;
  rr->orig_len = rr->length;

  const bool etm = (s->s3->flags & etm_read_flag) != 0;
  if (etm && s->read_hash != nullptr) {
    const int good = check_etm(s, rr);
    if (good < 0) return 0;
    if (!good) return drop(s);
  }

  int enc = frame::invoke_callback(s->method->ssl3_enc->enc, s, rr, std::size_t{1}, 0);
  // A ciphertext of impossible length is ignored like any other bad record.
  if (enc == 0) return tolv_statem_in_error(s) ? 0 : drop(s);

  if (s->session != nullptr && s->enc_read_ctx != nullptr && !etm && s->read_hash != nullptr &&
      EVP_MD_CTX_md(s->read_hash) != nullptr) {
    const int good = check_mte(s, rr);
    if (good < 0) return 0;
    if (!good) enc = -1;
  }
  // Bad padding or MAC: datagram peers are not told.
  if (enc < 0) return tolv_statem_in_error(s) ? 0 : drop(s);

  if (s->expand != nullptr) {
    if (rr->length > SSL3_RT_MAX_COMPRESSED_LENGTH) {
      process_fatal(s, SSL_AD_RECORD_OVERFLOW, SSL_R_COMPRESSED_LENGTH_TOO_LONG);
      return 0;
    }
    if (!ssl3_do_uncompress(s, rr)) {
      process_fatal(s, SSL_AD_DECOMPRESSION_FAILURE, SSL_R_BAD_DECOMPRESSION);
      return 0;
    }
  }
  const std::size_t max_fragment = dtls1_max_fragment_length(s);
  const std::size_t limit = max_fragment != 0 ? max_fragment : SSL3_RT_MAX_PLAIN_LENGTH;
  if (rr->length > limit) {
    process_fatal(s, SSL_AD_RECORD_OVERFLOW, SSL_R_DATA_LENGTH_TOO_LONG);
    return 0;
  }
  rr->off = 0;
  s->rlayer.packet_length = 0;
  dtls1_record_bitmap_update(s, bitmap);
  return 1;
}
