// Fuzz target of a received signature_algorithms list. The first byte
// picks the version (TLS 1.2 or 1.3), the role, server preference and the
// extension (signature_algorithms or its certificate form); the rest is the
// extension's list. A refused list leaves the stored one as it was; a saved
// one is the received values; the shared list then holds known rows of both
// sides' lists, and the queries read within it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ssl/cert_local.h"
#include "ssl/packet_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

// Prints the line of the failed check, as an abort alone would not tell the many checks apart.
[[noreturn]] void fail(int line) {
  std::fprintf(stderr, "sigalgs_received_fuzz: check at line %d\n", line);
  std::abort();
}

void check(const std::uint8_t* data, std::size_t size) {
  // Bits 1, 2, 4 and 8 are independent: 0x0B gives TLS 1.3, the server role, no server preference
  // and the certificate form. Empty input counts as pick 0 with an empty list.
  const std::uint8_t pick = size > 0 ? data[0] : 0;
  const unsigned char* list = data + (size > 0 ? 1 : 0);
  const std::size_t len = size > 0 ? size - 1 : 0;
  const int cert = pick & 8 ? 1 : 0;

  static SSL_CTX ctx{};
  // These are zeroed locals, not objects from SSL_new, so whatever gets attached to them has to be
  // freed by hand at the end.
  SSL3_STATE s3{};
  SSL s{};
  s.method = pick & 1 ? tlsv1_3_method() : tlsv1_2_method();
  s.server = pick & 2 ? 1 : 0;
  s.options = pick & 4 ? SSL_OP_CIPHER_SERVER_PREFERENCE : 0;
  s.s3 = &s3;
  s.ctx = &ctx;
  s.cert = ssl_cert_new();
  if (s.cert == nullptr) fail(__LINE__);
  s3.tmp.min_ver = 0x303;
  s3.tmp.max_ver = 0x304;

  std::uint16_t** stored = cert ? &s3.tmp.peer_cert_sigalgs : &s3.tmp.peer_sigalgs;
  std::size_t* stored_len = cert ? &s3.tmp.peer_cert_sigalgslen : &s3.tmp.peer_sigalgslen;
  *stored = static_cast<std::uint16_t*>(CRYPTO_malloc(2, __FILE__, __LINE__));
  (*stored)[0] = 0x0804;
  *stored_len = 1;
  // Kept to tell whether a refused list left the very same allocation in place, not just equal
  // contents. After a successful save it may dangle, and it is not used then.
  std::uint16_t* const old = *stored;

  PACKET pkt;
  if (!PACKET_buf_init(&pkt, list, len)) fail(__LINE__);
  if (tls1_save_sigalgs(&s, &pkt, cert) == 1) {
    // Each scheme takes two bytes, high byte first: 04 03 is stored as 0x0403, and four bytes make
    // two entries. An empty or odd-length list must be refused.
    if (len == 0 || len % 2 != 0 || *stored_len != len / 2) fail(__LINE__);
    for (std::size_t i = 0; i < *stored_len; ++i) {
      if ((*stored)[i] != (list[2 * i] << 8 | list[2 * i + 1])) fail(__LINE__);
    }
  } else if (*stored != old || *stored_len != 1 || (*stored)[0] != 0x0804) {
    fail(__LINE__);
  }

  // Runs after a refusal as well, on the seeded entry. With the certificate form peer_sigalgs
  // stays empty, so any shared entry then fails the peer test below.
  if (tls1_process_sigalgs(&s) != 1) fail(__LINE__);
  const std::uint16_t* own = nullptr;
  const std::size_t own_len = tls12_get_psigalgs(&s, 0, &own);
  // A code the ordering side lists twice is shared twice.
  if (s.shared_sigalgslen > std::max(own_len, s3.tmp.peer_sigalgslen)) fail(__LINE__);
  for (std::size_t i = 0; i < s.shared_sigalgslen; ++i) {
    const SIGALG_LOOKUP* lu = s.shared_sigalgs[i];
    // Compares addresses: a shared entry must be the row that the lookup returns, not a copy.
    if (lu == nullptr || tls1_lookup_sigalg(lu->sigalg) != lu) fail(__LINE__);
    bool in_own = false;
    for (std::size_t j = 0; j < own_len; ++j) in_own = in_own || own[j] == lu->sigalg;
    bool in_peer = false;
    for (std::size_t j = 0; j < s3.tmp.peer_sigalgslen; ++j)
      in_peer = in_peer || s3.tmp.peer_sigalgs[j] == lu->sigalg;
    if (!in_own || !in_peer) fail(__LINE__);
  }
  // Index -1 asks for the count alone, so no outputs are needed.
  const int peer_count = SSL_get_sigalgs(&s, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (static_cast<std::size_t>(peer_count) != (s3.tmp.peer_sigalgs ? s3.tmp.peer_sigalgslen : 0))
    fail(__LINE__);
  int sign = 0, hash = 0, signhash = 0;
  unsigned char lo = 0, hi = 0;
  // Goes one past the end on purpose: with two entries, indexes 0 and 1 return 2 and index 2
  // returns 0.
  for (int i = 0; i <= peer_count; ++i) {
    const int r = SSL_get_sigalgs(&s, i, &sign, &hash, &signhash, &lo, &hi);
    if (r != (i < peer_count ? peer_count : 0)) fail(__LINE__);
    if (i < peer_count && (hi << 8 | lo) != s3.tmp.peer_sigalgs[i]) fail(__LINE__);
  }
  const int shared = static_cast<int>(s.shared_sigalgslen);
  // Here -1 is out of range and must give 0, unlike in SSL_get_sigalgs.
  for (int i = -1; i <= shared; ++i) {
    const int r = SSL_get_shared_sigalgs(&s, i, &sign, &hash, &signhash, &lo, &hi);
    if (r != (i >= 0 && i < shared ? shared : 0)) fail(__LINE__);
  }

  // Frees the array only; its elements are the lookup's own rows.
  CRYPTO_free(s.shared_sigalgs, __FILE__, __LINE__);
  CRYPTO_free(s3.tmp.peer_sigalgs, __FILE__, __LINE__);
  CRYPTO_free(s3.tmp.peer_cert_sigalgs, __FILE__, __LINE__);
  ssl_cert_free(s.cert);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static const bool loaded =
      TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_DIGESTS, nullptr) && ssl_load_suite_algorithms();
  if (!loaded) fail(__LINE__);
  check(data, size);
  ERR_clear_error();
  return 0;
}
