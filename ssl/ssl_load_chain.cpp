// Installing a certificate and its chain from one PEM file: the first
// block is the leaf, every further block is appended to the leaf's chain.
#include "crypto/err/err_raise.h"
#include "ssl/ssl_load_local.h"
#include "tolvane/err.h"
#include "tolvane/pem.h"

namespace {

constexpr const char* source_path = "ssl/ssl_load_chain";

void raise(int reason) {
  err_raise(ERR_LIB_SSL, SSL_F_USE_CERTIFICATE_CHAIN_FILE, reason, source_path);
}

long holder_ctrl(const ssl_load_owner& o, int cmd, void* parg) {
  return o.s != nullptr ? SSL_ctrl(o.s, cmd, 0, parg) : SSL_CTX_ctrl(o.ctx, cmd, 0, parg);
}

// Every further block into the current slot's chain; 1 when the file
// ended normally.
int read_chain(const ssl_load_owner& o, BIO* in) {
  if (holder_ctrl(o, SSL_CTRL_CHAIN, nullptr) == 0) return 0;
  X509* ca = nullptr;
  while ((ca = PEM_read_bio_X509(in, nullptr, o.passwd_cb(), o.passwd_arg())) != nullptr) {
    if (holder_ctrl(o, SSL_CTRL_CHAIN_CERT, ca) == 0) {
      X509_free(ca);
      return 0;
    }
  }
  // The end of the file shows as a missing start line; anything else is
  // a damaged block.
  const unsigned long err = ERR_peek_last_error();
  if (ERR_GET_LIB(err) != ERR_LIB_PEM || ERR_GET_REASON(err) != PEM_R_NO_START_LINE) return 0;
  ERR_clear_error();
  return 1;
}

int use_chain_file(const ssl_load_owner& o, const char* file) {
  ERR_clear_error();
  BIO* in = ssl_load_open_file(file, SSL_F_USE_CERTIFICATE_CHAIN_FILE);
  if (in == nullptr) return 0;
  int ret = 0;
  X509* x = PEM_read_bio_X509_AUX(in, nullptr, o.passwd_cb(), o.passwd_arg());
  if (x == nullptr) {
    raise(ERR_R_PEM_LIB);
  } else {
    ret = o.s != nullptr ? SSL_use_certificate(o.s, x) : SSL_CTX_use_certificate(o.ctx, x);
    if (ERR_peek_error() != 0) ret = 0;
    if (ret) ret = read_chain(o, in);
  }
  X509_free(x);
  BIO_free(in);
  return ret;
}

}  // namespace

extern "C" {

int SSL_use_certificate_chain_file(SSL* ssl, const char* file) {
  return use_chain_file({ssl, nullptr}, file);
}

int SSL_CTX_use_certificate_chain_file(SSL_CTX* ctx, const char* file) {
  return use_chain_file({nullptr, ctx}, file);
}

}  // extern "C"
