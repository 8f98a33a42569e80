// Keying-material export of TLS 1.0-1.2: the PRF over label, both randoms
// and the optional context, refusing the labels of the key schedule.
#include <cstring>
#include <string_view>

#include "crypto/err/err_raise.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/t1_enc_local.h"

namespace {

// Derives keying material for an application from the session's master key.
// tls1_export_keying_material joins label, client random, server random and optional context in
// one buffer, has starts_reserved check its beginning, and passes it to the PRF as a single seed.
constexpr const char* source_path = "ssl/t1_enc_export";

// An exporter value may not start like the PRF inputs of the schedule.
constexpr std::string_view reserved_labels[] = {
    "client finished", "server finished", "master secret", "extended master secret",
    "key expansion",
};

// Matches prefixes, so "master secret 2" is refused as well. The length test keeps memcmp inside
// the value.
bool starts_reserved(const unsigned char* value, std::size_t len) {
  for (std::string_view label : reserved_labels) {
    if (len >= label.size() && std::memcmp(value, label.data(), label.size()) == 0) return true;
  }
  return false;
}

}  // namespace

int tls1_export_keying_material(SSL* s, unsigned char* out, std::size_t olen, const char* label,
                                std::size_t llen, const unsigned char* context,
                                std::size_t contextlen, int use_context) {
  std::size_t vallen = llen + 2 * SSL3_RANDOM_SIZE;
  if (use_context) vallen += 2 + contextlen;
  auto* val = static_cast<unsigned char*>(CRYPTO_malloc(vallen, source_path, __LINE__));
  if (val == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_TLS1_EXPORT_KEYING_MATERIAL, ERR_R_MALLOC_FAILURE,
              source_path);
    return 0;
  }
  unsigned char* p = val;
  if (llen != 0) std::memcpy(p, label, llen);
  p += llen;
  std::memcpy(p, s->s3->client_random, SSL3_RANDOM_SIZE);
  p += SSL3_RANDOM_SIZE;
  std::memcpy(p, s->s3->server_random, SSL3_RANDOM_SIZE);
  p += SSL3_RANDOM_SIZE;
  // The two length bytes, high byte first, are written even for an empty context, so an empty
  // context and no context give different output.
  if (use_context) {
    p[0] = static_cast<unsigned char>(contextlen >> 8);
    p[1] = static_cast<unsigned char>(contextlen);
    if (contextlen != 0) std::memcpy(p + 2, context, contextlen);
  }

  int ok = 0;
  // The PRF uses the same master key for the handshake's own secrets, so a value that begins like
  // one of their inputs is turned away.
  if (starts_reserved(val, vallen)) {
    err_raise(ERR_LIB_SSL, SSL_F_TLS1_EXPORT_KEYING_MATERIAL, SSL_R_TLS_ILLEGAL_EXPORTER_LABEL,
              source_path);
  } else {
    // The last argument is 0, so a PRF failure is returned to the caller and does not abort the
    // connection.
    ok = tls1_PRF(s, val, vallen, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                  s->session->master_key, s->session->master_key_length, out, olen, 0);
  }
  CRYPTO_clear_free(val, vallen, source_path, __LINE__);
  return ok;
}
