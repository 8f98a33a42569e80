// Fuzz target of the DTLS stateless listen: the first byte picks the server
// method (0 any DTLS version, 1 DTLS 1.2, 2 DTLS 1.0), the rest is one
// datagram. The listener answers with at most one HelloVerifyRequest record
// that carries the generated cookie, or nothing; it accepts only a
// ClientHello with that cookie, and never leaves an error-free drop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ssl/d1_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

namespace {

constexpr unsigned char fuzz_cookie[] = {'f', 'u', 'z', 'z', '-', 'c', 'o', 'o', 'k', 'i', 'e'};

int generate_cookie(SSL*, unsigned char* cookie, unsigned int* len) {
  std::memcpy(cookie, fuzz_cookie, sizeof(fuzz_cookie));
  *len = sizeof(fuzz_cookie);
  return 1;
}

int verify_cookie(SSL*, const unsigned char* cookie, unsigned int len) {
  return len == sizeof(fuzz_cookie) && std::memcmp(cookie, fuzz_cookie, len) == 0;
}

SSL_CTX* server_context(const SSL_METHOD* method) {
  SSL_CTX* ctx = SSL_CTX_new(method);
  if (ctx == nullptr) std::abort();
  SSL_CTX_set_cookie_generate_cb(ctx, generate_cookie);
  SSL_CTX_set_cookie_verify_cb(ctx, verify_cookie);
  return ctx;
}

// A HelloVerifyRequest record holding the cookie and nothing else.
bool is_hello_verify(const unsigned char* p, long n) {
  const long expected = 13 + 12 + 3 + static_cast<long>(sizeof(fuzz_cookie));
  return n == expected && p[0] == 22 && p[1] == 0xfe && p[13] == 3 &&
         std::memcmp(p + n - sizeof(fuzz_cookie), fuzz_cookie, sizeof(fuzz_cookie)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size == 0) return 0;
  static SSL_CTX* contexts[3] = {server_context(DTLS_server_method()),
                                 server_context(dtlsv1_2_server_method()),
                                 server_context(dtlsv1_server_method())};
  SSL* s = SSL_new(contexts[data[0] % 3]);
  BIO* in = BIO_new(BIO_s_mem());
  BIO* out = BIO_new(BIO_s_mem());
  if (s == nullptr || in == nullptr || out == nullptr) std::abort();
  SSL_set_bio(s, in, out);
  if (size > 1) BIO_write(in, data + 1, static_cast<int>(size - 1));
  BIO_ADDR* peer = BIO_ADDR_new();
  ERR_clear_error();
  const int result = DTLSv1_listen(s, peer);
  unsigned char* sent = nullptr;
  const long sent_len = BIO_get_mem_data(out, &sent);
  if (result < -1 || result > 1) std::abort();
  if (sent_len != 0 && (result == 1 || !is_hello_verify(sent, sent_len))) std::abort();
  // A datagram dropped without an answer says why.
  if (result == 0 && sent_len == 0 && size > 1 && ERR_peek_error() == 0) std::abort();
  if (result == 1 && s->d1->handshake_read_seq != 1) std::abort();
  ERR_clear_error();
  BIO_ADDR_free(peer);
  SSL_free(s);
  return 0;
}
