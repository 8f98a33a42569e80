// The extra-data index of verification contexts under which verification
// callbacks find their connection; registered once per opener.
#include "frame/opener_data.h"
#include "ssl/cert_local.h"

namespace {

OPENER_GLOBAL(CRYPTO_ONCE, ssl_x509_store_ctx_once, CRYPTO_ONCE_STATIC_INIT);
OPENER_GLOBAL(int, ssl_x509_store_ctx_idx, -1);

constexpr const char* verify_argument = "SSL for verify callback";

void ssl_x509_store_ctx_init() {
  *ssl_x509_store_ctx_idx = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_X509_STORE_CTX, 0,
                                                    const_cast<char*>(verify_argument), nullptr, nullptr, nullptr);
}

}  // namespace

extern "C" int SSL_get_ex_data_X509_STORE_CTX_idx(void) {
  if (!CRYPTO_THREAD_run_once(&*ssl_x509_store_ctx_once, ssl_x509_store_ctx_init)) return -1;
  return *ssl_x509_store_ctx_idx;
}
