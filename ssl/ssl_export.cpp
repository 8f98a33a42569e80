// Keying-material exporters of a connection and the master key of a
// session.
#include <cstring>

#include "ssl/session_local.h"
#include "ssl/tls13_enc_local.h"

namespace {

// Exports keying material from a connection and copies a session's master key out of or into its
// fixed buffer. The exporters check only the session or version, then hand the derivation to the
// protocol's encryption record or the TLS 1.3 code. The master-key functions rely on
// master_key_length matching the stored bytes.
constexpr int tls1_version = 0x301;
constexpr int tls1_3_version = 0x304;
constexpr int dtls1_bad_version = 0x100;

}  // namespace

extern "C" {

int SSL_export_keying_material(SSL* s, unsigned char* out, std::size_t olen, const char* label,
                               std::size_t llen, const unsigned char* context,
                               std::size_t contextlen, int use_context) {
  // The old DTLS version 0x100 is numerically below 0x301 and needs its own exception; SSL 3.0
  // (0x300) is turned away.
  if (s->session == nullptr || (s->version < tls1_version && s->version != dtls1_bad_version)) {
    return -1;
  }
  return s->method->ssl3_enc->export_keying_material(s, out, olen, label, llen, context,
                                                     contextlen, use_context);
}

int SSL_export_keying_material_early(SSL* s, unsigned char* out, std::size_t olen,
                                     const char* label, std::size_t llen,
                                     const unsigned char* context, std::size_t contextlen) {
  if (s->version != tls1_3_version) return 0;
  return tls13_export_keying_material_early(s, out, olen, label, llen, context, contextlen);
}

std::size_t SSL_SESSION_get_master_key(const SSL_SESSION* sess, unsigned char* out,
                                       std::size_t outlen) {
  // A zero outlen asks for the length and leaves out untouched. Otherwise the copy is capped: 64
  // requested with 48 stored gives 48.
  if (outlen == 0) return sess->master_key_length;
  if (outlen > sess->master_key_length) outlen = sess->master_key_length;
  std::memcpy(out, sess->master_key, outlen);
  return outlen;
}

int SSL_SESSION_set_master_key_bytes(SSL_SESSION* sess, const unsigned char* in,
                                     std::size_t len) {
  // Checked before the copy, so a refused key leaves the old one intact.
  if (len > sizeof sess->master_key) return 0;
  std::memcpy(sess->master_key, in, len);
  sess->master_key_length = static_cast<std::uint32_t>(len);
  return 1;
}

}  // extern "C"
