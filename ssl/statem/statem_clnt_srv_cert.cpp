// The client's side of the server's Certificate and CertificateStatus, and
// the checks once the server's first flight is complete: the certificate
// against the suite, the application's status callback and the
// certificate-transparency policy.
#include "frame/callback.h"
#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_ct_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/ssl_verify_local.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/extensions_raw.h"
#include "ssl/statem/statem_clnt_msg.h"
#include "ssl/statem/statem_lib_cert.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"

namespace {

// Reads the server's chain into a fresh stack, verifies it, and only then hands it to s->session,
// where the later checks find the leaf as session->peer. Certificate and CertificateStatus are
// handled as they arrive. The suite check and the callbacks wait for
// tls_process_initial_server_flight, because they need what several messages left behind: the peer
// certificate, the stored OCSP response and, for DHE, the server's temporary key. Helpers report a
// failure through fatal and return false, so their callers clean up and send no second alert.
constexpr const char* source_path = "ssl/statem/statem_clnt_srv_cert";

// Authentication bits that a server certificate backs.
constexpr std::uint32_t cert_auth_mask =
    SSL_aRSA | SSL_aDSS | SSL_aECDSA | SSL_aGOST01 | SSL_aGOST12;
constexpr int status_type_ocsp = 1;

// The default argument is evaluated where fatal is called, so the reported line is that of the
// failing check and not of this wrapper.
void fatal(SSL* s, int al, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, al, func, reason, source_path, line);
}

// Releases the certificates together with the stack, so it fits only a stack that owns a reference
// to each entry.
void free_chain(STACK_OF(X509) * sk) { sk_X509_pop_free(sk, X509_free); }

// One certificate entry: its DER bytes and, in TLS 1.3, its extensions.
// Appends the certificate to sk; false after the fatal path.
bool read_certificate_entry(SSL* s, PACKET* pkt, STACK_OF(X509) * sk, std::size_t chainidx) {
  // Until the push at the end succeeds, x belongs to this function and every failing exit has to
  // free it. After the push the stack owns it and the caller's free_chain covers it.
  constexpr int func = SSL_F_TLS_PROCESS_SERVER_CERTIFICATE;
  unsigned long cert_len = 0;
  const unsigned char* der = nullptr;
  if (!PACKET_get_net_3(pkt, &cert_len) || !PACKET_get_bytes(pkt, &der, cert_len)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_CERT_LENGTH_MISMATCH);
    return false;
  }
  // d2i_X509 moves the pointer it is given, so a copy is passed and der keeps marking the start
  // for the length check below.
  const unsigned char* end = der;
  X509* x = d2i_X509(nullptr, &end, static_cast<long>(cert_len));
  if (x == nullptr) {
    fatal(s, SSL_AD_BAD_CERTIFICATE, func, ERR_R_ASN1_LIB);
    return false;
  }
  // The parser stops where the certificate's own structure ends. If cert_len is 1000 but the
  // structure takes 990 bytes, end is der + 990 and the entry is refused, so no stray bytes hide
  // behind a certificate.
  if (end != der + cert_len) {
    X509_free(x);
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_CERT_LENGTH_MISMATCH);
    return false;
  }
  if (SSL_IS_TLS13(s)) {
    PACKET extensions;
    if (!PACKET_get_length_prefixed_2(pkt, &extensions)) {
      X509_free(x);
      fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_LENGTH);
      return false;
    }
    RAW_EXTENSION* raw = nullptr;
    // The first-entry flag is true for index 0 and the last-entry flag once nothing remains in
    // pkt, so a chain of one certificate gets both in the same pass. The extension block must
    // already be taken out of pkt, or the last entry would never be seen as last.
    const bool parsed = tls_collect_extensions(s, &extensions, SSL_EXT_TLS1_3_CERTIFICATE, &raw,
                                               nullptr, chainidx == 0) &&
                        tls_parse_all_extensions(s, SSL_EXT_TLS1_3_CERTIFICATE, raw, x, chainidx,
                                                 PACKET_remaining(pkt) == 0);
    // raw is released before parsed is looked at, so success and failure share one cleanup.
    CRYPTO_free(raw, source_path, __LINE__);
    if (!parsed) {
      X509_free(x);
      return false;
    }
  }
  if (!sk_X509_push(sk, x)) {
    X509_free(x);
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE);
    return false;
  }
  return true;
}

// The list of certificate entries; false after the fatal path.
bool read_certificate_list(SSL* s, PACKET* pkt, STACK_OF(X509) * sk) {
  constexpr int func = SSL_F_TLS_PROCESS_SERVER_CERTIFICATE;
  unsigned int context_len = 0;
  unsigned long list_len = 0;
  // Only TLS 1.3 has the leading context byte, and it must be zero here. The list must fill the
  // rest of the message exactly. A list length of 0 with nothing behind it would pass that
  // comparison, so the last condition refuses an empty chain, and index 0 exists for the caller.
  if ((SSL_IS_TLS13(s) && (!PACKET_get_1(pkt, &context_len) || context_len != 0)) ||
      !PACKET_get_net_3(pkt, &list_len) || PACKET_remaining(pkt) != list_len ||
      PACKET_remaining(pkt) == 0) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return false;
  }
  // The list was shown to be all that is left of the message, so running pkt dry is the same as
  // reaching the end of the list. Entries are pushed in wire order, which makes index 0 the
  // server's own certificate.
  for (std::size_t chainidx = 0; PACKET_remaining(pkt) != 0; ++chainidx) {
    if (!read_certificate_entry(s, pkt, sk, chainidx)) return false;
  }
  return true;
}

// Chain verification: a failure is fatal only when a verify bit is set.
bool chain_accepted(SSL* s, STACK_OF(X509) * sk) {
  constexpr int func = SSL_F_TLS_PROCESS_SERVER_CERTIFICATE;
  // Three outcomes matter: 0 or less is a failed verification, 1 is a pass, and anything above 1
  // stops the handshake whatever verify_mode says. With verify_mode 0, a result of 0 is therefore
  // tolerated, while a result of 2 is still fatal.
  const int verified = ssl_verify_cert_chain(s, sk);
  if (s->verify_mode != 0 && verified <= 0) {
    fatal(s, ssl_verify_error_to_alert(s->verify_result), func, SSL_R_CERTIFICATE_VERIFY_FAILED);
    return false;
  }
  // The outcome stays in verify_result; a tolerated failure leaves nothing
  // queued.
  ERR_clear_error();
  // The value itself serves as the reason code of the error. The queue was cleared just before, so
  // this error stands alone in it.
  if (verified > 1) {
    fatal(s, SSL_AD_HANDSHAKE_FAILURE, func, verified);
    return false;
  }
  return true;
}

// The server certificate's key against the suite; false after the fatal
// path.
bool leaf_key_fits(SSL* s, X509* leaf) {
  constexpr int func = SSL_F_TLS_PROCESS_SERVER_CERTIFICATE;
  // The key is borrowed from the certificate, so no path here frees it.
  EVP_PKEY* pkey = X509_get0_pubkey(leaf);
  if (pkey == nullptr || EVP_PKEY_missing_parameters(pkey)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_UNABLE_TO_FIND_PUBLIC_KEY_PARAMETERS);
    return false;
  }
  std::size_t certidx = 0;
  const SSL_CERT_LOOKUP* clu = ssl_cert_lookup_by_pkey(pkey, &certidx);
  if (clu == nullptr) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_UNKNOWN_CERTIFICATE_TYPE);
    return false;
  }
  // Below TLS 1.3 the suite names the authentication method, and one shared bit is enough. TLS 1.3
  // suites say nothing about the certificate type, so the test would have no meaning there.
  if (!SSL_IS_TLS13(s) && (clu->amask & s->s3->tmp.new_cipher->auth_mask) == 0) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_WRONG_CERTIFICATE_TYPE);
    return false;
  }
  return true;
}

}  // namespace

// Ownership of sk changes halfway through: up to the verification this function frees it on
// failure, afterwards the session holds it. A failure after that point must return without
// freeing.
extern "C" MSG_PROCESS_RETURN tls_process_server_certificate(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_SERVER_CERTIFICATE;
  STACK_OF(X509)* sk = sk_X509_new_null();
  if (sk == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE);
    return MSG_PROCESS_ERROR;
  }
  if (!read_certificate_list(s, pkt, sk) || !chain_accepted(s, sk)) {
    free_chain(sk);
    return MSG_PROCESS_ERROR;
  }
  // The session takes over the stack here, before the key is checked. If leaf_key_fits then fails,
  // the new chain stays in the session while peer keeps its earlier value.
  free_chain(s->session->peer_chain);
  s->session->peer_chain = sk;
  X509* leaf = sk_X509_value(sk, 0);
  if (!leaf_key_fits(s, leaf)) return MSG_PROCESS_ERROR;

  // The stack already holds one reference to the leaf, and session->peer needs one of its own
  // because the two are released separately. Taking it before the old peer is freed also keeps the
  // leaf alive should both be the same object.
  X509_up_ref(leaf);
  X509_free(s->session->peer);
  s->session->peer = leaf;
  // The verdict is copied even when it is a tolerated failure, so the session carries the real
  // result along with the certificate.
  s->session->verify_result = s->verify_result;

  // TLS 1.3 signs the transcript up to here in CertificateVerify.
  if (SSL_IS_TLS13(s) && !ssl_handshake_hash(s, s->cert_verify_hash, sizeof(s->cert_verify_hash),
                                             &s->cert_verify_hash_len)) {
    return MSG_PROCESS_ERROR;
  }
  return MSG_PROCESS_CONTINUE_READING;
}

// Reports success as 1 and failure as 0 after the fatal path; the handler below only translates
// that into a message result. Each call replaces the response stored before.
extern "C" int tls_process_cert_status_body(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_CERT_STATUS_BODY;
  unsigned int type = 0;
  if (!PACKET_get_1(pkt, &type) || type != status_type_ocsp) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_UNSUPPORTED_STATUS_TYPE);
    return 0;
  }
  unsigned long resp_len = 0;
  // The response must fill the message exactly: after the type byte, a length of 00 00 05 needs
  // five more bytes, neither four nor six.
  if (!PACKET_get_net_3(pkt, &resp_len) || PACKET_remaining(pkt) != resp_len) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  // Pointer and length are cleared before the allocation, so a failure below leaves no response
  // instead of a freed pointer with an old length.
  CRYPTO_free(s->ext.ocsp.resp, source_path, __LINE__);
  s->ext.ocsp.resp = nullptr;
  s->ext.ocsp.resp_len = 0;
  // An empty response is no response: refused as the allocator refuses it.
  unsigned char* resp =
      resp_len == 0 ? nullptr
                    : static_cast<unsigned char*>(CRYPTO_malloc(resp_len, source_path, __LINE__));
  if (resp == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  // The result needs no check, since the packet was shown above to hold exactly resp_len bytes.
  PACKET_copy_bytes(pkt, resp, resp_len);
  s->ext.ocsp.resp = resp;
  s->ext.ocsp.resp_len = resp_len;
  return 1;
}

extern "C" MSG_PROCESS_RETURN tls_process_cert_status(SSL* s, PACKET* pkt) {
  return tls_process_cert_status_body(s, pkt) ? MSG_PROCESS_CONTINUE_READING : MSG_PROCESS_ERROR;
}

// Called at the end of the server's flight, and also from the ServerKeyExchange code when an
// expected signature is absent, to find the more precise error. A return of 0 means the alert has
// already been raised.
extern "C" int ssl3_check_cert_and_algorithm(SSL* s) {
  constexpr int func = SSL_F_SSL3_CHECK_CERT_AND_ALGORITHM;
  const SSL_CIPHER* cipher = s->s3->tmp.new_cipher;
  // Suites without a certificate-backed authentication bit, such as anonymous ones, pass without a
  // peer certificate.
  if ((cipher->auth_mask & cert_auth_mask) == 0) return 1;

  // A missing certificate, a certificate without a usable key and an unknown key type all end with
  // clu null, so one test below covers the three.
  X509* peer = s->session->peer;
  EVP_PKEY* pkey = peer == nullptr ? nullptr : X509_get0_pubkey(peer);
  std::size_t idx = 0;
  const SSL_CERT_LOOKUP* clu = pkey == nullptr ? nullptr : ssl_cert_lookup_by_pkey(pkey, &idx);
  if (clu == nullptr || (clu->amask & cipher->auth_mask) == 0) {
    fatal(s, SSL_AD_HANDSHAKE_FAILURE, func, SSL_R_MISSING_SIGNING_CERT);
    return 0;
  }
  if ((clu->amask & SSL_aECDSA) != 0 && !ssl_check_srvr_ecc_cert_and_alg(peer, s)) {
    fatal(s, SSL_AD_HANDSHAKE_FAILURE, func, SSL_R_BAD_ECC_CERT);
    return 0;
  }
  // With these exchanges the client encrypts the premaster secret to the certificate's key.
  // Sharing an authentication bit is not enough for that, so the exact table index is compared.
  if ((cipher->kx_mask & (SSL_kRSA | SSL_kRSAPSK)) != 0 && idx != SSL_PKEY_RSA) {
    fatal(s, SSL_AD_HANDSHAKE_FAILURE, func, SSL_R_MISSING_RSA_ENCRYPTING_CERT);
    return 0;
  }
  // tls_process_key_exchange puts the server's DH key into peer_tmp. If it is null here, the
  // client has nothing to compute the shared secret with.
  if ((cipher->kx_mask & SSL_kDHE) != 0 && s->s3->peer_tmp == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

extern "C" int tls_process_initial_server_flight(SSL* s) {
  constexpr int func = SSL_F_TLS_PROCESS_INITIAL_SERVER_FLIGHT;
  if (!ssl3_check_cert_and_algorithm(s)) return 0;

  // A status_type of -1 skips the callback. Otherwise the callback runs even if no response was
  // stored, so the application decides what a missing one means.
  if (s->ext.status_type != -1 && s->ctx->status_cb != nullptr) {
    // The sign of the result picks the outcome: 1 goes on, 0 rejects the response with its own
    // alert, and -1 counts as a failure of the callback and gives an internal error.
    const int ret = frame::invoke_callback(s->ctx->status_cb, s, s->ctx->status_arg);
    if (ret == 0) {
      fatal(s, SSL_AD_BAD_CERTIFICATE_STATUS_RESPONSE, func, SSL_R_INVALID_STATUS_RESPONSE);
      return 0;
    }
    if (ret < 0) {
      fatal(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_OCSP_CALLBACK_FAILURE);
      return 0;
    }
  }

  if (s->ct_validation_callback != nullptr) {
    // As with chain verification, a rejected SCT list ends the handshake
    // only under SSL_VERIFY_PEER: otherwise the check records it in
    // verify_result, sends nothing and lets the client go on.
    if (!ssl_validate_ct(s)) return 0;
  }
  return 1;
}
