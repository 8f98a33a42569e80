// Installing certificates, keys and serverinfo into a holder: the slot
// rules every public loading operation goes through, and the serverinfo
// buffers of the server's custom extensions.
#pragma once

#include <cstddef>

#include "ssl/cert_local.h"
#include "tolvane/bio.h"
#include "tolvane/ssl.h"

// Where a loading operation installs: a connection's holder when s is set,
// else the context's; PEM reads take that owner's pass-phrase callback.
struct ssl_load_owner {
  SSL* s;
  SSL_CTX* ctx;

  CERT* cert() const { return s != nullptr ? s->cert : ctx->cert; }
  SSL_pem_password_cb passwd_cb() const {
    return s != nullptr ? s->default_passwd_callback : ctx->default_passwd_callback;
  }
  void* passwd_arg() const {
    return s != nullptr ? s->default_passwd_callback_userdata
                        : ctx->default_passwd_callback_userdata;
  }
};

// The synthetic extension context of version-1 serverinfo: ClientHello,
// TLS 1.2 ServerHello, TLS 1.2 and below only, ignored on resumption.
inline constexpr unsigned int ssl_serverinfov1_context = 0x1d0;

extern "C" {

// The slot rules (ssl/ssl_load_slots.cpp).
int ssl_set_cert(CERT* c, X509* x);
int ssl_set_pkey(CERT* c, EVP_PKEY* pkey);
int ssl_set_cert_and_key(SSL* s, SSL_CTX* ctx, X509* x509, EVP_PKEY* privatekey,
                         STACK_OF(X509) * chain, int override);

// Serverinfo in the version-2 layout (ssl/ssl_serverinfo.cpp): 1 valid
// (registered with ctx when given), 0 invalid; 1 found, 0 absent, -1
// invalid.
int serverinfo_process_buffer(unsigned int version, const unsigned char* serverinfo,
                              std::size_t serverinfo_length, SSL_CTX* ctx);
int serverinfo_find_extension(const unsigned char* serverinfo, std::size_t serverinfo_length,
                              unsigned int extension_type, const unsigned char** extension_data,
                              std::size_t* extension_length);

}  // extern "C"

// A file BIO open for reading, or null with "BUF lib" / "system lib"
// raised under func (ssl/ssl_load_file_bio.cpp).
BIO* ssl_load_open_file(const char* file, int func);
