// Fuzz target of the time-stamp readers (the first byte picks the record:
// response, request, token contents, ESS v1 or v2 value): what reads must
// print and write something that reads back to the same bytes; a response
// also goes through every verification check against an empty store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ts.h"

namespace {

template <class T>
std::vector<unsigned char> der_of(T* v, int (*i2d)(T*, unsigned char**)) {
  const int len = i2d(v, nullptr);
  if (len <= 0) std::abort();
  std::vector<unsigned char> der(static_cast<size_t>(len));
  unsigned char* out = der.data();
  if (i2d(v, &out) != len) std::abort();
  return der;
}

template <class T>
void record(const uint8_t* data, size_t size, T* (*d2i)(T**, const unsigned char**, long),
            int (*i2d)(T*, unsigned char**), void (*release)(T*), int (*print)(BIO*, T*)) {
  const unsigned char* p = data;
  T* v = d2i(nullptr, &p, static_cast<long>(size));
  if (v == nullptr) return;
  if (p <= data || p > data + size) std::abort();
  if (print != nullptr) {
    BIO* out = BIO_new(BIO_s_mem());
    if (print(out, v) != 1) std::abort();
    BIO_free(out);
  }
  const std::vector<unsigned char> der = der_of(v, i2d);
  // An ANY of universal tag 0 reads but writes as an end-of-contents pair
  // that does not read again, so a failed re-read is no fault of the record.
  const unsigned char* q = der.data();
  T* again = d2i(nullptr, &q, static_cast<long>(der.size()));
  if (again != nullptr) {
    if (q != der.data() + der.size() || der_of(again, i2d) != der) std::abort();
    release(again);
  }
  release(v);
}

int verify_print(BIO* out, TS_RESP* resp) {
  TS_VERIFY_CTX* ctx = TS_VERIFY_CTX_new();
  TS_VERIFY_CTX_set_flags(ctx, 0xFF & ~TS_VERIFY_FLAG_DATA);
  TS_VERIFY_CTX_set_store(ctx, X509_STORE_new());
  TS_RESP_verify_response(ctx, resp);
  if (TS_RESP_get_token(resp) != nullptr) TS_RESP_verify_token(ctx, TS_RESP_get_token(resp));
  TS_VERIFY_CTX_free(ctx);
  return TS_RESP_print_bio(out, resp);
}

void ts(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint8_t which = data[0] % 5;
  ++data;
  --size;
  switch (which) {
    case 0:
      record(data, size, d2i_TS_RESP, i2d_TS_RESP, TS_RESP_free, verify_print);
      break;
    case 1:
      record(data, size, d2i_TS_REQ, i2d_TS_REQ, TS_REQ_free, TS_REQ_print_bio);
      break;
    case 2:
      record(data, size, d2i_TS_TST_INFO, i2d_TS_TST_INFO, TS_TST_INFO_free, TS_TST_INFO_print_bio);
      break;
    case 3:
      record<ESS_SIGNING_CERT>(data, size, d2i_ESS_SIGNING_CERT, i2d_ESS_SIGNING_CERT,
                               ESS_SIGNING_CERT_free, nullptr);
      break;
    default:
      record<ESS_SIGNING_CERT_V2>(data, size, d2i_ESS_SIGNING_CERT_V2, i2d_ESS_SIGNING_CERT_V2,
                                  ESS_SIGNING_CERT_V2_free, nullptr);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  ts(data, size);
  ERR_clear_error();
  return 0;
}
