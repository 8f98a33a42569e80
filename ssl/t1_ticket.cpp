// Session tickets offered by a client: whether tickets are used at all, and
// the decryption of a ticket (key name, IV, encrypted session encoding, MAC
// over everything before it).
#include <cstring>

#include "frame/callback.h"
#include "ssl/cert_local.h"
#include "ssl/session_local.h"
#include "ssl/t1_lib_local.h"
#include "tolvane/err.h"

namespace {

constexpr const char* source_path = "ssl/t1_ticket";

bool secret_cb_takes_tickets(const SSL* s) {
  return !SSL_IS_TLS13(s) && s->ext.session_secret_cb != nullptr;
}

// Both contexts, freed on every way out.
struct ticket_contexts {
  HMAC_CTX* hmac = HMAC_CTX_new();
  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  ~ticket_contexts() {
    HMAC_CTX_free(hmac);
    EVP_CIPHER_CTX_free(cipher);
  }
};

// The decrypted session encoding, wiped when it goes.
struct plaintext {
  unsigned char* data;
  std::size_t size;
  explicit plaintext(std::size_t n)
      : data(static_cast<unsigned char*>(CRYPTO_malloc(n, source_path, __LINE__))), size(n) {}
  ~plaintext() { CRYPTO_clear_free(data, size, source_path, __LINE__); }
};

// Decrypts and decodes; the session through psess, renew set when a new
// ticket should be issued. eticklen comes back as the length the
// decryption callback is told about.
SSL_TICKET_STATUS open_ticket(SSL* s, const unsigned char* etick, std::size_t& eticklen,
                              const unsigned char* sess_id, std::size_t sesslen,
                              SSL_SESSION** psess) {
  if (eticklen == 0) return SSL_TICKET_EMPTY;
  if (sesslen > SSL_MAX_SSL_SESSION_ID_LENGTH) return SSL_TICKET_NO_DECRYPT;
  if (secret_cb_takes_tickets(s)) return SSL_TICKET_NO_DECRYPT;
  if (eticklen < TLSEXT_KEYNAME_LENGTH + EVP_MAX_IV_LENGTH) return SSL_TICKET_NO_DECRYPT;

  ticket_contexts ctx;
  if (ctx.hmac == nullptr || ctx.cipher == nullptr) return SSL_TICKET_FATAL_ERR_MALLOC;
  SSL_CTX* tctx = s->session_ctx;
  bool renew = false;
  if (tctx->ticket_key_cb != nullptr) {
    // The callback's interface takes the name and IV as writable bytes; it
    // only reads them.
    unsigned char* name = const_cast<unsigned char*>(etick);
    const int rv = frame::invoke_callback(tctx->ticket_key_cb, s, name,
                                          name + TLSEXT_KEYNAME_LENGTH, ctx.cipher, ctx.hmac, 0);
    if (rv < 0) return SSL_TICKET_FATAL_ERR_OTHER;
    if (rv == 0) return SSL_TICKET_NO_DECRYPT;
    renew = rv == 2;
  } else {
    if (std::memcmp(etick, tctx->tick_key_name, TLSEXT_KEYNAME_LENGTH) != 0) {
      return SSL_TICKET_NO_DECRYPT;
    }
    if (HMAC_Init_ex(ctx.hmac, tctx->ticket_keys->tick_hmac_key, TLSEXT_TICK_KEY_LENGTH,
                     EVP_sha256(), nullptr) <= 0 ||
        EVP_DecryptInit_ex(ctx.cipher, EVP_aes_256_cbc(), nullptr,
                           tctx->ticket_keys->tick_aes_key,
                           etick + TLSEXT_KEYNAME_LENGTH) <= 0) {
      return SSL_TICKET_FATAL_ERR_OTHER;
    }
    renew = SSL_IS_TLS13(s);
  }

  const std::size_t mlen = HMAC_size(ctx.hmac);
  if (mlen == 0 || mlen > EVP_MAX_MD_SIZE) return SSL_TICKET_FATAL_ERR_OTHER;
  const int iv_length = EVP_CIPHER_CTX_iv_length(ctx.cipher);
  if (iv_length < 0) return SSL_TICKET_FATAL_ERR_OTHER;
  const std::size_t header = TLSEXT_KEYNAME_LENGTH + static_cast<std::size_t>(iv_length);
  if (eticklen <= header + mlen) return SSL_TICKET_NO_DECRYPT;
  eticklen -= mlen;

  unsigned char mac[EVP_MAX_MD_SIZE];
  if (HMAC_Update(ctx.hmac, etick, eticklen) <= 0 || HMAC_Final(ctx.hmac, mac, nullptr) <= 0) {
    return SSL_TICKET_FATAL_ERR_OTHER;
  }
  if (CRYPTO_memcmp(mac, etick + eticklen, mlen) != 0) return SSL_TICKET_NO_DECRYPT;

  const unsigned char* encrypted = etick + header;
  eticklen -= header;
  if (eticklen > INT32_MAX) return SSL_TICKET_NO_DECRYPT;
  // A decryption never gives more than it was given, plus one block for
  // ciphers the key callback may have chosen.
  plaintext sdec(eticklen + EVP_MAX_BLOCK_LENGTH);
  int slen = 0;
  int declen = 0;
  if (sdec.data == nullptr ||
      EVP_DecryptUpdate(ctx.cipher, sdec.data, &slen, encrypted, static_cast<int>(eticklen)) <= 0) {
    return SSL_TICKET_FATAL_ERR_OTHER;
  }
  // A ticket that does not decrypt is no error of this connection: what the
  // cipher raised about its padding goes again.
  ERR_set_mark();
  if (EVP_DecryptFinal(ctx.cipher, sdec.data + slen, &declen) <= 0) {
    ERR_pop_to_mark();
    return SSL_TICKET_NO_DECRYPT;
  }
  ERR_clear_last_mark();
  slen += declen;

  const unsigned char* p = sdec.data;
  SSL_SESSION* sess = d2i_SSL_SESSION(nullptr, &p, slen);
  if (sess == nullptr) {
    ERR_clear_error();
    return SSL_TICKET_NO_DECRYPT;
  }
  if (p != sdec.data + slen) {
    SSL_SESSION_free(sess);
    return SSL_TICKET_NO_DECRYPT;
  }
  // The client's session id stands for the session in the handshake that
  // follows, so it becomes the session's id.
  if (sesslen != 0) {
    std::memcpy(sess->session_id, sess_id, sesslen);
    sess->session_id_length = sesslen;
  }
  *psess = sess;
  return renew ? SSL_TICKET_SUCCESS_RENEW : SSL_TICKET_SUCCESS;
}

bool answer_may_follow(SSL_TICKET_STATUS ret) {
  return ret == SSL_TICKET_EMPTY || ret == SSL_TICKET_NO_DECRYPT || ret == SSL_TICKET_SUCCESS ||
         ret == SSL_TICKET_SUCCESS_RENEW;
}

// The application's verdict on the outcome.
SSL_TICKET_STATUS apply_answer(SSL_TICKET_RETURN answer, SSL_TICKET_STATUS ret,
                               SSL_SESSION** sess) {
  const bool decrypted = ret == SSL_TICKET_SUCCESS || ret == SSL_TICKET_SUCCESS_RENEW;
  switch (answer) {
    case SSL_TICKET_RETURN_IGNORE:
      SSL_SESSION_free(*sess);
      *sess = nullptr;
      return SSL_TICKET_NONE;
    case SSL_TICKET_RETURN_IGNORE_RENEW:
      SSL_SESSION_free(*sess);
      *sess = nullptr;
      return ret == SSL_TICKET_EMPTY ? ret : SSL_TICKET_NO_DECRYPT;
    case SSL_TICKET_RETURN_USE:
      return decrypted ? SSL_TICKET_SUCCESS : SSL_TICKET_FATAL_ERR_OTHER;
    case SSL_TICKET_RETURN_USE_RENEW:
      return decrypted ? SSL_TICKET_SUCCESS_RENEW : SSL_TICKET_FATAL_ERR_OTHER;
    default:  // SSL_TICKET_RETURN_ABORT and anything unknown
      return SSL_TICKET_FATAL_ERR_OTHER;
  }
}

}  // namespace

extern "C" {

int tls_use_ticket(SSL* s) {
  if ((s->options & SSL_OP_NO_TICKET) != 0) return 0;
  return ssl_security(s, SSL_SECOP_TICKET, 0, 0, nullptr);
}

SSL_TICKET_STATUS tls_decrypt_ticket(SSL* s, const unsigned char* etick, std::size_t eticklen,
                                     const unsigned char* sess_id, std::size_t sesslen,
                                     SSL_SESSION** psess) {
  SSL_SESSION* sess = nullptr;
  std::size_t counted = eticklen;
  SSL_TICKET_STATUS ret = open_ticket(s, etick, counted, sess_id, sesslen, &sess);

  SSL_CTX* sctx = s->session_ctx;
  if (sctx->decrypt_ticket_cb != nullptr && answer_may_follow(ret)) {
    const std::size_t keyname_len = counted < TLSEXT_KEYNAME_LENGTH ? counted : TLSEXT_KEYNAME_LENGTH;
    const SSL_TICKET_RETURN answer = frame::invoke_callback(
        sctx->decrypt_ticket_cb, s, sess, etick, keyname_len, ret, sctx->ticket_cb_data);
    ret = apply_answer(answer, ret, &sess);
  }
  // A fatal result hands out no session.
  if (ret == SSL_TICKET_FATAL_ERR_OTHER || ret == SSL_TICKET_FATAL_ERR_MALLOC) {
    SSL_SESSION_free(sess);
    sess = nullptr;
  }

  if (!secret_cb_takes_tickets(s) &&
      (ret == SSL_TICKET_EMPTY || ret == SSL_TICKET_NO_DECRYPT || ret == SSL_TICKET_SUCCESS_RENEW)) {
    s->ext.ticket_expected = 1;
  }
  *psess = sess;
  return ret;
}

}  // extern "C"
