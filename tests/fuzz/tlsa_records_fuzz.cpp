// Fuzz target of TLSA records: the input is a run of records (usage,
// selector, matching type, a two-byte length, the data) added one by one
// to a DANE-enabled connection. Every add answers 1, 0 or -1; only an
// accepted record changes the list, which stays sorted; the usage mask,
// the decoded trust anchors and a duplicate's records agree with what was
// accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ssl/ssl_local.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

namespace {

std::uint32_t sort_key(const SSL_DANE* dane, const danetls_record* t) {
  return static_cast<std::uint32_t>(t->usage) << 16 | static_cast<std::uint32_t>(t->selector) << 8 |
         dane->dctx->mdord[t->mtype];
}

void check_state(const SSL_DANE* dane, int accepted, int anchors, std::uint32_t umask) {
  if (qz_dane::record_count(dane) != accepted || dane->umask != umask) std::abort();
  if ((dane->certs == nullptr ? 0 : sk_X509_num(dane->certs)) != anchors) std::abort();
  for (int i = 0; i < accepted; ++i) {
    const danetls_record* t = qz_dane::record_at(dane, i);
    if (i > 0 && sort_key(dane, qz_dane::record_at(dane, i - 1)) < sort_key(dane, t)) std::abort();
    const bool bare_key = t->usage == 2 && t->selector == 1 && t->mtype == 0;
    if ((t->spki != nullptr) != bare_key) std::abort();
  }
}

void run(SSL_CTX* ctx, const uint8_t* data, size_t size) {
  SSL* s = SSL_new(ctx);
  if (s == nullptr || SSL_dane_enable(s, "dane.example") != 1) std::abort();
  int accepted = 0, anchors = 0;
  std::uint32_t umask = 0;
  size_t at = 0;
  while (size - at >= 5) {
    const std::uint8_t usage = data[at], selector = data[at + 1], mtype = data[at + 2];
    size_t length = static_cast<size_t>(data[at + 3]) << 8 | data[at + 4];
    at += 5;
    if (length > size - at) length = size - at;
    const int r = SSL_dane_tlsa_add(s, usage, selector, mtype, data + at, length);
    at += length;
    if (r == 1) {
      ++accepted;
      umask |= 1u << usage;
      if (mtype == 0 && selector == 0 && (usage == 0 || usage == 2)) ++anchors;
    } else if (r != 0 && r != -1) {
      std::abort();
    }
    check_state(SSL_get0_dane(s), accepted, anchors, umask);
  }
  if (accepted > 0) {
    SSL* copy = SSL_duplicate(s);
    if (copy == nullptr) std::abort();
    check_state(SSL_get0_dane(copy), accepted, anchors, umask);
    SSL_free(copy);
  }
  SSL_free(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static SSL_CTX* ctx = [] {
    SSL_CTX* c = SSL_CTX_new(TLS_client_method());
    if (c == nullptr || SSL_CTX_dane_enable(c) != 1) std::abort();
    return c;
  }();
  run(ctx, data, size);
  ERR_clear_error();
  return 0;
}
