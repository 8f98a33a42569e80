// The server's parsing of ClientHello, in its regular and its SSL 2.0
// (backward-compatible) form, into the record its decisions read.
#include <cstring>

#include "ssl/record/record_local.h"
#include "ssl/record/record_prot.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_srvr_local.h"
#include "ssl/statem/statem_srvr_values.h"

namespace {

// Turns the bytes of a ClientHello into a heap record and hangs it on s->clienthello for the
// decision stage, which frees it. An unrequested renegotiation is judged before anything is
// allocated. The entry point reads the version, then one of two parsers fills the same fields from
// the regular or the SSL 2.0 layout, and the extensions are split up last. A failure after the
// allocation frees the record before returning.
constexpr const char* source_path = "ssl/statem/statem_srvr_hello";

constexpr unsigned int ssl2_mt_client_hello = 1;
constexpr unsigned int ext_context_client_hello = 0x80;

void fail(SSL* s, int alert, int reason) {
  ssl_fatal(s, alert, SSL_F_TLS_PROCESS_CLIENT_HELLO, reason, source_path);
}

// Copies a sub-packet into a fixed field; false when it does not fit.
bool copy_field(PACKET* from, unsigned char* to, std::size_t capacity, std::size_t* len) {
  const std::size_t n = PACKET_remaining(from);
  if (n > capacity) return false;
  if (!PACKET_copy_bytes(from, to, n)) return false;
  *len = n;
  return true;
}

// Three 2-byte lengths, then exactly the cipher specs, session id and
// challenge they give; the challenge fills the end of the client random.
bool parse_sslv2_hello(SSL* s, PACKET* pkt, CLIENTHELLO_MSG* hello) {
  unsigned int ciphersuite_len = 0;
  unsigned int session_id_len = 0;
  unsigned int challenge_len = 0;
  if (!PACKET_get_net_2(pkt, &ciphersuite_len) || !PACKET_get_net_2(pkt, &session_id_len) ||
      !PACKET_get_net_2(pkt, &challenge_len)) {
    fail(s, SSL_AD_DECODE_ERROR, SSL_R_RECORD_LENGTH_MISMATCH);
    return false;
  }
  if (session_id_len > SSL_MAX_HELLO_SESSION_ID_LENGTH) {
    fail(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_LENGTH_MISMATCH);
    return false;
  }
  PACKET session_id;
  PACKET challenge;
  // Leftover bytes are as wrong as missing ones, because the three lengths must account for the
  // whole message.
  if (!PACKET_get_sub_packet(pkt, &hello->ciphersuites, ciphersuite_len) ||
      !PACKET_get_sub_packet(pkt, &session_id, session_id_len) ||
      !PACKET_get_sub_packet(pkt, &challenge, challenge_len) || PACKET_remaining(pkt) != 0) {
    fail(s, SSL_AD_DECODE_ERROR, SSL_R_RECORD_LENGTH_MISMATCH);
    return false;
  }
  copy_field(&session_id, hello->session_id, sizeof hello->session_id, &hello->session_id_len);
  // A 16-byte challenge lands in bytes 16 to 31 after 16 zeros; from a 40-byte one only the first
  // 32 bytes are used.
  const std::size_t used = challenge_len < SSL3_RANDOM_SIZE ? challenge_len : SSL3_RANDOM_SIZE;
  std::memset(hello->random, 0, SSL3_RANDOM_SIZE);
  PACKET_copy_bytes(&challenge, hello->random + SSL3_RANDOM_SIZE - used, used);
  // This form has no compression field; method 0 is supplied because the decision stage refuses a
  // hello without it.
  hello->compressions_len = 1;
  hello->compressions[0] = 0;
  PACKET_null_init(&hello->extensions);
  return true;
}

bool parse_regular_hello(SSL* s, PACKET* pkt, CLIENTHELLO_MSG* hello) {
  PACKET session_id;
  PACKET compressions;
  // The && chain stops at the first short or oversized field, and the one fail() below answers for
  // them all.
  bool ok = PACKET_copy_bytes(pkt, hello->random, SSL3_RANDOM_SIZE) &&
            PACKET_get_length_prefixed_1(pkt, &session_id) &&
            copy_field(&session_id, hello->session_id, SSL_MAX_HELLO_SESSION_ID_LENGTH,
                       &hello->session_id_len);
  // Only DTLS has a cookie field, between session id and suites; reading it in TLS would shift
  // everything after it.
  if (ok && SSL_IS_DTLS(s)) {
    PACKET cookie;
    ok = PACKET_get_length_prefixed_1(pkt, &cookie) &&
         copy_field(&cookie, hello->dtls_cookie, DTLS1_COOKIE_MAX_LENGTH, &hello->dtls_cookie_len);
  }
  ok = ok && PACKET_get_length_prefixed_2(pkt, &hello->ciphersuites) &&
       PACKET_get_length_prefixed_1(pkt, &compressions) &&
       copy_field(&compressions, hello->compressions, MAX_COMPRESSIONS_SIZE,
                  &hello->compressions_len);
  if (ok) {
    // No extension block at all is a valid ClientHello; one must end the
    // message exactly.
    if (PACKET_remaining(pkt) == 0) {
      PACKET_null_init(&hello->extensions);
    } else {
      ok = PACKET_get_length_prefixed_2(pkt, &hello->extensions) && PACKET_remaining(pkt) == 0;
    }
  }
  if (!ok) fail(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
  return ok;
}

// An unrequested renegotiation: false after the fatal path; *ignore when
// the renegotiation is refused with a warning.
bool check_renegotiation(SSL* s, bool* ignore) {
  *ignore = false;
  // Both Finished lengths being non-zero means a handshake has completed, so this hello asks for a
  // new one.
  const bool had_handshake = s->s3->tmp.finish_md_len != 0 && s->s3->tmp.peer_finish_md_len != 0;
  if (s->renegotiate != 0 || !had_handshake) return true;
  if (SSL_IS_TLS13(s)) {
    fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return false;
  }
  // Without the peer's secure renegotiation signal, recorded by the previous handshake, the legacy
  // option must be set explicitly. A refusal is a warning only, so the current connection carries
  // on.
  if ((s->options & SSL_OP_NO_RENEGOTIATION) != 0 ||
      (!s->s3->send_connection_binding &&
       (s->options & SSL_OP_ALLOW_UNSAFE_LEGACY_RENEGOTIATION) == 0)) {
    ssl3_send_alert(s, SSL3_AL_WARNING, SSL_AD_NO_RENEGOTIATION);
    *ignore = true;
    return true;
  }
  // Both flags are read later, by check_signalling_values and find_session, which treat a
  // renegotiation differently.
  s->renegotiate = 1;
  s->new_session = 1;
  return true;
}

}  // namespace

// Also used on half-filled records, so pre_proc_exts may be null; the extension array goes before
// the struct that points to it.
void clienthello_free(CLIENTHELLO_MSG* hello) {
  if (hello == nullptr) return;
  CRYPTO_free(hello->pre_proc_exts, source_path, __LINE__);
  CRYPTO_free(hello, source_path, __LINE__);
}

extern "C" MSG_PROCESS_RETURN tls_process_client_hello(SSL* s, PACKET* pkt) {
  bool ignore = false;
  if (!check_renegotiation(s, &ignore)) return MSG_PROCESS_ERROR;
  if (ignore) return MSG_PROCESS_FINISHED_READING;

  // Zeroed so that clienthello_free can run after any failed step, and so that dtls_cookie_len is
  // 0 until a cookie is read.
  auto* hello =
      static_cast<CLIENTHELLO_MSG*>(CRYPTO_zalloc(sizeof(CLIENTHELLO_MSG), source_path, __LINE__));
  if (hello == nullptr) {
    fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return MSG_PROCESS_ERROR;
  }
  hello->isv2 = RECORD_LAYER_is_sslv2_record(&s->rlayer);
  bool ok = true;
  if (hello->isv2) {
    const bool first_handshake =
        s->s3->tmp.finish_md_len == 0 || s->s3->tmp.peer_finish_md_len == 0;
    unsigned int mt = 0;
    // The SSL 2.0 form is accepted only as the very first hello, not in a renegotiation or after a
    // HelloRetryRequest.
    if (!first_handshake || s->hello_retry_request != srvr::hrr_none) {
      fail(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_MESSAGE);
      ok = false;
    } else if (!PACKET_get_1(pkt, &mt) || mt != ssl2_mt_client_hello) {
      fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      ok = false;
    }
  }
  if (ok && !PACKET_get_net_2(pkt, &hello->legacy_version)) {
    fail(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_TOO_SHORT);
    ok = false;
  }
  if (ok) ok = hello->isv2 ? parse_sslv2_hello(s, pkt, hello) : parse_regular_hello(s, pkt, hello);
  if (ok && SSL_IS_DTLS(s) && (s->options & SSL_OP_COOKIE_EXCHANGE) != 0 &&
      hello->dtls_cookie_len == 0) {
    // Answered with a HelloVerifyRequest; nothing is kept.
    clienthello_free(hello);
    return MSG_PROCESS_FINISHED_READING;
  }
  if (ok && !tls_collect_extensions(s, &hello->extensions, ext_context_client_hello,
                                    &hello->pre_proc_exts, &hello->pre_proc_exts_len, 1)) {
    ok = false;
  }
  if (!ok) {
    clienthello_free(hello);
    return MSG_PROCESS_ERROR;
  }
  // Ownership passes to s until tls_early_post_process_client_hello frees it.
  s->clienthello = hello;
  return MSG_PROCESS_CONTINUE_PROCESSING;
}
