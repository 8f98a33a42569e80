// NewSessionTicket: the TLS 1.3 per-ticket session (fresh id and master
// key from the resumption secret and the ticket nonce), and the ticket in
// its stateless form (the encrypted, authenticated session) or its stateful
// form (the session id, the session kept in the cache).
#include <cstring>
#include <ctime>

#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_srvr_msg.h"
#include "ssl/tls13_enc_local.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/hmac.h"
#include "tolvane/rand.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_srvr_msg_ticket";

constexpr std::size_t ticket_nonce_len = 8;
constexpr std::size_t ticket_iv_max = 16;
constexpr std::size_t ticket_mac_max = 64;
// Room for the padding and a cipher's last block beyond the DER length.
constexpr std::size_t ticket_cipher_slack = 32;
constexpr int session_der_max = 0xFF00;
constexpr unsigned char resumption_label[] = "resumption";
// The ticket-key callback's direction.
constexpr int ticket_encrypt = 1;

void fatal(SSL* s, int func, int reason, int line) {
  statem_fatal_error(s, SSL_AD_INTERNAL_ERROR, func, reason, source_path, line);
}

// Sessions a ticket names are fixed once issued: a later ticket, or the
// ticket of a resumption, starts from a copy.
bool fresh_session(SSL* s) {
  if (s->sent_tickets == 0 && !s->hit) {
    return true;
  }
  SSL_SESSION* copy = ssl_session_dup(s->session, 0);
  if (copy == nullptr) {
    fatal(s, SSL_F_TLS_CONSTRUCT_NEW_SESSION_TICKET, ERR_R_MALLOC_FAILURE, __LINE__);
    return false;
  }
  SSL_SESSION_free(s->session);
  s->session = copy;
  return true;
}

void nonce_bytes(std::uint64_t nonce, unsigned char* out) {
  for (std::size_t i = 0; i < ticket_nonce_len; ++i) {
    out[i] = static_cast<unsigned char>(nonce >> (8 * (ticket_nonce_len - 1 - i)));
  }
}

// TLS 1.3: the session this ticket resumes.
bool prepare_tls13_session(SSL* s, const unsigned char* nonce) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_NEW_SESSION_TICKET;
  const EVP_MD* md = ssl_transcript_digest(s);
  const int hashsize = md != nullptr ? EVP_MD_size(md) : -1;
  if (hashsize < 0) {
    fatal(s, func, ERR_R_INTERNAL_ERROR, __LINE__);
    return false;
  }
  if (!fresh_session(s) || !ssl_generate_session_id(s, s->session)) {
    return false;
  }
  SSL_SESSION* ss = s->session;
  unsigned char age_add[4];
  if (RAND_bytes(age_add, sizeof(age_add)) <= 0) {
    fatal(s, func, ERR_R_INTERNAL_ERROR, __LINE__);
    return false;
  }
  ss->ext.tick_age_add = (std::uint32_t{age_add[0]} << 24) | (std::uint32_t{age_add[1]} << 16) |
                         (std::uint32_t{age_add[2]} << 8) | age_add[3];
  const std::size_t len = static_cast<std::size_t>(hashsize);
  if (!tls13_hkdf_expand(s, md, s->resumption_master_secret, resumption_label,
                         sizeof(resumption_label) - 1, nonce, ticket_nonce_len, ss->master_key, len,
                         1)) {
    return false;
  }
  ss->master_key_length = static_cast<std::uint32_t>(len);
  ss->time = static_cast<std::int32_t>(std::time(nullptr));
  if (s->s3->alpn_selected != nullptr) {
    CRYPTO_free(ss->ext.alpn_selected, source_path, __LINE__);
    ss->ext.alpn_selected = static_cast<unsigned char*>(
        CRYPTO_memdup(s->s3->alpn_selected, s->s3->alpn_selected_len, source_path, __LINE__));
    if (ss->ext.alpn_selected == nullptr) {
      ss->ext.alpn_selected_len = 0;
      fatal(s, func, ERR_R_MALLOC_FAILURE, __LINE__);
      return false;
    }
    ss->ext.alpn_selected_len = static_cast<std::uint32_t>(s->s3->alpn_selected_len);
  }
  ss->ext.max_early_data = s->max_early_data;
  return true;
}

// Lifetime hint, for TLS 1.3 the age add and the nonce, then the opened
// ticket field.
bool create_ticket_prequel(SSL* s, WPACKET* pkt, const unsigned char* nonce) {
  const bool tls13 = SSL_IS_TLS13(s);
  const std::uint32_t lifetime =
      (s->hit && !tls13) ? 0 : static_cast<std::uint32_t>(s->session->timeout);
  if (!WPACKET_put_bytes_u32(pkt, lifetime) ||
      (tls13 && (!WPACKET_put_bytes_u32(pkt, s->session->ext.tick_age_add) ||
                 !WPACKET_sub_memcpy_u8(pkt, nonce, ticket_nonce_len))) ||
      !WPACKET_start_sub_packet_u16(pkt)) {
    fatal(s, SSL_F_CREATE_TICKET_PREQUEL, ERR_R_INTERNAL_ERROR, __LINE__);
    return false;
  }
  return true;
}

bool construct_stateful_ticket(SSL* s, WPACKET* pkt, const unsigned char* nonce) {
  if (!create_ticket_prequel(s, pkt, nonce)) {
    return false;
  }
  if (!WPACKET_memcpy(pkt, s->session->session_id, s->session->session_id_length) ||
      !WPACKET_close(pkt)) {
    fatal(s, SSL_F_CONSTRUCT_STATEFUL_TICKET, ERR_R_INTERNAL_ERROR, __LINE__);
    return false;
  }
  return true;
}

// What a stateless ticket is made with; released on every exit.
struct ticket_work {
  // The encoded session holds the master key.
  unsigned char* der = nullptr;
  std::size_t der_size = 0;
  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  HMAC_CTX* hmac = HMAC_CTX_new();
  ~ticket_work() {
    CRYPTO_clear_free(der, der_size, source_path, __LINE__);
    EVP_CIPHER_CTX_free(cipher);
    HMAC_CTX_free(hmac);
  }
};

// The session as the ticket holds it: encoded, decoded into a copy no other
// thread sees, and that copy encoded again; 0 after the fatal path.
std::size_t encode_session(SSL* s, ticket_work& work) {
  constexpr int func = SSL_F_CONSTRUCT_STATELESS_TICKET;
  const int len = i2d_SSL_SESSION(s->session, nullptr);
  if (len <= 0 || len > session_der_max) {
    fatal(s, func, ERR_R_INTERNAL_ERROR, __LINE__);
    return 0;
  }
  work.der = static_cast<unsigned char*>(
      CRYPTO_malloc(static_cast<std::size_t>(len), source_path, __LINE__));
  work.der_size = work.der != nullptr ? static_cast<std::size_t>(len) : 0;
  if (work.der == nullptr || work.cipher == nullptr || work.hmac == nullptr) {
    fatal(s, func, ERR_R_MALLOC_FAILURE, __LINE__);
    return 0;
  }
  unsigned char* p = work.der;
  const unsigned char* cp = work.der;
  SSL_SESSION* copy = nullptr;
  if (i2d_SSL_SESSION(s->session, &p) != len ||
      (copy = d2i_SSL_SESSION(nullptr, &cp, len)) == nullptr) {
    fatal(s, func, ERR_R_INTERNAL_ERROR, __LINE__);
    return 0;
  }
  const int copy_len = i2d_SSL_SESSION(copy, nullptr);
  p = work.der;
  const bool fits = copy_len > 0 && copy_len <= len && i2d_SSL_SESSION(copy, &p) == copy_len;
  SSL_SESSION_free(copy);
  if (!fits) {
    fatal(s, func, ERR_R_INTERNAL_ERROR, __LINE__);
    return 0;
  }
  return static_cast<std::size_t>(copy_len);
}

// The empty ticket of RFC 5077 when the application declines to issue one.
bool put_empty_ticket(SSL* s, WPACKET* pkt) {
  if (!WPACKET_put_bytes_u32(pkt, 0) || !WPACKET_put_bytes_u16(pkt, 0)) {
    fatal(s, SSL_F_CONSTRUCT_STATELESS_TICKET, ERR_R_INTERNAL_ERROR, __LINE__);
    return false;
  }
  return true;
}

// The encrypted session, the final block directly behind the rest.
bool put_encrypted_session(WPACKET* pkt, ticket_work& work, std::size_t der_len) {
  unsigned char* out = nullptr;
  unsigned char* placed = nullptr;
  int len = 0;
  int final_len = 0;
  if (!WPACKET_reserve_bytes(pkt, der_len + ticket_cipher_slack, &out) ||
      !EVP_EncryptUpdate(work.cipher, out, &len, work.der, static_cast<int>(der_len)) ||
      !WPACKET_allocate_bytes(pkt, static_cast<std::size_t>(len), &placed) || placed != out ||
      !WPACKET_reserve_bytes(pkt, ticket_cipher_slack, &out) ||
      !EVP_EncryptFinal(work.cipher, out, &final_len) ||
      !WPACKET_allocate_bytes(pkt, static_cast<std::size_t>(final_len), &placed) || placed != out) {
    return false;
  }
  return static_cast<std::size_t>(len) + static_cast<std::size_t>(final_len) <=
         der_len + ticket_cipher_slack;
}

// The MAC over everything written since `mac_start`: key name, IV and the
// encrypted session.
bool put_mac(WPACKET* pkt, ticket_work& work, std::size_t mac_start) {
  std::size_t total = 0;
  if (!WPACKET_get_total_written(pkt, &total)) {
    return false;
  }
  const std::size_t covered = total - mac_start;
  unsigned char* mac = nullptr;
  unsigned char* placed = nullptr;
  unsigned int mac_len = 0;
  return HMAC_Update(work.hmac, WPACKET_get_curr(pkt) - covered, covered) &&
         WPACKET_reserve_bytes(pkt, ticket_mac_max, &mac) && HMAC_Final(work.hmac, mac, &mac_len) &&
         mac_len <= ticket_mac_max && WPACKET_allocate_bytes(pkt, mac_len, &placed) &&
         placed == mac;
}

// Result of the stateless form: the ticket was written, the application
// declined one, or the fatal path was taken.
enum class ticket_result { written, declined, failed };

ticket_result construct_stateless_ticket(SSL* s, WPACKET* pkt, const unsigned char* nonce) {
  constexpr int func = SSL_F_CONSTRUCT_STATELESS_TICKET;
  ticket_work work;
  const std::size_t der_len = encode_session(s, work);
  if (der_len == 0) {
    return ticket_result::failed;
  }
  SSL_CTX* tctx = s->session_ctx;
  unsigned char key_name[TLSEXT_KEYNAME_LENGTH];
  unsigned char iv[ticket_iv_max];
  int iv_len = 0;
  if (tctx->ticket_key_cb != nullptr) {
    const int ret = frame::invoke_callback(tctx->ticket_key_cb, s, key_name, iv, work.cipher,
                                           work.hmac, ticket_encrypt);
    if (ret == 0) {
      return ticket_result::declined;
    }
    // A callback that reports success must have set up the cipher.
    iv_len = ret > 0 && EVP_CIPHER_CTX_cipher(work.cipher) != nullptr
                 ? EVP_CIPHER_CTX_iv_length(work.cipher)
                 : -1;
    if (iv_len < 0 || static_cast<std::size_t>(iv_len) > ticket_iv_max) {
      fatal(s, func, SSL_R_CALLBACK_FAILED, __LINE__);
      return ticket_result::failed;
    }
  } else {
    const EVP_CIPHER* cipher = EVP_aes_256_cbc();
    iv_len = EVP_CIPHER_iv_length(cipher);
    if (iv_len < 0 || static_cast<std::size_t>(iv_len) > ticket_iv_max ||
        RAND_bytes(iv, iv_len) <= 0 ||
        !EVP_EncryptInit_ex(work.cipher, cipher, nullptr, tctx->ticket_keys->tick_aes_key, iv) ||
        !HMAC_Init_ex(work.hmac, tctx->ticket_keys->tick_hmac_key, TLSEXT_TICK_KEY_LENGTH,
                      EVP_sha256(), nullptr)) {
      fatal(s, func, ERR_R_INTERNAL_ERROR, __LINE__);
      return ticket_result::failed;
    }
    std::memcpy(key_name, tctx->tick_key_name, sizeof(key_name));
  }
  if (!create_ticket_prequel(s, pkt, nonce)) {
    return ticket_result::failed;
  }
  std::size_t mac_start = 0;
  if (!WPACKET_get_total_written(pkt, &mac_start) ||
      !WPACKET_memcpy(pkt, key_name, sizeof(key_name)) ||
      !WPACKET_memcpy(pkt, iv, static_cast<std::size_t>(iv_len)) ||
      !put_encrypted_session(pkt, work, der_len) || !put_mac(pkt, work, mac_start) ||
      !WPACKET_close(pkt)) {
    fatal(s, func, ERR_R_INTERNAL_ERROR, __LINE__);
    return ticket_result::failed;
  }
  return ticket_result::written;
}

bool stateful_form(const SSL* s) {
  return SSL_IS_TLS13(s) && ((s->options & SSL_OP_NO_TICKET) != 0 ||
                             (s->max_early_data > 0 && (s->options & SSL_OP_NO_ANTI_REPLAY) == 0));
}

}  // namespace

extern "C" int tls_construct_new_session_ticket(SSL* s, WPACKET* pkt) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_NEW_SESSION_TICKET;
  const bool tls13 = SSL_IS_TLS13(s);
  unsigned char nonce[ticket_nonce_len];
  nonce_bytes(s->next_ticket_nonce, nonce);
  if (tls13 && !prepare_tls13_session(s, nonce)) {
    return 0;
  }
  SSL_CTX* tctx = s->session_ctx;
  if (tctx->generate_ticket_cb != nullptr &&
      frame::invoke_callback(tctx->generate_ticket_cb, s, tctx->ticket_cb_data) == 0) {
    fatal(s, func, ERR_R_INTERNAL_ERROR, __LINE__);
    return 0;
  }
  if (stateful_form(s)) {
    if (!construct_stateful_ticket(s, pkt, nonce)) {
      return 0;
    }
  } else {
    switch (construct_stateless_ticket(s, pkt, nonce)) {
      case ticket_result::failed:
        return 0;
      case ticket_result::declined:
        if (!tls13) {
          return put_empty_ticket(s, pkt) ? 1 : 0;
        }
        // An empty ticket is no TLS 1.3 NewSessionTicket: none is sent, and
        // it counts as sent.
        s->sent_tickets++;
        s->next_ticket_nonce++;
        return CON_FUNC_DONT_SEND;
      case ticket_result::written:
        break;
    }
  }
  if (!tls13) {
    return 1;
  }
  if (!tls_construct_extensions(s, pkt, SSL_EXT_TLS1_3_NEW_SESSION_TICKET, nullptr, 0)) {
    return 0;
  }
  s->sent_tickets++;
  s->next_ticket_nonce++;
  ssl_update_cache(s, SSL_SESS_CACHE_SERVER);
  return 1;
}
