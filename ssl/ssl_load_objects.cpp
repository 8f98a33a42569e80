// Installing certificates and keys given as objects or DER bytes.
#include "crypto/err/err_raise.h"
#include "ssl/ssl_load_local.h"
#include "ssl/t1_lib_local.h"
#include "tolvane/asn1.h"
#include "tolvane/err.h"
#include "tolvane/rsa.h"

namespace {

// Brings certificates and keys in several forms down to the two slot operations, ssl_set_cert and
// ssl_set_pkey. The public functions only build an owner, with either the connection or the
// context set, and pass their function codes. DER input is parsed into a temporary object, which
// is installed and then released. Combined certificate, key and chain input goes directly to
// ssl_set_cert_and_key.
constexpr const char* source_path = "ssl/ssl_load_objects";

void raise(int func, int reason) { err_raise(ERR_LIB_SSL, func, reason, source_path); }

int use_certificate(const ssl_load_owner& o, X509* x, int func) {
  if (x == nullptr) {
    raise(func, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  // The verdict is 1 or a reason code, which is why it can be raised directly. The last argument,
  // 1, marks a leaf certificate.
  const int security = ssl_security_cert(o.s, o.ctx, x, 0, 1);
  if (security != 1) {
    raise(func, security);
    return 0;
  }
  // The slot takes its own reference, so the caller keeps the one it had.
  return ssl_set_cert(o.cert(), x);
}

int use_certificate_der(const ssl_load_owner& o, const unsigned char* d, long len, int func,
                        int use_func) {
  // The parser advances d, but d is this function's copy, so the caller's pointer does not move.
  X509* x = d2i_X509(nullptr, &d, len);
  if (x == nullptr) {
    raise(func, ERR_R_ASN1_LIB);
    return 0;
  }
  // Parse errors are raised under func and installation errors under use_func, the code of the
  // object form.
  const int ret = use_certificate(o, x, use_func);
  X509_free(x);
  return ret;
}

// Unlike a certificate, a key gets no security check here; only the slot rules apply.
int use_private_key(const ssl_load_owner& o, EVP_PKEY* pkey, int func) {
  if (pkey == nullptr) {
    raise(func, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  return ssl_set_pkey(o.cert(), pkey);
}

int use_private_key_der(const ssl_load_owner& o, int type, const unsigned char* d, long len,
                        int func) {
  // The type names the key algorithm expected in the bytes; the slot is still chosen from the
  // parsed key.
  EVP_PKEY* pkey = d2i_PrivateKey(type, nullptr, &d, len);
  if (pkey == nullptr) {
    raise(func, ERR_R_ASN1_LIB);
    return 0;
  }
  const int ret = ssl_set_pkey(o.cert(), pkey);
  EVP_PKEY_free(pkey);
  return ret;
}

// The RSA forms wrap the key in a key object of their own.
int use_rsa_key(const ssl_load_owner& o, RSA* rsa, int func) {
  if (rsa == nullptr) {
    raise(func, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  EVP_PKEY* pkey = EVP_PKEY_new();
  if (pkey == nullptr) {
    raise(func, ERR_R_EVP_LIB);
    return 0;
  }
  // A successful assign hands one reference to pkey without adding one. Taking it first leaves the
  // caller's own reference intact: the count goes from 1 to 2, and back to 1 when pkey is finally
  // destroyed.
  RSA_up_ref(rsa);
  if (EVP_PKEY_assign(pkey, EVP_PKEY_RSA, rsa) <= 0) {
    // A failed assign took nothing over, so the extra reference is given back here.
    RSA_free(rsa);
    EVP_PKEY_free(pkey);
    return 0;
  }
  const int ret = ssl_set_pkey(o.cert(), pkey);
  // After success the slot's reference keeps the wrapper, and the RSA key in it, alive; after a
  // refusal this destroys the wrapper.
  EVP_PKEY_free(pkey);
  return ret;
}

int use_rsa_key_der(const ssl_load_owner& o, const unsigned char* d, long len, int func,
                    int use_func) {
  RSA* rsa = d2i_RSAPrivateKey(nullptr, &d, len);
  if (rsa == nullptr) {
    raise(func, ERR_R_ASN1_LIB);
    return 0;
  }
  // The wrapper holds its own RSA reference, so the parsed one is released whatever the result.
  const int ret = use_rsa_key(o, rsa, use_func);
  RSA_free(rsa);
  return ret;
}

}  // namespace

extern "C" {

int SSL_use_certificate(SSL* ssl, X509* x) {
  return use_certificate({ssl, nullptr}, x, SSL_F_SSL_USE_CERTIFICATE);
}

int SSL_CTX_use_certificate(SSL_CTX* ctx, X509* x) {
  return use_certificate({nullptr, ctx}, x, SSL_F_SSL_CTX_USE_CERTIFICATE);
}

int SSL_use_certificate_ASN1(SSL* ssl, const unsigned char* d, int len) {
  return use_certificate_der({ssl, nullptr}, d, len, SSL_F_SSL_USE_CERTIFICATE_ASN1,
                             SSL_F_SSL_USE_CERTIFICATE);
}

// The length comes before the data here, the reverse of the connection form.
int SSL_CTX_use_certificate_ASN1(SSL_CTX* ctx, int len, const unsigned char* d) {
  return use_certificate_der({nullptr, ctx}, d, len, SSL_F_SSL_CTX_USE_CERTIFICATE_ASN1,
                             SSL_F_SSL_CTX_USE_CERTIFICATE);
}

int SSL_use_PrivateKey(SSL* ssl, EVP_PKEY* pkey) {
  return use_private_key({ssl, nullptr}, pkey, SSL_F_SSL_USE_PRIVATEKEY);
}

int SSL_CTX_use_PrivateKey(SSL_CTX* ctx, EVP_PKEY* pkey) {
  return use_private_key({nullptr, ctx}, pkey, SSL_F_SSL_CTX_USE_PRIVATEKEY);
}

// The key type comes first and is passed on as the parser's type argument.
int SSL_use_PrivateKey_ASN1(int pk, SSL* ssl, const unsigned char* d, long len) {
  return use_private_key_der({ssl, nullptr}, pk, d, len, SSL_F_SSL_USE_PRIVATEKEY_ASN1);
}

int SSL_CTX_use_PrivateKey_ASN1(int pk, SSL_CTX* ctx, const unsigned char* d, long len) {
  return use_private_key_der({nullptr, ctx}, pk, d, len, SSL_F_SSL_CTX_USE_PRIVATEKEY_ASN1);
}

int SSL_use_RSAPrivateKey(SSL* ssl, RSA* rsa) {
  return use_rsa_key({ssl, nullptr}, rsa, SSL_F_SSL_USE_RSAPRIVATEKEY);
}

int SSL_CTX_use_RSAPrivateKey(SSL_CTX* ctx, RSA* rsa) {
  return use_rsa_key({nullptr, ctx}, rsa, SSL_F_SSL_CTX_USE_RSAPRIVATEKEY);
}

int SSL_use_RSAPrivateKey_ASN1(SSL* ssl, const unsigned char* d, long len) {
  return use_rsa_key_der({ssl, nullptr}, d, len, SSL_F_SSL_USE_RSAPRIVATEKEY_ASN1,
                         SSL_F_SSL_USE_RSAPRIVATEKEY);
}

int SSL_CTX_use_RSAPrivateKey_ASN1(SSL_CTX* ctx, const unsigned char* d, long len) {
  return use_rsa_key_der({nullptr, ctx}, d, len, SSL_F_SSL_CTX_USE_RSAPRIVATEKEY_ASN1,
                         SSL_F_SSL_CTX_USE_RSAPRIVATEKEY);
}

int SSL_use_cert_and_key(SSL* ssl, X509* x509, EVP_PKEY* privatekey, STACK_OF(X509) * chain,
                         int override) {
  // A null context makes the connection's certificate holder the target.
  return ssl_set_cert_and_key(ssl, nullptr, x509, privatekey, chain, override);
}

int SSL_CTX_use_cert_and_key(SSL_CTX* ctx, X509* x509, EVP_PKEY* privatekey, STACK_OF(X509) * chain,
                             int override) {
  return ssl_set_cert_and_key(nullptr, ctx, x509, privatekey, chain, override);
}

}  // extern "C"
