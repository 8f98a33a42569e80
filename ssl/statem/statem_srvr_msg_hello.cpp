// The server's messages of its first flight that carry no key material:
// ServerHello (and its HelloRetryRequest form), EncryptedExtensions, the
// server Certificate, CertificateRequest, CertificateStatus and
// ServerHelloDone.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/statem/statem_srvr_msg.h"
#include "ssl/t1_enc_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "tolvane/rand.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_srvr_msg_hello";

// RFC 8446, section 4.1.3: the random that marks a HelloRetryRequest.
constexpr unsigned char hello_retry_random[SSL3_RANDOM_SIZE] = {
    0xcf, 0x21, 0xad, 0x74, 0xe5, 0x9a, 0x61, 0x11, 0xbe, 0x1d, 0x8c, 0x02, 0x1e, 0x65, 0xb8, 0x91,
    0xc2, 0xa2, 0x11, 0x16, 0x7a, 0xbb, 0x8c, 0x5e, 0x07, 0x9e, 0x09, 0xe2, 0xc8, 0xa8, 0x33, 0x9c};

constexpr int tls1_2_version = 0x0303;
// post_handshake_auth: the application asked for a certificate after the
// handshake; the request is then on its way.
constexpr int pha_request_pending = 3;
constexpr std::size_t pha_context_len = 32;

void fatal_internal(SSL* s, int func, int line) {
  statem_fatal_error(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, source_path, line);
}

// The retry is tested first because it is a TLS 1.3 message too and could otherwise get the
// extensions of an ordinary ServerHello.
unsigned int server_hello_context(const SSL* s) {
  if (s->hello_retry_request == 1) {
    return SSL_EXT_TLS1_3_HELLO_RETRY_REQUEST;
  }
  return SSL_IS_TLS13(s) ? SSL_EXT_TLS1_3_SERVER_HELLO : SSL_EXT_TLS1_2_SERVER_HELLO;
}

bool put_extensions(SSL* s, WPACKET* pkt, unsigned int context) {
  // The framework raises its own alert.
  return tls_construct_extensions(s, pkt, context, nullptr, 0) != 0;
}

// The session id a ServerHello carries; a session that cannot be resumed by
// id gets none.
bool put_session_id(SSL* s, WPACKET* pkt, bool modern) {
  // Older versions send the session's own id, while TLS 1.3 and a retry echo the one the client
  // sent. Clearing the length changes the session itself, not just this message. With the server
  // cache off, a new TLS 1.2 session sends a single zero byte, but a resumed one can keep its id,
  // since the client recognises resumption by getting that id back.
  SSL_SESSION* ss = s->session;
  if (ss->not_resumable ||
      ((s->session_ctx->session_cache_mode & SSL_SESS_CACHE_SERVER) == 0 && !s->hit)) {
    ss->session_id_length = 0;
  }
  const unsigned char* id = modern ? s->tmp_session_id : ss->session_id;
  const std::size_t len = modern ? s->tmp_session_id_len : ss->session_id_length;
  return len <= SSL_MAX_SSL_SESSION_ID_LENGTH && WPACKET_sub_memcpy_u8(pkt, id, len);
}

}  // namespace

extern "C" int tls_construct_server_hello(SSL* s, WPACKET* pkt) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_SERVER_HELLO;
  const bool retry = s->hello_retry_request == 1;
  // In this form the version field is frozen at 0x0303 and the true version travels in an
  // extension; the compression byte is zero.
  const bool modern = SSL_IS_TLS13(s) || retry;
  std::size_t suite_len = 0;
  const unsigned int compression =
      (modern || s->s3->tmp.new_compression == nullptr) ? 0 : s->s3->tmp.new_compression->id;
  if (!WPACKET_put_bytes_u16(pkt, modern ? tls1_2_version : s->version) ||
      !WPACKET_memcpy(pkt, retry ? hello_retry_random : s->s3->server_random, SSL3_RANDOM_SIZE) ||
      !put_session_id(s, pkt, modern) ||
      !s->method->put_cipher_by_char(s->s3->tmp.new_cipher, pkt, &suite_len) ||
      !WPACKET_put_bytes_u8(pkt, compression)) {
    fatal_internal(s, func, __LINE__);
    return 0;
  }
  if (!put_extensions(s, pkt, server_hello_context(s))) {
    return 0;
  }
  // The session is released only now because put_session_id above still reads it.
  if (retry) {
    // The second ClientHello makes a new session; the transcript restarts
    // from the hash of the first.
    SSL_SESSION_free(s->session);
    s->session = nullptr;
    s->hit = 0;
    return create_synthetic_message_hash(s, nullptr, 0, nullptr, 0);
  }
  // With SSL_VERIFY_PEER set the raw messages are kept for now; tls_construct_server_done decides
  // later, when it is known whether a certificate request went out.
  if ((s->verify_mode & SSL_VERIFY_PEER) == 0) {
    // No CertificateVerify will need the raw messages.
    return ssl3_digest_cached_records(s, 0);
  }
  return 1;
}

extern "C" int tls_construct_encrypted_extensions(SSL* s, WPACKET* pkt) {
  return put_extensions(s, pkt, SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS) ? 1 : 0;
}

extern "C" int tls_construct_server_certificate(SSL* s, WPACKET* pkt) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_SERVER_CERTIFICATE;
  CERT_PKEY* cpk = s->s3->tmp.cert;
  // TLS 1.3 puts a request context before the chain. It is empty in a server's certificate, hence
  // the single zero byte.
  if (cpk == nullptr || (SSL_IS_TLS13(s) && !WPACKET_put_bytes_u8(pkt, 0))) {
    fatal_internal(s, func, __LINE__);
    return 0;
  }
  return ssl3_output_cert_chain(s, pkt, cpk) != 0 ? 1 : 0;
}

extern "C" int tls_construct_certificate_request(SSL* s, WPACKET* pkt) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CERTIFICATE_REQUEST;
  if (SSL_IS_TLS13(s)) {
    if (s->post_handshake_auth == pha_request_pending) {
      // Each request after the handshake gets a fresh random context, which the client repeats in
      // its Certificate so that the answer can be matched to the request. The length drops to zero
      // before the allocation and is set again only once the bytes are drawn and written, so a
      // failure in between never leaves it claiming a filled buffer.
      CRYPTO_free(s->pha_context, source_path, __LINE__);
      s->pha_context_len = 0;
      s->pha_context =
          static_cast<std::uint8_t*>(CRYPTO_malloc(pha_context_len, source_path, __LINE__));
      if (s->pha_context == nullptr ||
          RAND_bytes(s->pha_context, static_cast<int>(pha_context_len)) <= 0 ||
          !WPACKET_sub_memcpy_u8(pkt, s->pha_context, pha_context_len)) {
        fatal_internal(s, func, __LINE__);
        return 0;
      }
      s->pha_context_len = pha_context_len;
      // The request signs on from the end of the handshake.
      if (!tls13_restore_handshake_digest_for_pha(s)) {
        return 0;
      }
    } else if (!WPACKET_put_bytes_u8(pkt, 0)) {
      fatal_internal(s, func, __LINE__);
      return 0;
    }
    if (!put_extensions(s, pkt, SSL_EXT_TLS1_3_CERTIFICATE_REQUEST)) {
      return 0;
    }
  } else {
    // Up to TLS 1.2 the body is the certificate types, then the signature algorithms where the
    // version has them, then the CA names.
    if (!WPACKET_start_sub_packet_u8(pkt) || !ssl3_put_requested_cert_types(s, pkt) ||
        !WPACKET_close(pkt)) {
      fatal_internal(s, func, __LINE__);
      return 0;
    }
    if ((s->method->ssl3_enc->enc_flags & SSL_ENC_FLAG_SIGALGS) != 0) {
      const std::uint16_t* psigs = nullptr;
      const std::size_t nsigs = tls12_get_psigalgs(s, 1, &psigs);
      // The flag makes WPACKET_close fail on an empty list, so a request that names no algorithm
      // is not sent.
      if (!WPACKET_start_sub_packet_u16(pkt) ||
          !WPACKET_set_flags(pkt, WPACKET_FLAGS_NON_ZERO_LENGTH) ||
          !tls12_copy_sigalgs(s, pkt, psigs, nsigs) || !WPACKET_close(pkt)) {
        fatal_internal(s, func, __LINE__);
        return 0;
      }
    }
    if (!construct_ca_names(s, get_ca_names(s), pkt)) {
      return 0;
    }
  }
  s->certreqs_sent++;
  // tls_construct_server_done reads this to decide whether the raw messages must be kept.
  s->s3->tmp.cert_request = 1;
  return 1;
}

extern "C" int tls_construct_cert_status_body(SSL* s, WPACKET* pkt) {
  // One type byte, then the OCSP response behind a three-byte length: 1000 bytes of response make
  // a body of 1004.
  if (!WPACKET_put_bytes_u8(pkt, static_cast<std::uint32_t>(s->ext.status_type)) ||
      !WPACKET_sub_memcpy_u24(pkt, s->ext.ocsp.resp, s->ext.ocsp.resp_len)) {
    fatal_internal(s, SSL_F_TLS_CONSTRUCT_CERT_STATUS_BODY, __LINE__);
    return 0;
  }
  return 1;
}

extern "C" int tls_construct_cert_status(SSL* s, WPACKET* pkt) {
  return tls_construct_cert_status_body(s, pkt);
}

// The message has an empty body, so nothing is written and the only work is on the transcript.
extern "C" int tls_construct_server_done(SSL* s, WPACKET*) {
  if (!s->s3->tmp.cert_request) {
    // No CertificateVerify will need the raw messages.
    return ssl3_digest_cached_records(s, 0);
  }
  return 1;
}
