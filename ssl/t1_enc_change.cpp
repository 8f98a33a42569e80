// Installing the pending keys of TLS 1.0-1.2 and DTLS in one direction: the
// cipher and MAC contexts, the compression context and the MAC secret, cut
// from the key block.
#include <cstring>

#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/t1_enc_local.h"

namespace {

// Switches one direction of a connection to the pending cipher suite. tls1_change_cipher_state
// first has prepare_read or prepare_write renew that direction's contexts and fill a direction
// with pointers to them, then works out where the MAC secret, key and IV lie in the key block and
// hands them to install_mac_key and install_cipher. The pending algorithms and the key block in
// s3->tmp must be set beforehand, which tls1_setup_key_block does for all but new_cipher. Failures
// raise a fatal internal_error alert, and the old contexts may be gone by then.
constexpr const char* source_path = "ssl/t1_enc_change";

constexpr int alert_internal_error = 80;

// s3.flags and mac_flags bits of the two directions.
constexpr std::int32_t flag_etm_read = 0x100;
constexpr std::int32_t flag_etm_write = 0x400;
constexpr std::int32_t mac_flag_read_stream = 0x1;
constexpr std::int32_t mac_flag_write_stream = 0x2;

constexpr int enc_write_state_valid = 0;
constexpr int enc_write_state_invalid = 1;

// The fixed part of a GCM or CCM record nonce.
constexpr std::size_t aead_fixed_iv_len = 4;
// The whole nonce: the 4 fixed bytes from the key block and 8 more that vary by record.
constexpr int ccm_iv_len = 12;

// The default for line is evaluated at the call, so it reports the caller's line, not this one.
void fatal(SSL* s, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert_internal_error, SSL_F_TLS1_CHANGE_CIPHER_STATE, reason, source_path, line);
}

void set_flag(std::int32_t& word, std::int32_t bit, bool on) {
  word = on ? (word | bit) : (word & ~bit);
}

// The direction's contexts, ready for the new keys.
struct direction {
  EVP_CIPHER_CTX* cipher;
  EVP_MD_CTX* mac;
  // Points into s->s3, so the secret copied there stays after the call.
  unsigned char* mac_secret;
  std::size_t* mac_secret_size;
};

// Drops the old context even if nothing replaces it: a null pending method leaves the pointer
// null, which counts as success.
bool renew_compression(SSL* s, COMP_CTX** ctx) {
  COMP_CTX_free(*ctx);
  *ctx = nullptr;
  const SSL_COMP* comp = s->s3->tmp.new_compression;
  if (comp == nullptr) return true;
  *ctx = COMP_CTX_new(comp->method);
  if (*ctx == nullptr) {
    fatal(s, SSL_R_COMPRESSION_LIBRARY_ERROR);
    return false;
  }
  return true;
}

bool prepare_read(SSL* s, direction& d) {
  set_flag(s->s3->flags, flag_etm_read, s->ext.use_etm != 0);
  set_flag(s->mac_flags, mac_flag_read_stream,
           (s->s3->tmp.new_cipher->digest_flags & TLS1_STREAM_MAC) != 0);
  if (s->enc_read_ctx != nullptr) {
    EVP_CIPHER_CTX_reset(s->enc_read_ctx);
  } else if ((s->enc_read_ctx = EVP_CIPHER_CTX_new()) == nullptr) {
    fatal(s, ERR_R_MALLOC_FAILURE);
    return false;
  }
  d.cipher = s->enc_read_ctx;
  d.mac = ssl_replace_hash(&s->read_hash, nullptr);
  if (d.mac == nullptr) {
    fatal(s, ERR_R_MALLOC_FAILURE);
    return false;
  }
  if (!renew_compression(s, &s->expand)) return false;
  // The sequence number goes into the protection of each record and starts again at 0 under new
  // keys. DTLS numbering is not touched here.
  if (!SSL_IS_DTLS(s)) RECORD_LAYER_reset_read_sequence(&s->rlayer);
  d.mac_secret = s->s3->read_mac_secret;
  d.mac_secret_size = &s->s3->read_mac_secret_size;
  return true;
}

bool prepare_write(SSL* s, direction& d) {
  // Marked invalid before anything changes and valid only at the end of tls1_change_cipher_state,
  // so a failure in between leaves the mark in place.
  s->statem.enc_write_state = enc_write_state_invalid;
  set_flag(s->s3->flags, flag_etm_write, s->ext.use_etm != 0);
  set_flag(s->mac_flags, mac_flag_write_stream,
           (s->s3->tmp.new_cipher->digest_flags & TLS1_STREAM_MAC) != 0);
  // A datagram connection's retransmission queue keeps the old contexts,
  // so it gets new ones.
  const bool dtls = SSL_IS_DTLS(s);
  if (s->enc_write_ctx != nullptr && !dtls) {
    EVP_CIPHER_CTX_reset(s->enc_write_ctx);
  } else if ((s->enc_write_ctx = EVP_CIPHER_CTX_new()) == nullptr) {
    fatal(s, ERR_R_MALLOC_FAILURE);
    return false;
  }
  d.cipher = s->enc_write_ctx;
  if (dtls) {
    s->write_hash = EVP_MD_CTX_new();
    d.mac = s->write_hash;
  } else {
    d.mac = ssl_replace_hash(&s->write_hash, nullptr);
  }
  if (d.mac == nullptr) {
    fatal(s, ERR_R_MALLOC_FAILURE);
    return false;
  }
  if (!renew_compression(s, &s->compress)) return false;
  if (!dtls) RECORD_LAYER_reset_write_sequence(&s->rlayer);
  d.mac_secret = s->s3->write_mac_secret;
  d.mac_secret_size = &s->s3->write_mac_secret_size;
  return true;
}

// Needs d.mac_secret and its size filled in first, and serves only ciphers that do not
// authenticate records themselves.
bool install_mac_key(SSL* s, const direction& d) {
  EVP_PKEY* mac_key = EVP_PKEY_new_mac_key(s->s3->tmp.new_mac_pkey_type, nullptr, d.mac_secret,
                                           static_cast<int>(*d.mac_secret_size));
  const bool ok = mac_key != nullptr &&
                  EVP_DigestSignInit(d.mac, nullptr, s->s3->tmp.new_hash, nullptr, mac_key) > 0;
  // On success the digest context holds its own reference to the key, so this one can go; a null
  // key is accepted as well.
  EVP_PKEY_free(mac_key);
  return ok;
}

bool install_cipher(SSL* s, const direction& d, const unsigned char* key, const unsigned char* iv,
                    std::size_t iv_len, int enc) {
  const EVP_CIPHER* c = s->s3->tmp.new_sym_enc;
  const unsigned long mode = EVP_CIPHER_mode(c);
  auto* fixed_iv = const_cast<unsigned char*>(iv);
  if (mode == EVP_CIPH_GCM_MODE) {
    // The 4 bytes from the key block are only part of the nonce, so they go in by a control call
    // and not as the IV.
    return EVP_CipherInit_ex(d.cipher, c, nullptr, key, nullptr, enc) > 0 &&
           EVP_CIPHER_CTX_ctrl(d.cipher, EVP_CTRL_GCM_SET_IV_FIXED, static_cast<int>(iv_len),
                               fixed_iv) > 0;
  }
  if (mode == EVP_CIPH_CCM_MODE) {
    const bool ccm8 = (s->s3->tmp.new_cipher->enc_mask & (SSL_AES128CCM8 | SSL_AES256CCM8)) != 0;
    // The order matters: the cipher is chosen without a key, then the nonce and tag lengths are
    // set, and the key comes last because CCM key setup takes those lengths in. The final -1 keeps
    // the direction set by the first call.
    return EVP_CipherInit_ex(d.cipher, c, nullptr, nullptr, nullptr, enc) > 0 &&
           EVP_CIPHER_CTX_ctrl(d.cipher, EVP_CTRL_AEAD_SET_IVLEN, ccm_iv_len, nullptr) > 0 &&
           EVP_CIPHER_CTX_ctrl(d.cipher, EVP_CTRL_AEAD_SET_TAG, ccm8 ? 8 : 16, nullptr) > 0 &&
           EVP_CIPHER_CTX_ctrl(d.cipher, EVP_CTRL_CCM_SET_IV_FIXED, static_cast<int>(iv_len),
                               fixed_iv) > 0 &&
           EVP_CipherInit_ex(d.cipher, nullptr, nullptr, key, nullptr, -1) > 0;
  }
  return EVP_CipherInit_ex(d.cipher, c, nullptr, key, iv, enc) > 0;
}

}  // namespace

// Returns 1 on success, or 0 after raising the fatal alert. The read bit in which selects the
// direction, and the exact value selects whose keys are used.
int tls1_change_cipher_state(SSL* s, int which) {
  const EVP_CIPHER* c = s->s3->tmp.new_sym_enc;
  const bool reading = (which & SSL3_CC_READ) != 0;
  if (c == nullptr || s->s3->tmp.new_cipher == nullptr || s->s3->tmp.key_block == nullptr) {
    fatal(s, ERR_R_INTERNAL_ERROR);
    return 0;
  }

  direction d{};
  if (!(reading ? prepare_read(s, d) : prepare_write(s, d))) return 0;

  const std::size_t m = s->s3->tmp.new_mac_secret_size;
  *d.mac_secret_size = m;
  const auto k = static_cast<std::size_t>(EVP_CIPHER_key_length(c));
  const unsigned long mode = EVP_CIPHER_mode(c);
  // Bytes of IV taken per side: 4 for GCM and CCM, the cipher's full IV length for others.
  const std::size_t f = mode == EVP_CIPH_GCM_MODE || mode == EVP_CIPH_CCM_MODE
                            ? aead_fixed_iv_len
                            : static_cast<std::size_t>(EVP_CIPHER_iv_length(c));

  // Client write and server read take the client's keys, which come first.
  const bool client_keys =
      which == SSL3_CHANGE_CIPHER_CLIENT_WRITE || which == SSL3_CHANGE_CIPHER_SERVER_READ;
  // The block holds both MAC secrets, then both keys, then both IVs, client first in each pair.
  // With m = 20, k = 16 and f = 16, the client's parts start at 0, 40 and 72, the server's at 20,
  // 56 and 88, and 104 bytes are used.
  const std::size_t mac_at = client_keys ? 0 : m;
  const std::size_t key_at = client_keys ? 2 * m : 2 * m + k;
  const std::size_t iv_at = client_keys ? 2 * m + 2 * k : 2 * m + 2 * k + f;
  // The block may be longer than what is used, since its size counts full IVs: for GCM with a
  // 16-byte key, a 12-byte IV and no MAC secret it has 56 bytes, of which 40 are used.
  if (2 * m + 2 * k + 2 * f > s->s3->tmp.key_block_length) {
    fatal(s, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  const unsigned char* block = s->s3->tmp.key_block;
  // Has to come before install_mac_key and the MAC control call below, which both read the secret
  // from here.
  std::memcpy(d.mac_secret, block + mac_at, m);

  const bool aead = (EVP_CIPHER_flags(c) & EVP_CIPH_FLAG_AEAD_CIPHER) != 0;
  if (!aead && !install_mac_key(s, d)) {
    fatal(s, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  if (!install_cipher(s, d, block + key_at, block + iv_at, f, reading ? 0 : 1)) {
    fatal(s, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // Stitched cipher-and-MAC modes take the MAC secret themselves.
  if (aead && m != 0 &&
      EVP_CIPHER_CTX_ctrl(d.cipher, EVP_CTRL_AEAD_SET_MAC_KEY, static_cast<int>(m), d.mac_secret) <=
          0) {
    fatal(s, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // Set after a read change too, not just after a write change.
  s->statem.enc_write_state = enc_write_state_valid;
  return 1;
}
