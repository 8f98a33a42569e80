// CertificateVerify of both roles: the signed content (the TLS 1.3 context
// string and transcript hash, or the whole buffered transcript before TLS
// 1.3), its signature, and the check of the peer's.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_enc_flags.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/statem/statem_record.h"
#include "ssl/t1_enc_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "tolvane/bio.h"
#include "tolvane/buffer.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/rsa.h"

namespace {

// Proves, or checks, that a peer holds the private key of its certificate. Signing and checking
// both take their content from get_cert_verify_tbs_data, which points either into the caller's
// stack buffer (TLS 1.3) or into the handshake buffer (earlier versions), so that storage has to
// live until the EVP call is done. For a received message, tls_process_cert_verify wraps
// process_cert_verify and drops the handshake buffer only afterwards; for a sent one, digesting
// the cached records is the last step.
constexpr const char* source_path = "ssl/statem/statem_lib_cert_verify";

constexpr int alert_illegal_parameter = 47;
constexpr int alert_decode_error = 50;
constexpr int alert_decrypt_error = 51;
constexpr int alert_internal_error = 80;

constexpr int rsa_pss_padding = 6;
constexpr int rsa_pss_saltlen_digest = -1;

// A GOST signature without a length: its fixed size for the key type.
constexpr std::size_t gost_sig_size_256 = 64;
constexpr std::size_t gost_sig_size_512 = 128;

constexpr char server_context[] = "TLS 1.3, server CertificateVerify";
constexpr char client_context[] = "TLS 1.3, client CertificateVerify";
// One sizeof serves for copying either string, so both must have the same size: 33 characters plus
// the NUL, which doubles as the zero byte between context and hash.
static_assert(sizeof(server_context) == 34 && sizeof(client_context) == 34);

void fatal(SSL* s, int alert, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert, func, reason, source_path, line);
}

bool uses_sigalgs(const SSL* s) {
  return (s->method->ssl3_enc->enc_flags & SSL_ENC_FLAG_SIGALGS) != 0;
}

// GOST signatures travel little-endian.
bool is_gost_sig(int nid) {
  return nid == NID_GOST_R_34_10_2001 || nid == NID_GOST_R_34_10_2012_with_256_bit_modulus ||
         nid == NID_GOST_R_34_10_2012_with_512_bit_modulus;
}

// Salt length -1 means as long as the digest, 32 bytes with SHA-256. The context must come from a
// sign or verify init and must not have been used yet.
bool set_pss_padding(EVP_PKEY_CTX* pctx) {
  return EVP_PKEY_CTX_set_rsa_padding(pctx, rsa_pss_padding) > 0 &&
         EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, rsa_pss_saltlen_digest) > 0;
}

// A signature without a length field: only before signature algorithms,
// and only in the exact size of a GOST key.
bool bare_gost_signature(const SSL* s, const PACKET* pkt, const EVP_PKEY* pkey) {
  if (uses_sigalgs(s)) return false;
  const int id = EVP_PKEY_id(pkey);
  const std::size_t remaining = PACKET_remaining(pkt);
  // With a 2012 256-bit key, 64 bytes left are the signature itself; 66 bytes left do not match
  // and are read as a two-byte length and 64 bytes of signature.
  return (remaining == gost_sig_size_256 &&
          (id == NID_GOST_R_34_10_2001 || id == NID_GOST_R_34_10_2012_with_256_bit_modulus)) ||
         (remaining == gost_sig_size_512 && id == NID_GOST_R_34_10_2012_with_512_bit_modulus);
}

// Owns the heap memory of one signature, so that early returns release it too. The EVP_PKEY_CTX
// from the init calls belongs to mctx and must not be freed on its own.
struct verify_work {
  EVP_MD_CTX* mctx = nullptr;
  unsigned char* sig = nullptr;

  ~verify_work() {
    CRYPTO_free(sig, source_path, __LINE__);
    EVP_MD_CTX_free(mctx);
  }
};

MSG_PROCESS_RETURN process_cert_verify(SSL* s, PACKET* pkt, verify_work& w) {
  w.mctx = EVP_MD_CTX_new();
  if (w.mctx == nullptr) {
    fatal(s, alert_internal_error, SSL_F_TLS_PROCESS_CERT_VERIFY, ERR_R_MALLOC_FAILURE);
    return MSG_PROCESS_ERROR;
  }
  EVP_PKEY* pkey = s->session->peer != nullptr ? X509_get0_pubkey(s->session->peer) : nullptr;
  if (pkey == nullptr) {
    fatal(s, alert_internal_error, SSL_F_TLS_PROCESS_CERT_VERIFY, ERR_R_INTERNAL_ERROR);
    return MSG_PROCESS_ERROR;
  }
  if (ssl_cert_lookup_by_pkey(pkey, nullptr) == nullptr) {
    fatal(s, alert_illegal_parameter, SSL_F_TLS_PROCESS_CERT_VERIFY,
          SSL_R_SIGNATURE_FOR_NON_SIGNING_CERTIFICATE);
    return MSG_PROCESS_ERROR;
  }
  // Settles peer_sigalg, from the message or from the key type, before the digest lookup that
  // reads it. With an RSA-2048 key under TLS 1.2 the body is 2 bytes of algorithm, 2 of length and
  // 256 of signature.
  if (uses_sigalgs(s)) {
    unsigned int sigalg = 0;
    if (!PACKET_get_net_2(pkt, &sigalg)) {
      fatal(s, alert_decode_error, SSL_F_TLS_PROCESS_CERT_VERIFY, SSL_R_BAD_PACKET);
      return MSG_PROCESS_ERROR;
    }
    if (tls12_check_peer_sigalg(s, static_cast<std::uint16_t>(sigalg), pkey) <= 0) {
      return MSG_PROCESS_ERROR;
    }
  } else if (!tls1_set_peer_legacy_sigalg(s, pkey)) {
    fatal(s, alert_internal_error, SSL_F_TLS_PROCESS_CERT_VERIFY, ERR_R_INTERNAL_ERROR);
    return MSG_PROCESS_ERROR;
  }
  const EVP_MD* md = nullptr;
  if (!tls1_lookup_md(s->s3->tmp.peer_sigalg, &md)) {
    fatal(s, alert_internal_error, SSL_F_TLS_PROCESS_CERT_VERIFY, ERR_R_INTERNAL_ERROR);
    return MSG_PROCESS_ERROR;
  }

  unsigned int len = 0;
  if (bare_gost_signature(s, pkt, pkey)) {
    len = static_cast<unsigned int>(PACKET_remaining(pkt));
  } else if (!PACKET_get_net_2(pkt, &len)) {
    fatal(s, alert_decode_error, SSL_F_TLS_PROCESS_CERT_VERIFY, SSL_R_LENGTH_MISMATCH);
    return MSG_PROCESS_ERROR;
  }
  const int max_size = EVP_PKEY_size(pkey);
  // Bounds both the claimed length and the bytes really left by the key's largest signature:
  // RSA-2048 allows 256, so 257 is refused. A length beyond the rest is caught by
  // PACKET_get_bytes.
  if (max_size < 0 || len > static_cast<unsigned int>(max_size) ||
      PACKET_remaining(pkt) > static_cast<std::size_t>(max_size) || PACKET_remaining(pkt) == 0) {
    fatal(s, alert_decode_error, SSL_F_TLS_PROCESS_CERT_VERIFY, SSL_R_WRONG_SIGNATURE_SIZE);
    return MSG_PROCESS_ERROR;
  }
  const unsigned char* data = nullptr;
  if (!PACKET_get_bytes(pkt, &data, len)) {
    fatal(s, alert_decode_error, SSL_F_TLS_PROCESS_CERT_VERIFY, SSL_R_LENGTH_MISMATCH);
    return MSG_PROCESS_ERROR;
  }

  unsigned char tls13tbs[TLS13_TBS_BUFFER_SIZE];
  void* hdata = nullptr;
  std::size_t hdatalen = 0;
  if (!get_cert_verify_tbs_data(s, tls13tbs, &hdata, &hdatalen)) return MSG_PROCESS_ERROR;

  EVP_PKEY_CTX* pctx = nullptr;
  if (EVP_DigestVerifyInit(w.mctx, &pctx, md, nullptr, pkey) <= 0) {
    fatal(s, alert_internal_error, SSL_F_TLS_PROCESS_CERT_VERIFY, ERR_R_EVP_LIB);
    return MSG_PROCESS_ERROR;
  }
  if (is_gost_sig(EVP_PKEY_id(pkey))) {
    // The bytes at data belong to the received message, so the reversed signature goes to a copy
    // owned by w.
    w.sig = static_cast<unsigned char*>(CRYPTO_malloc(len, source_path, __LINE__));
    if (w.sig == nullptr) {
      fatal(s, alert_internal_error, SSL_F_TLS_PROCESS_CERT_VERIFY, ERR_R_MALLOC_FAILURE);
      return MSG_PROCESS_ERROR;
    }
    BUF_reverse(w.sig, data, len);
    data = w.sig;
  }
  if (s->s3->tmp.peer_sigalg->sig == EVP_PKEY_RSA_PSS && !set_pss_padding(pctx)) {
    fatal(s, alert_internal_error, SSL_F_TLS_PROCESS_CERT_VERIFY, ERR_R_EVP_LIB);
    return MSG_PROCESS_ERROR;
  }
  // Zero is a mismatch and a negative value an error; both are refused, so only a positive result
  // gets past this point.
  if (EVP_DigestVerify(w.mctx, data, len, static_cast<const unsigned char*>(hdata), hdatalen) <=
      0) {
    fatal(s, alert_decrypt_error, SSL_F_TLS_PROCESS_CERT_VERIFY, SSL_R_BAD_SIGNATURE);
    return MSG_PROCESS_ERROR;
  }
  // A TLS 1.3 client prepares its own certificate once the server's is
  // known.
  if (SSL_IS_TLS13(s) && !s->server && s->s3->tmp.cert_req == 1) {
    return MSG_PROCESS_CONTINUE_PROCESSING;
  }
  return MSG_PROCESS_CONTINUE_READING;
}

}  // namespace

extern "C" {

// Sets hdata and hdatalen and returns 1, or returns 0 on failure. The caller must not free hdata.
// Before TLS 1.3 tls13tbs stays untouched.
int get_cert_verify_tbs_data(SSL* s, unsigned char* tls13tbs, void** hdata, std::size_t* hdatalen) {
  if (!SSL_IS_TLS13(s)) {
    // The raw messages are needed because the signature's digest may differ from the handshake's.
    // A missing or empty buffer is fatal.
    const long retlen =
        s->s3->handshake_buffer != nullptr ? BIO_get_mem_data(s->s3->handshake_buffer, hdata) : 0;
    if (retlen <= 0) {
      fatal(s, alert_internal_error, SSL_F_GET_CERT_VERIFY_TBS_DATA, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    *hdatalen = static_cast<std::size_t>(retlen);
    return 1;
  }

  const int state = s->statem.hand_state;
  // Names the signer, not the local role: a client reading the server's message and the server
  // writing it both pick server_context. Any other state counts as the client signing.
  const bool server_signs =
      state == HS_READ_SERVER_CERTIFICATE_VERIFY || state == HS_WRITE_SERVER_CERTIFICATE_VERIFY;
  // Layout: 64 spaces, 34 bytes of context with its zero byte, then the hash. With SHA-256 that
  // makes 64 + 34 + 32 = 130 bytes.
  std::memset(tls13tbs, 0x20, TLS13_TBS_START_SIZE);
  std::memcpy(tls13tbs + TLS13_TBS_START_SIZE, server_signs ? server_context : client_context,
              sizeof(server_context));
  // Once a CertificateVerify was read, the transcript includes it: the
  // record reader kept the hash from before.
  std::size_t hashlen = 0;
  if (state == HS_READ_SERVER_CERTIFICATE_VERIFY || state == HS_READ_CLIENT_CERTIFICATE_VERIFY) {
    hashlen = s->cert_verify_hash_len;
    std::memcpy(tls13tbs + TLS13_TBS_PREAMBLE_SIZE, s->cert_verify_hash, hashlen);
  } else if (!ssl_handshake_hash(s, tls13tbs + TLS13_TBS_PREAMBLE_SIZE, EVP_MAX_MD_SIZE,
                                 &hashlen)) {
    return 0;
  }
  *hdata = tls13tbs;
  *hdatalen = TLS13_TBS_PREAMBLE_SIZE + hashlen;
  return 1;
}

// Writes the body in the order process_cert_verify reads it. The algorithm and the certificate in
// s3->tmp must have been chosen before.
int tls_construct_cert_verify(SSL* s, WPACKET* pkt) {
  const SIGALG_LOOKUP* lu = s->s3->tmp.sigalg;
  EVP_PKEY* pkey = s->s3->tmp.cert != nullptr ? s->s3->tmp.cert->privatekey : nullptr;
  const EVP_MD* md = nullptr;
  if (lu == nullptr || pkey == nullptr || !tls1_lookup_md(lu, &md)) {
    fatal(s, alert_internal_error, SSL_F_TLS_CONSTRUCT_CERT_VERIFY, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  verify_work w;
  w.mctx = EVP_MD_CTX_new();
  if (w.mctx == nullptr) {
    fatal(s, alert_internal_error, SSL_F_TLS_CONSTRUCT_CERT_VERIFY, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  unsigned char tls13tbs[TLS13_TBS_BUFFER_SIZE];
  void* hdata = nullptr;
  std::size_t hdatalen = 0;
  if (!get_cert_verify_tbs_data(s, tls13tbs, &hdata, &hdatalen)) return 0;
  if (uses_sigalgs(s) && !WPACKET_put_bytes_u16(pkt, lu->sigalg)) {
    fatal(s, alert_internal_error, SSL_F_TLS_CONSTRUCT_CERT_VERIFY, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  const int max_size = EVP_PKEY_size(pkey);
  // Goes into EVP_DigestSign as the room in w.sig and comes out as the length really written. For
  // ECDSA P-256 the room is 72 bytes and the signature often 70 or 71, so only the later value may
  // be sent.
  std::size_t siglen = max_size > 0 ? static_cast<std::size_t>(max_size) : 0;
  w.sig = static_cast<unsigned char*>(CRYPTO_malloc(siglen, source_path, __LINE__));
  if (w.sig == nullptr) {
    fatal(s, alert_internal_error, SSL_F_TLS_CONSTRUCT_CERT_VERIFY, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  EVP_PKEY_CTX* pctx = nullptr;
  if (EVP_DigestSignInit(w.mctx, &pctx, md, nullptr, pkey) <= 0 ||
      (lu->sig == EVP_PKEY_RSA_PSS && !set_pss_padding(pctx)) ||
      EVP_DigestSign(w.mctx, w.sig, &siglen, static_cast<const unsigned char*>(hdata), hdatalen) <=
          0) {
    fatal(s, alert_internal_error, SSL_F_TLS_CONSTRUCT_CERT_VERIFY, ERR_R_EVP_LIB);
    return 0;
  }
  // A null source makes BUF_reverse work in place, on the final length and not on the room
  // allocated.
  if (is_gost_sig(lu->sig)) BUF_reverse(w.sig, nullptr, siglen);
  if (!WPACKET_sub_memcpy_u16(pkt, w.sig, siglen)) {
    fatal(s, alert_internal_error, SSL_F_TLS_CONSTRUCT_CERT_VERIFY, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // The transcript so far was only buffered for this signature.
  return ssl3_digest_cached_records(s, 0);
}

MSG_PROCESS_RETURN tls_process_cert_verify(SSL* s, PACKET* pkt) {
  verify_work w;
  // Has to finish before the buffer goes: prior to TLS 1.3 the verified data lies inside
  // handshake_buffer.
  const MSG_PROCESS_RETURN ret = process_cert_verify(s, pkt, w);
  // The signed transcript is not needed any more, whatever the outcome.
  BIO_free(s->s3->handshake_buffer);
  s->s3->handshake_buffer = nullptr;
  return ret;
}

}  // extern "C"
