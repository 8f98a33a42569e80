// Fuzz target of the line reads: the first bytes of the input choose the kind
// of BIO, the buffer size given to BIO_gets, the size of the write chunks and
// whether reads are interleaved with the writes; the rest is the data. Each
// call must stay inside the caller's buffer (it is allocated at exactly that
// size), terminate it, stop after a newline, and the lines must give back
// the data in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"

namespace {

enum Kind { kMemRw, kMemRo, kBuffer, kLineBuffer, kNull, kPair, kBufferOverPair, kKinds };

struct Reader {
  const unsigned char* data;
  size_t size;
  size_t consumed = 0;
  int bufsize;

  // One call; with `exact`, all the data is available and the line must be
  // as long as the buffer, the next newline and the remaining data allow.
  int step(BIO* head, bool exact) {
    std::vector<char> buf(static_cast<size_t>(bufsize), 'Z');
    int n = BIO_gets(head, buf.data(), bufsize);
    if (n <= 0) {
      if (exact && consumed < size) std::abort();
      return n;
    }
    if (n >= bufsize) std::abort();
    if (buf[static_cast<size_t>(n)] != '\0') std::abort();
    if (consumed + static_cast<size_t>(n) > size) std::abort();
    if (std::memcmp(buf.data(), data + consumed, static_cast<size_t>(n)) != 0) std::abort();
    if (std::memchr(buf.data(), '\n', static_cast<size_t>(n - 1)) != nullptr) std::abort();
    if (exact) {
      size_t want = size - consumed;
      if (want > static_cast<size_t>(bufsize - 1)) want = static_cast<size_t>(bufsize - 1);
      const void* nl = std::memchr(data + consumed, '\n', want);
      if (nl != nullptr) want = static_cast<size_t>(static_cast<const unsigned char*>(nl) - (data + consumed)) + 1;
      if (static_cast<size_t>(n) != want) std::abort();
    }
    consumed += static_cast<size_t>(n);
    return n;
  }

  void drain(BIO* head) {
    for (size_t guard = 0; guard <= size + 1; ++guard)
      if (step(head, true) <= 0) break;
    if (consumed != size) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size < 3) return 0;
  const int kind = input[0] % kKinds;
  const bool interleave = (input[0] / kKinds) % 2 != 0;
  const int bufsize = input[1] >= 240 ? 2 + (input[1] - 240) * 700 : 2 + input[1] % 80;
  const size_t chunk = 1 + static_cast<size_t>(input[2]);
  const unsigned char* data = input + 3;
  const size_t len = size - 3;
  Reader reader{data, len, 0, bufsize};

  BIO* head = nullptr;
  BIO* sink = nullptr;  // where the data is written
  BIO* other = nullptr;  // the pair's second half
  switch (kind) {
    case kMemRo:
      head = BIO_new_mem_buf(data, static_cast<int>(len));
      break;
    case kMemRw:
      head = sink = BIO_new(BIO_s_mem());
      break;
    case kBuffer:
    case kLineBuffer:
    case kNull:
      sink = BIO_new(BIO_s_mem());
      head = BIO_push(BIO_new(kind == kBuffer ? BIO_f_buffer() : kind == kLineBuffer ? BIO_f_linebuffer() : BIO_f_null()), sink);
      break;
    case kPair:
    case kBufferOverPair:
      if (BIO_new_bio_pair(&sink, 0, &other, 0) != 1) std::abort();
      head = kind == kPair ? other : BIO_push(BIO_new(BIO_f_buffer()), other);
      break;
  }
  if (head == nullptr) std::abort();

  // A buffer of one byte has room for the terminator only.
  {
    char one[1] = {'Z'};
    if (BIO_gets(head, one, 1) > 0) std::abort();
  }

  if (kind == kPair) {
    // The pair has no line reads: the call is refused and leaves the data.
    for (size_t off = 0; off < len; off += chunk) {
      size_t n = len - off < chunk ? len - off : chunk;
      if (BIO_write(sink, data + off, static_cast<int>(n)) != static_cast<int>(n)) std::abort();
    }
    std::vector<char> buf(static_cast<size_t>(bufsize), 'Z');
    if (BIO_gets(head, buf.data(), bufsize) != -2) std::abort();
    std::vector<unsigned char> back(len + 1);
    int n = len == 0 ? 0 : BIO_read(head, back.data(), static_cast<int>(len) + 1);
    if (static_cast<size_t>(n < 0 ? 0 : n) != len || std::memcmp(back.data(), data, len) != 0) std::abort();
  } else {
    if (sink != nullptr) {
      for (size_t off = 0; off < len; off += chunk) {
        size_t n = len - off < chunk ? len - off : chunk;
        if (BIO_write(sink, data + off, static_cast<int>(n)) != static_cast<int>(n)) std::abort();
        if (interleave) reader.step(head, false);
      }
      if (kind == kBufferOverPair) BIO_shutdown_wr(sink);
    }
    reader.drain(head);
  }
  BIO_free_all(head);
  if (kind == kPair) BIO_free(sink);
  if (kind == kBufferOverPair) BIO_free(sink);
  ERR_clear_error();
  return 0;
}
