// The client's side of EncryptedExtensions, CertificateRequest and
// ServerHelloDone.
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/extensions_raw.h"
#include "ssl/statem/statem_clnt_msg.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/t1_sigalgs_local.h"
#include "ssl/tls_srp_local.h"

namespace {

// Parses three server messages into the connection state and tells the state machine, through the
// return value, whether to read on, go on processing or stop reading. Extension blocks go through
// one collect-and-parse helper whose context argument says which message they came from. A
// certificate request follows one of two layouts by protocol version, then both meet in the same
// trailing-data check before cert_req is set. ServerHelloDone closes the flight below TLS 1.3 and
// starts the checks that need all earlier messages.
constexpr const char* source_path = "ssl/statem/statem_clnt_srv_msg";

// post_handshake_auth: a TLS 1.3 request after the handshake.
constexpr int pha_requested = 4;

// Passes on the line of the call, because the default argument is evaluated at the call site.
void fatal(SSL* s, int al, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, al, func, reason, source_path, line);
}

// Collects and parses an extension block for one context; false after
// the fatal path.
bool parse_extensions(SSL* s, PACKET* block, unsigned int context) {
  // The block belongs to the message as a whole and not to a certificate. So there is no
  // certificate to pass, the index is 0, and the block counts as both first and last.
  RAW_EXTENSION* raw = nullptr;
  const bool ok = tls_collect_extensions(s, block, context, &raw, nullptr, 1) &&
                  tls_parse_all_extensions(s, static_cast<int>(context), raw, nullptr, 0, 1);
  // Runs after success and failure alike, since collecting may have filled raw before parsing
  // failed.
  CRYPTO_free(raw, source_path, __LINE__);
  return ok;
}

// TLS 1.3: the request context and the extensions; false after the fatal
// path.
bool read_tls13_request(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_CERTIFICATE_REQUEST;
  // A TLS 1.3 request has no list of certificate types, so one left by an earlier request must go
  // or it would seem to belong to this one.
  CRYPTO_free(s->s3->tmp.ctype, source_path, __LINE__);
  s->s3->tmp.ctype = nullptr;
  s->s3->tmp.ctype_len = 0;
  // The old context is released before the new one is duplicated into the same field, and pointer
  // and length are reset together so that an early failure leaves them consistent.
  CRYPTO_free(s->pha_context, source_path, __LINE__);
  s->pha_context = nullptr;
  s->pha_context_len = 0;

  PACKET reqctx;
  if (!PACKET_get_length_prefixed_1(pkt, &reqctx) ||
      !PACKET_memdup(&reqctx, &s->pha_context, &s->pha_context_len)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return false;
  }
  PACKET extensions;
  // Takes only the announced block and leaves whatever follows in pkt, where the caller's check
  // for remaining bytes refuses it.
  if (!PACKET_get_length_prefixed_2(pkt, &extensions)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_LENGTH);
    return false;
  }
  if (!parse_extensions(s, &extensions, SSL_EXT_TLS1_3_CERTIFICATE_REQUEST)) return false;
  // Has to follow the extensions, because in TLS 1.3 the server's signature algorithms arrive as
  // one of them.
  if (!tls1_process_sigalgs(s)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_BAD_LENGTH);
    return false;
  }
  return true;
}

// Up to TLS 1.2: certificate types, signature schemes and CA names.
bool read_tls12_request(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_CERTIFICATE_REQUEST;
  PACKET ctypes;
  if (!PACKET_get_length_prefixed_1(pkt, &ctypes)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return false;
  }
  CRYPTO_free(s->s3->tmp.ctype, source_path, __LINE__);
  s->s3->tmp.ctype = nullptr;
  s->s3->tmp.ctype_len = 0;
  // An empty list is accepted and leaves ctype null with length 0, so later code sees no types at
  // all.
  if (PACKET_remaining(&ctypes) != 0 &&
      !PACKET_memdup(&ctypes, &s->s3->tmp.ctype, &s->s3->tmp.ctype_len)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  // The signature scheme list exists only in versions whose method sets this flag. Reading it for
  // an older version would take the CA names for schemes.
  if ((s->method->ssl3_enc->enc_flags & SSL_ENC_FLAG_SIGALGS) != 0) {
    PACKET sigalgs;
    if (!PACKET_get_length_prefixed_2(pkt, &sigalgs)) {
      fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
      return false;
    }
    // Saving stores the server's list and processing then works on it, so the two calls cannot be
    // swapped.
    if (!tls1_save_sigalgs(s, &sigalgs, 0)) {
      fatal(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_SIGNATURE_ALGORITHMS_ERROR);
      return false;
    }
    if (!tls1_process_sigalgs(s)) {
      fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE);
      return false;
    }
  }
  // The CA names come last in this layout. Bytes after them are caught by the caller.
  return parse_ca_names(s, pkt) != 0;
}

}  // namespace

extern "C" MSG_PROCESS_RETURN tls_process_encrypted_extensions(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_ENCRYPTED_EXTENSIONS;
  PACKET extensions;
  // The block must span the whole message, so trailing bytes already fail here and no separate
  // check follows.
  if (!PACKET_as_length_prefixed_2(pkt, &extensions)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return MSG_PROCESS_ERROR;
  }
  return parse_extensions(s, &extensions, SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS)
             ? MSG_PROCESS_CONTINUE_READING
             : MSG_PROCESS_ERROR;
}

extern "C" MSG_PROCESS_RETURN tls_process_certificate_request(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_CERTIFICATE_REQUEST;
  // Cleared before parsing, so that no flag set for an earlier request counts for this one.
  for (std::uint32_t& flags : s->s3->tmp.valid_flags) flags = 0;

  if (SSL_IS_TLS13(s)) {
    // After close_notify no certificate can be sent any more.
    if ((s->shutdown & SSL_SENT_SHUTDOWN) != 0) return MSG_PROCESS_FINISHED_READING;
    if (!read_tls13_request(s, pkt)) return MSG_PROCESS_ERROR;
  } else if (!read_tls12_request(s, pkt)) {
    return MSG_PROCESS_ERROR;
  }
  // Shared by both layouts, as neither reader checks for bytes after its last field.
  if (PACKET_remaining(pkt) != 0) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return MSG_PROCESS_ERROR;
  }
  // Set only once the whole message has been accepted; a refused request leaves it as it was.
  s->s3->tmp.cert_req = 1;
  // In the TLS 1.3 handshake the certificate is chosen after the server's
  // CertificateVerify, so that the application can see the server's.
  if (SSL_IS_TLS13(s) && s->post_handshake_auth != pha_requested) {
    return MSG_PROCESS_CONTINUE_READING;
  }
  // Reached below TLS 1.3 and for a request after the handshake. In the latter case no
  // CertificateVerify from the server follows, so there is nothing to wait for.
  return MSG_PROCESS_CONTINUE_PROCESSING;
}

extern "C" MSG_PROCESS_RETURN tls_process_server_done(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_SERVER_DONE;
  // ServerHelloDone has no body, so a single byte is already an error.
  if (PACKET_remaining(pkt) != 0) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return MSG_PROCESS_ERROR;
  }
  // The client's SRP value is computed from the group that process_srp stored in srp_ctx, which is
  // why it waits until ServerKeyExchange has been handled.
  if ((s->s3->tmp.new_cipher->kx_mask & SSL_kSRP) != 0 && SSL_srp_calc_a_param(s) <= 0) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_ERROR_WITH_THE_SRP_PARAMS);
    return MSG_PROCESS_ERROR;
  }
  // The flight is complete only now, so the certificate, the status response and the temporary key
  // can be checked together. The callee has raised the alert when it returns 0.
  return tls_process_initial_server_flight(s) ? MSG_PROCESS_FINISHED_READING : MSG_PROCESS_ERROR;
}
