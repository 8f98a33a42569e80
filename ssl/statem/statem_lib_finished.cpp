// The two messages both roles send and check at the end of a handshake:
// ChangeCipherSpec and Finished. The expected peer Finished is computed
// when its header arrives, before its bytes enter the transcript, and
// compared in constant time.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/d1_local.h"
#include "ssl/record/record_dtls.h"
#include "ssl/record/record_local.h"
#include "ssl/record/record_prot.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_keylog.h"
#include "ssl/statem/statem_clnt_msg.h"
#include "ssl/statem/statem_local.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_lib_finished";

// Key switches: which keys, whose side, which direction.
constexpr int cc_read = 0x001;
constexpr int cc_write = 0x002;
constexpr int cc_client = 0x010;
constexpr int cc_server = 0x020;
constexpr int cc_handshake = 0x080;
constexpr int cc_application = 0x100;

// post_handshake_auth: this Finished answers a post-handshake request.
constexpr int pha_requested = 4;
constexpr int dtls1_bad_version = 0x100;
// The DTLS ChangeCipherSpec body of the pre-standard version: the message
// sequence number.
constexpr std::size_t dtls1_bad_ccs_body_len = 2;
constexpr std::size_t finished_max_len = 64;

void fatal(SSL* s, int al, int func, int reason, int line) {
  statem_fatal_error(s, al, func, reason, source_path, line);
}

bool keys_switched(SSL* s, int which) {
  return s->method->ssl3_enc->change_cipher_state(s, which) != 0;
}

// The verify data over the transcript so far with the label of the
// server's or the client's Finished; 0 after the fatal path.
std::size_t finished_mac(SSL* s, bool server_label, unsigned char* out) {
  const SSL3_ENC_METHOD* enc = s->method->ssl3_enc;
  return server_label ? enc->final_finish_mac(s, enc->server_finished_label,
                                              enc->server_finished_label_len, out)
                      : enc->final_finish_mac(s, enc->client_finished_label,
                                              enc->client_finished_label_len, out);
}

// Kept for the renegotiation_info extension.
bool keep_finished(SSL* s, bool client_finished, const unsigned char* md, std::size_t len,
                   int func) {
  if (len > finished_max_len) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, __LINE__);
    return false;
  }
  SSL3_STATE* s3 = s->s3;
  if (client_finished) {
    std::memcpy(s3->previous_client_finished, md, len);
    s3->previous_client_finished_len = len;
  } else {
    std::memcpy(s3->previous_server_finished, md, len);
    s3->previous_server_finished_len = len;
  }
  return true;
}

bool ccs_body_fits(const SSL* s, std::size_t remaining) {
  if (SSL_IS_DTLS(s) && s->version == dtls1_bad_version) {
    return remaining == dtls1_bad_ccs_body_len;
  }
  return remaining == 0;
}

// TLS 1.3, after the peer's Finished: the application read keys; a client
// derives the master secret first and then ends the server's first flight.
bool tls13_after_peer_finished(SSL* s) {
  if (s->server) {
    return s->post_handshake_auth == pha_requested ||
           keys_switched(s, cc_application | cc_server | cc_read);
  }
  const SSL3_ENC_METHOD* enc = s->method->ssl3_enc;
  std::size_t master_len = 0;
  if (!enc->generate_master_secret(s, s->master_secret, s->handshake_secret, 0, &master_len)) {
    return false;
  }
  s->session->master_key_length = static_cast<std::uint32_t>(master_len);
  return keys_switched(s, cc_application | cc_client | cc_read) &&
         tls_process_initial_server_flight(s) != 0;
}

}  // namespace

extern "C" int tls_construct_change_cipher_spec(SSL* s, WPACKET* pkt) {
  if (!WPACKET_put_bytes_u8(pkt, 1)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_CHANGE_CIPHER_SPEC, ERR_R_INTERNAL_ERROR,
          __LINE__);
    return 0;
  }
  return 1;
}

extern "C" MSG_PROCESS_RETURN tls_process_change_cipher_spec(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_CHANGE_CIPHER_SPEC;
  if (!ccs_body_fits(s, PACKET_remaining(pkt))) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_CHANGE_CIPHER_SPEC, __LINE__);
    return MSG_PROCESS_ERROR;
  }
  if (s->s3->tmp.new_cipher == nullptr) {
    fatal(s, SSL_AD_UNEXPECTED_MESSAGE, func, SSL_R_CCS_RECEIVED_EARLY, __LINE__);
    return MSG_PROCESS_ERROR;
  }
  s->s3->change_cipher_spec = 1;
  if (!ssl3_do_change_cipher_spec(s)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, __LINE__);
    return MSG_PROCESS_ERROR;
  }
  if (SSL_IS_DTLS(s)) {
    dtls1_reset_seq_numbers(s, cc_read);
    // The pre-standard ChangeCipherSpec carries a message sequence number
    // of its own: the Finished after it comes one later.
    if (s->version == dtls1_bad_version) s->d1->handshake_read_seq++;
  }
  return MSG_PROCESS_CONTINUE_READING;
}

extern "C" int tls_construct_finished(SSL* s, WPACKET* pkt) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_FINISHED;
  if (!s->server && s->post_handshake_auth != pha_requested) s->statem.cleanuphand = 1;
  // A TLS 1.3 client that sends no certificate switches its write keys here.
  if (SSL_IS_TLS13(s) && !s->server && s->s3->tmp.cert_req == 0 &&
      !keys_switched(s, cc_handshake | cc_client | cc_write)) {
    return 0;
  }
  ssl3_handshake_tmp& tmp = s->s3->tmp;
  const std::size_t len = finished_mac(s, s->server != 0, tmp.finish_md);
  if (len == 0) return 0;
  tmp.finish_md_len = len;
  if (!WPACKET_memcpy(pkt, tmp.finish_md, len)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, __LINE__);
    return 0;
  }
  if (!SSL_IS_TLS13(s)) {
    if (!ssl_log_secret(s, "CLIENT_RANDOM", s->session->master_key,
                        s->session->master_key_length)) {
      return 0;
    }
  }
  return keep_finished(s, s->server == 0, tmp.finish_md, len, func) ? 1 : 0;
}

extern "C" int ssl3_take_mac(SSL* s) {
  ssl3_handshake_tmp& tmp = s->s3->tmp;
  // The peer's label: a client expects the server's Finished.
  tmp.peer_finish_md_len = finished_mac(s, s->server == 0, tmp.peer_finish_md);
  return tmp.peer_finish_md_len != 0 ? 1 : 0;
}

extern "C" MSG_PROCESS_RETURN tls_process_finished(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_FINISHED;
  if (s->server) {
    // No more plaintext alerts from here on.
    s->statem.enc_read_state = ENC_READ_VALID;
    if (s->post_handshake_auth != pha_requested) s->statem.cleanuphand = 1;
    if (SSL_IS_TLS13(s) && !tls13_save_handshake_digest_for_pha(s)) return MSG_PROCESS_ERROR;
  }
  if (SSL_IS_TLS13(s)) {
    // The next keys apply from the next record on.
    if (RECORD_LAYER_processed_read_pending(&s->rlayer)) {
      fatal(s, SSL_AD_UNEXPECTED_MESSAGE, func, SSL_R_NOT_ON_RECORD_BOUNDARY, __LINE__);
      return MSG_PROCESS_ERROR;
    }
  } else {
    if (!s->s3->change_cipher_spec) {
      fatal(s, SSL_AD_UNEXPECTED_MESSAGE, func, SSL_R_GOT_A_FIN_BEFORE_A_CCS, __LINE__);
      return MSG_PROCESS_ERROR;
    }
    s->s3->change_cipher_spec = 0;
  }

  const ssl3_handshake_tmp& tmp = s->s3->tmp;
  if (PACKET_remaining(pkt) != tmp.peer_finish_md_len) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_DIGEST_LENGTH, __LINE__);
    return MSG_PROCESS_ERROR;
  }
  if (CRYPTO_memcmp(PACKET_data(pkt), tmp.peer_finish_md, tmp.peer_finish_md_len) != 0) {
    fatal(s, SSL_AD_DECRYPT_ERROR, func, SSL_R_DIGEST_CHECK_FAILED, __LINE__);
    return MSG_PROCESS_ERROR;
  }
  if (!keep_finished(s, s->server != 0, tmp.peer_finish_md, tmp.peer_finish_md_len, func)) {
    return MSG_PROCESS_ERROR;
  }
  if (SSL_IS_TLS13(s) && !tls13_after_peer_finished(s)) return MSG_PROCESS_ERROR;
  return MSG_PROCESS_FINISHED_READING;
}
