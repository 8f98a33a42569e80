// Installing a certificate or a key read from a PEM or DER file.
#include "crypto/err/err_raise.h"
#include "ssl/ssl_load_local.h"
#include "tolvane/err.h"
#include "tolvane/pem.h"
#include "tolvane/rsa.h"

namespace {

// Reads one certificate or key from a file and installs it into a connection or a context. The
// typed readers pick the error code and the PEM or DER parser, and read_object handles the BIO and
// errors for them. The public functions then install the object and drop their own reference,
// whether or not installation worked.
constexpr const char* source_path = "ssl/ssl_load_files";

void raise(int func, int reason) { err_raise(ERR_LIB_SSL, func, reason, source_path); }

// The function code of the owner's form of an operation.
int func_of(const ssl_load_owner& o, int conn_func, int ctx_func) {
  // Exactly one owner pointer is set by the callers here, so a null s means the context form.
  return o.s != nullptr ? conn_func : ctx_func;
}

// Reads one object of the file in the type's form; null with the error
// raised under func. The reader gets the opened BIO and whether it is PEM.
template <typename T, typename Read>
T* read_object(const char* file, int type, int func, Read read) {
  // The file is opened before the type is checked, so an unreadable file with a bad type reports
  // the file error.
  BIO* in = ssl_load_open_file(file, func);
  if (in == nullptr) return nullptr;
  T* object = nullptr;
  if (type != SSL_FILETYPE_PEM && type != SSL_FILETYPE_ASN1) {
    raise(func, SSL_R_BAD_SSL_FILETYPE);
  } else if ((object = read(in, type == SSL_FILETYPE_PEM)) == nullptr) {
    // The parser's own errors stay on the queue beneath this one, which only names the format.
    raise(func, type == SSL_FILETYPE_PEM ? ERR_R_PEM_LIB : ERR_R_ASN1_LIB);
  }
  // Reached on success, bad type and parse failure alike; the object does not depend on the BIO
  // any more.
  BIO_free(in);
  return object;
}

X509* read_certificate(const ssl_load_owner& o, const char* file, int type) {
  const int func = func_of(o, SSL_F_SSL_USE_CERTIFICATE_FILE, SSL_F_SSL_CTX_USE_CERTIFICATE_FILE);
  // Capturing the owner by reference is fine because read_object calls the lambda before it
  // returns. Only the PEM branch uses the pass-phrase callback.
  return read_object<X509>(file, type, func, [&o](BIO* in, bool pem) {
    return pem ? PEM_read_bio_X509(in, nullptr, o.passwd_cb(), o.passwd_arg())
               : d2i_X509_bio(in, nullptr);
  });
}

EVP_PKEY* read_private_key(const ssl_load_owner& o, const char* file, int type) {
  const int func = func_of(o, SSL_F_SSL_USE_PRIVATEKEY_FILE, SSL_F_SSL_CTX_USE_PRIVATEKEY_FILE);
  return read_object<EVP_PKEY>(file, type, func, [&o](BIO* in, bool pem) {
    return pem ? PEM_read_bio_PrivateKey(in, nullptr, o.passwd_cb(), o.passwd_arg())
               : d2i_PrivateKey_bio(in, nullptr);
  });
}

RSA* read_rsa_key(const ssl_load_owner& o, const char* file, int type) {
  const int func =
      func_of(o, SSL_F_SSL_USE_RSAPRIVATEKEY_FILE, SSL_F_SSL_CTX_USE_RSAPRIVATEKEY_FILE);
  // Yields a bare RSA object, which still has to be wrapped before it fits a slot.
  return read_object<RSA>(file, type, func, [&o](BIO* in, bool pem) {
    return pem ? PEM_read_bio_RSAPrivateKey(in, nullptr, o.passwd_cb(), o.passwd_arg())
               : d2i_RSAPrivateKey_bio(in, nullptr);
  });
}

}  // namespace

extern "C" {

int SSL_use_certificate_file(SSL* ssl, const char* file, int type) {
  X509* x = read_certificate({ssl, nullptr}, file, type);
  if (x == nullptr) return 0;
  // Installation takes its own reference, so the free below releases only the one from reading.
  const int ret = SSL_use_certificate(ssl, x);
  X509_free(x);
  return ret;
}

int SSL_CTX_use_certificate_file(SSL_CTX* ctx, const char* file, int type) {
  X509* x = read_certificate({nullptr, ctx}, file, type);
  if (x == nullptr) return 0;
  const int ret = SSL_CTX_use_certificate(ctx, x);
  X509_free(x);
  return ret;
}

int SSL_use_PrivateKey_file(SSL* ssl, const char* file, int type) {
  EVP_PKEY* pkey = read_private_key({ssl, nullptr}, file, type);
  if (pkey == nullptr) return 0;
  // The key is known to be non-null here, so it goes straight to the slot rules.
  const int ret = ssl_set_pkey(ssl->cert, pkey);
  EVP_PKEY_free(pkey);
  return ret;
}

int SSL_CTX_use_PrivateKey_file(SSL_CTX* ctx, const char* file, int type) {
  EVP_PKEY* pkey = read_private_key({nullptr, ctx}, file, type);
  if (pkey == nullptr) return 0;
  const int ret = ssl_set_pkey(ctx->cert, pkey);
  EVP_PKEY_free(pkey);
  return ret;
}

int SSL_use_RSAPrivateKey_file(SSL* ssl, const char* file, int type) {
  RSA* rsa = read_rsa_key({ssl, nullptr}, file, type);
  if (rsa == nullptr) return 0;
  // Goes through the RSA entry point, which wraps the key in an EVP_PKEY and then applies the same
  // slot rules.
  const int ret = SSL_use_RSAPrivateKey(ssl, rsa);
  RSA_free(rsa);
  return ret;
}

int SSL_CTX_use_RSAPrivateKey_file(SSL_CTX* ctx, const char* file, int type) {
  RSA* rsa = read_rsa_key({nullptr, ctx}, file, type);
  if (rsa == nullptr) return 0;
  const int ret = SSL_CTX_use_RSAPrivateKey(ctx, rsa);
  RSA_free(rsa);
  return ret;
}

}  // extern "C"
