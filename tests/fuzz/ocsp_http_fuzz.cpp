// Fuzz target of the OCSP HTTP exchange: the first byte sizes the line
// buffer, the second seeds the splits of the reply; the rest is the reply,
// handed over in pieces of 1 to 64 bytes with a retry between pieces. A
// decoded response is printed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ocsp.h"

namespace {

struct split_reply {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint32_t state;
  bool retry_next = false;
};

int reply_read(BIO* b, char* out, int len) {
  auto* r = static_cast<split_reply*>(BIO_get_data(b));
  BIO_clear_retry_flags(b);
  if (r->pos == r->size) return 0;
  r->retry_next = !r->retry_next;
  if (r->retry_next) {
    BIO_set_retry_read(b);
    return -1;
  }
  r->state = r->state * 1103515245U + 12345U;
  size_t n = 1 + (r->state >> 16) % 64;
  if (n > static_cast<size_t>(len)) n = static_cast<size_t>(len);
  if (n > r->size - r->pos) n = r->size - r->pos;
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

int reply_write(BIO* /*b*/, const char* /*in*/, int len) { return len; }

long reply_ctrl(BIO* /*b*/, int cmd, long /*num*/, void* /*ptr*/) {
  return cmd == BIO_CTRL_FLUSH ? 1 : 0;
}

int reply_create(BIO* b) {
  BIO_set_init(b, 1);
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size < 2) return 0;
  static BIO_METHOD* method = nullptr;
  if (method == nullptr) {
    method = BIO_meth_new(BIO_get_new_index(), "split reply");
    BIO_meth_set_read(method, reply_read);
    BIO_meth_set_write(method, reply_write);
    BIO_meth_set_ctrl(method, reply_ctrl);
    BIO_meth_set_create(method, reply_create);
  }
  split_reply reply{input + 2, size - 2, 0, input[1]};
  BIO* io = BIO_new(method);
  BIO_set_data(io, &reply);
  // Small line buffers reach the line limits; 0 is the default.
  OCSP_REQ_CTX* rctx = OCSP_sendreq_new(io, "/", nullptr, input[0] < 128 ? input[0] : 0);
  if (rctx == nullptr) std::abort();
  OCSP_RESPONSE* resp = nullptr;
  int rv = -1;
  // Each retry is followed by data, so the calls are bounded by the input.
  for (size_t calls = 0; rv == -1 && calls <= 2 * size + 8; ++calls)
    rv = OCSP_sendreq_nbio(&resp, rctx);
  if (rv == -1 && reply.pos < reply.size) std::abort();
  if ((rv == 1) != (resp != nullptr)) std::abort();
  if (resp != nullptr) {
    BIO* out = BIO_new(BIO_s_mem());
    OCSP_RESPONSE_print(out, resp, 0);
    BIO_free(out);
    OCSP_RESPONSE_free(resp);
  }
  OCSP_REQ_CTX_free(rctx);
  BIO_free(io);
  ERR_clear_error();
  return 0;
}
