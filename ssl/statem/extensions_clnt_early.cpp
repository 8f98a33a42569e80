// The client's TLS 1.3 early_data: the external PSK the application
// supplies, whether early data is offered with it or with the resumption
// session, and the server's answers.
#include <cstring>

#include "frame/callback.h"
#include "ssl/session_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_clnt.h"
#include "ssl/statem/extensions_clnt_local.h"
#include "ssl/wpacket.h"

using namespace ext_clnt;

namespace {

constexpr const char* source_path = "ssl/statem/extensions_clnt_early";

constexpr unsigned int type_early_data = 42;
// Counts the identity without its terminator, so buffers for it need one byte more.
constexpr std::size_t psk_max_identity_len = 128;
constexpr std::size_t psk_max_psk_len = 256;
constexpr int hrr_pending = 1;
// TLS_AES_128_GCM_SHA256, the suite of a PSK from the older callback.
constexpr unsigned char tls13_aes128gcmsha256_id[] = {0x13, 0x01};

// Returns ext_failed for the constructor's sake; callers with another return type ignore it and
// return their own failure value.
EXT_RETURN fail(SSL* s, int al, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, al, func, reason, source_path, line);
  return ext_failed;
}

// A session around the key of the older PSK callback; null after the fatal
// path. *identity_len 0 and no session when the callback offered no key.
bool psk_from_client_callback(SSL* s, char* identity, std::size_t* identity_len,
                              SSL_SESSION** out) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CTOS_EARLY_DATA;
  unsigned char psk[psk_max_psk_len];
  // The identity buffer has 129 zeroed bytes but the callback is told 128, which leaves a
  // terminator for strlen. The null is the server's hint, which does not exist before the server
  // has spoken.
  const unsigned int psklen = frame::invoke_callback(
      s->psk_client_callback, s, static_cast<const char*>(nullptr), identity,
      static_cast<unsigned int>(psk_max_identity_len), psk, static_cast<unsigned int>(sizeof psk));
  // A key of 256 bytes just fits; a larger answer claims more than the buffer can hold and must
  // not be used as a length.
  if (psklen > psk_max_psk_len) {
    TOLVANE_cleanse(psk, sizeof psk);
    fail(s, SSL_AD_HANDSHAKE_FAILURE, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  // No key is not an error: the caller goes on without an external PSK.
  if (psklen == 0) return true;
  *identity_len = std::strlen(identity);
  if (*identity_len > psk_max_identity_len) {
    TOLVANE_cleanse(psk, sizeof psk);
    fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  const SSL_CIPHER* cipher = SSL_find_cipher_by_bytes(s, tls13_aes128gcmsha256_id);
  // An unknown suite leaves sess null, so it ends in the same failure branch as a failed
  // allocation or setter.
  SSL_SESSION* sess = cipher != nullptr ? SSL_SESSION_new() : nullptr;
  const bool ok = sess != nullptr && SSL_SESSION_set_master_key_bytes(sess, psk, psklen) &&
                  SSL_SESSION_set_cipher_record(sess, cipher) &&
                  SSL_SESSION_set_protocol_version(sess, TLS1_3_VERSION);
  // Wiped before ok is tested, so the key leaves the stack buffer on success and failure alike.
  TOLVANE_cleanse(psk, sizeof psk);
  if (!ok) {
    SSL_SESSION_free(sess);
    fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  *out = sess;
  // The caller now owns the session and has to free it.
  return true;
}

// Whether the wire-format list holds this protocol.
bool alpn_list_has(const unsigned char* list, std::size_t list_len, const unsigned char* proto,
                   std::size_t proto_len) {
  PACKET protos;
  PACKET one;
  if (!PACKET_buf_init(&protos, list, list_len)) return false;
  // Stops at the end or at a length that runs past it, so a truncated last entry is never matched.
  // In a list of 2, h2, 8, http/1.1 the search for h2 ends at the first entry.
  while (PACKET_get_length_prefixed_1(&protos, &one)) {
    if (PACKET_equal(&one, proto, proto_len)) return true;
  }
  return false;
}

}  // namespace

EXT_RETURN tls_construct_ctos_early_data(SSL* s, WPACKET* pkt, unsigned int, X509*, std::size_t) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CTOS_EARLY_DATA;
  // After a HelloRetryRequest the PSK must fit the suite already chosen.
  const EVP_MD* handmd = s->hello_retry_request == hrr_pending ? ssl_transcript_digest(s) : nullptr;
  SSL_SESSION* psksess = nullptr;
  const unsigned char* id = nullptr;
  std::size_t idlen = 0;
  // Zero from the callback is a failure, while success with a null session means there is no PSK
  // to offer. A session of another version cannot be used for a TLS 1.3 PSK.
  if (s->psk_use_session_cb != nullptr &&
      (frame::invoke_callback(s->psk_use_session_cb, s, handmd, &id, &idlen, &psksess) == 0 ||
       (psksess != nullptr && psksess->ssl_version != TLS1_3_VERSION))) {
    SSL_SESSION_free(psksess);
    fail(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_BAD_PSK);
    return ext_failed;
  }
  char identity[psk_max_identity_len + 1] = {};
  // The older callback is asked only when the newer one gave no session. Its identity lives in
  // this frame, which is why id is copied further down.
  if (psksess == nullptr && s->psk_client_callback != nullptr) {
    if (!psk_from_client_callback(s, identity, &idlen, &psksess)) return ext_failed;
    id = reinterpret_cast<const unsigned char*>(identity);
  }

  // The connection takes over the new session. An earlier one, such as that of the ClientHello
  // before a HelloRetryRequest, is released even when no PSK replaces it.
  SSL_SESSION_free(s->psksession);
  s->psksession = psksess;
  if (psksess != nullptr) {
    CRYPTO_free(s->psksession_id, source_path, __LINE__);
    // Zeroed before the copy, so that a failed allocation does not leave the old length beside a
    // null pointer.
    s->psksession_id_len = 0;
    s->psksession_id = static_cast<unsigned char*>(
        CRYPTO_memdup(idlen != 0 ? id : reinterpret_cast<const unsigned char*>(""), idlen,
                      source_path, __LINE__));
    if (s->psksession_id == nullptr)
      return fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    s->psksession_id_len = idlen;
  }

  SSL_SESSION* resumption = s->session;
  const bool resumption_allows = resumption != nullptr && resumption->ext.max_early_data != 0;
  if (s->early_data_state != SSL_EARLY_DATA_CONNECTING ||
      (!resumption_allows && (psksess == nullptr || psksess->ext.max_early_data == 0))) {
    // Only early data is dropped here. The PSK stored above stays on the connection and can still
    // be offered.
    s->max_early_data = 0;
    return ext_not_sent;
  }
  // The resumption session wins when both allow early data: limits of 1000 and 16384 give 1000.
  // The binder code chooses where to keep the early secret by the same rule, so the two must
  // change together.
  SSL_SESSION* edsess = resumption_allows ? resumption : psksess;
  s->max_early_data = edsess->ext.max_early_data;

  // Early data goes to the server name and protocol the session was made
  // with.
  if (edsess->ext.hostname != nullptr &&
      (s->ext.hostname == nullptr || std::strcmp(s->ext.hostname, edsess->ext.hostname) != 0)) {
    fail(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_INCONSISTENT_EARLY_DATA_SNI);
    return ext_failed;
  }
  // The protocol need not be the first one offered now, just present in the list. A session
  // without a selected protocol sets no condition.
  if (edsess->ext.alpn_selected != nullptr &&
      (s->ext.alpn == nullptr ||
       !alpn_list_has(s->ext.alpn, s->ext.alpn_len, edsess->ext.alpn_selected,
                      edsess->ext.alpn_selected_len))) {
    fail(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_INCONSISTENT_EARLY_DATA_ALPN);
    return ext_failed;
  }

  // The extension has no body in a ClientHello; the second value is its zero length.
  if (!WPACKET_put_bytes_u16(pkt, type_early_data) || !WPACKET_put_bytes_u16(pkt, 0)) {
    fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return ext_failed;
  }
  // Rejected until EncryptedExtensions says otherwise.
  s->ext.early_data = SSL_EARLY_DATA_REJECTED;
  // The parse handler accepts the server's answer only if this is set.
  s->ext.early_data_ok = 1;
  return ext_sent;
}

int tls_parse_stoc_early_data(SSL* s, PACKET* pkt, unsigned int context, X509*, std::size_t) {
  constexpr int func = SSL_F_TLS_PARSE_STOC_EARLY_DATA;
  // The ticket form is exactly four bytes. Its limit is what a later connection with this session
  // reads to decide whether early data may be offered; 0 rules it out.
  if (context == SSL_EXT_TLS1_3_NEW_SESSION_TICKET) {
    unsigned long max_early_data = 0;
    if (!PACKET_get_net_4(pkt, &max_early_data) || PACKET_remaining(pkt) != 0) {
      fail(s, SSL_AD_DECODE_ERROR, func, SSL_R_INVALID_MAX_EARLY_DATA);
      return 0;
    }
    s->session->ext.max_early_data = static_cast<std::uint32_t>(max_early_data);
    return 1;
  }
  if (PACKET_remaining(pkt) != 0) {
    fail(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_EXTENSION);
    return 0;
  }
  // Both are needed: early data was offered in this handshake, and the server went on with a PSK.
  // Without the second there would be no shared early keys.
  if (s->ext.early_data_ok == 0 || s->hit == 0) {
    // The server accepted early data we could not have sent.
    fail(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_BAD_EXTENSION);
    return 0;
  }
  s->ext.early_data = SSL_EARLY_DATA_ACCEPTED;
  return 1;
}
