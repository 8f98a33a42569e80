// The client's Certificate on the server, in the handshake and as the
// answer to a TLS 1.3 post-handshake request: the chain is decoded,
// verified and kept in the session, and what the CertificateVerify check
// needs is prepared.
#include "ssl/packet_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_verify_local.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/extensions_raw.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/statem/statem_record.h"
#include "ssl/statem/statem_srvr_msg.h"
#include "ssl/t1_enc_local.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_srvr_cert";
constexpr int func = SSL_F_TLS_PROCESS_CLIENT_CERTIFICATE;

// post_handshake_auth: a post-handshake request is on its way.
constexpr int pha_requested = 4;

void fatal(SSL* s, int al, int reason, int line) {
  statem_fatal_error(s, al, func, reason, source_path, line);
}

struct chain_guard {
  STACK_OF(X509) * chain = sk_X509_new_null();
  ~chain_guard() { sk_X509_pop_free(chain, X509_free); }
};

bool context_matches(SSL* s, PACKET* pkt) {
  PACKET context;
  if (!PACKET_get_length_prefixed_1(pkt, &context)) {
    return false;
  }
  const std::size_t len = PACKET_remaining(&context);
  if (s->pha_context == nullptr) {
    return len == 0;
  }
  return len == s->pha_context_len &&
         CRYPTO_memcmp(PACKET_data(&context), s->pha_context, len) == 0;
}

// The extension block after a TLS 1.3 certificate, collected and parsed
// for that certificate and its place in the chain.
bool process_cert_extensions(SSL* s, PACKET* pkt, X509* x, std::size_t idx) {
  PACKET block;
  if (!PACKET_get_length_prefixed_2(pkt, &block)) {
    fatal(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_LENGTH, __LINE__);
    return false;
  }
  RAW_EXTENSION* raw = nullptr;
  // Both take the fatal path themselves.
  const bool ok =
      tls_collect_extensions(s, &block, SSL_EXT_TLS1_3_CERTIFICATE, &raw, nullptr, idx == 0) &&
      tls_parse_all_extensions(s, SSL_EXT_TLS1_3_CERTIFICATE, raw, x, idx,
                               PACKET_remaining(pkt) == 0);
  CRYPTO_free(raw, source_path, __LINE__);
  return ok;
}

bool read_chain(SSL* s, PACKET* list, STACK_OF(X509) * chain) {
  for (std::size_t idx = 0; PACKET_remaining(list) != 0; ++idx) {
    PACKET entry;
    if (!PACKET_get_length_prefixed_3(list, &entry)) {
      fatal(s, SSL_AD_DECODE_ERROR, SSL_R_CERT_LENGTH_MISMATCH, __LINE__);
      return false;
    }
    const unsigned char* der = PACKET_data(&entry);
    const unsigned char* end = der;
    X509* x = d2i_X509(nullptr, &end, static_cast<long>(PACKET_remaining(&entry)));
    if (x == nullptr) {
      fatal(s, SSL_AD_DECODE_ERROR, ERR_R_ASN1_LIB, __LINE__);
      return false;
    }
    if (static_cast<std::size_t>(end - der) != PACKET_remaining(&entry)) {
      X509_free(x);
      fatal(s, SSL_AD_DECODE_ERROR, SSL_R_CERT_LENGTH_MISMATCH, __LINE__);
      return false;
    }
    if (SSL_IS_TLS13(s) && !process_cert_extensions(s, list, x, idx)) {
      X509_free(x);
      return false;
    }
    if (!sk_X509_push(chain, x)) {
      X509_free(x);
      fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_MALLOC_FAILURE, __LINE__);
      return false;
    }
  }
  return true;
}

bool check_chain(SSL* s, STACK_OF(X509) * chain) {
  const int result = ssl_verify_cert_chain(s, chain);
  if (result <= 0) {
    fatal(s, ssl_verify_error_to_alert(s->verify_result), SSL_R_CERTIFICATE_VERIFY_FAILED,
          __LINE__);
    return false;
  }
  if (result > 1) {
    // A reason of the chain's security checks.
    fatal(s, SSL_AD_HANDSHAKE_FAILURE, result, __LINE__);
    return false;
  }
  if (X509_get0_pubkey(sk_X509_value(chain, 0)) == nullptr) {
    fatal(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_UNKNOWN_CERTIFICATE_TYPE, __LINE__);
    return false;
  }
  return true;
}

// The session takes the leaf and the rest of the chain; after a
// post-handshake request a copy, since the session may already be cached.
bool keep_in_session(SSL* s, STACK_OF(X509) * *chain) {
  if (s->post_handshake_auth == pha_requested) {
    SSL_SESSION* copy = ssl_session_dup(s->session, 0);
    if (copy == nullptr) {
      fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_MALLOC_FAILURE, __LINE__);
      return false;
    }
    SSL_SESSION_free(s->session);
    s->session = copy;
  }
  SSL_SESSION* ss = s->session;
  X509_free(ss->peer);
  ss->peer = sk_X509_shift(*chain);
  ss->verify_result = s->verify_result;
  sk_X509_pop_free(ss->peer_chain, X509_free);
  ss->peer_chain = *chain;
  *chain = nullptr;
  return true;
}

bool prepare_tls13_cert_verify(SSL* s) {
  if (!ssl3_digest_cached_records(s, 1)) {
    return false;
  }
  if (!ssl_handshake_hash(s, s->cert_verify_hash, sizeof(s->cert_verify_hash),
                          &s->cert_verify_hash_len)) {
    return false;
  }
  // New tickets follow a post-handshake authentication.
  s->sent_tickets = 0;
  return true;
}

}  // namespace

extern "C" MSG_PROCESS_RETURN tls_process_client_certificate(SSL* s, PACKET* pkt) {
  // The message came encrypted: from now on plaintext alerts are refused.
  s->statem.enc_read_state = ENC_READ_VALID;
  chain_guard guard;
  if (guard.chain == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_MALLOC_FAILURE, __LINE__);
    return MSG_PROCESS_ERROR;
  }
  if (SSL_IS_TLS13(s) && !context_matches(s, pkt)) {
    fatal(s, SSL_AD_DECODE_ERROR, SSL_R_INVALID_CONTEXT, __LINE__);
    return MSG_PROCESS_ERROR;
  }
  PACKET list;
  if (!PACKET_get_length_prefixed_3(pkt, &list) || PACKET_remaining(pkt) != 0) {
    fatal(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH, __LINE__);
    return MSG_PROCESS_ERROR;
  }
  if (!read_chain(s, &list, guard.chain)) {
    return MSG_PROCESS_ERROR;
  }
  if (sk_X509_num(guard.chain) == 0) {
    constexpr std::uint32_t required = SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
    if ((s->verify_mode & required) == required) {
      fatal(s, SSL_AD_CERTIFICATE_REQUIRED, SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE, __LINE__);
      return MSG_PROCESS_ERROR;
    }
    // No CertificateVerify will follow.
    if (s->s3->handshake_buffer != nullptr && !ssl3_digest_cached_records(s, 0)) {
      return MSG_PROCESS_ERROR;
    }
  } else if (!check_chain(s, guard.chain)) {
    return MSG_PROCESS_ERROR;
  }
  if (!keep_in_session(s, &guard.chain)) {
    return MSG_PROCESS_ERROR;
  }
  if (SSL_IS_TLS13(s) && !prepare_tls13_cert_verify(s)) {
    return MSG_PROCESS_ERROR;
  }
  return MSG_PROCESS_CONTINUE_READING;
}
