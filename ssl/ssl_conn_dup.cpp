// Duplicating a connection that has not started its handshake.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/ssl_dane_local.h"

namespace {

// Makes a second connection with the settings of a first one that is still before its handshake.
// SSL_duplicate creates the new connection from the same context, and copy_settings then carries
// over what was changed on the connection itself. Any failed step makes copy_settings return
// false, and the half-filled connection is freed as a whole, so its members must be valid to free
// at every return.
constexpr const char* source_path = "ssl/ssl_conn_dup";

X509_NAME* copy_name(const X509_NAME* name) { return X509_NAME_dup(const_cast<X509_NAME*>(name)); }

bool copy_settings(SSL* ret, SSL* s) {
  if (s->session != nullptr) {
    if (!SSL_copy_session_state(ret, s)) return false;
  } else {
    if (!SSL_set_ssl_method(ret, s->method)) return false;
    if (s->cert != nullptr) {
      CERT* cert = ssl_cert_dup(s->cert);
      if (cert == nullptr) return false;
      // The old certificates go only after the duplicate exists, so a failed copy leaves ret->cert
      // intact for SSL_free.
      ssl_cert_free(ret->cert);
      ret->cert = cert;
    }
    if (!SSL_set_session_id_context(ret, s->sid_ctx, static_cast<unsigned int>(s->sid_ctx_length))) {
      return false;
    }
  }
  if (qz_dane::enabled(&s->dane)) {
    if (!ssl_dane_dup(ret, s)) return false;
  }
  ret->version = s->version;
  ret->options = s->options;
  ret->min_proto_version = s->min_proto_version;
  ret->max_proto_version = s->max_proto_version;
  ret->mode = s->mode;
  ret->max_cert_list = s->max_cert_list;
  ret->rlayer.read_ahead = s->rlayer.read_ahead;
  ret->msg_callback = s->msg_callback;
  ret->msg_callback_arg = s->msg_callback_arg;
  ret->verify_mode = s->verify_mode;
  if (s->verify_callback != nullptr) ret->verify_callback = s->verify_callback;
  // The depth is set outright because the X509_VERIFY_PARAM_inherit call below by default fills
  // only fields the destination has not set.
  X509_VERIFY_PARAM_set_depth(ret->param, X509_VERIFY_PARAM_get_depth(s->param));
  ret->generate_session_id = s->generate_session_id;
  ret->info_callback = s->info_callback;
  if (!CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_SSL, &ret->ex_data, &s->ex_data)) return false;
  ret->server = s->server;
  if (s->handshake_func != nullptr) {
    if (s->server) {
      SSL_set_accept_state(ret);
    } else {
      SSL_set_connect_state(ret);
    }
  }
  // Assigned after the accept or connect state is set, so the value of s is the one that remains.
  ret->shutdown = s->shutdown;
  ret->hit = s->hit;
  ret->default_passwd_callback = s->default_passwd_callback;
  ret->default_passwd_callback_userdata = s->default_passwd_callback_userdata;
  X509_VERIFY_PARAM_inherit(ret->param, s->param);
  if (s->cipher_list != nullptr &&
      (ret->cipher_list = sk_SSL_CIPHER_dup(s->cipher_list)) == nullptr) {
    return false;
  }
  if (s->cipher_list_by_id != nullptr &&
      (ret->cipher_list_by_id = sk_SSL_CIPHER_dup(s->cipher_list_by_id)) == nullptr) {
    return false;
  }
  for (auto [from, to] : {std::pair{s->ca_names, &ret->ca_names},
                          std::pair{s->client_ca_names, &ret->client_ca_names}}) {
    if (from == nullptr) continue;
    STACK_OF(X509_NAME)* copy = sk_X509_NAME_deep_copy(from, copy_name, X509_NAME_free);
    if (copy == nullptr) return false;
    // The names ret already had are released only once the copy succeeded. The copy is deep, so
    // each connection frees its own names.
    sk_X509_NAME_pop_free(*to, X509_NAME_free);
    *to = copy;
  }
  return true;
}

}  // namespace

extern "C" SSL* SSL_duplicate(SSL* s) {
  // A connection whose handshake has started is shared, not copied.
  if (!(s->statem.in_init != 0 && s->statem.hand_state == TLS_ST_BEFORE)) {
    // The caller receives a reference to the same connection, to be released with SSL_free just
    // like a real copy.
    if (!SSL_up_ref(s)) return nullptr;
    return s;
  }
  SSL* ret = SSL_new(SSL_get_SSL_CTX(s));
  if (ret == nullptr) return nullptr;
  if (!copy_settings(ret, s)) {
    SSL_free(ret);
    return nullptr;
  }
  return ret;
}
