// Fuzz target of the stream object reader and the parse dump. The first
// input byte sets how many bytes each read of the stream gives (1 to 256);
// the rest is the stream. What the reader returns is the stream's first
// bytes and never more than it holds; it is then listed by ASN1_parse_dump
// in every dump setting, which must stay inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "chunked_source.h"
#include "crypto/asn1/asn1_local.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/buffer.h"
#include "tolvane/err.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size == 0) return 0;
  chunked_source s(data + 1, size - 1, data[0] + 1);
  BIO* in = s.new_bio();
  BUF_MEM* buf = nullptr;
  int len = asn1_d2i_read_bio(in, &buf);
  if (len >= 0) {
    if (static_cast<size_t>(len) > s.pos || std::memcmp(buf->data, s.data, static_cast<size_t>(len)) != 0) std::abort();
    // A copy of exactly the object's size, so that a read past it shows.
    std::vector<unsigned char> object(buf->data, buf->data + len);
    BIO* out = BIO_new(BIO_s_null());
    for (int dump : {0, -1, 3})
      for (int indent : {0, 1}) ASN1_parse_dump(out, object.data(), len, indent, dump);
    BIO_free(out);
    BUF_MEM_free(buf);
  }
  BIO_free(in);
  ERR_clear_error();
  return 0;
}
