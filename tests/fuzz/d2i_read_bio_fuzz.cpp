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

#include "crypto/asn1/asn1_local.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/buffer.h"
#include "tolvane/err.h"

namespace {

struct stream {
  const uint8_t* data;
  size_t size;
  size_t pos;
  int per_call;
};

int stream_read(BIO* b, char* out, int len) {
  auto* s = static_cast<stream*>(BIO_get_data(b));
  size_t left = s->size - s->pos;
  if (left == 0) return 0;
  size_t n = static_cast<size_t>(len < s->per_call ? len : s->per_call);
  if (n > left) n = left;
  std::memcpy(out, s->data + s->pos, n);
  s->pos += n;
  return static_cast<int>(n);
}

int stream_create(BIO* b) {
  BIO_set_init(b, 1);
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size == 0) return 0;
  stream s{data + 1, size - 1, 0, data[0] + 1};
  BIO_METHOD* method = BIO_meth_new(BIO_get_new_index(), "fuzz stream");
  BIO_meth_set_read(method, stream_read);
  BIO_meth_set_create(method, stream_create);
  BIO* in = BIO_new(method);
  BIO_set_data(in, &s);
  BUF_MEM* buf = nullptr;
  int len = asn1_d2i_read_bio(in, &buf);
  if (len >= 0) {
    if (static_cast<size_t>(len) > s.pos || std::memcmp(buf->data, s.data, static_cast<size_t>(len)) != 0)
      std::abort();
    // A copy of exactly the object's size, so that a read past it shows.
    std::vector<unsigned char> object(buf->data, buf->data + len);
    BIO* out = BIO_new(BIO_s_null());
    for (int dump : {0, -1, 3})
      for (int indent : {0, 1}) ASN1_parse_dump(out, object.data(), len, indent, dump);
    BIO_free(out);
    BUF_MEM_free(buf);
  }
  BIO_free(in);
  BIO_meth_free(method);
  ERR_clear_error();
  return 0;
}
