// A source stream over fuzz input that gives at most per_call bytes a
// read, so that a reader meets its input cut at every place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tolvane/bio.h"

struct chunked_source {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  int per_call;
  BIO_METHOD* method;

  chunked_source(const uint8_t* bytes, size_t length, int bytes_per_call)
      : data(bytes), size(length), per_call(bytes_per_call), method(BIO_meth_new(BIO_get_new_index(), "fuzz stream")) {
    BIO_meth_set_read(method, read);
    BIO_meth_set_create(method, create);
  }
  ~chunked_source() { BIO_meth_free(method); }
  chunked_source(const chunked_source&) = delete;
  chunked_source& operator=(const chunked_source&) = delete;

  // A stream over the input; the caller frees it.
  BIO* new_bio() {
    BIO* b = BIO_new(method);
    BIO_set_data(b, this);
    return b;
  }

 private:
  static int read(BIO* b, char* out, int len) {
    auto* s = static_cast<chunked_source*>(BIO_get_data(b));
    const size_t left = s->size - s->pos;
    if (left == 0) return 0;
    size_t n = static_cast<size_t>(len < s->per_call ? len : s->per_call);
    if (n > left) n = left;
    std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
    return static_cast<int>(n);
  }
  static int create(BIO* b) {
    BIO_set_init(b, 1);
    return 1;
  }
};
