// The record layer's algorithms for a session: its suite, version and
// compression id handed to the suite table.
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"

extern "C" int ssl_session_suite_algorithms(const SSL_SESSION* s, const EVP_CIPHER** enc,
                                            const EVP_MD** md, int* mac_pkey_type,
                                            std::size_t* mac_secret_size, SSL_COMP** comp,
                                            int use_etm) {
  return ssl_suite_algorithms(s->cipher, s->ssl_version, static_cast<int>(s->compress_meth), enc,
                              md, mac_pkey_type, mac_secret_size, comp, use_etm);
}
