// Handshake message framing of the stream protocols, and the certificate
// types a server asks for in its CertificateRequest.
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/statem_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "ssl/wpacket.h"

namespace {

constexpr const char* source_path = "ssl/s3_msg";

constexpr int content_handshake = 22;

// Certificate types of RFC 5246 and the GOST registrations.
constexpr std::uint32_t ct_rsa_sign = 1;
constexpr std::uint32_t ct_dss_sign = 2;
constexpr std::uint32_t ct_ecdsa_sign = 64;
constexpr std::uint32_t ct_gost01_sign = 22;
constexpr std::uint32_t ct_gost12_256_sign = 238;
constexpr std::uint32_t ct_gost12_512_sign = 239;

}  // namespace

int ssl3_open_handshake_message(SSL*, WPACKET* pkt, int htype) {
  // ChangeCipherSpec is not a handshake message: no header.
  if (htype == SSL3_MT_CHANGE_CIPHER_SPEC) return 1;
  return WPACKET_put_bytes_u8(pkt, static_cast<std::uint32_t>(htype)) &&
                 WPACKET_start_sub_packet_u24(pkt)
             ? 1
             : 0;
}

int ssl3_write_handshake_message(SSL* s) {
  return ssl3_do_write(s, content_handshake);
}

int ssl3_put_requested_cert_types(SSL* s, WPACKET* pkt) {
  if (s->cert->ctype != nullptr) return WPACKET_memcpy(pkt, s->cert->ctype, s->cert->ctype_len);
  std::uint32_t disabled = 0;
  ssl_set_sig_mask(&disabled, s, SSL_SECOP_SIGALG_MASK);
  if (s->version > 0x300 && (s->s3->tmp.new_cipher->kx_mask & SSL_kGOST) != 0) {
    return WPACKET_put_bytes_u8(pkt, ct_gost01_sign) &&
           WPACKET_put_bytes_u8(pkt, ct_gost12_256_sign) &&
           WPACKET_put_bytes_u8(pkt, ct_gost12_512_sign);
  }
  if ((disabled & SSL_aRSA) == 0 && !WPACKET_put_bytes_u8(pkt, ct_rsa_sign)) return 0;
  if ((disabled & SSL_aDSS) == 0 && !WPACKET_put_bytes_u8(pkt, ct_dss_sign)) return 0;
  if (s->version > 0x300 && (disabled & SSL_aECDSA) == 0 &&
      !WPACKET_put_bytes_u8(pkt, ct_ecdsa_sign)) {
    return 0;
  }
  return 1;
}
