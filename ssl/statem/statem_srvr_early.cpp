// The first stage of the server's decisions on a ClientHello: the
// client-hello callback, the version, the suites and signalling values, the
// session to resume, the compression method and the server random.
#include <cstring>

#include "frame/callback.h"
#include "ssl/d1_local.h"
#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/statem/statem_srvr_local.h"
#include "ssl/statem/statem_srvr_values.h"
#include "ssl/statem/statem_version_local.h"
#include "ssl/t1_sigalgs_local.h"

namespace {

// Runs the first round of server decisions on the ClientHello record that s->clienthello holds and
// answers 1, 0 or -1. The client-hello callback goes first, since it may ask for a retry; then
// choose_version settles the protocol, and decide works through suites, session, extensions,
// random and compression in an order where later steps read what earlier ones stored in s. s->hit
// is shared state: the session lookup or the session-secret callback sets it, and the compression
// and cipher-list steps branch on it. Except on a retry, the record and lists are freed at the
// end.
constexpr const char* source_path = "ssl/statem/statem_srvr_early";

constexpr int ext_context_client_hello = 0x80;
constexpr std::size_t ext_index_extended_master_secret = 13;
constexpr std::uint32_t scsv_renegotiation = 0x030000FF;
constexpr std::uint32_t scsv_fallback = 0x03005600;
constexpr unsigned int ssl2_version = 0x0002;

void fail(SSL* s, int alert, int reason) {
  ssl_fatal(s, alert, SSL_F_TLS_EARLY_POST_PROCESS_CLIENT_HELLO, reason, source_path);
}

bool first_handshake(const SSL* s) {
  return s->s3->tmp.finish_md_len == 0 || s->s3->tmp.peer_finish_md_len == 0;
}

// What stage A holds until it ends.
struct stage_lists {
  // Both lists belong to the stage; a step that hands one to s must set the pointer to null, or
  // the final free would release it twice.
  STACK_OF(SSL_CIPHER) * ciphers = nullptr;
  STACK_OF(SSL_CIPHER) * scsvs = nullptr;
};

// -1 retry, 0 after the fatal path, 1 go on.
int run_client_hello_cb(SSL* s) {
  SSL_CTX* ctx = s->ctx;
  if (ctx->client_hello_cb == nullptr) return 1;
  int alert = SSL_AD_INTERNAL_ERROR;
  const int rv = frame::invoke_callback(ctx->client_hello_cb, s, &alert, ctx->client_hello_cb_arg);
  if (rv == 1) return 1;
  if (rv == -1) {
    s->rwstate = SSL_CLIENT_HELLO_CB;
    return -1;
  }
  fail(s, alert, SSL_R_CALLBACK_FAILED);
  return 0;
}

// The DTLS cookie against the application's check, or else the one this
// connection sent; a match is remembered.
bool cookie_matches(SSL* s, const CLIENTHELLO_MSG* hello) {
  DTLS1_STATE* d1 = s->d1;
  // With no callback the lengths are compared first, so memcmp reads no more than both sides hold.
  const bool match =
      s->ctx->app_verify_cookie_cb != nullptr
          ? frame::invoke_callback(s->ctx->app_verify_cookie_cb, s, hello->dtls_cookie,
                                   static_cast<unsigned int>(hello->dtls_cookie_len)) != 0
          : hello->dtls_cookie_len == d1->cookie_len &&
                std::memcmp(hello->dtls_cookie, d1->cookie, d1->cookie_len) == 0;
  if (match) d1->cookie_verified = 1;
  return match;
}

// TLS negotiates at once. DTLS with a fixed method only checks that the client is not too old, and
// DTLS with a flexible one waits until the cookie has matched. Each refusal has already gone
// through fail when false comes back.
bool choose_version(SSL* s, CLIENTHELLO_MSG* hello, DOWNGRADE* dgrd) {
  // An SSL 2.0 style hello may still ask for SSL 3.0 or TLS: 0x0301 has high byte 3 and passes,
  // 0x0002 and 0x0400 do not.
  if (hello->isv2 && (hello->legacy_version == ssl2_version ||
                      (hello->legacy_version >> 8) != SSL3_VERSION >> 8)) {
    fail(s, SSL_AD_PROTOCOL_VERSION, SSL_R_UNKNOWN_PROTOCOL);
    return false;
  }
  if (hello->isv2) s->client_version = static_cast<int>(hello->legacy_version);
  int reason = 0;
  if (!SSL_IS_DTLS(s)) {
    reason = ssl_choose_server_version(s, hello, dgrd);
  } else if (ssl_method_is_fixed(s->method) &&
             ssl_version_cmp(s, static_cast<int>(hello->legacy_version), s->version) < 0) {
    reason = SSL_R_VERSION_TOO_LOW;
  }
  if (reason != 0) {
    // The alert goes out with the peer's version.
    if (first_handshake(s)) {
      // A renegotiation keeps the version already agreed, because its records still run under it.
      s->version = s->client_version = static_cast<int>(hello->legacy_version);
    }
    fail(s, SSL_AD_PROTOCOL_VERSION, reason);
    return false;
  }
  // Keys change after a TLS 1.3 ClientHello, so no unread bytes may follow it in its record.
  if (SSL_IS_TLS13(s) && RECORD_LAYER_processed_read_pending(&s->rlayer)) {
    fail(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_NOT_ON_RECORD_BOUNDARY);
    return false;
  }
  if (SSL_IS_DTLS(s) && (s->options & SSL_OP_COOKIE_EXCHANGE) != 0 && !cookie_matches(s, hello)) {
    fail(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_COOKIE_MISMATCH);
    return false;
  }
  // Placed after the cookie check, so that with cookies on, a client that has not proved its
  // address gets no version negotiation.
  if (SSL_IS_DTLS(s) && !ssl_method_is_fixed(s->method)) {
    reason = ssl_choose_server_version(s, hello, dgrd);
    if (reason != 0) {
      s->version = s->client_version;
      fail(s, SSL_AD_PROTOCOL_VERSION, reason);
      return false;
    }
  }
  return true;
}

bool check_signalling_values(SSL* s, STACK_OF(SSL_CIPHER) * scsvs) {
  // Reset for this hello: check_renegotiation reads the value left by the previous one before this
  // stage runs.
  s->s3->send_connection_binding = 0;
  for (int i = 0; i < sk_SSL_CIPHER_num(scsvs); ++i) {
    const std::uint32_t id = sk_SSL_CIPHER_value(scsvs, i)->id;
    if (id == scsv_renegotiation) {
      if (s->renegotiate) {
        fail(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_SCSV_RECEIVED_WHEN_RENEGOTIATING);
        return false;
      }
      s->s3->send_connection_binding = 1;
    } else if (id == scsv_fallback && !ssl_check_version_downgrade(s)) {
      // The client says it is retrying at a reduced version, and ssl_check_version_downgrade has
      // found that it need not have.
      fail(s, SSL_AD_INAPPROPRIATE_FALLBACK, SSL_R_INAPPROPRIATE_FALLBACK);
      return false;
    }
  }
  return true;
}

// TLS 1.3 picks the suite before resumption; the second ClientHello must
// lead to the suite of the HelloRetryRequest.
bool choose_tls13_suite(SSL* s, STACK_OF(SSL_CIPHER) * ciphers) {
  const SSL_CIPHER* cipher = ssl3_pick_suite(s, ciphers, SSL_get_cipher_stack(s));
  if (cipher == nullptr) {
    fail(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SHARED_CIPHER);
    return false;
  }
  // new_cipher still holds the first round's choice; null counts as a mismatch.
  if (s->hello_retry_request == srvr::hrr_pending &&
      (s->s3->tmp.new_cipher == nullptr || s->s3->tmp.new_cipher->id != cipher->id)) {
    fail(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_CIPHER);
    return false;
  }
  s->s3->tmp.new_cipher = cipher;
  return true;
}

// Sets s->hit on a resumption and otherwise gives s a new session. False means the handshake
// cannot go on, not that no session was found.
bool find_session(SSL* s, CLIENTHELLO_MSG* hello) {
  if (hello->isv2 ||
      (s->new_session && (s->options & SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION) != 0)) {
    return ssl_get_new_session(s, 1) != 0;
  }
  const int found = ssl_get_prev_session(s, hello);
  if (found == 1) {
    s->hit = 1;
    return true;
  }
  if (found == -1) return false;
  return ssl_get_new_session(s, 1) != 0;
}

bool suite_listed(STACK_OF(SSL_CIPHER) * ciphers, std::uint32_t id) {
  for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i) {
    if (sk_SSL_CIPHER_value(ciphers, i)->id == id) return true;
  }
  return false;
}

bool compression_listed(const CLIENTHELLO_MSG* hello, unsigned int id) {
  for (std::size_t i = 0; i < hello->compressions_len; ++i) {
    if (hello->compressions[i] == id) return true;
  }
  return false;
}

bool compression_allowed(SSL* s) { return ssl_allow_compression(s) != 0; }

const SSL_COMP* context_compression(SSL* s, unsigned int id) {
  STACK_OF(SSL_COMP)* methods = s->ctx->comp_methods;
  for (int i = 0; i < sk_SSL_COMP_num(methods); ++i) {
    const SSL_COMP* comp = sk_SSL_COMP_value(methods, i);
    if (static_cast<unsigned int>(comp->id) == id) return comp;
  }
  return nullptr;
}

// A resumption must reuse the session's method, a new session takes a shared one if it can, and
// TLS 1.3 never compresses. True with new_compression null means no compression.
bool choose_compression(SSL* s, const CLIENTHELLO_MSG* hello) {
  s->s3->tmp.new_compression = nullptr;
  if (SSL_IS_TLS13(s)) {
    // decide has already required method 0 in the list, so a length of 1 means null compression
    // alone.
    if (hello->compressions_len != 1) {
      fail(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_INVALID_COMPRESSION_ALGORITHM);
      return false;
    }
    return true;
  }
  if (s->hit) {
    // For a stored id of 1, say, compression must be allowed, the context must have method 1 and
    // the hello must list it; otherwise the handshake ends, since the session cannot change
    // method.
    const unsigned int id = s->session->compress_meth;
    if (id == 0) return true;
    if (!compression_allowed(s)) {
      fail(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_INCONSISTENT_COMPRESSION);
      return false;
    }
    const SSL_COMP* comp = context_compression(s, id);
    if (comp == nullptr) {
      fail(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_INVALID_COMPRESSION_ALGORITHM);
      return false;
    }
    if (!compression_listed(hello, id)) {
      fail(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_REQUIRED_COMPRESSION_ALGORITHM_MISSING);
      return false;
    }
    s->s3->tmp.new_compression = comp;
    return true;
  }
  if (!compression_allowed(s)) return true;
  STACK_OF(SSL_COMP)* methods = s->ctx->comp_methods;
  // The context's order wins: with methods 1, 2 in the context and 2, 1, 0 in the hello, 1 is
  // chosen.
  for (int i = 0; i < sk_SSL_COMP_num(methods); ++i) {
    const SSL_COMP* comp = sk_SSL_COMP_value(methods, i);
    if (compression_listed(hello, static_cast<unsigned int>(comp->id))) {
      s->s3->tmp.new_compression = comp;
      return true;
    }
  }
  return true;
}

bool replace_list(STACK_OF(SSL_CIPHER) * *list, STACK_OF(SSL_CIPHER) * from) {
  // Copied before the old list goes, so a failed copy leaves *list valid.
  STACK_OF(SSL_CIPHER)* copy = sk_SSL_CIPHER_dup(from);
  if (copy == nullptr) return false;
  sk_SSL_CIPHER_free(*list);
  *list = copy;
  return true;
}

// The application may hand a master secret for a new session: the
// handshake then runs as a resumption with it.
bool run_session_secret_cb(SSL* s, stage_lists* lists) {
  if (s->ext.session_secret_cb == nullptr || s->version < TLS1_VERSION || SSL_IS_TLS13(s) ||
      SSL_IS_DTLS(s)) {
    return true;
  }
  SSL_SESSION* sess = s->session;
  int master_key_length = static_cast<int>(sizeof sess->master_key);
  const SSL_CIPHER* preferred = nullptr;
  // A zero return or an empty key means the application has no secret; the full handshake
  // continues with s->hit still 0.
  if (frame::invoke_callback(s->ext.session_secret_cb, s, static_cast<void*>(sess->master_key),
                             &master_key_length, lists->ciphers, &preferred,
                             s->ext.session_secret_cb_arg) == 0 ||
      master_key_length <= 0) {
    return true;
  }
  sess->master_key_length = static_cast<std::uint32_t>(master_key_length);
  s->hit = 1;
  sk_SSL_CIPHER_free(s->peer_ciphers);
  // Ownership moves to s. decide then skips its own transfer, because s->hit is 1 and the version
  // is below TLS 1.3.
  s->peer_ciphers = lists->ciphers;
  lists->ciphers = nullptr;
  sess->verify_result = 0;
  if (preferred == nullptr) {
    preferred = ssl3_pick_suite(s, s->peer_ciphers, SSL_get_cipher_stack(s));
  }
  if (preferred == nullptr) {
    fail(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SHARED_CIPHER);
    return false;
  }
  sess->cipher = preferred;
  if (!replace_list(&s->cipher_list, s->peer_ciphers) ||
      !replace_list(&s->cipher_list_by_id, s->peer_ciphers)) {
    fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return false;
  }
  return true;
}

bool parse_extensions(SSL* s, CLIENTHELLO_MSG* hello) {
  return tls_parse_all_extensions(s, ext_context_client_hello, hello->pre_proc_exts, nullptr, 0,
                                  1) != 0;
}

bool parse_extended_master_secret(SSL* s, CLIENTHELLO_MSG* hello) {
  return tls_parse_extension(s, ext_index_extended_master_secret, ext_context_client_hello,
                             hello->pre_proc_exts, nullptr, 0) != 0;
}

// Steps after the version and suites are known; false after the fatal path.
bool decide(SSL* s, CLIENTHELLO_MSG* hello, stage_lists* lists, DOWNGRADE dgrd) {
  // Cleared first because a previous handshake may have left it at 1, and the steps below only
  // ever set it.
  s->hit = 0;
  if (!ssl_cache_cipherlist(s, &hello->ciphersuites, hello->isv2) ||
      !bytes_to_cipher_list(s, &hello->ciphersuites, &lists->ciphers, &lists->scsvs, hello->isv2,
                            1)) {
    return false;
  }
  if (!check_signalling_values(s, lists->scsvs)) return false;
  if (SSL_IS_TLS13(s) && !choose_tls13_suite(s, lists->ciphers)) return false;
  // The session lookup depends on it.
  if (!parse_extended_master_secret(s, hello)) return false;
  if (!find_session(s, hello)) return false;
  if (SSL_IS_TLS13(s)) {
    // TLS 1.3 echoes the client's session id in the ServerHello, whether or not a session was
    // resumed. The parser has already bounded the length.
    std::memcpy(s->tmp_session_id, hello->session_id, hello->session_id_len);
    s->tmp_session_id_len = hello->session_id_len;
  }
  // Below TLS 1.3 a resumed session brings its own suite, which the client must have offered
  // again.
  if (s->hit && !SSL_IS_TLS13(s) && !suite_listed(lists->ciphers, s->session->cipher->id)) {
    fail(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_REQUIRED_CIPHER_MISSING);
    return false;
  }
  // Null compression is mandatory in each hello; the SSL 2.0 form passes because its parser fills
  // in method 0.
  if (!compression_listed(hello, 0)) {
    fail(s, SSL_AD_DECODE_ERROR, SSL_R_NO_COMPRESSION_SPECIFIED);
    return false;
  }
  if ((s->options & SSL_OP_SAFARI_ECDHE_ECDSA_BUG) != 0) ssl_check_hello_fingerprint(s, hello);
  if (!parse_extensions(s, hello)) return false;
  // Made before the session-secret callback: ticket processing may need it.
  if (ssl_make_hello_random(s, 1, s->s3->server_random, SSL3_RANDOM_SIZE, dgrd) <= 0) {
    fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return false;
  }
  if (!s->hit && !run_session_secret_cb(s, lists)) return false;
  // Runs after the callback, which can turn a new session into a resumption.
  if (!choose_compression(s, hello)) return false;
  // In an ordinary resumption below TLS 1.3 the client's list is not kept and is freed with the
  // stage; otherwise s takes it over.
  if (!s->hit || SSL_IS_TLS13(s)) {
    if (lists->ciphers == nullptr) {
      fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return false;
    }
    sk_SSL_CIPHER_free(s->peer_ciphers);
    s->peer_ciphers = lists->ciphers;
    lists->ciphers = nullptr;
  }
  if (!s->hit) {
    const SSL_COMP* comp = s->s3->tmp.new_compression;
    // Kept with the session so that a later resumption can demand the same method in
    // choose_compression.
    s->session->compress_meth = comp != nullptr ? static_cast<std::uint32_t>(comp->id) : 0;
    if (!tls1_set_server_sigalgs(s)) return false;
  }
  return true;
}

}  // namespace

extern "C" int tls_early_post_process_client_hello(SSL* s) {
  CLIENTHELLO_MSG* hello = s->clienthello;
  const int cb = run_client_hello_cb(s);
  // A retry runs the whole stage again on the same record.
  if (cb == -1) return -1;
  stage_lists lists;
  DOWNGRADE dgrd = DOWNGRADE_NONE;
  bool ok = cb == 1;
  if (ok) {
    std::memcpy(s->s3->client_random, hello->random, SSL3_RANDOM_SIZE);
    ok = choose_version(s, hello, &dgrd) && decide(s, hello, &lists, dgrd);
  }
  sk_SSL_CIPHER_free(lists.ciphers);
  sk_SSL_CIPHER_free(lists.scsvs);
  // Success and failure both end the record's life; nothing may read it after this stage.
  clienthello_free(hello);
  s->clienthello = nullptr;
  return ok ? 1 : 0;
}
