// The suite lists of contexts and connections: the defaults of a new
// context, the cipher-string and TLS 1.3 list setters, and the lookups.
#include "ssl/ssl_ciph_ctx.h"

#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/ssl_cipher_local.h"

namespace {

// Keeps three lists in step for contexts and connections: the TLS 1.3 suites, the full list in
// preference order and the same suites sorted by id. The cipher-string setters rebuild the last
// two from the method's suites and the TLS 1.3 list. The TLS 1.3 setters parse their own list
// first and then merge it into the existing ones. A connection without lists of its own falls back
// on its context's.
constexpr const char* source_path = "ssl/ssl_ciph_ctx";

void raise(int func, int reason) { err_raise(ERR_LIB_SSL, func, reason, source_path); }

ssl_suite_source suite_source(const SSL_METHOD* method) {
  return {method->num_ciphers, method->get_cipher, method->ssl3_enc->enc_flags};
}

// Hands out pointers into the holder rather than copies, so the list builder can change the flags
// and the security level while it reads the string.
ssl_cipher_holder holder_view(CERT* c) { return {&c->cert_flags, &c->sec_level}; }

// Suites of the list that work below TLS 1.3.
int cipher_list_tls12_num(STACK_OF(SSL_CIPHER) * sk) {
  int num = 0;
  for (int i = 0; i < sk_SSL_CIPHER_num(sk); ++i) {
    // 0x304 is TLS 1.3, so a suite with minimum version 0x303 counts and one with 0x304 does not.
    if (sk_SSL_CIPHER_value(sk, i)->tls_min < 0x304) ++num;
  }
  return num;
}

// The default TLS 1.3 list and the lists of the default cipher string.
bool set_default_lists(SSL_CTX* ctx, int func, int no_suites_reason, int no_tls13_reason) {
  // Must come first, because the list creation below takes ctx->tls13_ciphersuites as input.
  if (!SSL_CTX_set_ciphersuites(ctx, TLS_DEFAULT_CIPHERSUITES)) {
    raise(func, no_tls13_reason);
    return false;
  }
  STACK_OF(SSL_CIPHER)* sk =
      ssl_create_cipher_list(suite_source(ctx->method), ctx->tls13_ciphersuites, &ctx->cipher_list,
                             &ctx->cipher_list_by_id, SSL_DEFAULT_CIPHER_LIST, holder_view(ctx->cert));
  if (sk == nullptr || sk_SSL_CIPHER_num(sk) <= 0) {
    raise(func, no_suites_reason);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

int ssl_ctx_set_default_suites(SSL_CTX* ctx) {
  return set_default_lists(ctx, SSL_F_SSL_CTX_NEW, SSL_R_LIBRARY_HAS_NO_CIPHERS, ERR_R_MALLOC_FAILURE) ? 1 : 0;
}

int SSL_CTX_set_ssl_version(SSL_CTX* ctx, const SSL_METHOD* meth) {
  // Stored before the lists are built, since the builder takes its suites from ctx->method. Both
  // lists are reset to the defaults, replacing earlier settings.
  ctx->method = meth;
  return set_default_lists(ctx, SSL_F_SSL_CTX_SET_SSL_VERSION, SSL_R_SSL_LIBRARY_HAS_NO_CIPHERS,
                           SSL_R_SSL_LIBRARY_HAS_NO_CIPHERS)
             ? 1
             : 0;
}

int SSL_CTX_set_cipher_list(SSL_CTX* ctx, const char* str) {
  STACK_OF(SSL_CIPHER)* sk =
      ssl_create_cipher_list(suite_source(ctx->method), ctx->tls13_ciphersuites, &ctx->cipher_list,
                             &ctx->cipher_list_by_id, str, holder_view(ctx->cert));
  if (sk == nullptr) return 0;
  // The TLS 1.3 suites are in the list whatever the string says, so a non-empty list proves
  // nothing. With three of them and no match for the string, the count is 0 and the call fails.
  if (cipher_list_tls12_num(sk) == 0) {
    raise(SSL_F_SSL_CTX_SET_CIPHER_LIST, SSL_R_NO_CIPHER_MATCH);
    return 0;
  }
  return 1;
}

int SSL_set_cipher_list(SSL* s, const char* str) {
  STACK_OF(SSL_CIPHER)* sk = ssl_create_cipher_list(suite_source(s->ctx->method), s->tls13_ciphersuites,
                                                    &s->cipher_list, &s->cipher_list_by_id, str, holder_view(s->cert));
  if (sk == nullptr) return 0;
  if (cipher_list_tls12_num(sk) == 0) {
    raise(SSL_F_SSL_SET_CIPHER_LIST, SSL_R_NO_CIPHER_MATCH);
    return 0;
  }
  return 1;
}

int SSL_CTX_set_ciphersuites(SSL_CTX* ctx, const char* str) {
  if (!ssl_parse_tls13_suites(str, &ctx->tls13_ciphersuites)) return 0;
  // A new context has no cipher list yet when its defaults are set. The parsed suites are then
  // only stored, and the list creation that follows picks them up.
  if (ctx->cipher_list == nullptr) return 1;
  return ssl_update_tls13_in_cipher_list(&ctx->cipher_list, &ctx->cipher_list_by_id, ctx->tls13_ciphersuites);
}

int SSL_set_ciphersuites(SSL* s, const char* str) {
  const int parsed = ssl_parse_tls13_suites(str, &s->tls13_ciphersuites);
  // A connection that used its context's list gets a copy of its own, the
  // parse failed or not.
  if (s->cipher_list == nullptr && s->ctx->cipher_list != nullptr) {
    s->cipher_list = sk_SSL_CIPHER_dup(s->ctx->cipher_list);
  }
  if (!parsed) return 0;
  if (s->cipher_list == nullptr) return 1;
  // Works on the connection's own copy, so the context and its other connections keep their lists.
  return ssl_update_tls13_in_cipher_list(&s->cipher_list, &s->cipher_list_by_id, s->tls13_ciphersuites);
}

const char* SSL_get_cipher_list(const SSL* s, int n) {
  STACK_OF(SSL_CIPHER)* sk = SSL_get_cipher_stack(s);
  // An index past the end gives null, so a caller can count n up from 0 until null comes back.
  if (sk == nullptr || n < 0 || n >= sk_SSL_CIPHER_num(sk)) return nullptr;
  return sk_SSL_CIPHER_value(sk, n)->name;
}

// The result is borrowed from the connection or its context, and the caller must not free it.
STACK_OF(SSL_CIPHER) * ssl_get_ciphers_by_id(SSL* s) {
  if (s == nullptr) return nullptr;
  if (s->cipher_list_by_id != nullptr) return s->cipher_list_by_id;
  return s->ctx != nullptr ? s->ctx->cipher_list_by_id : nullptr;
}

}  // extern "C"
