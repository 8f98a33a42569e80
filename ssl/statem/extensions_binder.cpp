// The TLS 1.3 PSK binder: an HMAC, under a key derived from the PSK's early
// secret, over the transcript up to the binders of the ClientHello.
#include "crypto/err/err_raise.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/tls13_enc_local.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

constexpr const char* source_path = "ssl/statem/extensions_binder";

constexpr int alert_illegal_parameter = 47;
constexpr int alert_internal_error = 80;

constexpr std::int32_t hrr_pending = 1;

// Both labels are 10 characters.
constexpr unsigned char binder_labels[2][11] = {"res binder", "ext binder"};
// Each row has an eleventh byte for the literal's terminator. It has to stay out of the
// derivation, because counting it would give a different binder key.
constexpr std::size_t binder_label_len = 10;

// The default argument is evaluated where fatal is called, so the error carries the caller's line
// and not the one below.
void fatal(SSL* s, int alert, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert, SSL_F_TLS_PSK_DO_BINDER, reason, source_path, line);
}

// A client's external PSK that carries early data keeps its early secret on
// the connection, where the early keys are derived from.
unsigned char* early_secret_of(SSL* s, SSL_SESSION* sess, int external) {
  // The resumption session comes first for early data, so an external PSK qualifies only when that
  // session allows none: limits of 0 in s->session and 16384 in sess qualify, 1 and 16384 do not.
  const bool psk_for_early_data = external && s->early_data_state == SSL_EARLY_DATA_CONNECTING &&
                                  s->session->ext.max_early_data == 0 &&
                                  sess->ext.max_early_data > 0;
  // In the remaining case the secret goes into the PSK's own session, which leaves the one on the
  // connection untouched.
  if (s->server || !external || psk_for_early_data) return s->early_secret;
  return sess->early_secret;
}

// After a HelloRetryRequest the binder also covers the first ClientHello
// (as its message hash) and the HelloRetryRequest: all a client has
// buffered, the first two messages of a server's buffer.
bool hash_retry_transcript(SSL* s, EVP_MD_CTX* mctx) {
  const unsigned char* hdata = nullptr;
  const long hdatalen_l = BIO_get_mem_data(s->s3->handshake_buffer, &hdata);
  if (hdatalen_l <= 0) {
    fatal(s, alert_internal_error, SSL_R_BAD_HANDSHAKE_LENGTH);
    return false;
  }
  std::size_t hdatalen = static_cast<std::size_t>(hdatalen_l);
  if (s->server) {
    // A handshake message is a type byte, a 3-byte length and a body; two are stepped over. With a
    // 32-byte message hash (36 in all), an 84-byte HelloRetryRequest body (88) and a 512-byte
    // second ClientHello, 636 bytes are buffered, 512 remain and 124 get hashed.
    PACKET hashprefix;
    PACKET msg;
    if (!PACKET_buf_init(&hashprefix, hdata, hdatalen) || !PACKET_forward(&hashprefix, 1) ||
        !PACKET_get_length_prefixed_3(&hashprefix, &msg) || !PACKET_forward(&hashprefix, 1) ||
        !PACKET_get_length_prefixed_3(&hashprefix, &msg)) {
      fatal(s, alert_internal_error, ERR_R_INTERNAL_ERROR);
      return false;
    }
    // The current ClientHello is cut off here because the caller hashes its part up to the binders
    // itself.
    hdatalen -= PACKET_remaining(&hashprefix);
  }
  if (EVP_DigestUpdate(mctx, hdata, hdatalen) <= 0) {
    fatal(s, alert_internal_error, ERR_R_INTERNAL_ERROR);
    return false;
  }
  return true;
}

// Must not be copied: the destructor frees both pointers and wipes the keys on whichever return
// ends the computation.
struct binder_work {
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned char binderkey[EVP_MAX_MD_SIZE];
  unsigned char finishedkey[EVP_MAX_MD_SIZE];
  unsigned char tmpbinder[EVP_MAX_MD_SIZE];
  EVP_MD_CTX* mctx = nullptr;
  EVP_PKEY* mackey = nullptr;

  ~binder_work() {
    TOLVANE_cleanse(binderkey, sizeof(binderkey));
    TOLVANE_cleanse(finishedkey, sizeof(finishedkey));
    EVP_PKEY_free(mackey);
    EVP_MD_CTX_free(mctx);
  }
};

}  // namespace

// Answers 1 when the binder was written or matches, 0 only for a mismatch and -1 for other
// failures. With sign set, binderout needs room for one digest of md; otherwise binderin must hold
// that many bytes, as no length is passed to check it.
extern "C" int tls_psk_do_binder(SSL* s, const EVP_MD* md, const unsigned char* msgstart,
                                 std::size_t binderoffset, const unsigned char* binderin,
                                 unsigned char* binderout, SSL_SESSION* sess, int sign,
                                 int external) {
  const int hashsizei = EVP_MD_size(md);
  if (hashsizei < 0) {
    fatal(s, alert_internal_error, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  const auto hashsize = static_cast<std::size_t>(hashsizei);
  const unsigned char* label = binder_labels[external ? 1 : 0];

  unsigned char* early_secret = early_secret_of(s, sess, external);
  if (!tls13_generate_secret(s, md, nullptr, sess->master_key, sess->master_key_length,
                             early_secret)) {
    return -1;
  }

  binder_work w;
  w.mctx = EVP_MD_CTX_new();
  unsigned int emptylen = 0;
  // No update comes between init and final: the binder key is derived over the hash of an empty
  // transcript.
  if (w.mctx == nullptr || EVP_DigestInit_ex(w.mctx, md, nullptr) <= 0 ||
      EVP_DigestFinal_ex(w.mctx, w.hash, &emptylen) <= 0) {
    fatal(s, alert_internal_error, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  if (!tls13_hkdf_expand(s, md, early_secret, label, binder_label_len, w.hash, hashsize,
                         w.binderkey, hashsize, 1) ||
      !tls13_derive_finishedkey(s, md, w.binderkey, w.finishedkey, hashsize)) {
    return -1;
  }

  // The context was finalised above and needs a fresh start. From here w.hash is reused for the
  // transcript, which is fine once the binder key exists.
  if (EVP_DigestInit_ex(w.mctx, md, nullptr) <= 0) {
    fatal(s, alert_internal_error, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  if (s->hello_retry_request == hrr_pending && !hash_retry_transcript(s, w.mctx)) return -1;
  // Stopping at binderoffset keeps the binder from covering itself.
  if (EVP_DigestUpdate(w.mctx, msgstart, binderoffset) <= 0 ||
      EVP_DigestFinal_ex(w.mctx, w.hash, nullptr) <= 0) {
    fatal(s, alert_internal_error, ERR_R_INTERNAL_ERROR);
    return -1;
  }

  w.mackey = EVP_PKEY_new_raw_private_key(EVP_PKEY_HMAC, nullptr, w.finishedkey, hashsize);
  if (w.mackey == nullptr) {
    fatal(s, alert_internal_error, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  // When verifying, the result goes to a scratch buffer so that it can be compared with the
  // received binder.
  unsigned char* binder = sign ? binderout : w.tmpbinder;
  std::size_t bindersize = hashsize;
  if (EVP_DigestSignInit(w.mctx, nullptr, md, nullptr, w.mackey) <= 0 ||
      EVP_DigestSignUpdate(w.mctx, w.hash, hashsize) <= 0 ||
      EVP_DigestSignFinal(w.mctx, binder, &bindersize) <= 0 || bindersize != hashsize) {
    fatal(s, alert_internal_error, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  if (sign) return 1;
  // The comparison takes the same time wherever the bytes differ.
  if (CRYPTO_memcmp(binderin, binder, hashsize) != 0) {
    fatal(s, alert_illegal_parameter, SSL_R_BINDER_DOES_NOT_VERIFY);
    return 0;
  }
  return 1;
}
