// What a connection tells about its handshake: the suites, the hello
// randoms, the Finished values and the PSK names of its session.
#include <algorithm>
#include <cstring>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_local.h"

namespace {

// Copies at most `outlen` bytes of `from`; the count copied.
std::size_t copy_prefix(unsigned char* out, std::size_t outlen, const unsigned char* from,
                        std::size_t length) {
  const std::size_t n = std::min(outlen, length);
  // Skipping an empty copy lets callers pass a null buffer with a zero length, which memcpy does
  // not allow.
  if (n != 0) {
    std::memcpy(out, from, n);
  }
  return n;
}

}  // namespace

extern "C" {

// Reads the suite stored in the session, while SSL_get_pending_cipher reads the one held in the
// handshake's temporary state.
const SSL_CIPHER* SSL_get_current_cipher(const SSL* s) {
  return s->session != nullptr ? s->session->cipher : nullptr;
}

const SSL_CIPHER* SSL_get_pending_cipher(const SSL* s) {
  return s->s3 != nullptr ? s->s3->tmp.new_cipher : nullptr;
}

size_t SSL_get_client_random(const SSL* s, unsigned char* out, size_t outlen) {
  // A zero outlen asks for the size of the random; otherwise the result is the number of bytes
  // copied.
  if (outlen == 0) {
    return sizeof s->s3->client_random;
  }
  return copy_prefix(out, outlen, s->s3->client_random, sizeof s->s3->client_random);
}

size_t SSL_get_server_random(const SSL* s, unsigned char* out, size_t outlen) {
  if (outlen == 0) {
    return sizeof s->s3->server_random;
  }
  return copy_prefix(out, outlen, s->s3->server_random, sizeof s->s3->server_random);
}

size_t SSL_get_finished(const SSL* s, void* buf, size_t count) {
  if (s->s3 == nullptr) {
    return 0;
  }
  copy_prefix(static_cast<unsigned char*>(buf), count, s->s3->tmp.finish_md,
              s->s3->tmp.finish_md_len);
  // Returns the full length even when less was copied: with a 12-byte value and a count of 8, 8
  // bytes are written and 12 is returned. A result above count therefore means truncation.
  return s->s3->tmp.finish_md_len;
}

size_t SSL_get_peer_finished(const SSL* s, void* buf, size_t count) {
  if (s->s3 == nullptr) {
    return 0;
  }
  copy_prefix(static_cast<unsigned char*>(buf), count, s->s3->tmp.peer_finish_md,
              s->s3->tmp.peer_finish_md_len);
  return s->s3->tmp.peer_finish_md_len;
}

// The string belongs to the session and must not be freed by the caller.
const char* SSL_get_psk_identity_hint(const SSL* s) {
  return s != nullptr && s->session != nullptr ? s->session->psk_identity_hint : nullptr;
}

const char* SSL_get_psk_identity(const SSL* s) {
  return s != nullptr && s->session != nullptr ? s->session->psk_identity : nullptr;
}

}  // extern "C"
