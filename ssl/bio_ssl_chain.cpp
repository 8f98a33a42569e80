// Ready-made chains around the TLS filter BIO and the operations that
// reach every filter of a chain.
#include "ssl/bio_ssl_local.h"

namespace {

// Builds client and server filters, optionally with a connect BIO behind and a buffer in front,
// and applies session copying and shutdown across existing chains. Each constructor builds on the
// simpler one and, when a step fails, frees what it has made so far and returns null. The lookup
// here yields null for a missing filter, state or connection, which the chain operations rely on.
SSL* connection_of(BIO* filter) {
  if (filter == nullptr) return nullptr;
  const auto* bs = static_cast<const BIO_SSL*>(BIO_get_data(filter));
  return bs != nullptr ? bs->ssl : nullptr;
}

}  // namespace

extern "C" BIO* BIO_new_ssl(SSL_CTX* ctx, int client) {
  BIO* ret = BIO_new(BIO_ssl_filter_method());
  if (ret == nullptr) return nullptr;
  SSL* s = SSL_new(ctx);
  if (s == nullptr) {
    BIO_free(ret);
    return nullptr;
  }
  if (client) {
    SSL_set_connect_state(s);
  } else {
    SSL_set_accept_state(s);
  }
  // BIO_CLOSE hands the connection to the filter, so freeing the filter frees it too.
  BIO_set_ssl(ret, s, BIO_CLOSE);
  return ret;
}

extern "C" BIO* BIO_new_ssl_connect(SSL_CTX* ctx) {
  BIO* con = BIO_new(BIO_s_connect());
  if (con == nullptr) return nullptr;
  BIO* ssl = BIO_new_ssl(ctx, 1);
  if (ssl == nullptr) {
    BIO_free(con);
    return nullptr;
  }
  // The filter goes in front of the connect BIO, so data passes through TLS before reaching the
  // socket.
  BIO* ret = BIO_push(ssl, con);
  if (ret == nullptr) {
    BIO_free(ssl);
    BIO_free(con);
  }
  return ret;
}

extern "C" BIO* BIO_new_buffer_ssl_connect(SSL_CTX* ctx) {
  BIO* buf = BIO_new(BIO_f_buffer());
  if (buf == nullptr) return nullptr;
  BIO* ssl = BIO_new_ssl_connect(ctx);
  if (ssl == nullptr) {
    BIO_free(buf);
    return nullptr;
  }
  BIO* ret = BIO_push(buf, ssl);
  if (ret == nullptr) {
    BIO_free(buf);
    // By now ssl heads a chain of two BIOs, so the whole chain has to be freed.
    BIO_free_all(ssl);
  }
  return ret;
}

// Uses the first TLS filter found in each chain and returns 0 if either has no connection.
extern "C" int BIO_ssl_copy_session_id(BIO* to, BIO* from) {
  SSL* to_ssl = connection_of(BIO_find_type(to, BIO_TYPE_SSL));
  SSL* from_ssl = connection_of(BIO_find_type(from, BIO_TYPE_SSL));
  if (to_ssl == nullptr || from_ssl == nullptr) return 0;
  return SSL_copy_session_state(to_ssl, from_ssl) ? 1 : 0;
}

extern "C" void BIO_ssl_shutdown(BIO* b) {
  for (; b != nullptr; b = BIO_next(b)) {
    if (BIO_method_type(b) != BIO_TYPE_SSL) continue;
    if (SSL* s = connection_of(b); s != nullptr) SSL_shutdown(s);
  }
}
