// The server's answers to ClientHello: a DTLS HelloVerifyRequest, a TLS 1.3
// HelloRetryRequest, and ServerHello with the suite it chose.
#include <cstring>

#include "frame/callback.h"
#include "ssl/cert_local.h"
#include "ssl/d1_local.h"
#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/extensions_raw.h"
#include "ssl/statem/statem_clnt_local.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/statem/statem_version.h"
#include "ssl/statem/statem_version_local.h"
#include "ssl/t1_enc_local.h"
#include "ssl/t1_lib_local.h"
#include "tolvane/crypto.h"

namespace {

// Turns the server's answer to ClientHello into connection state. tls_process_server_hello reads
// the fixed fields, tells a HelloRetryRequest by its random, and either hands over to the retry
// path or settles version, resumption, session, suite, compression and extensions, in that order,
// because each step reads what earlier ones stored in the connection. The retry path stores its
// suite as well, and the later ServerHello is held to it. A HelloVerifyRequest only leaves a
// cookie behind. Failures return an error at once, with no rollback of fields already written.
constexpr const char* source_path = "ssl/statem/statem_clnt_serverhello";

// The random of a HelloRetryRequest.
constexpr unsigned char hello_retry_request_random[SSL3_RANDOM_SIZE] = {
    0xCF, 0x21, 0xAD, 0x74, 0xE5, 0x9A, 0x61, 0x11, 0xBE, 0x1D, 0x8C, 0x02, 0x1E, 0x65, 0xB8, 0x91,
    0xC2, 0xA2, 0x11, 0x16, 0x7A, 0xBB, 0x8C, 0x5E, 0x07, 0x9E, 0x09, 0xE2, 0xC8, 0xA8, 0x33, 0x9C};

constexpr std::size_t max_session_id_len = 32;
// Handshake keys, client, read.
constexpr int cc_handshake_client_read = 0x080 | 0x010 | 0x001;
// One type byte and three length bytes. init_num counts the body only, so this is added when a
// whole message is hashed.
constexpr std::size_t handshake_header_len = 4;

void fatal(SSL* s, int al, int func, int reason) { ssl_fatal(s, al, func, reason, source_path); }

// Frees the collected extensions on every path out.
struct collected_extensions {
  // Null until tls_collect_extensions fills it. For a HelloRetryRequest the list in
  // tls_process_server_hello stays null, and the retry function collects into one of its own.
  RAW_EXTENSION* list = nullptr;
  ~collected_extensions() { CRYPTO_free(list, source_path, __LINE__); }
};

// Looks the suite up by id among those offered. A missing list counts as empty, so the result is
// null and the caller rejects the suite.
const SSL_CIPHER* offered_by_id(SSL* s, std::uint32_t id) {
  STACK_OF(SSL_CIPHER)* offered = ssl_get_ciphers_by_id(s);
  const int n = offered == nullptr ? 0 : sk_SSL_CIPHER_num(offered);
  for (int i = 0; i < n; ++i) {
    const SSL_CIPHER* c = sk_SSL_CIPHER_value(offered, i);
    if (c->id == id) return c;
  }
  return nullptr;
}

// The low byte of digest_flags is the index of the handshake digest. TLS_AES_128_GCM_SHA256 and
// TLS_CHACHA20_POLY1305_SHA256 compare equal; TLS_AES_256_GCM_SHA384 differs from both.
bool same_handshake_digest(const SSL_CIPHER* a, const SSL_CIPHER* b) {
  return ssl_digest_by_index(static_cast<int>(a->digest_flags & 0xff)) ==
         ssl_digest_by_index(static_cast<int>(b->digest_flags & 0xff));
}

// The master secret a session-secret callback may supply for a ticket
// resumption; false after the fatal path.
bool run_session_secret_cb(SSL* s, const unsigned char* cipherchars) {
  SSL_SESSION* sess = s->session;
  // Passed in as the room in master_key and read back as the length written, which is why its
  // range is checked again after the call.
  int len = static_cast<int>(sizeof(sess->master_key));
  const SSL_CIPHER* preferred = nullptr;
  const int ok = frame::invoke_callback(
      s->ext.session_secret_cb, s, static_cast<void*>(sess->master_key), &len,
      static_cast<STACK_OF(SSL_CIPHER)*>(nullptr), &preferred, s->ext.session_secret_cb_arg);
  if (!ok || len <= 0 || len > static_cast<int>(sizeof(sess->master_key))) {
    fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_PROCESS_SERVER_HELLO, ERR_R_INTERNAL_ERROR);
    return false;
  }
  sess->master_key_length = static_cast<std::uint32_t>(len);
  // If the callback names no suite, the server's choice becomes the session's, so the comparison
  // in set_client_ciphersuite will match. A suite the callback does name must equal the server's
  // if the session is resumed.
  sess->cipher = preferred != nullptr ? preferred : s->method->get_cipher_by_char(cipherchars);
  return true;
}

bool sid_ctx_matches(const SSL* s) {
  const SSL_SESSION* sess = s->session;
  // Lengths are compared first, so the memcmp stays within both contexts. Two empty contexts
  // match.
  return s->sid_ctx_length == sess->sid_ctx_length &&
         std::memcmp(s->sid_ctx, sess->sid_ctx, s->sid_ctx_length) == 0;
}

// The session the answer leaves: resumed, or a fresh one with the
// server's id; false after an error.
bool settle_session(SSL* s, const unsigned char* session_id, std::size_t session_id_len) {
  constexpr int func = SSL_F_TLS_PROCESS_SERVER_HELLO;
  if (s->hit) {
    // A session made under one session id context must not be resumed under another, even if the
    // server agrees to it.
    if (!sid_ctx_matches(s)) {
      fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_ATTEMPT_TO_REUSE_SESSION_IN_DIFFERENT_CONTEXT);
      return false;
    }
    return true;
  }
  // An id here belongs to a session that was offered but not resumed. It counts as a miss and is
  // replaced, so the fields below go into a fresh session and do not overwrite the old one.
  if (s->session->session_id_length > 0) {
    ssl_session_stat_inc(s->session_ctx->stats.sess_miss);
    if (!ssl_get_new_session(s, 0)) return false;
  }
  s->session->ssl_version = s->version;
  // The id a TLS 1.3 server echoes is no session id.
  if (!SSL_IS_TLS13(s)) {
    // The copy relies on the caller having limited the length to max_session_id_len.
    s->session->session_id_length = static_cast<std::uint32_t>(session_id_len);
    if (session_id_len > 0) std::memcpy(s->session->session_id, session_id, session_id_len);
  }
  return true;
}

bool settle_compression(SSL* s, unsigned int compression) {
  constexpr int func = SSL_F_TLS_PROCESS_SERVER_HELLO;
  // A resumed session keeps its compression method. If it was stored with 0 and the server now
  // answers 1, the handshake fails here, before the method is even looked up.
  if (s->hit && compression != s->session->compress_meth) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_OLD_SESSION_COMPRESSION_ALGORITHM_NOT_RETURNED);
    return false;
  }
  // Zero means no compression. The pointer is cleared explicitly so that no method from an earlier
  // handshake remains.
  if (compression == 0) {
    s->s3->tmp.new_compression = nullptr;
    return true;
  }
  // Checked even though the server chose the method: a nonzero value is refused when compression
  // is not allowed on this connection.
  if (!ssl_allow_compression(s)) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_COMPRESSION_DISABLED);
    return false;
  }
  const SSL_COMP* comp = ssl_comp_find_by_id(s->ctx->comp_methods, static_cast<int>(compression));
  if (comp == nullptr) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_UNSUPPORTED_COMPRESSION_ALGORITHM);
    return false;
  }
  s->s3->tmp.new_compression = comp;
  return true;
}

// TLS 1.3 and HelloRetryRequest: no compression, and our legacy id echoed.
bool tls13_legacy_fields_ok(SSL* s, unsigned int compression, const unsigned char* session_id,
                            std::size_t session_id_len) {
  constexpr int func = SSL_F_TLS_PROCESS_SERVER_HELLO;
  if (compression != 0) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_INVALID_COMPRESSION_ALGORITHM);
    return false;
  }
  // The length test comes first, so memcmp reads no further than either id. Two empty ids pass
  // without a comparison.
  if (session_id_len != s->tmp_session_id_len ||
      (session_id_len != 0 && std::memcmp(session_id, s->tmp_session_id, session_id_len) != 0)) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_INVALID_SESSION_ID);
    return false;
  }
  return true;
}

}  // namespace

extern "C" MSG_PROCESS_RETURN dtls_process_hello_verify(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_DTLS_PROCESS_HELLO_VERIFY;
  PACKET cookie;
  unsigned int server_version = 0;
  // The server version is not checked: the ServerHello decides.
  if (!PACKET_get_net_2(pkt, &server_version) || !PACKET_get_length_prefixed_1(pkt, &cookie)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return MSG_PROCESS_ERROR;
  }
  // A 1-byte length always fits the buffer.
  s->d1->cookie_len = static_cast<std::uint32_t>(PACKET_remaining(&cookie));
  // The packet only points into the message, so the cookie is copied into the DTLS state, where it
  // outlives the buffer. An empty cookie is accepted and leaves a length of 0.
  PACKET_copy_bytes(&cookie, s->d1->cookie, s->d1->cookie_len);
  return MSG_PROCESS_FINISHED_READING;
}

// Accepts the suite the server named, given as two bytes. It is used for both HelloRetryRequest
// and ServerHello and reads s->version and s->hit, so for a ServerHello both must be settled
// first. new_cipher is written only after the checks have passed.
extern "C" int set_client_ciphersuite(SSL* s, const unsigned char* cipherchars) {
  constexpr int func = SSL_F_SET_CLIENT_CIPHERSUITE;
  const SSL_CIPHER* c = s->method->get_cipher_by_char(cipherchars);
  if (c == nullptr) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_UNKNOWN_CIPHER_RETURNED);
    return 0;
  }
  // Not offered, or not for the negotiated version.
  if (ssl_cipher_disabled(s, c, SSL_SECOP_CIPHER_CHECK, 1) || offered_by_id(s, c->id) == nullptr) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_WRONG_CIPHER_RETURNED);
    return 0;
  }
  // A HelloRetryRequest fixed the suite already.
  const SSL_CIPHER* chosen = s->s3->tmp.new_cipher;
  // Without this, a ServerHello could switch to another suite after the retry's transcript was
  // already hashed with the first one's digest.
  if (SSL_IS_TLS13(s) && chosen != nullptr && chosen->id != c->id) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_WRONG_CIPHER_RETURNED);
    return 0;
  }
  SSL_SESSION* sess = s->session;
  // Brings the id in line with the cipher pointer before the comparison. With no pointer, the
  // stored id is used as it is.
  if (sess->cipher != nullptr) sess->cipher_id = sess->cipher->id;
  if (s->hit && sess->cipher_id != c->id) {
    // TLS 1.3 binds a resumed session only to its digest, so a session made with
    // TLS_AES_128_GCM_SHA256 may continue with TLS_CHACHA20_POLY1305_SHA256. Earlier versions need
    // the identical suite.
    if (SSL_IS_TLS13(s)) {
      if (sess->cipher == nullptr || !same_handshake_digest(sess->cipher, c)) {
        fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_CIPHERSUITE_DIGEST_HAS_CHANGED);
        return 0;
      }
    } else {
      fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_OLD_SESSION_CIPHER_NOT_RETURNED);
      return 0;
    }
  }
  s->s3->tmp.new_cipher = c;
  return 1;
}

extern "C" MSG_PROCESS_RETURN tls_process_as_hello_retry_request(SSL* s, PACKET* extpkt) {
  constexpr int func = SSL_F_TLS_PROCESS_AS_HELLO_RETRY_REQUEST;
  // Keys installed for early data are no longer valid.
  EVP_CIPHER_CTX_free(s->enc_write_ctx);
  // Cleared because the context was just freed; a stale pointer would be used or freed again
  // later.
  s->enc_write_ctx = nullptr;

  collected_extensions exts;
  if (!tls_collect_extensions(s, extpkt, SSL_EXT_TLS1_3_HELLO_RETRY_REQUEST, &exts.list, nullptr,
                              1) ||
      !tls_parse_all_extensions(s, SSL_EXT_TLS1_3_HELLO_RETRY_REQUEST, exts.list, nullptr, 0, 1)) {
    return MSG_PROCESS_ERROR;
  }
  // Neither a cookie nor another group: the second ClientHello would not
  // change.
  if (s->ext.tls13_cookie_len == 0 && s->s3->tmp.pkey != nullptr) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_NO_CHANGE_FOLLOWING_HRR);
    return MSG_PROCESS_ERROR;
  }
  // The synthetic hash precedes the HelloRetryRequest in the transcript;
  // the driver left it out for that reason.
  if (!create_synthetic_message_hash(s, nullptr, 0, nullptr, 0)) return MSG_PROCESS_ERROR;
  const auto* msg = reinterpret_cast<const unsigned char*>(s->init_buf->data);
  // The buffer starts at the message header. A body of 84 bytes, for example, gives 84 + 4 = 88
  // bytes to hash.
  if (!ssl3_finish_mac(s, msg, s->init_num + handshake_header_len)) return MSG_PROCESS_ERROR;
  return MSG_PROCESS_FINISHED_READING;
}

extern "C" MSG_PROCESS_RETURN tls_process_server_hello(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_SERVER_HELLO;
  unsigned int server_version = 0;
  if (!PACKET_get_net_2(pkt, &server_version)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return MSG_PROCESS_ERROR;
  }
  bool hrr = false;
  // A retry looks like a TLS 1.2 ServerHello with one fixed random. The remaining length is tested
  // before memcmp so that a short message is not read past its end; such a message then fails in
  // the copy below. For a retry, server_random is not written.
  if (s->version == TLS1_3_VERSION && server_version == TLS1_2_VERSION &&
      PACKET_remaining(pkt) >= SSL3_RANDOM_SIZE &&
      std::memcmp(PACKET_data(pkt), hello_retry_request_random, SSL3_RANDOM_SIZE) == 0) {
    hrr = true;
    s->hello_retry_request = 1;
    PACKET_forward(pkt, SSL3_RANDOM_SIZE);
  } else if (!PACKET_copy_bytes(pkt, s->s3->server_random, SSL3_RANDOM_SIZE)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return MSG_PROCESS_ERROR;
  }

  PACKET session_id;
  if (!PACKET_get_length_prefixed_1(pkt, &session_id)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return MSG_PROCESS_ERROR;
  }
  const std::size_t session_id_len = PACKET_remaining(&session_id);
  // The length byte could say up to 255, but the session stores the id in a buffer meant for 32,
  // so this guards the later copy in settle_session.
  if (session_id_len > max_session_id_len) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_SSL3_SESSION_ID_TOO_LONG);
    return MSG_PROCESS_ERROR;
  }
  const unsigned char* session_id_bytes = PACKET_data(&session_id);

  const unsigned char* cipherchars = nullptr;
  unsigned int compression = 0;
  if (!PACKET_get_bytes(pkt, &cipherchars, 2) || !PACKET_get_1(pkt, &compression)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return MSG_PROCESS_ERROR;
  }

  PACKET extpkt;
  // An older server may leave out the extension block, and this is treated as an empty one. A
  // HelloRetryRequest has to carry the block, so the shortcut is closed to it.
  if (PACKET_remaining(pkt) == 0 && !hrr) {
    PACKET_null_init(&extpkt);
  } else if (!PACKET_as_length_prefixed_2(pkt, &extpkt)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_LENGTH);
    return MSG_PROCESS_ERROR;
  }

  collected_extensions exts;
  // The version is not known until the extensions have been seen, so both ServerHello contexts are
  // allowed at first. tls_validate_all_contexts narrows this down once the version is chosen.
  if (!hrr) {
    if (!tls_collect_extensions(s, &extpkt,
                                SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_3_SERVER_HELLO,
                                &exts.list, nullptr, 1) ||
        !ssl_choose_client_version(s, static_cast<int>(server_version), exts.list)) {
      return MSG_PROCESS_ERROR;
    }
  }

  // Comes after the version choice because SSL_IS_TLS13 depends on it. A retry is held to the same
  // rules.
  if ((SSL_IS_TLS13(s) || hrr) &&
      !tls13_legacy_fields_ok(s, compression, session_id_bytes, session_id_len)) {
    return MSG_PROCESS_ERROR;
  }
  if (hrr) {
    // The suite must be in place before the retry is processed, since the synthetic transcript
    // hash depends on its digest.
    if (!set_client_ciphersuite(s, cipherchars)) return MSG_PROCESS_ERROR;
    return tls_process_as_hello_retry_request(s, &extpkt);
  }

  const unsigned int context =
      SSL_IS_TLS13(s) ? SSL_EXT_TLS1_3_SERVER_HELLO : SSL_EXT_TLS1_2_SERVER_HELLO;
  if (!tls_validate_all_contexts(s, context, exts.list)) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_BAD_EXTENSION);
    return MSG_PROCESS_ERROR;
  }

  // Clears the result of an earlier handshake. Below, the psk extension decides in TLS 1.3 and the
  // session id in older versions.
  s->hit = 0;
  if (SSL_IS_TLS13(s)) {
    // Keys change after ServerHello: it must end its record.
    if (RECORD_LAYER_processed_read_pending(&s->rlayer)) {
      fatal(s, SSL_AD_UNEXPECTED_MESSAGE, func, SSL_R_NOT_ON_RECORD_BOUNDARY);
      return MSG_PROCESS_ERROR;
    }
    // Parsed ahead of the other extensions because settle_session needs to know whether the
    // session is resumed.
    if (!tls_parse_extension(s, TLSEXT_IDX_psk, SSL_EXT_TLS1_3_SERVER_HELLO, exts.list, nullptr,
                             0)) {
      return MSG_PROCESS_ERROR;
    }
  } else {
    if (s->version >= TLS1_VERSION && s->ext.session_secret_cb != nullptr &&
        s->session->ext.tick != nullptr && !run_session_secret_cb(s, cipherchars)) {
      return MSG_PROCESS_ERROR;
    }
    const SSL_SESSION* sess = s->session;
    // The same id coming back means the server resumes. An empty id is excluded, as otherwise two
    // zero lengths would match and a new session would pass for a resumed one.
    if (session_id_len != 0 && session_id_len == sess->session_id_length &&
        std::memcmp(session_id_bytes, sess->session_id, session_id_len) == 0) {
      s->hit = 1;
    }
  }

  if (!settle_session(s, session_id_bytes, session_id_len)) return MSG_PROCESS_ERROR;
  // Only a resumed session can fail here, because settle_session stamps the current version on the
  // others. A TLS 1.2 session answered with TLS 1.1 is such a case.
  if (s->session->ssl_version != s->version) {
    fatal(s, SSL_AD_PROTOCOL_VERSION, func, SSL_R_SSL_SESSION_VERSION_MISMATCH);
    return MSG_PROCESS_ERROR;
  }
  // Narrowed to the one negotiated version before the suite is checked, so that a suite from
  // another version counts as disabled.
  s->s3->tmp.min_ver = s->version;
  s->s3->tmp.max_ver = s->version;

  if (!set_client_ciphersuite(s, cipherchars) || !settle_compression(s, compression) ||
      !tls_parse_all_extensions(s, static_cast<int>(context), exts.list, nullptr, 0, 1)) {
    return MSG_PROCESS_ERROR;
  }

  if (SSL_IS_TLS13(s)) {
    // The handshake keys need the shared secret from the key share extension, so this must follow
    // the parsing. Only the read direction changes here.
    const SSL3_ENC_METHOD* enc = s->method->ssl3_enc;
    if (!enc->setup_key_block(s) || !enc->change_cipher_state(s, cc_handshake_client_read)) {
      return MSG_PROCESS_ERROR;
    }
  }
  // The server's flight goes on after ServerHello. The two retry answers return
  // MSG_PROCESS_FINISHED_READING instead, since the client has to send a new ClientHello.
  return MSG_PROCESS_CONTINUE_READING;
}
