// TLS 1.3 traffic keys: the pending suite, each change of keys with its
// secrets, key-log lines and Finished keys, and the key update.
#include <cstring>
#include <string_view>

#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/ssl_keylog.h"
#include "ssl/t1_enc_local.h"
#include "ssl/tls13_enc_local.h"

namespace {

// Derives the secrets, keys and IVs of a TLS 1.3 connection and installs them in the read or write
// cipher context. tls13_setup_key_block records the negotiated cipher, which later key changes
// read; the client's early keys take theirs from the session or the PSK session instead.
// tls13_change_cipher_state handles one direction and stage per call and leaves hashes and traffic
// secrets on the connection for the calls after it. tls13_update_key replaces an application
// secret with its successor. Both meet in derive_secret_key_and_iv.
constexpr const char* source_path = "ssl/tls13_enc_keys";

constexpr int alert_internal_error = 80;
constexpr int enc_write_state_valid = 0;
constexpr int enc_write_state_invalid = 1;
constexpr int enc_write_state_write_plain_alerts = 2;
// early_data_state: a client writing early data.
constexpr int early_data_connecting = 2;
constexpr int ccm_iv_len = 12;
constexpr int tls13_version = 0x304;

// The default argument is evaluated at the call, so the error carries the caller's line and not
// this one.
void fatal(SSL* s, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert_internal_error, func, reason, source_path, line);
}

// The suite whose encryption bits tell a CCM cipher's tag length.
const SSL_CIPHER* ccm_suite(const SSL* s) {
  // Early keys can be set up before a suite is negotiated, hence the fallback to the session and
  // then to the PSK session. The result can still be null, and the caller must check it.
  if (s->s3->tmp.new_cipher != nullptr) return s->s3->tmp.new_cipher;
  if (s->session != nullptr && s->session->cipher != nullptr) return s->session->cipher;
  if (s->psksession != nullptr) return s->psksession->cipher;
  return nullptr;
}

// The traffic secret for `label`, and the key and IV made from it set up
// in `ciph_ctx`.
int derive_secret_key_and_iv(SSL* s, int sending, const EVP_MD* md, const EVP_CIPHER* ciph,
                             const unsigned char* insecret, const unsigned char* hash,
                             const char* label, std::size_t labellen, unsigned char* secret,
                             unsigned char* iv, EVP_CIPHER_CTX* ciph_ctx) {
  const int hashleni = EVP_MD_size(md);
  // A negative size must be caught before the conversion to size_t turns it into a huge length.
  if (hashleni < 0) {
    fatal(s, SSL_F_DERIVE_SECRET_KEY_AND_IV, ERR_R_EVP_LIB);
    return 0;
  }
  const auto hashlen = static_cast<std::size_t>(hashleni);
  // First link of the chain from insecret to traffic secret to key and IV. The traffic secret is
  // as long as the digest, 32 bytes with SHA-256, and stays in the caller's buffer to be stored or
  // logged.
  if (!tls13_hkdf_expand(s, md, insecret, label_bytes(label), labellen, hash, hashlen, secret,
                         hashlen, 1)) {
    return 0;
  }

  const auto keylen = static_cast<std::size_t>(EVP_CIPHER_key_length(ciph));
  std::size_t ivlen = 0;
  int taglen = 0;
  if (EVP_CIPHER_mode(ciph) == EVP_CIPH_CCM_MODE) {
    const SSL_CIPHER* suite = ccm_suite(s);
    if (suite == nullptr) {
      fatal(s, SSL_F_DERIVE_SECRET_KEY_AND_IV, ERR_R_EVP_LIB);
      return 0;
    }
    ivlen = ccm_iv_len;
    // A suite with one of the CCM8 bits gets an 8-byte tag, other CCM suites get 16. Outside CCM
    // taglen stays 0 and the tag control below is skipped.
    taglen = (suite->enc_mask & (SSL_AES128CCM8 | SSL_AES256CCM8)) != 0 ? 8 : 16;
  } else {
    ivlen = static_cast<std::size_t>(EVP_CIPHER_iv_length(ciph));
  }

  unsigned char key[EVP_MAX_KEY_LENGTH];
  int ok =
      tls13_derive_key(s, md, secret, key, keylen) && tls13_derive_iv(s, md, secret, iv, ivlen);
  if (ok) {
    // The order matters. The first init sets cipher and direction without a key, the controls then
    // fix the IV and tag lengths, and the last init loads the key, with -1 keeping the direction.
    // CCM takes those lengths into its key setup, so a key loaded earlier would be bound to the
    // defaults. The IV is not loaded here; it goes back to the caller through iv.
    ok = EVP_CipherInit_ex(ciph_ctx, ciph, nullptr, nullptr, nullptr, sending) > 0 &&
         EVP_CIPHER_CTX_ctrl(ciph_ctx, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(ivlen), nullptr) >
             0 &&
         (taglen == 0 ||
          EVP_CIPHER_CTX_ctrl(ciph_ctx, EVP_CTRL_AEAD_SET_TAG, taglen, nullptr) > 0) &&
         EVP_CipherInit_ex(ciph_ctx, nullptr, nullptr, key, nullptr, -1) > 0;
    if (!ok) fatal(s, SSL_F_DERIVE_SECRET_KEY_AND_IV, ERR_R_EVP_LIB);
  }
  TOLVANE_cleanse(key, sizeof key);
  return ok;
}

// The cipher context of a direction, reset or made.
EVP_CIPHER_CTX* direction_ctx(SSL* s, EVP_CIPHER_CTX** ctx) {
  // The reset drops the key and settings of the previous stage. The context stays owned by the
  // connection, and the returned pointer is borrowed.
  if (*ctx != nullptr) {
    EVP_CIPHER_CTX_reset(*ctx);
  } else if ((*ctx = EVP_CIPHER_CTX_new()) == nullptr) {
    fatal(s, SSL_F_TLS13_CHANGE_CIPHER_STATE, ERR_R_MALLOC_FAILURE);
  }
  return *ctx;
}

// The suite and its digest for the client's early keys.
const SSL_CIPHER* early_suite(SSL* s) {
  if (s->early_data_state == early_data_connecting && s->max_early_data > 0 &&
      s->session->ext.max_early_data == 0) {
    // The connection's limit must be the one the PSK session carries; otherwise the state is
    // inconsistent and no suite is chosen.
    if (s->psksession == nullptr || s->max_early_data != s->psksession->ext.max_early_data) {
      fatal(s, SSL_F_TLS13_CHANGE_CIPHER_STATE, ERR_R_INTERNAL_ERROR);
      return nullptr;
    }
    if (s->psksession->cipher == nullptr) {
      // No return here: the null cipher goes back as the result and prepare_early stops on it. The
      // plain session below is handled the same way.
      fatal(s, SSL_F_TLS13_CHANGE_CIPHER_STATE, SSL_R_BAD_PSK);
    }
    return s->psksession->cipher;
  }
  if (s->session->cipher == nullptr) fatal(s, SSL_F_TLS13_CHANGE_CIPHER_STATE, SSL_R_BAD_PSK);
  return s->session->cipher;
}

// The early keys' digest and cipher, the transcript hash so far, and the
// early exporter secret made from it.
int prepare_early(SSL* s, const EVP_MD** md, const EVP_CIPHER** cipher, unsigned char* hashval,
                  std::size_t* hashlen) {
  char* hdata = nullptr;
  const long handlen =
      s->s3->handshake_buffer != nullptr ? BIO_get_mem_data(s->s3->handshake_buffer, &hdata) : 0;
  // The early hash is made from the raw buffered messages. A missing buffer counts as length 0 and
  // fails like an empty one.
  if (handlen <= 0) {
    fatal(s, SSL_F_TLS13_CHANGE_CIPHER_STATE, SSL_R_BAD_HANDSHAKE_LENGTH);
    return 0;
  }
  const SSL_CIPHER* suite = early_suite(s);
  if (suite == nullptr) return 0;
  const EVP_MD* mac_md = nullptr;
  *md = ssl_handshake_md(suite->digest_flags);
  if (!ssl_suite_algorithms(suite, tls13_version, 0, cipher, &mac_md, nullptr, nullptr, nullptr,
                            0) ||
      *md == nullptr) {
    fatal(s, SSL_F_TLS13_CHANGE_CIPHER_STATE, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  EVP_MD_CTX* mdctx = EVP_MD_CTX_new();
  if (mdctx == nullptr) {
    fatal(s, SSL_F_TLS13_CHANGE_CIPHER_STATE, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  unsigned int len = 0;
  const bool hashed = EVP_DigestInit_ex(mdctx, *md, nullptr) > 0 &&
                      EVP_DigestUpdate(mdctx, hdata, static_cast<std::size_t>(handlen)) > 0 &&
                      EVP_DigestFinal_ex(mdctx, hashval, &len) > 0;
  EVP_MD_CTX_free(mdctx);
  if (!hashed) {
    fatal(s, SSL_F_TLS13_CHANGE_CIPHER_STATE, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  *hashlen = len;
  // The early secret and the matching transcript hash are both at hand here.
  // tls13_export_keying_material_early later starts from the secret made in this step.
  return tls13_hkdf_expand(s, *md, s->early_secret, label_bytes("e exp master"),
                           sizeof "e exp master" - 1, hashval, len, s->early_exporter_master_secret,
                           len, 1) &&
         ssl_log_secret(s, "EARLY_EXPORTER_SECRET", s->early_exporter_master_secret, len);
}

// What one change of keys derives, by direction and stage.
struct key_change {
  // The pointers in this struct are borrowed, from the connection or from string literals, so it
  // owns nothing.
  const unsigned char* insecret = nullptr;
  // Null asks tls13_change_cipher_state to fill in the hash it computes during the change.
  const unsigned char* context = nullptr;  // the hash the traffic secret covers
  const char* label = nullptr;
  // Must match the literal exactly: "c e traffic" is 11 characters and "c hs traffic" is 12. A
  // wrong count would derive a different secret and miss the label comparisons in
  // tls13_change_cipher_state.
  std::size_t labellen = 0;
  const char* log_label = nullptr;
  // Null outside the handshake stage, which is the one that stores a Finished key.
  unsigned char* finsecret = nullptr;  // receives the Finished key
};

enum class stage { early, handshake, application };

key_change client_keys(SSL* s, stage st) {
  switch (st) {
    case stage::early:
      return {s->early_secret, nullptr, "c e traffic", 11, "CLIENT_EARLY_TRAFFIC_SECRET", nullptr};
    case stage::handshake:
      // The value saved with the server's handshake keys: a server that read
      // early data since then must not hash it in.
      return {s->handshake_secret,
              s->handshake_traffic_hash,
              "c hs traffic",
              12,
              "CLIENT_HANDSHAKE_TRAFFIC_SECRET",
              s->client_finished_secret};
    case stage::application:
      break;
  }
  // This hash ends with the server's Finished, so whatever the client has sent since then stays
  // out of the traffic secret.
  return {s->master_secret, s->server_finished_hash, "c ap traffic", 12, "CLIENT_TRAFFIC_SECRET_0",
          nullptr};
}

// Early data flows from client to server, so the server's own keys have just two stages, and
// whatever is not the handshake is treated as application.
key_change server_keys(SSL* s, stage st) {
  if (st == stage::handshake) {
    return {
        s->handshake_secret,      nullptr, "s hs traffic", 12, "SERVER_HANDSHAKE_TRAFFIC_SECRET",
        s->server_finished_secret};
  }
  return {s->master_secret, nullptr, "s ap traffic", 12, "SERVER_TRAFFIC_SECRET_0", nullptr};
}

}  // namespace

int tls13_setup_key_block(SSL* s) {
  // The lookup below is given the session and not the cipher, so the negotiated suite has to be
  // stored there first.
  s->session->cipher = s->s3->tmp.new_cipher;
  const EVP_CIPHER* c = nullptr;
  const EVP_MD* hash = nullptr;
  if (!ssl_session_suite_algorithms(s->session, &c, &hash, nullptr, nullptr, nullptr, 0)) {
    fatal(s, SSL_F_TLS13_SETUP_KEY_BLOCK, SSL_R_CIPHER_OR_HASH_UNAVAILABLE);
    return 0;
  }
  // Stored after the lookup has succeeded; key changes and key updates read new_sym_enc from here.
  s->s3->tmp.new_sym_enc = c;
  s->s3->tmp.new_hash = hash;
  return 1;
}

// which combines a side, a direction and a stage. At the handshake and application stages the
// server's keys must be changed before the client's, because the client's secrets cover hashes
// that the server's change saves. Returns 0 on failure.
int tls13_change_cipher_state(SSL* s, int which) {
  const bool reading = (which & SSL3_CC_READ) != 0;
  EVP_CIPHER_CTX* ciph_ctx = nullptr;
  unsigned char* iv = nullptr;
  if (reading) {
    if ((ciph_ctx = direction_ctx(s, &s->enc_read_ctx)) == nullptr) return 0;
    iv = s->read_iv;
    // TLS 1.3 restarts record numbers with each new key, and both sides must do so or their nonces
    // no longer agree.
    RECORD_LAYER_reset_read_sequence(&s->rlayer);
  } else {
    // Stays invalid until the new keys are in place, so a failure part way does not leave the
    // write side marked as usable.
    s->statem.enc_write_state = enc_write_state_invalid;
    if ((ciph_ctx = direction_ctx(s, &s->enc_write_ctx)) == nullptr) return 0;
    iv = s->write_iv;
    RECORD_LAYER_reset_write_sequence(&s->rlayer);
  }

  const stage st = (which & SSL3_CC_EARLY) != 0       ? stage::early
                   : (which & SSL3_CC_HANDSHAKE) != 0 ? stage::handshake
                                                      : stage::application;
  // The client's keys: what a client writes and a server reads.
  const bool client_direction =
      ((which & SSL3_CC_CLIENT) != 0 && !reading) || ((which & SSL3_CC_SERVER) != 0 && reading);
  // For example, a server that reads at the handshake stage has client_direction true and gets "c
  // hs traffic", the same secret the client writes with.
  key_change kc = client_direction ? client_keys(s, st) : server_keys(s, st);

  unsigned char hashval[EVP_MAX_MD_SIZE];
  std::size_t hashlen = 0;
  const EVP_MD* md = nullptr;
  const EVP_CIPHER* cipher = nullptr;
  if (st == stage::early && client_direction) {
    // At this point the suite may not be negotiated, so digest, cipher and hash come from the
    // session or PSK session instead of from the connection's transcript digest.
    if (!prepare_early(s, &md, &cipher, hashval, &hashlen)) return 0;
    kc.context = hashval;
  } else {
    md = ssl_transcript_digest(s);
    cipher = s->s3->tmp.new_sym_enc;
    if (!ssl3_digest_cached_records(s, 1) ||
        !ssl_handshake_hash(s, hashval, sizeof hashval, &hashlen)) {
      return 0;
    }
    // The client's handshake and application keys keep their saved hash. hashval is computed for
    // them all the same, because the resumption secret below needs the current transcript.
    if (kc.context == nullptr) kc.context = hashval;
  }

  const std::string_view label(kc.label, kc.labellen);
  // Saved now because later client messages change the running transcript, and the client's
  // application secret must not cover them.
  if (label == "s ap traffic") std::memcpy(s->server_finished_hash, hashval, hashlen);
  if (label == "s hs traffic") std::memcpy(s->handshake_traffic_hash, hashval, hashlen);
  // The resumption secret covers the transcript up to the client Finished.
  if (label == "c ap traffic" &&
      !tls13_hkdf_expand(s, md, s->master_secret, label_bytes("res master"),
                         sizeof "res master" - 1, hashval, hashlen, s->resumption_master_secret,
                         hashlen, 1)) {
    return 0;
  }

  unsigned char secret[EVP_MAX_MD_SIZE];
  int ok = derive_secret_key_and_iv(s, reading ? 0 : 1, md, cipher, kc.insecret, kc.context,
                                    kc.label, kc.labellen, secret, iv, ciph_ctx);
  // Either side makes the exporter secret at this one change, where kc.context is the hash up to
  // the server's Finished. The traffic secret is kept as the starting point for tls13_update_key.
  if (ok && label == "s ap traffic") {
    std::memcpy(s->server_app_traffic_secret, secret, hashlen);
    ok = tls13_hkdf_expand(s, md, s->master_secret, label_bytes("exp master"),
                           sizeof "exp master" - 1, kc.context, hashlen, s->exporter_master_secret,
                           hashlen, 1) &&
         ssl_log_secret(s, "EXPORTER_SECRET", s->exporter_master_secret, hashlen);
  } else if (ok && label == "c ap traffic") {
    // Kept for key updates and for the Finished key of post-handshake authentication in
    // tls13_final_finish_mac.
    std::memcpy(s->client_app_traffic_secret, secret, hashlen);
  }
  ok = ok && ssl_log_secret(s, kc.log_label, secret, hashlen);
  // The Finished key is derived from the traffic secret just made, so it has to be taken before
  // secret is wiped.
  if (ok && kc.finsecret != nullptr) {
    ok = tls13_derive_finishedkey(s, ssl_transcript_digest(s), secret, kc.finsecret,
                                  static_cast<std::size_t>(EVP_MD_size(ssl_transcript_digest(s))));
  }
  if (ok) {
    // A client that sent early keys writes only alerts in the clear.
    s->statem.enc_write_state = !s->server && st == stage::early && client_direction
                                    ? enc_write_state_write_plain_alerts
                                    : enc_write_state_valid;
  }
  TOLVANE_cleanse(secret, sizeof secret);
  TOLVANE_cleanse(hashval, sizeof hashval);
  return ok;
}

// Moves one direction to its next application keys. The cipher context must already exist from an
// earlier tls13_change_cipher_state; without it the call is fatal.
int tls13_update_key(SSL* s, int sending) {
  const EVP_MD* md = ssl_transcript_digest(s);
  EVP_CIPHER_CTX* ciph_ctx = sending ? s->enc_write_ctx : s->enc_read_ctx;
  const int hashleni = EVP_MD_size(md);
  if (ciph_ctx == nullptr || hashleni < 0) {
    fatal(s, SSL_F_TLS13_CHANGE_CIPHER_STATE, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // Equal truth values mean server keys: a server that sends (true, true) and a client that
  // receives (false, false) both use the server's secret. The two mixed cases use the client's.
  unsigned char* insecret = (s->server != 0) == (sending != 0) ? s->server_app_traffic_secret
                                                               : s->client_app_traffic_secret;
  unsigned char* iv = nullptr;
  if (sending) {
    s->statem.enc_write_state = enc_write_state_invalid;
    iv = s->write_iv;
    RECORD_LAYER_reset_write_sequence(&s->rlayer);
  } else {
    iv = s->read_iv;
    RECORD_LAYER_reset_read_sequence(&s->rlayer);
  }
  unsigned char secret[EVP_MAX_MD_SIZE];
  // No transcript hash goes in: the new secret comes from the old one and the label. It is written
  // to a separate buffer, so insecret stays intact while it is being read.
  const int ok = derive_secret_key_and_iv(s, sending, md, s->s3->tmp.new_sym_enc, insecret, nullptr,
                                          "traffic upd", 11, secret, iv, ciph_ctx);
  if (ok) {
    // The successor takes the old secret's place once the keys are installed, so the next update
    // continues from it. After a failure the old secret is still there.
    std::memcpy(insecret, secret, static_cast<std::size_t>(hashleni));
    s->statem.enc_write_state = enc_write_state_valid;
  }
  TOLVANE_cleanse(secret, sizeof secret);
  return ok;
}
