// The read side's switch to new keys when the peer's ChangeCipherSpec
// arrives: the key block is derived first if the handshake has not done so.
#include "crypto/err/err_raise.h"
#include "ssl/record/record_prot.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"

namespace {

constexpr const char* source_path = "ssl/s3_change_cipher";

// The key-change bits: read side of the server or of the client.
constexpr int change_cipher_server_read = 0x21;
constexpr int change_cipher_client_read = 0x11;

}  // namespace

int ssl3_do_change_cipher_spec(SSL* s) {
  const int which = s->server ? change_cipher_server_read : change_cipher_client_read;
  if (s->s3->tmp.key_block == nullptr) {
    if (s->session == nullptr || s->session->master_key_length == 0) {
      err_raise(ERR_LIB_SSL, SSL_F_SSL3_DO_CHANGE_CIPHER_SPEC, SSL_R_CCS_RECEIVED_EARLY,
                source_path);
      return 0;
    }
    s->session->cipher = s->s3->tmp.new_cipher;
    if (!s->method->ssl3_enc->setup_key_block(s)) return 0;
  }
  if (!s->method->ssl3_enc->change_cipher_state(s, which)) return 0;
  return 1;
}
