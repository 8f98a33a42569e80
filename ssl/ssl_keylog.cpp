// Key-log lines in the NSS key-log format, handed to the context's key-log
// callback: the only place secrets leave the library on purpose.
#include "ssl/ssl_keylog.h"

#include <cstring>

#include "frame/callback.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"

namespace {

// Builds one text line of a label and two hex values and passes it to the context's callback. Both
// logging entry points choose the label and first value, then go through nss_keylog_int, which
// owns the line's buffer. An allocation failure or a too short input is fatal to the handshake,
// while a missing callback counts as success.
constexpr const char* source_path = "ssl/ssl_keylog";

constexpr int alert_internal_error = 80;
// The encrypted pre-master secret is named by its first bytes.
constexpr std::size_t rsa_prefix_len = 8;

// Writes two lowercase digits a byte, high half first, so 0xa7 becomes "a7". Returns the position
// after the last digit and adds no terminator.
char* put_hex(char* p, const unsigned char* bytes, std::size_t len) {
  static constexpr char digits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < len; ++i) {
    *p++ = digits[bytes[i] >> 4];
    *p++ = digits[bytes[i] & 0xf];
  }
  return p;
}

}  // namespace

int nss_keylog_int(const char* label, SSL* s, const unsigned char* parameter_1,
                   std::size_t parameter_1_len, const unsigned char* parameter_2,
                   std::size_t parameter_2_len) {
  const SSL_CTX_keylog_cb_func cb = s->ctx->keylog_callback;
  if (cb == nullptr) return 1;

  const std::size_t label_len = std::strlen(label);
  // The 3 covers two spaces and the terminator. For "RSA" with 8 and 48 bytes that is 3 + 16 + 96
  // + 3 = 118.
  const std::size_t out_len = label_len + 2 * parameter_1_len + 2 * parameter_2_len + 3;
  auto* out = static_cast<char*>(CRYPTO_malloc(out_len, source_path, __LINE__));
  if (out == nullptr) {
    ssl_fatal(s, alert_internal_error, SSL_F_NSS_KEYLOG_INT, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  char* p = out;
  std::memcpy(p, label, label_len);
  p += label_len;
  *p++ = ' ';
  p = put_hex(p, parameter_1, parameter_1_len);
  *p++ = ' ';
  p = put_hex(p, parameter_2, parameter_2_len);
  *p = '\0';

  frame::invoke_callback(cb, static_cast<const SSL*>(s), static_cast<const char*>(out));
  // The line contains the secret in hex, so it is wiped before release; the callback must copy
  // what it wants to keep.
  CRYPTO_clear_free(out, out_len, source_path, __LINE__);
  return 1;
}

int ssl_log_secret(SSL* s, const char* label, const unsigned char* secret, std::size_t secret_len) {
  return nss_keylog_int(label, s, s->s3->client_random, SSL3_RANDOM_SIZE, secret, secret_len);
}

int ssl_log_rsa_client_key_exchange(SSL* s, const unsigned char* encrypted_premaster,
                                    std::size_t encrypted_premaster_len,
                                    const unsigned char* premaster, std::size_t premaster_len) {
  // The log line reads exactly 8 bytes, so a shorter value must stop here.
  if (encrypted_premaster_len < rsa_prefix_len) {
    ssl_fatal(s, alert_internal_error, SSL_F_SSL_LOG_RSA_CLIENT_KEY_EXCHANGE, ERR_R_INTERNAL_ERROR,
              source_path);
    return 0;
  }
  return nss_keylog_int("RSA", s, encrypted_premaster, rsa_prefix_len, premaster, premaster_len);
}
