// The client's write side: which message it sends next, the work before
// and after each one, and the builder of each.
#include "ssl/record/record_dtls.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_clnt_local.h"
#include "ssl/statem/statem_clnt_msg.h"
#include "ssl/statem/statem_dtls.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/t1_enc_local.h"
#include "ssl/tls13_enc_local.h"

namespace {

// Steers the sending half of a client handshake through s->statem.hand_state. The transition
// functions pick the next state, pre-work prepares it, the construct hook names a builder and
// message type, and post-work flushes or switches keys once the message is written. TLS 1.3 has
// its own transition table, entered from the general one; the other hooks serve all versions and
// test the version or the early-data state where it matters. A step that cannot finish returns
// with the state unchanged, so that the same step can be resumed.
constexpr const char* source_path = "ssl/statem/statem_clnt_write";

constexpr int mt_client_hello = 1;
constexpr int mt_end_of_early_data = 5;
constexpr int mt_certificate = 11;
constexpr int mt_certificate_verify = 15;
constexpr int mt_client_key_exchange = 16;
constexpr int mt_finished = 20;
constexpr int mt_key_update = 24;
constexpr int mt_next_proto = 67;
// Not a handshake type: the value does not fit the one-byte type field, so it cannot collide with
// one. The DTLS framing compares it with SSL3_MT_CHANGE_CIPHER_SPEC, so the two must stay equal.
constexpr int mt_change_cipher_spec = 0x101;

// Key switches: which keys, whose side, which direction.
constexpr int cc_write = 0x002;
constexpr int cc_client = 0x010;
constexpr int cc_early = 0x040;
// The flags are or-ed together: early client write keys are 0x040 | 0x010 | 0x002 = 0x052,
// application ones 0x112.
constexpr int cc_application = 0x100;

// With this value of post_handshake_auth a CertificateRequest read after the handshake is
// answered, and the Finished that ends the answer leaves the write keys alone.
constexpr int pha_requested = 4;
// s3->flags: the client CertificateVerify is skipped.
constexpr int flag_skip_cert_verify = 0x10;

WRITE_TRAN internal_error(SSL* s, int func) {
  ssl_fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, source_path);
  return WRITE_TRAN_ERROR;
}

// Stores the state before returning, because the hooks that run next switch on it.
// WRITE_TRAN_FINISHED, in contrast, is returned with the state untouched: there is nothing more to
// write for now.
WRITE_TRAN go(SSL* s, int state) {
  s->statem.hand_state = state;
  return WRITE_TRAN_CONTINUE;
}

bool middlebox(const SSL* s) { return (s->options & SSL_OP_ENABLE_MIDDLEBOX_COMPAT) != 0; }

// Any nonzero cert_req means the server asked, and a request must be answered with a Certificate
// message even if its list is empty.
int certificate_or_finished(const SSL* s) {
  return s->s3->tmp.cert_req != 0 ? HS_WRITE_CLIENT_CERTIFICATE : HS_CLIENT_WRITE_FINISHED;
}

// Both conditions count: with max_early_data at 0 the ClientHello is flushed as usual and no early
// keys are made, although the transition tests early_data_state alone.
bool sends_early_data(const SSL* s) {
  return s->early_data_state == SSL_EARLY_DATA_CONNECTING && s->max_early_data > 0;
}

// Goes through the negotiated version's method. Early keys call tls13_change_cipher_state directly
// instead, as no version is negotiated at that point.
bool change_keys(SSL* s, int which) {
  return s->method->ssl3_enc->change_cipher_state(s, which) != 0;
}

// The classic ChangeCipherSpec: the negotiated suite into the session and
// the client's write keys into use.
WORK_STATE after_change_cipher_spec(SSL* s) {
  // In TLS 1.3, and before a second ClientHello, this message is there for compatibility only and
  // must not touch any key.
  if (SSL_IS_TLS13(s) || s->hello_retry_request == 1) return WORK_FINISHED_CONTINUE;
  if (sends_early_data(s)) {
    // The compatibility ChangeCipherSpec before early data.
    return tls13_change_cipher_state(s, cc_early | cc_client | cc_write) ? WORK_FINISHED_CONTINUE
                                                                         : WORK_ERROR;
  }
  s->session->cipher = s->s3->tmp.new_cipher;
  const SSL_COMP* comp = s->s3->tmp.new_compression;
  // Without a compression method the session records 0, the id of null compression.
  s->session->compress_meth = comp == nullptr ? 0 : static_cast<std::uint32_t>(comp->id);
  const SSL3_ENC_METHOD* enc = s->method->ssl3_enc;
  // The key block must exist before write keys can be cut from it; the short circuit keeps that
  // order.
  if (!enc->setup_key_block(s) || !change_keys(s, SSL3_CHANGE_CIPHER_CLIENT_WRITE)) {
    return WORK_ERROR;
  }
  // Only after the switch has succeeded, since the new numbering belongs to the new keys.
  if (SSL_IS_DTLS(s)) dtls1_reset_seq_numbers(s, cc_write);
  return WORK_FINISHED_CONTINUE;
}

}  // namespace

// Entered once the version is known to be TLS 1.3, so the ClientHello states have no case here.
// With a certificate, the compatibility mode and no early data or retry, the path from
// HS_CLIENT_READ_FINISHED is ChangeCipherSpec, Certificate, CertificateVerify, Finished, HS_OK.
extern "C" WRITE_TRAN tolv_statem_client13_write_transition(SSL* s) {
  constexpr int func = SSL_F_TOLV_STATEM_CLIENT13_WRITE_TRANSITION;
  switch (s->statem.hand_state) {
    case HS_READ_CERTIFICATE_REQUEST:
      if (s->post_handshake_auth == pha_requested) return go(s, HS_WRITE_CLIENT_CERTIFICATE);
      // Otherwise only after our close_notify, when nothing is answered.
      if ((s->shutdown & SSL_SENT_SHUTDOWN) != 0) return go(s, HS_OK);
      return internal_error(s, func);
    case HS_CLIENT_READ_FINISHED:
      // Early data was begun, so its end is settled first. This test precedes the compatibility
      // one because in that mode a ChangeCipherSpec already went out ahead of the early data.
      if (s->early_data_state == SSL_EARLY_DATA_WRITE_RETRY ||
          s->early_data_state == SSL_EARLY_DATA_FINISHED_WRITING) {
        return go(s, HS_PENDING_EARLY_DATA_END);
      }
      // After a HelloRetryRequest the ChangeCipherSpec was sent before the second ClientHello and
      // is not repeated.
      if (middlebox(s) && s->hello_retry_request == 0) {
        return go(s, HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC);
      }
      return go(s, certificate_or_finished(s));
    case HS_PENDING_EARLY_DATA_END:
      // A server that did not accept early data does not expect its end marker.
      if (s->ext.early_data == SSL_EARLY_DATA_ACCEPTED) return go(s, HS_WRITE_END_OF_EARLY_DATA);
      return go(s, certificate_or_finished(s));
    case HS_WRITE_END_OF_EARLY_DATA:
    case HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC:
      return go(s, certificate_or_finished(s));
    case HS_WRITE_CLIENT_CERTIFICATE:
      // CertificateVerify proves possession of the key behind a certificate that was sent, so it
      // follows only when cert_req is 1; other values go straight to Finished.
      return go(s, s->s3->tmp.cert_req == 1 ? HS_WRITE_CLIENT_CERTIFICATE_VERIFY
                                            : HS_CLIENT_WRITE_FINISHED);
    case HS_WRITE_CLIENT_CERTIFICATE_VERIFY:
      return go(s, HS_CLIENT_WRITE_FINISHED);
    case HS_READ_SESSION_TICKET:
    case HS_CLIENT_WRITE_FINISHED:
    case HS_WRITE_CLIENT_KEY_UPDATE:
    case HS_READ_SERVER_KEY_UPDATE:
      return go(s, HS_OK);
    case HS_OK:
      // A key update read from the server passes through HS_OK too, so a reply left pending in
      // key_update is picked up here.
      if (s->key_update != SSL_KEY_UPDATE_NONE) return go(s, HS_WRITE_CLIENT_KEY_UPDATE);
      return WRITE_TRAN_FINISHED;
    default:
      return internal_error(s, func);
  }
}

// A full handshake runs from HS_READ_SERVER_DONE through the optional Certificate, key exchange,
// optional CertificateVerify, ChangeCipherSpec and optional next protocol to Finished, then waits.
// A resumption starts at HS_READ_FINISHED's client state with ChangeCipherSpec and ends in HS_OK
// after Finished.
extern "C" WRITE_TRAN tolv_statem_client_write_transition(SSL* s) {
  if (SSL_IS_TLS13(s)) return tolv_statem_client13_write_transition(s);
  switch (s->statem.hand_state) {
    case HS_OK:
      // Without a renegotiation the server speaks next.
      if (s->renegotiate == 0) return WRITE_TRAN_FINISHED;
      return go(s, HS_WRITE_CLIENT_HELLO);
    case HS_BEFORE:
    case HS_READ_HELLO_VERIFY_REQUEST:
      return go(s, HS_WRITE_CLIENT_HELLO);
    case HS_READ_HELLO_REQUEST:
      if (ssl3_run_pending_renegotiation(s, 1)) {
        if (!tls_setup_handshake(s)) return WRITE_TRAN_ERROR;
        return go(s, HS_WRITE_CLIENT_HELLO);
      }
      // Not now: wait for a more convenient moment.
      return go(s, HS_OK);
    case HS_WRITE_CLIENT_HELLO:
      // With early data the client does not stop to wait for the ServerHello.
      if (s->early_data_state == SSL_EARLY_DATA_CONNECTING) {
        return go(s, middlebox(s) ? HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC : HS_EARLY_DATA);
      }
      return WRITE_TRAN_FINISHED;
    case HS_EARLY_DATA:
      return WRITE_TRAN_FINISHED;
    case HS_READ_SERVER_HELLO:
      // Only right after a HelloRetryRequest: the version is not switched yet.
      if (middlebox(s) && s->early_data_state != SSL_EARLY_DATA_FINISHED_WRITING) {
        return go(s, HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC);
      }
      // Without the compatibility mode, or when early data already brought a ChangeCipherSpec, the
      // second ClientHello goes out directly.
      return go(s, HS_WRITE_CLIENT_HELLO);
    case HS_READ_SERVER_DONE:
      return go(
          s, s->s3->tmp.cert_req != 0 ? HS_WRITE_CLIENT_CERTIFICATE : HS_WRITE_CLIENT_KEY_EXCHANGE);
    case HS_WRITE_CLIENT_CERTIFICATE:
      return go(s, HS_WRITE_CLIENT_KEY_EXCHANGE);
    case HS_WRITE_CLIENT_KEY_EXCHANGE:
      if (s->s3->tmp.cert_req == 1 && (s->s3->flags & flag_skip_cert_verify) == 0) {
        return go(s, HS_WRITE_CLIENT_CERTIFICATE_VERIFY);
      }
      return go(s, HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC);
    case HS_WRITE_CLIENT_CERTIFICATE_VERIFY:
      return go(s, HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC);
    case HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC:
      // The compatibility ChangeCipherSpec before the second ClientHello.
      if (s->hello_retry_request == 1) return go(s, HS_WRITE_CLIENT_HELLO);
      if (s->early_data_state == SSL_EARLY_DATA_CONNECTING) return go(s, HS_EARLY_DATA);
      // Sent between ChangeCipherSpec and Finished, the chosen protocol is encrypted and still
      // covered by the Finished.
      if (!SSL_IS_DTLS(s) && s->s3->npn_seen) return go(s, HS_WRITE_NEXT_PROTO);
      return go(s, HS_CLIENT_WRITE_FINISHED);
    case HS_WRITE_NEXT_PROTO:
      return go(s, HS_CLIENT_WRITE_FINISHED);
    case HS_CLIENT_WRITE_FINISHED:
      // A full handshake waits for the server's ticket, ChangeCipherSpec and Finished.
      if (s->hit) return go(s, HS_OK);
      return WRITE_TRAN_FINISHED;
    case HS_CLIENT_READ_FINISHED:
      // In a resumption the server finishes first, so the client still owes its own
      // ChangeCipherSpec and Finished.
      return go(s, s->hit ? HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC : HS_OK);
    default:
      return internal_error(s, SSL_F_TOLV_STATEM_CLIENT_WRITE_TRANSITION);
  }
}

extern "C" WORK_STATE tolv_statem_client_pre_work(SSL* s, WORK_STATE wst) {
  switch (s->statem.hand_state) {
    case HS_WRITE_CLIENT_HELLO:
      s->shutdown = 0;
      // Every DTLS ClientHello starts the transcript afresh.
      if (SSL_IS_DTLS(s) && !ssl3_init_finished_mac(s)) return WORK_ERROR;
      return WORK_FINISHED_CONTINUE;
    case HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC:
      // The last flight of a resumption is not retransmitted unless needed.
      if (SSL_IS_DTLS(s) && s->hit) s->statem.use_timer = 0;
      return WORK_FINISHED_CONTINUE;
    case HS_PENDING_EARLY_DATA_END:
      if (s->early_data_state == SSL_EARLY_DATA_FINISHED_WRITING ||
          s->early_data_state == SSL_EARLY_DATA_NONE) {
        return WORK_FINISHED_CONTINUE;
      }
      // The application may still write early data: pause here.
      return tls_finish_handshake(s, wst, 0, 1);
    case HS_EARLY_DATA:
      return tls_finish_handshake(s, wst, 0, 1);
    case HS_OK:
      // HS_OK is the real end and passes 1 where the two early-data pauses pass 0, because their
      // handshake still goes on.
      return tls_finish_handshake(s, wst, 1, 1);
    default:
      return WORK_FINISHED_CONTINUE;
  }
}

// A blocked flush returns WORK_MORE_A or WORK_MORE_B and the hook runs again from the top, so key
// changes stand after the flush and happen once.
extern "C" WORK_STATE tolv_statem_client_post_work(SSL* s, WORK_STATE /*wst*/) {
  s->init_num = 0;
  switch (s->statem.hand_state) {
    case HS_WRITE_CLIENT_HELLO:
      // The ClientHello is not flushed in this branch, so it can leave together with the early
      // data.
      if (sends_early_data(s)) {
        // Early keys before any version is chosen; with the compatibility
        // mode they wait for the ChangeCipherSpec.
        if (!middlebox(s) && !tls13_change_cipher_state(s, cc_early | cc_client | cc_write)) {
          return WORK_ERROR;
        }
      } else if (statem_flush(s) != 1) {
        return WORK_MORE_A;
      }
      if (SSL_IS_DTLS(s)) s->first_packet = 1;
      return WORK_FINISHED_CONTINUE;
    case HS_WRITE_END_OF_EARLY_DATA:
      // After a HelloRetryRequest the client may write in plaintext again.
      EVP_CIPHER_CTX_free(s->enc_write_ctx);
      s->enc_write_ctx = nullptr;
      return WORK_FINISHED_CONTINUE;
    case HS_WRITE_CLIENT_KEY_EXCHANGE:
      return tls_client_key_exchange_post_work(s) ? WORK_FINISHED_CONTINUE : WORK_ERROR;
    case HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC:
      return after_change_cipher_spec(s);
    case HS_CLIENT_WRITE_FINISHED:
      if (statem_flush(s) != 1) return WORK_MORE_B;
      if (SSL_IS_TLS13(s)) {
        if (!tls13_save_handshake_digest_for_pha(s)) return WORK_ERROR;
        // After post-handshake authentication the application write keys are already in use and
        // must not be installed a second time.
        if (s->post_handshake_auth != pha_requested &&
            !change_keys(s, cc_application | cc_client | cc_write)) {
          return WORK_ERROR;
        }
      }
      return WORK_FINISHED_CONTINUE;
    case HS_WRITE_CLIENT_KEY_UPDATE:
      if (statem_flush(s) != 1) return WORK_MORE_A;
      // The KeyUpdate itself still travels under the old keys; the next ones take over only after
      // it.
      return tls13_update_key(s, 1) ? WORK_FINISHED_CONTINUE : WORK_ERROR;
    default:
      return WORK_FINISHED_CONTINUE;
  }
}

namespace {

// The state's builder and the message type it writes.
int builder(confunc_f* out, confunc_f fn, int* mt, int type) {
  *out = fn;
  *mt = type;
  return 1;
}

}  // namespace

// Only selects the builder, it does not call it. HS_PENDING_EARLY_DATA_END succeeds with a null
// builder, meaning no message; HS_EARLY_DATA and HS_OK have no case and would end in the fatal
// default.
extern "C" int tolv_statem_client_construct_message(SSL* s, WPACKET* /*pkt*/, confunc_f* confunc,
                                                    int* mt) {
  switch (s->statem.hand_state) {
    case HS_WRITE_CLIENT_HELLO:
      return builder(confunc, tls_construct_client_hello, mt, mt_client_hello);
    case HS_WRITE_CLIENT_CERTIFICATE:
      return builder(confunc, tls_construct_client_certificate, mt, mt_certificate);
    case HS_WRITE_CLIENT_KEY_EXCHANGE:
      return builder(confunc, tls_construct_client_key_exchange, mt, mt_client_key_exchange);
    case HS_WRITE_CLIENT_CERTIFICATE_VERIFY:
      return builder(confunc, tls_construct_cert_verify, mt, mt_certificate_verify);
    case HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC:
      return builder(
          confunc,
          SSL_IS_DTLS(s) ? dtls_construct_change_cipher_spec : tls_construct_change_cipher_spec, mt,
          mt_change_cipher_spec);
    case HS_WRITE_NEXT_PROTO:
      return builder(confunc, tls_construct_next_proto, mt, mt_next_proto);
    case HS_CLIENT_WRITE_FINISHED:
      return builder(confunc, tls_construct_finished, mt, mt_finished);
    case HS_WRITE_CLIENT_KEY_UPDATE:
      return builder(confunc, tls_construct_key_update, mt, mt_key_update);
    case HS_PENDING_EARLY_DATA_END:
      *confunc = nullptr;
      *mt = SSL3_MT_NONE;
      return 1;
    case HS_WRITE_END_OF_EARLY_DATA:
      return builder(confunc, tls_construct_end_of_early_data, mt, mt_end_of_early_data);
    default:
      ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TOLV_STATEM_CLIENT_CONSTRUCT_MESSAGE,
                SSL_R_BAD_HANDSHAKE_STATE, source_path);
      return 0;
  }
}
