#include "tests/ssl/rec_write_standins.h"

#include "ssl/ssl_local.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char* source_path = "tests/ssl/rec_write_standins";

}  // namespace

extern "C" {

int ssl3_setup_write_buffer(SSL* s, std::size_t numwpipes, std::size_t) {
  for (std::size_t j = s->rlayer.numwpipes; j < numwpipes; ++j) {
    SSL3_BUFFER* wb = &s->rlayer.wbuf[j];
    wb->buf = static_cast<unsigned char*>(
        CRYPTO_zalloc(ssl_test::standin_write_buffer_len, source_path, __LINE__));
    if (wb->buf == nullptr) return 0;
    wb->len = ssl_test::standin_write_buffer_len;
    wb->offset = wb->left = 0;
    s->rlayer.numwpipes = j + 1;
  }
  return 1;
}

int ssl3_release_write_buffer(SSL* s) {
  while (s->rlayer.numwpipes > 0) {
    SSL3_BUFFER* wb = &s->rlayer.wbuf[--s->rlayer.numwpipes];
    CRYPTO_free(wb->buf, source_path, __LINE__);
    wb->buf = nullptr;
  }
  return 1;
}

int early_data_count_ok(SSL*, std::size_t, std::size_t, int) {
  return ssl_test::early_data_count_result;
}

void tolv_statem_set_in_init(SSL* s, int init) { s->statem.in_init = init; }
void tolv_statem_check_finish_init(SSL*, int) {}
int statem_flush(SSL*) { return ssl_test::flush_result; }
int send_certificate_request(SSL*) { return ssl_test::certificate_request_result; }

}  // extern "C"
