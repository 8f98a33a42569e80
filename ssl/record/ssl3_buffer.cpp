// The record layer's read buffer and write buffers: their sizes, allocation
// and release, and the release of the records' decompression buffers.
#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_lib_cert.h"
#include "tolvane/err.h"

namespace {

constexpr const char* source_path = "ssl/record/ssl3_buffer";

// Bytes needed so that a payload behind a 5-byte header can start on an
// 8-byte boundary.
constexpr std::size_t read_align_slack = SSL3_ALIGN_PAYLOAD - 5;
constexpr std::size_t write_align_slack = SSL3_ALIGN_PAYLOAD - 1;

bool compression_possible(SSL* s) {
  if (s->options & SSL_OP_NO_COMPRESSION) return false;
  return ssl_allow_compression(s);
}

}  // namespace

extern "C" {

void RECORD_BUFFER_release(SSL3_BUFFER* b) {
  CRYPTO_free(b->buf, source_path, __LINE__);
  b->buf = nullptr;
}

void TLS_RECORD_release(SSL3_RECORD* r, std::size_t num_recs) {
  for (std::size_t i = 0; i < num_recs; ++i) {
    CRYPTO_free(r[i].comp, source_path, __LINE__);
    r[i].comp = nullptr;
  }
}

int ssl3_setup_read_buffer(SSL* s) {
  SSL3_BUFFER* b = &s->rlayer.rbuf;
  if (b->buf != nullptr) return 1;
  std::size_t headerlen = SSL_IS_DTLS(s) ? DTLS1_RT_HEADER_LENGTH : SSL3_RT_HEADER_LENGTH;
  std::size_t len =
      SSL3_RT_MAX_PLAIN_LENGTH + SSL3_RT_MAX_ENCRYPTED_OVERHEAD + headerlen + read_align_slack;
  if (compression_possible(s)) len += SSL3_RT_MAX_COMPRESSED_OVERHEAD;
  if (b->default_len > len) len = b->default_len;
  auto* p = static_cast<unsigned char*>(CRYPTO_malloc(len, source_path, __LINE__));
  if (p == nullptr) {
    ssl_fatal(s, -1, SSL_F_SSL3_SETUP_READ_BUFFER, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  b->buf = p;
  b->len = len;
  return 1;
}

int ssl3_setup_write_buffer(SSL* s, std::size_t numwpipes, std::size_t len) {
  // Buffers beyond the new count would no longer be released with the rest.
  for (std::size_t i = numwpipes; i < s->rlayer.numwpipes; ++i) {
    RECORD_BUFFER_release(&s->rlayer.wbuf[i]);
  }
  s->rlayer.numwpipes = numwpipes;
  if (len == 0) {
    std::size_t headerlen = SSL_IS_DTLS(s) ? DTLS1_RT_HEADER_LENGTH + 1 : SSL3_RT_HEADER_LENGTH;
    len = ssl_get_max_send_fragment(s) + SSL3_RT_SEND_MAX_ENCRYPTED_OVERHEAD + headerlen +
          write_align_slack;
    if (compression_possible(s)) len += SSL3_RT_MAX_COMPRESSED_OVERHEAD;
    // Room for the empty record that may precede the data record.
    if (!(s->options & SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS)) {
      len += headerlen + write_align_slack + SSL3_RT_SEND_MAX_ENCRYPTED_OVERHEAD;
    }
  }
  for (std::size_t i = 0; i < numwpipes; ++i) {
    SSL3_BUFFER* b = &s->rlayer.wbuf[i];
    if (b->buf != nullptr && b->len != len) RECORD_BUFFER_release(b);
    if (b->buf != nullptr) continue;
    auto* p = static_cast<unsigned char*>(CRYPTO_malloc(len, source_path, __LINE__));
    if (p == nullptr) {
      s->rlayer.numwpipes = i;
      ssl_fatal(s, -1, SSL_F_SSL3_SETUP_WRITE_BUFFER, ERR_R_MALLOC_FAILURE, source_path);
      return 0;
    }
    b->buf = p;
    b->default_len = 0;
    b->offset = 0;
    b->left = 0;
    b->len = len;
  }
  return 1;
}

int ssl3_setup_buffers(SSL* s) {
  if (!ssl3_setup_read_buffer(s)) return 0;
  return ssl3_setup_write_buffer(s, 1, 0);
}

int ssl3_release_read_buffer(SSL* s) {
  RECORD_BUFFER_release(&s->rlayer.rbuf);
  return 1;
}

int ssl3_release_write_buffer(SSL* s) {
  for (std::size_t pipes = s->rlayer.numwpipes; pipes > 0; --pipes) {
    RECORD_BUFFER_release(&s->rlayer.wbuf[pipes - 1]);
  }
  s->rlayer.numwpipes = 0;
  return 1;
}

}  // extern "C"
