// The CA-name lists of contexts and connections: the names of the
// certificate_authorities extension, the names a server asks client
// certificates for, and the names the peer sent.
#include "crypto/err/err_raise.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_local.h"

namespace {

// Keeps two separate lists, ca_names and client_ca_names, on both contexts and connections. The
// setters take ownership of a list, the adders append copied subjects, and the getters lend the
// stored list without copying. A null list on a connection means that its context's list applies,
// so the first name added to a connection starts a new list that hides the context's instead of
// extending it.
constexpr const char* source_path = "ssl/ssl_ca_names";

// Takes over name_list with its names; null clears the setting. The old list is freed first, so
// name_list must not be the list already stored.
void set0_list(STACK_OF(X509_NAME) * *dest, STACK_OF(X509_NAME) * name_list) {
  sk_X509_NAME_pop_free(*dest, X509_NAME_free);
  *dest = name_list;
}

// Appends a copy of the certificate's subject, also when the list holds it
// already.
int add_ca_name(STACK_OF(X509_NAME) * *sk, const X509* x) {
  if (x == nullptr) return 0;
  // The list is created on first use, and stays in place, empty, should copying the name then
  // fail.
  if (*sk == nullptr && (*sk = sk_X509_NAME_new_null()) == nullptr) return 0;
  X509_NAME* name = X509_NAME_dup(X509_get_subject_name(x));
  if (name == nullptr) return 0;
  if (!sk_X509_NAME_push(*sk, name)) {
    // A failed push leaves the copy with this function, so it is freed here.
    X509_NAME_free(name);
    return 0;
  }
  return 1;
}

STACK_OF(X509_NAME) * peer_ca_names(const SSL* s) {
  return s->s3 != nullptr ? s->s3->tmp.peer_ca_names : nullptr;
}

}  // namespace

extern "C" {

void SSL_CTX_set0_CA_list(SSL_CTX* ctx, STACK_OF(X509_NAME) * name_list) {
  set0_list(&ctx->ca_names, name_list);
}

void SSL_set0_CA_list(SSL* s, STACK_OF(X509_NAME) * name_list) {
  set0_list(&s->ca_names, name_list);
}

void SSL_CTX_set_client_CA_list(SSL_CTX* ctx, STACK_OF(X509_NAME) * name_list) {
  set0_list(&ctx->client_ca_names, name_list);
}

void SSL_set_client_CA_list(SSL* s, STACK_OF(X509_NAME) * name_list) {
  set0_list(&s->client_ca_names, name_list);
}

const STACK_OF(X509_NAME) * SSL_CTX_get0_CA_list(const SSL_CTX* ctx) { return ctx->ca_names; }

const STACK_OF(X509_NAME) * SSL_get0_CA_list(const SSL* s) {
  // Only null falls back to the context; an empty list set on the connection is returned as it is.
  return s->ca_names != nullptr ? s->ca_names : s->ctx->ca_names;
}

const STACK_OF(X509_NAME) * SSL_get0_peer_CA_list(const SSL* s) { return peer_ca_names(s); }

STACK_OF(X509_NAME) * SSL_CTX_get_client_CA_list(const SSL_CTX* ctx) {
  return ctx->client_ca_names;
}

STACK_OF(X509_NAME) * SSL_get_client_ca_names(const SSL* s) {
  // On the client side the answer is what the server sent, not what was configured here.
  if (!s->server) return peer_ca_names(s);
  return s->client_ca_names != nullptr ? s->client_ca_names : s->ctx->client_ca_names;
}

int SSL_CTX_add1_to_CA_list(SSL_CTX* ctx, const X509* x) { return add_ca_name(&ctx->ca_names, x); }

int SSL_add1_to_CA_list(SSL* s, const X509* x) { return add_ca_name(&s->ca_names, x); }

int SSL_CTX_add_client_CA(SSL_CTX* ctx, X509* x) { return add_ca_name(&ctx->client_ca_names, x); }

int SSL_add_client_CA(SSL* s, X509* x) { return add_ca_name(&s->client_ca_names, x); }

// Copies each name, so the result is independent of sk and the caller frees both list and names.
STACK_OF(X509_NAME) * SSL_dup_CA_list(const STACK_OF(X509_NAME) * sk) {
  const int num = sk_X509_NAME_num(sk);
  STACK_OF(X509_NAME)* ret = sk_X509_NAME_new_reserve(nullptr, num);
  if (ret == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_DUP_CA_LIST, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  for (int i = 0; i < num; ++i) {
    X509_NAME* name = X509_NAME_dup(sk_X509_NAME_value(sk, i));
    if (name == nullptr) {
      // Drops the partial copy together with the names already in it.
      sk_X509_NAME_pop_free(ret, X509_NAME_free);
      err_raise(ERR_LIB_SSL, SSL_F_SSL_DUP_CA_LIST, ERR_R_MALLOC_FAILURE, source_path);
      return nullptr;
    }
    // Room for every name was made above.
    sk_X509_NAME_push(ret, name);
  }
  return ret;
}

}  // extern "C"
