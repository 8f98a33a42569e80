// The two questions the server's write transition shares with its
// CertificateRequest builder: whether to ask for a client certificate and
// whether the suite needs a ServerKeyExchange.
#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/statem_srvr_local.h"
#include "ssl/statem/statem_srvr_values.h"

extern "C" {

int send_certificate_request(SSL* s) {
  const std::uint32_t mode = s->verify_mode;
  if ((mode & SSL_VERIFY_PEER) == 0) return 0;
  if (SSL_IS_TLS13(s) && (mode & SSL_VERIFY_POST_HANDSHAKE) != 0 &&
      s->post_handshake_auth != srvr::pha_request_pending) {
    return 0;
  }
  if (s->certreqs_sent != 0 && (mode & SSL_VERIFY_CLIENT_ONCE) != 0) return 0;
  const std::uint32_t auth = s->s3->tmp.new_cipher->auth_mask;
  // An anonymous suite asks only when a certificate is required; PSK and
  // SRP suites never.
  if ((auth & SSL_aNULL) != 0 && (mode & SSL_VERIFY_FAIL_IF_NO_PEER_CERT) == 0) return 0;
  if ((auth & (SSL_aSRP | SSL_aPSK)) != 0) return 0;
  return 1;
}

int send_server_key_exchange(SSL* s) {
  const std::uint32_t kx = s->s3->tmp.new_cipher->kx_mask;
  if ((kx & (SSL_kDHE | SSL_kECDHE)) != 0) return 1;
  if ((kx & (SSL_kPSK | SSL_kRSAPSK)) != 0 && s->cert->psk_identity_hint != nullptr) return 1;
  if ((kx & (SSL_kECDHEPSK | SSL_kDHEPSK)) != 0) return 1;
  return (kx & SSL_kSRP) != 0 ? 1 : 0;
}

}  // extern "C"
