// TLS 1.3 KeyUpdate: the own update with whether the peer is to answer,
// and the peer's, which switches the read keys.
#include "crypto/err/err_raise.h"
#include "ssl/record/record_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/tls13_enc_local.h"
#include "tolvane/err.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_lib_keyupdate";

constexpr int alert_unexpected_message = 10;
constexpr int alert_illegal_parameter = 47;
constexpr int alert_decode_error = 50;
constexpr int alert_internal_error = 80;

void fatal(SSL* s, int alert, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert, func, reason, source_path, line);
}

}  // namespace

extern "C" {

int tls_construct_key_update(SSL* s, WPACKET* pkt) {
  if (!WPACKET_put_bytes_u8(pkt, static_cast<std::uint32_t>(s->key_update))) {
    fatal(s, alert_internal_error, SSL_F_TLS_CONSTRUCT_KEY_UPDATE, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  s->key_update = SSL_KEY_UPDATE_NONE;
  return 1;
}

MSG_PROCESS_RETURN tls_process_key_update(SSL* s, PACKET* pkt) {
  // Records after the KeyUpdate are protected with the new keys: none of
  // them may have been read with the old ones.
  if (RECORD_LAYER_processed_read_pending(&s->rlayer)) {
    fatal(s, alert_unexpected_message, SSL_F_TLS_PROCESS_KEY_UPDATE, SSL_R_NOT_ON_RECORD_BOUNDARY);
    return MSG_PROCESS_ERROR;
  }
  unsigned int updatetype = 0;
  if (!PACKET_get_1(pkt, &updatetype) || PACKET_remaining(pkt) != 0) {
    fatal(s, alert_decode_error, SSL_F_TLS_PROCESS_KEY_UPDATE, SSL_R_BAD_KEY_UPDATE);
    return MSG_PROCESS_ERROR;
  }
  if (updatetype != SSL_KEY_UPDATE_NOT_REQUESTED && updatetype != SSL_KEY_UPDATE_REQUESTED) {
    fatal(s, alert_illegal_parameter, SSL_F_TLS_PROCESS_KEY_UPDATE, SSL_R_BAD_KEY_UPDATE);
    return MSG_PROCESS_ERROR;
  }
  // The answer must not ask for another update.
  if (updatetype == SSL_KEY_UPDATE_REQUESTED) s->key_update = SSL_KEY_UPDATE_NOT_REQUESTED;
  if (!tls13_update_key(s, 0)) return MSG_PROCESS_ERROR;
  return MSG_PROCESS_FINISHED_READING;
}

}  // extern "C"
