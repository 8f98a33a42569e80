// Fuzz target of stored sessions: d2i_SSL_SESSION into a new session and
// into one that already holds values. A decoded session encodes and
// prints; once its values went through the record's widths (a first
// re-encoding), encoding and decoding repeat each other exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ssl/session_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"

namespace {

std::vector<unsigned char> encoding_of(const SSL_SESSION* s) {
  if (s == nullptr) std::abort();
  const int len = i2d_SSL_SESSION(s, nullptr);
  if (len <= 0) std::abort();
  std::vector<unsigned char> out(static_cast<std::size_t>(len));
  unsigned char* p = out.data();
  if (i2d_SSL_SESSION(s, &p) != len || p != out.data() + out.size()) std::abort();
  return out;
}

SSL_SESSION* decoded(const std::vector<unsigned char>& der) {
  const unsigned char* q = der.data();
  SSL_SESSION* s = d2i_SSL_SESSION(nullptr, &q, static_cast<long>(der.size()));
  if (s == nullptr || q != der.data() + der.size()) std::abort();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  const unsigned char* p = data;
  SSL_SESSION* s = d2i_SSL_SESSION(nullptr, &p, static_cast<long>(size));
  if (s == nullptr) {
    if (p != data) std::abort();
    ERR_clear_error();
  } else {
    if (p <= data || p > data + size) std::abort();
    SSL_SESSION* again = decoded(encoding_of(s));
    const std::vector<unsigned char> second = encoding_of(again);
    SSL_SESSION* third = decoded(second);
    if (encoding_of(third) != second) std::abort();
    SSL_SESSION_free(third);
    BIO* out = BIO_new(BIO_s_mem());
    SSL_SESSION_print(out, s);
    SSL_SESSION_print_keylog(out, s);
    BIO_free(out);
    SSL_SESSION_free(again);
    SSL_SESSION_free(s);
  }
  // Into a session with values of its own: replaced or kept, never lost.
  SSL_SESSION* target = SSL_SESSION_new();
  if (target == nullptr) std::abort();
  SSL_SESSION_set1_hostname(target, "old.example");
  SSL_SESSION_set1_alpn_selected(target, reinterpret_cast<const unsigned char*>("h2"), 2);
  SSL_SESSION* t = target;
  p = data;
  if (d2i_SSL_SESSION(&t, &p, static_cast<long>(size)) != nullptr && t != target) std::abort();
  ERR_clear_error();
  SSL_SESSION_free(target);
  return 0;
}
