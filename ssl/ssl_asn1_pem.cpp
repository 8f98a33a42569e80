// The PEM form of a session: its DER in a block "SSL SESSION PARAMETERS",
// never encrypted.
#include "ssl/session_local.h"
#include "tolvane/pem.h"

namespace {

// Wraps the DER encoder and decoder of sessions in the generic PEM routines. The two local
// adapters exist because those routines work on void pointers; the writer passes no cipher, key or
// password callback.
constexpr const char* block_name = "SSL SESSION PARAMETERS";

// The caller's x arrives here as a, so a session already in *x is refilled rather than replaced.
void* d2i_session(void** a, const unsigned char** in, long len) {
  return d2i_SSL_SESSION(reinterpret_cast<SSL_SESSION**>(a), in, len);
}

int i2d_session(void* a, unsigned char** out) {
  return i2d_SSL_SESSION(static_cast<const SSL_SESSION*>(a), out);
}

}  // namespace

extern "C" SSL_SESSION* PEM_read_bio_SSL_SESSION(BIO* bp, SSL_SESSION** x, SSL_pem_password_cb cb,
                                                 void* u) {
  return static_cast<SSL_SESSION*>(
      PEM_ASN1_read_bio(d2i_session, block_name, bp, reinterpret_cast<void**>(x), cb, u));
}

extern "C" int PEM_write_bio_SSL_SESSION(BIO* bp, SSL_SESSION* x) {
  return PEM_ASN1_write_bio(i2d_session, block_name, bp, x, nullptr, nullptr, 0, nullptr,
                            nullptr);
}
