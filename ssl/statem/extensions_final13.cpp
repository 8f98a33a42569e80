// The finalisers of the TLS 1.3 extensions: the required ones, the key
// share's HelloRetryRequest decision, and whether early data is accepted.
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_clienthello.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/t1_groups_local.h"
#include "ssl/tls13_enc_local.h"
#include "tolvane/err.h"

namespace {

// Settles, once a message's extensions are parsed, which absences are fatal, whether the server
// must ask for another key share and whether early data is read. State passes through the SSL
// object, chiefly hello_retry_request, s3->group_id and ext.early_data. Finalisers run in table
// order and early data depends on it: final_key_share in slot 19 may request a retry, which
// final_early_data in slot 22 takes as a reason to reject. A return of 0 stops the parsing of the
// message with failure.
constexpr const char* source_path = "ssl/statem/extensions_final13";

constexpr int alert_handshake_failure = 40;
constexpr int alert_illegal_parameter = 47;
constexpr int alert_internal_error = 80;
constexpr int alert_missing_extension = 109;

// ext.psk_kex_mode: PSK alone, PSK with (EC)DHE.
constexpr std::int32_t psk_mode_ke = 0x1;
// The modes are separate bits, so a value of 3 passes the tests for both.
constexpr std::int32_t psk_mode_ke_dhe = 0x2;

// hello_retry_request: none, to be sent, sent.
constexpr std::int32_t hrr_none = 0;
constexpr std::int32_t hrr_pending = 1;
constexpr std::int32_t hrr_complete = 2;

constexpr std::int32_t flags_stateless = 0x800;

// The read keys of early data on a server.
constexpr int change_early_server_read = 0x61;

// The default argument is evaluated at the call, so the reported line is the caller's, not this
// helper's.
void fatal(SSL* s, int alert, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert, func, reason, source_path, line);
}

bool stateless_without_cookie(const SSL* s) {
  return (s->s3->flags & flags_stateless) != 0 && !s->ext.cookieok;
}

// A stateless server answers every first ClientHello with a
// HelloRetryRequest that carries the cookie.
int request_stateless_retry(SSL* s) {
  // TLS 1.3 allows one HelloRetryRequest per handshake, so a retry already pending or complete
  // cannot be followed by another.
  if (s->hello_retry_request != hrr_none) {
    fatal(s, alert_internal_error, SSL_F_FINAL_KEY_SHARE, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  s->hello_retry_request = hrr_pending;
  return 1;
}

// The first of this side's groups that the client offers and that is
// allowed; false when there is none.
bool choose_retry_group(SSL* s, std::uint16_t* group) {
  const std::uint16_t* own = nullptr;
  std::size_t own_len = 0;
  const std::uint16_t* peer = nullptr;
  std::size_t peer_len = 0;
  tls1_get_supported_groups(s, &own, &own_len);
  tls1_get_peer_groups(s, &peer, &peer_len);
  // This side's order decides: own groups 29, 23 against a peer list of 23, 29 give 29, if it is
  // allowed.
  for (std::size_t i = 0; i < own_len; ++i) {
    if (check_in_list(s, own[i], peer, peer_len, 1)) {
      *group = own[i];
      return true;
    }
  }
  return false;
}

int final_key_share_client(SSL* s, int sent) {
  if (sent) return 1;
  // Only a resumption with PSK alone goes without a key exchange.
  if (!s->hit || (s->ext.psk_kex_mode & psk_mode_ke) == 0) {
    fatal(s, alert_missing_extension, SSL_F_FINAL_KEY_SHARE, SSL_R_NO_SUITABLE_KEY_SHARE);
    return 0;
  }
  // The key schedule needs a handshake secret even without (EC)DHE; null with length 0 means there
  // is no shared secret to mix in.
  if (!tls13_generate_handshake_secret(s, nullptr, 0)) {
    fatal(s, alert_internal_error, SSL_F_FINAL_KEY_SHARE, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

int final_key_share_server(SSL* s, int sent) {
  if (s->s3->peer_tmp != nullptr) {
    if (stateless_without_cookie(s)) return request_stateless_retry(s);
  } else {
    // A retry helps only if key_share came without a usable share and the handshake is not a
    // resumption limited to PSK alone.
    if (s->hello_retry_request == hrr_none && sent &&
        (!s->hit || (s->ext.psk_kex_mode & psk_mode_ke_dhe) != 0)) {
      std::uint16_t group = 0;
      if (choose_retry_group(s, &group)) {
        s->s3->group_id = group;
        s->hello_retry_request = hrr_pending;
        // Returning here keeps the state at pending; falling through would mark the retry complete
        // before it was sent.
        return 1;
      }
    }
    if (!s->hit || (s->ext.psk_kex_mode & psk_mode_ke) == 0) {
      fatal(s, sent ? alert_handshake_failure : alert_missing_extension, SSL_F_FINAL_KEY_SHARE,
            SSL_R_NO_SUITABLE_KEY_SHARE);
      return 0;
    }
    if (stateless_without_cookie(s)) return request_stateless_retry(s);
  }
  // Without a stateless retry, a first hello moves the state from 0 to 1 above, and the next
  // acceptable one moves it from 1 to 2 here.
  if (s->hello_retry_request == hrr_pending) s->hello_retry_request = hrr_complete;
  return 1;
}

bool early_data_acceptable(SSL* s) {
  if (s->max_early_data == 0 || !s->hit || s->early_data_state != SSL_EARLY_DATA_ACCEPTING ||
      !s->ext.early_data_ok || s->hello_retry_request != hrr_none) {
    return false;
  }
  // The application is asked last, after all other conditions hold; with no callback set, the
  // answer is yes.
  return s->allow_early_data_cb == nullptr ||
         frame::invoke_callback(s->allow_early_data_cb, s, s->allow_early_data_cb_data) != 0;
}

}  // namespace

extern "C" {

int final_sig_algs(SSL* s, unsigned int, int sent) {
  if (!sent && SSL_IS_TLS13(s) && !s->hit) {
    fatal(s, alert_missing_extension, SSL_F_FINAL_SIG_ALGS, SSL_R_MISSING_SIGALGS_EXTENSION);
    return 0;
  }
  return 1;
}

int final_key_share(SSL* s, unsigned int context, int sent) {
  if (!SSL_IS_TLS13(s) || (context & SSL_EXT_TLS1_3_HELLO_RETRY_REQUEST) != 0) return 1;
  return s->server ? final_key_share_server(s, sent) : final_key_share_client(s, sent);
}

int final_early_data(SSL* s, unsigned int context, int sent) {
  if (!sent) return 1;
  if (!s->server) {
    // The server may not accept early data in EncryptedExtensions when early_data_ok is unset on
    // this client.
    if (context == SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS && !s->ext.early_data_ok) {
      fatal(s, alert_illegal_parameter, SSL_F_FINAL_EARLY_DATA, SSL_R_BAD_EARLY_DATA);
      return 0;
    }
    return 1;
  }
  if (!early_data_acceptable(s)) {
    // Rejection is not an error: the handshake goes on without early data.
    s->ext.early_data = SSL_EARLY_DATA_REJECTED;
    return 1;
  }
  s->ext.early_data = SSL_EARLY_DATA_ACCEPTED;
  return tls13_change_cipher_state(s, change_early_server_read);
}

int final_psk(SSL* s, unsigned int, int sent) {
  if (s->server && sent && s->clienthello != nullptr &&
      !s->clienthello->pre_proc_exts[TLSEXT_IDX_psk_kex_modes].present) {
    fatal(s, alert_missing_extension, SSL_F_FINAL_PSK, SSL_R_MISSING_PSK_KEX_MODES_EXTENSION);
    return 0;
  }
  return 1;
}

}  // extern "C"
