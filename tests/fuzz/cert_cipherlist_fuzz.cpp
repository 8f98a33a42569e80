// Fuzz target of a client's suite vector as a connection takes it: the
// first byte picks the TLS or the SSL 2.0 compatible element form, the
// rest is the vector. SSL_bytes_to_cipher_list and the raw-list cache must
// agree on what is acceptable; the cache holds exactly the 2-byte form of
// the elements with a zero first byte, and a refused vector leaves the
// previous cache as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ssl/packet_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_cipher_local.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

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

  // A connection as far as these two read it: its method and TLS state.
  SSL s{};
  ssl3_state_st s3{};
  s.method = TLS_method();
  s.s3 = &s3;
  // A refused list sends an alert, whose buffer asks the holder's policy.
  s.cert = ssl_cert_new();
  const unsigned char earlier[] = {0x13, 0x01};
  PACKET pkt;
  if (!PACKET_buf_init(&pkt, earlier, sizeof(earlier)) || !ssl_cache_cipherlist(&s, &pkt, 0)) std::abort();

  STACK_OF(SSL_CIPHER)* suites = nullptr;
  const int parsed = SSL_bytes_to_cipher_list(&s, vector, len, sslv2, &suites, nullptr);
  if (!PACKET_buf_init(&pkt, vector, len)) std::abort();
  const int cached = ssl_cache_cipherlist(&s, &pkt, sslv2);
  if (parsed != cached) std::abort();
  if (!cached) {
    if (s3.tmp.ciphers_rawlen != sizeof(earlier) || std::memcmp(s3.tmp.ciphers_raw, earlier, sizeof(earlier)) != 0) {
      std::abort();
    }
  } else {
    std::vector<unsigned char> expected;
    const std::size_t n = sslv2 ? 3 : 2;
    for (std::size_t off = 0; off + n <= len; off += n) {
      if (sslv2 && vector[off] != 0) continue;
      expected.insert(expected.end(), vector + off + n - 2, vector + off + n);
    }
    if (s3.tmp.ciphers_rawlen != expected.size() ||
        (!expected.empty() && std::memcmp(s3.tmp.ciphers_raw, expected.data(), expected.size()) != 0)) {
      std::abort();
    }
    if (sk_SSL_CIPHER_num(suites) > static_cast<int>(expected.size() / 2)) std::abort();
  }
  sk_SSL_CIPHER_free(suites);
  CRYPTO_free(s3.tmp.ciphers_raw, __FILE__, __LINE__);
  ssl_cert_free(s.cert);
  ERR_clear_error();
  return 0;
}
