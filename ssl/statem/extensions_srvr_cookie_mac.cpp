// The integrity of the stateless cookie: HMAC-SHA-256 under the session
// context's cookie key, so that only this server's cookies come back valid.
#include "ssl/statem/extensions_srvr_local.h"
#include "tolvane/evp.h"

namespace {

// Computes the MAC with a one-shot EVP signing call into the caller's 32-byte buffer. On failure
// it frees the key and the context, raises the fatal alert under the caller's func code and
// returns 0, so callers must not raise a second one.
constexpr const char* source_path = "ssl/statem/extensions_srvr_cookie_mac";
constexpr std::size_t cookie_key_len = 32;

}  // namespace

int srvr_ext::cookie_mac(SSL* s, const unsigned char* data, std::size_t len,
                         unsigned char out[cookie_mac_len], int func) {
  // The key is read as 32 raw bytes; a field of another size stops the build here.
  static_assert(sizeof s->session_ctx->cookie_hmac_key == cookie_key_len);
  EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_HMAC, nullptr,
                                               s->session_ctx->cookie_hmac_key, cookie_key_len);
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  if (key == nullptr || md == nullptr) {
    EVP_MD_CTX_free(md);
    EVP_PKEY_free(key);
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // Holds the buffer size going in and the written length coming out, which must again be 32.
  std::size_t out_len = cookie_mac_len;
  const bool ok = EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key) > 0 &&
                  EVP_DigestSign(md, out, &out_len, data, len) > 0 && out_len == cookie_mac_len;
  EVP_MD_CTX_free(md);
  EVP_PKEY_free(key);
  if (!ok) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, source_path);
    return 0;
  }
  return 1;
}
