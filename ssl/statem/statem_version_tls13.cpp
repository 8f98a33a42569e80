// Whether a server connection can serve TLS 1.3 at all: a callback may
// still supply a certificate or a PSK, or a usable key slot holds both a
// certificate and a key that a TLS 1.3 signature scheme can use.
#include "ssl/cert_local.h"
#include "ssl/ssl_later.h"
#include "ssl/statem/statem_version_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "tolvane/ec.h"

namespace {

// DSA and GOST keys cannot sign in TLS 1.3.
bool tls13_slot(std::size_t idx) {
  return idx != SSL_PKEY_DSA_SIGN && idx != SSL_PKEY_GOST01 && idx != SSL_PKEY_GOST12_256 &&
         idx != SSL_PKEY_GOST12_512;
}

bool ec_curve_usable(const SSL* s, EVP_PKEY* key) {
  if (tls_check_sigalg_curve == nullptr) return false;
  const EC_GROUP* group = EC_KEY_get0_group(EVP_PKEY_get0_EC_KEY(key));
  if (group == nullptr) return false;
  return tls_check_sigalg_curve(s, EC_GROUP_get_curve_name(group)) != 0;
}

}  // namespace

bool ssl_server_tls13_capable(const SSL* s) {
  if (s->ctx != nullptr && s->ctx->servername_cb != nullptr) return true;
  if (s->session_ctx != nullptr && s->session_ctx->servername_cb != nullptr) return true;
  if (s->psk_server_callback != nullptr || s->psk_find_session_cb != nullptr) return true;
  if (s->cert->cert_cb != nullptr) return true;
  for (std::size_t i = 0; i < SSL_PKEY_NUM; ++i) {
    const CERT_PKEY& slot = s->cert->pkeys[i];
    if (!tls13_slot(i) || slot.x509 == nullptr || slot.privatekey == nullptr) continue;
    if (i != SSL_PKEY_ECC || ec_curve_usable(s, slot.privatekey)) return true;
  }
  return false;
}
