// The client's last messages before its Finished: NextProtocol (the
// protocol it chose from the server's list) and the TLS 1.3 EndOfEarlyData,
// after which the client's handshake keys apply.
#include "crypto/err/err_raise.h"
#include "ssl/record/record_local.h"
#include "ssl/statem/statem_srvr_msg.h"
#include "ssl/t1_enc_local.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_srvr_msg_final";

void fatal(SSL* s, int al, int func, int reason, int line) {
  statem_fatal_error(s, al, func, reason, source_path, line);
}

}  // namespace

// Two length-prefixed fields must fill the body exactly: 02 68 32 00 in hex gives the name h2 with
// empty padding, and one byte more is a length mismatch. The padding's content is not examined.
extern "C" MSG_PROCESS_RETURN tls_process_next_proto(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_NEXT_PROTO;
  PACKET name;
  PACKET padding;
  if (!PACKET_get_length_prefixed_1(pkt, &name) || !PACKET_get_length_prefixed_1(pkt, &padding) ||
      PACKET_remaining(pkt) != 0) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH, __LINE__);
    return MSG_PROCESS_ERROR;
  }
  // name only points into the message, so the connection takes its own copy.
  if (!PACKET_memdup(&name, &s->ext.npn, &s->ext.npn_len)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, __LINE__);
    return MSG_PROCESS_ERROR;
  }
  return MSG_PROCESS_CONTINUE_READING;
}

extern "C" MSG_PROCESS_RETURN tls_process_end_of_early_data(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_END_OF_EARLY_DATA;
  if (PACKET_remaining(pkt) != 0) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH, __LINE__);
    return MSG_PROCESS_ERROR;
  }
  if (s->early_data_state != SSL_EARLY_DATA_READING &&
      s->early_data_state != SSL_EARLY_DATA_READ_RETRY) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, __LINE__);
    return MSG_PROCESS_ERROR;
  }
  // A key change must end its record.
  if (RECORD_LAYER_processed_read_pending(&s->rlayer)) {
    fatal(s, SSL_AD_UNEXPECTED_MESSAGE, func, SSL_R_NOT_ON_RECORD_BOUNDARY, __LINE__);
    return MSG_PROCESS_ERROR;
  }
  // Early data is over from here on, and the next record from the client is read under its
  // handshake keys. Bytes left in the current record were already decrypted with the early data
  // keys, which is why they were refused above.
  s->early_data_state = SSL_EARLY_DATA_FINISHED_READING;
  // A failed switch returns without raising an alert here.
  if (!s->method->ssl3_enc->change_cipher_state(
          s, SSL3_CC_HANDSHAKE | SSL3_CHANGE_CIPHER_SERVER_READ)) {
    return MSG_PROCESS_ERROR;
  }
  return MSG_PROCESS_CONTINUE_READING;
}
