// TLS 1.3 Finished verify data and the two keying-material exporters.
#include <cstring>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_local.h"
#include "ssl/tls13_enc_local.h"

namespace {

// Computes the verify data of a TLS 1.3 Finished message and exports keying material to the
// application. Both start from secrets that the key changes have stored on the connection, so
// those must have run first. The Finished path authenticates the transcript hash with a key chosen
// by label and handshake stage. The two exporters differ in their permission check, digest and
// starting secret, and share one derivation.
constexpr const char* source_path = "ssl/tls13_enc_finish";

constexpr int alert_internal_error = 80;

// Compares length and content, not the pointer, so the label matches wherever the caller's copy
// lives. The length test comes first and keeps memcmp within both strings.
bool is_server_label(const SSL* s, const char* str, std::size_t slen) {
  const SSL3_ENC_METHOD* enc = s->method->ssl3_enc;
  return slen == enc->server_finished_label_len &&
         std::memcmp(str, enc->server_finished_label, slen) == 0;
}

bool hmac(const EVP_MD* md, const unsigned char* key, std::size_t keylen, const unsigned char* data,
          std::size_t datalen, unsigned char* out) {
  EVP_PKEY* pkey = EVP_PKEY_new_raw_private_key(EVP_PKEY_HMAC, nullptr, key, keylen);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // The key length doubles as the room in out. That is enough for the MAC when the key is as long
  // as the digest, as it is in tls13_final_finish_mac.
  std::size_t outlen = keylen;
  const bool ok = pkey != nullptr && ctx != nullptr &&
                  EVP_DigestSignInit(ctx, nullptr, md, nullptr, pkey) > 0 &&
                  EVP_DigestSignUpdate(ctx, data, datalen) > 0 &&
                  EVP_DigestSignFinal(ctx, out, &outlen) > 0;
  // Both free functions accept null, so a failed allocation needs no way out of its own.
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pkey);
  return ok;
}

// hash(context) and hash(""), then the two expansions of RFC 8446 7.5.
int export_from(SSL* s, const EVP_MD* md, const unsigned char* secret, unsigned char* out,
                std::size_t olen, const char* label, std::size_t llen, const unsigned char* context,
                std::size_t contextlen) {
  unsigned char exportsecret[EVP_MAX_MD_SIZE];
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned char data[EVP_MAX_MD_SIZE];
  unsigned int hashsize = 0;
  unsigned int datalen = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // The second digest run has no update, which makes its result the hash of the empty string. The
  // caller's label enters the first expansion and the context hash the second. With SHA-256, both
  // hashes and exportsecret are 32 bytes, whatever olen is.
  const int ok = ctx != nullptr && EVP_DigestInit_ex(ctx, md, nullptr) > 0 &&
                 EVP_DigestUpdate(ctx, context, contextlen) > 0 &&
                 EVP_DigestFinal_ex(ctx, hash, &hashsize) > 0 &&
                 EVP_DigestInit_ex(ctx, md, nullptr) > 0 &&
                 EVP_DigestFinal_ex(ctx, data, &datalen) > 0 &&
                 tls13_hkdf_expand(s, md, secret, label_bytes(label), llen, data, datalen,
                                   exportsecret, hashsize, 0) &&
                 tls13_hkdf_expand(s, md, exportsecret, label_bytes("exporter"),
                                   sizeof "exporter" - 1, hash, hashsize, out, olen, 0);
  EVP_MD_CTX_free(ctx);
  // This value yields the output for any context under the same label, so it must not stay on the
  // stack.
  TOLVANE_cleanse(exportsecret, sizeof exportsecret);
  return ok;
}

}  // namespace

// Returns the number of bytes written to out, which is the transcript hash length (32 with
// SHA-256), or 0 on failure. The label just selects the key and does not enter the MAC.
std::size_t tls13_final_finish_mac(SSL* s, const char* str, std::size_t slen, unsigned char* out) {
  const EVP_MD* md = ssl_transcript_digest(s);
  unsigned char hash[EVP_MAX_MD_SIZE];
  std::size_t hashlen = 0;
  if (!ssl_handshake_hash(s, hash, sizeof hash, &hashlen)) return 0;

  unsigned char finsecret[EVP_MAX_MD_SIZE];
  const unsigned char* key = nullptr;
  bool ok = true;
  if (is_server_label(s, str, slen)) {
    key = s->server_finished_secret;
  } else if (s->s3->tmp.finish_md_len == 0 || s->s3->tmp.peer_finish_md_len == 0) {
    // Until both Finished lengths are recorded the main handshake is still running, so the key
    // saved with the client's handshake secret applies.
    key = s->client_finished_secret;
  } else {
    // Post-handshake authentication: the key comes from the current
    // client application secret.
    ok = tls13_derive_finishedkey(s, md, s->client_app_traffic_secret, finsecret, hashlen) != 0;
    key = finsecret;
  }
  ok = ok && hmac(md, key, hashlen, hash, hashlen, out);
  TOLVANE_cleanse(finsecret, sizeof finsecret);
  TOLVANE_cleanse(hash, sizeof hash);
  if (!ok) {
    ssl_fatal(s, alert_internal_error, SSL_F_TLS13_FINAL_FINISH_MAC, ERR_R_INTERNAL_ERROR,
              source_path);
    return 0;
  }
  return hashlen;
}

int tls13_export_keying_material(SSL* s, unsigned char* out, std::size_t olen,
                                 const char* label, std::size_t llen,
                                 const unsigned char* context, std::size_t contextlen,
                                 int use_context) {
  if (!tolv_statem_export_allowed(s)) return 0;
  // An export without a context equals one with an empty context, since both hash zero bytes.
  if (!use_context) contextlen = 0;
  return export_from(s, ssl_transcript_digest(s), s->exporter_master_secret, out, olen, label, llen,
                     context, contextlen);
}

int tls13_export_keying_material_early(SSL* s, unsigned char* out, std::size_t olen,
                                       const char* label, std::size_t llen,
                                       const unsigned char* context, std::size_t contextlen) {
  if (!tolv_statem_export_early_allowed(s)) return 0;
  // The same choice as in early_suite, without its state check: when the connection allows early
  // data but the session's own limit is 0, the PSK session supplies the suite. Another digest
  // would not fit the early exporter secret.
  const SSL_SESSION* sess =
      !s->server && s->max_early_data > 0 && s->session->ext.max_early_data == 0 ? s->psksession
                                                                                 : s->session;
  const EVP_MD* md = sess != nullptr && sess->cipher != nullptr
                         ? ssl_handshake_md(sess->cipher->digest_flags)
                         : nullptr;
  // No session or no cipher means no digest. This raises an error without ending the connection
  // through ssl_fatal.
  if (md == nullptr) {
    err_raise(ERR_LIB_SSL, 0, ERR_R_INTERNAL_ERROR, source_path);
    return 0;
  }
  return export_from(s, md, s->early_exporter_master_secret, out, olen, label, llen, context,
                     contextlen);
}
