// Fuzz target of received cipher-suite vectors: the first byte picks the
// TLS or the SSL 2.0 compatible element form, the rest is the vector. A
// parse that succeeds yields only known suites (valid ones) and signalling
// values, each found in the input; one that fails hands out nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ssl/ssl_cipher_local.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

bool in_input(const SSL_CIPHER* c, const std::uint8_t* v, std::size_t len, std::size_t n) {
  for (std::size_t off = 0; off + n <= len; off += n) {
    const std::uint8_t* e = v + off + (n - 2);
    if ((n == 2 || v[off] == 0) && (c->id & 0xFFFF) == static_cast<unsigned>(e[0] << 8 | e[1])) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static const bool loaded =
      TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS, nullptr) &&
      ssl_load_suite_algorithms();
  if (!loaded) std::abort();
  if (size == 0) return 0;
  const int sslv2 = data[0] & 1;
  const std::uint8_t* vector = data + 1;
  const std::size_t len = size - 1;
  STACK_OF(SSL_CIPHER)* suites = reinterpret_cast<STACK_OF(SSL_CIPHER)*>(1);
  STACK_OF(SSL_CIPHER)* scsvs = suites;
  int alert = 0;
  int reason = 0;
  if (!ssl_parse_cipher_vector(vector, len, sslv2, ssl3_suite_by_wire, &suites, &scsvs, &alert,
                               &reason)) {
    if (suites != reinterpret_cast<STACK_OF(SSL_CIPHER)*>(1) || scsvs != suites) std::abort();
    if (alert == 0 || reason == 0) std::abort();
    return 0;
  }
  const std::size_t n = sslv2 ? 3 : 2;
  if (len == 0 || len % n != 0) std::abort();
  for (int i = 0; i < sk_SSL_CIPHER_num(suites); ++i) {
    const SSL_CIPHER* c = sk_SSL_CIPHER_value(suites, i);
    if (c->valid != 1 || !in_input(c, vector, len, n)) std::abort();
  }
  for (int i = 0; i < sk_SSL_CIPHER_num(scsvs); ++i) {
    const SSL_CIPHER* c = sk_SSL_CIPHER_value(scsvs, i);
    if (c->valid != 0 || !in_input(c, vector, len, n)) std::abort();
  }
  sk_SSL_CIPHER_free(suites);
  sk_SSL_CIPHER_free(scsvs);
  ERR_clear_error();
  return 0;
}
