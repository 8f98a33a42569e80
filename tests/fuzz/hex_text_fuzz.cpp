// Fuzz target of the hex text readers. The first byte picks the line
// buffer's size, the rest is the text. What reads as a string writes back
// as hex text that reads as the same bytes; so does an integer whose first
// byte is not the zero that the reader skips.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"

namespace {

using reader = int (*)(BIO*, ASN1_STRING*, char*, int);

ASN1_STRING* read_text(reader a2i, const char* text, std::size_t len, int size) {
  BIO* in = BIO_new_mem_buf(text, static_cast<int>(len));
  ASN1_STRING* bs = ASN1_STRING_type_new(V_ASN1_OCTET_STRING);
  std::vector<char> buf(static_cast<std::size_t>(size));
  const int ok = a2i(in, bs, buf.data(), size);
  BIO_free(in);
  if (ok == 1) return bs;
  ASN1_STRING_free(bs);
  return nullptr;
}

void check_round_trip(reader a2i, const ASN1_STRING* bs, bool integer) {
  if (bs->length <= 0 || (integer && bs->data[0] == 0)) return;
  BIO* out = BIO_new(BIO_s_mem());
  if ((integer ? i2a_ASN1_INTEGER(out, bs) : i2a_ASN1_STRING(out, bs, 0)) <= 0) std::abort();
  BIO_write(out, "\n", 1);
  char* data = nullptr;
  const long n = BIO_get_mem_data(out, &data);
  ASN1_STRING* back = read_text(a2i, data, static_cast<std::size_t>(n), 128);
  if (back == nullptr || back->length != bs->length ||
      std::memcmp(back->data, bs->data, static_cast<std::size_t>(bs->length)) != 0)
    std::abort();
  ASN1_STRING_free(back);
  BIO_free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size == 0) return 0;
  const int buffer_size = 2 + data[0] % 200;
  const auto* text = reinterpret_cast<const char*>(data + 1);
  for (bool integer : {true, false}) {
    const reader a2i = integer ? a2i_ASN1_INTEGER : a2i_ASN1_STRING;
    if (ASN1_STRING* bs = read_text(a2i, text, size - 1, buffer_size)) {
      check_round_trip(a2i, bs, integer);
      ASN1_STRING_free(bs);
    }
  }
  ERR_clear_error();
  return 0;
}
