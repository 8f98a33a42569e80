// The BIO pair: two ends joined back to back, each with a ring buffer for
// what is written into it, read by the other end; with zero-copy access.
#include <climits>
#include <cstring>

#include "crypto/bio/bio_local.h"
#include "crypto/err/err_raise.h"

namespace {

constexpr const char* source_path = "crypto/bio/bss_bio";
constexpr size_t default_size = 17 * 1024;

struct BIO_PAIR_HALF {
  BIO* peer;
  int closed;
  size_t len;
  size_t offset;
  size_t size;
  char* buf;
  size_t request;
};

BIO_PAIR_HALF* half(BIO* b) { return static_cast<BIO_PAIR_HALF*>(b->ptr); }

void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_BIO, func, reason, source_path, line);
}

int bio_pair_new(BIO* b) {
  auto* h = static_cast<BIO_PAIR_HALF*>(CRYPTO_zalloc(sizeof(BIO_PAIR_HALF), source_path, __LINE__));
  if (h == nullptr) return 0;
  h->size = default_size;
  b->ptr = h;
  return 1;
}

void destroy_pair(BIO* b) {
  BIO_PAIR_HALF* h = half(b);
  if (h->peer == nullptr) return;
  BIO* peer = h->peer;
  BIO_PAIR_HALF* p = half(peer);
  p->peer = nullptr;
  peer->init = 0;
  p->len = 0;
  p->offset = 0;
  h->peer = nullptr;
  b->init = 0;
  h->len = 0;
  h->offset = 0;
}

int bio_pair_free(BIO* b) {
  if (b == nullptr) return 0;
  BIO_PAIR_HALF* h = half(b);
  if (h == nullptr) return 1;
  destroy_pair(b);
  CRYPTO_free(h->buf, source_path, __LINE__);
  CRYPTO_free(h, source_path, __LINE__);
  b->ptr = nullptr;
  return 1;
}

// Advances a ring position by n, with the offset 0 once nothing remains.
void consume(BIO_PAIR_HALF* p, size_t n) {
  p->len -= n;
  if (p->len == 0) {
    p->offset = 0;
  } else {
    p->offset += n;
    if (p->offset == p->size) p->offset = 0;
  }
}

int bio_pair_read(BIO* b, char* out, int outl) {
  BIO_clear_retry_flags(b);
  if (!b->init) return 0;
  BIO_PAIR_HALF* p = half(half(b)->peer);
  p->request = 0;
  if (out == nullptr || outl <= 0) return 0;
  auto size = static_cast<size_t>(outl);
  if (p->len == 0) {
    if (p->closed) return 0;
    BIO_set_retry_read(b);
    p->request = size <= p->size ? size : p->size;
    return -1;
  }
  if (size > p->len) size = p->len;
  size_t rest = size;
  while (rest > 0) {
    size_t chunk = p->offset + rest <= p->size ? rest : p->size - p->offset;
    std::memcpy(out, p->buf + p->offset, chunk);
    consume(p, chunk);
    out += chunk;
    rest -= chunk;
  }
  return static_cast<int>(size);
}

size_t write_position(const BIO_PAIR_HALF* h) {
  size_t pos = h->offset + h->len;
  return pos >= h->size ? pos - h->size : pos;
}

int bio_pair_write(BIO* b, const char* in, int inl) {
  BIO_clear_retry_flags(b);
  if (!b->init || in == nullptr || inl <= 0) return 0;
  BIO_PAIR_HALF* h = half(b);
  h->request = 0;
  if (h->closed) {
    raise(BIO_F_BIO_WRITE, BIO_R_BROKEN_PIPE);
    return -1;
  }
  if (h->len == h->size) {
    BIO_set_retry_write(b);
    return -1;
  }
  auto count = static_cast<size_t>(inl);
  if (count > h->size - h->len) count = h->size - h->len;
  size_t rest = count;
  while (rest > 0) {
    size_t pos = write_position(h);
    size_t chunk = pos + rest <= h->size ? rest : h->size - pos;
    std::memcpy(h->buf + pos, in, chunk);
    h->len += chunk;
    in += chunk;
    rest -= chunk;
  }
  return static_cast<int>(count);
}

int bio_pair_puts(BIO* b, const char* text) { return bio_pair_write(b, text, static_cast<int>(std::strlen(text))); }

long nread0(BIO* b, char** out) {
  BIO_clear_retry_flags(b);
  if (!b->init) return 0;
  BIO_PAIR_HALF* p = half(half(b)->peer);
  p->request = 0;
  if (p->len == 0) {
    if (p->closed) return 0;
    BIO_set_retry_read(b);
    p->request = p->size < 1 ? p->size : 1;
    return -1;
  }
  size_t available = p->offset + p->len <= p->size ? p->len : p->size - p->offset;
  if (out != nullptr) *out = p->buf + p->offset;
  return static_cast<long>(available);
}

long nread(BIO* b, char** out, long num) {
  size_t n = num < 0 ? 0x7fffffff : static_cast<size_t>(num);
  long available = nread0(b, out);
  if (available <= 0) return available;
  if (n > static_cast<size_t>(available)) n = static_cast<size_t>(available);
  if (n == 0) return 0;
  consume(half(half(b)->peer), n);
  return static_cast<long>(n);
}

long nwrite0(BIO* b, char** out) {
  BIO_clear_retry_flags(b);
  if (!b->init) return 0;
  BIO_PAIR_HALF* h = half(b);
  h->request = 0;
  if (h->closed) {
    raise(BIO_F_BIO_NWRITE0, BIO_R_BROKEN_PIPE);
    return -1;
  }
  if (h->len == h->size) {
    BIO_set_retry_write(b);
    return -1;
  }
  size_t pos = write_position(h);
  size_t space = h->size - h->len;
  if (pos + space > h->size) space = h->size - pos;
  if (out != nullptr) *out = h->buf + pos;
  return static_cast<long>(space);
}

long nwrite(BIO* b, char** out, long num) {
  size_t n = num < 0 ? 0x7fffffff : static_cast<size_t>(num);
  long space = nwrite0(b, out);
  if (space <= 0) return space;
  if (n > static_cast<size_t>(space)) n = static_cast<size_t>(space);
  if (n == 0) return 0;
  half(b)->len += n;
  return static_cast<long>(n);
}

bool give_buffer(BIO_PAIR_HALF* h) {
  if (h->buf != nullptr) return true;
  h->buf = static_cast<char*>(CRYPTO_malloc(h->size, source_path, __LINE__));
  if (h->buf == nullptr) {
    raise(BIO_F_BIO_MAKE_PAIR, ERR_R_MALLOC_FAILURE);
    return false;
  }
  h->len = 0;
  h->offset = 0;
  return true;
}

long bio_make_pair(BIO* b1, BIO* b2) {
  BIO_PAIR_HALF* h1 = half(b1);
  BIO_PAIR_HALF* h2 = half(b2);
  if (h1->peer != nullptr || h2->peer != nullptr) {
    raise(BIO_F_BIO_MAKE_PAIR, BIO_R_IN_USE);
    return 0;
  }
  if (!give_buffer(h1) || !give_buffer(h2)) return 0;
  h1->peer = b2;
  h2->peer = b1;
  h1->closed = h2->closed = 0;
  h1->request = h2->request = 0;
  b1->init = 1;
  b2->init = 1;
  return 1;
}

long bio_pair_ctrl(BIO* b, int cmd, long num, void* ptr) {
  BIO_PAIR_HALF* h = half(b);
  switch (cmd) {
    case BIO_C_SET_WRITE_BUF_SIZE:
      if (h->peer != nullptr) {
        raise(BIO_F_BIO_CTRL, BIO_R_IN_USE);
        return 0;
      }
      if (num <= 0) {
        raise(BIO_F_BIO_CTRL, BIO_R_INVALID_ARGUMENT);
        return 0;
      }
      if (static_cast<size_t>(num) != h->size) {
        CRYPTO_free(h->buf, source_path, __LINE__);
        h->buf = nullptr;
        h->size = static_cast<size_t>(num);
      }
      return 1;
    case BIO_C_GET_WRITE_BUF_SIZE:
      return static_cast<long>(h->size);
    case BIO_C_MAKE_BIO_PAIR:
      return bio_make_pair(b, static_cast<BIO*>(ptr));
    case BIO_C_DESTROY_BIO_PAIR:
      destroy_pair(b);
      return 1;
    case BIO_C_GET_WRITE_GUARANTEE:
      return h->peer == nullptr || h->closed ? 0 : static_cast<long>(h->size - h->len);
    case BIO_C_GET_READ_REQUEST:
      return static_cast<long>(h->request);
    case BIO_C_RESET_READ_REQUEST:
      h->request = 0;
      return 1;
    case BIO_C_SHUTDOWN_WR:
      h->closed = 1;
      return 1;
    case BIO_C_NREAD0:
      return nread0(b, static_cast<char**>(ptr));
    case BIO_C_NREAD:
      return nread(b, static_cast<char**>(ptr), num);
    case BIO_C_NWRITE0:
      return nwrite0(b, static_cast<char**>(ptr));
    case BIO_C_NWRITE:
      return nwrite(b, static_cast<char**>(ptr), num);
    case BIO_CTRL_RESET:
      if (h->buf != nullptr) {
        h->len = 0;
        h->offset = 0;
      }
      return 0;
    case BIO_CTRL_GET_CLOSE:
      return b->shutdown;
    case BIO_CTRL_SET_CLOSE:
      b->shutdown = static_cast<int>(num);
      return 1;
    case BIO_CTRL_PENDING:
      return h->peer == nullptr ? 0 : static_cast<long>(half(h->peer)->len);
    case BIO_CTRL_WPENDING:
      return h->buf == nullptr ? 0 : static_cast<long>(h->len);
    case BIO_CTRL_DUP:
      half(static_cast<BIO*>(ptr))->size = h->size;
      return 1;
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_CTRL_EOF: {
      if (h->peer == nullptr) return 1;
      BIO_PAIR_HALF* p = half(h->peer);
      return p->len == 0 && p->closed;
    }
    default:
      return 0;
  }
}

constexpr BIO_METHOD pair_method = {
    BIO_TYPE_BIO,  "BIO pair", bio_write_adapter, bio_pair_write, bio_read_adapter, bio_pair_read,
    bio_pair_puts, nullptr,    bio_pair_ctrl,     bio_pair_new,   bio_pair_free,    nullptr,
};

// The zero-copy calls refuse an end that is not paired.
bool refuse_uninitialised(BIO* b, int func) {
  if (b->init) return false;
  raise(func, BIO_R_UNINITIALIZED);
  return true;
}

}  // namespace

extern "C" const BIO_METHOD* BIO_s_bio(void) { return &pair_method; }

extern "C" int BIO_new_bio_pair(BIO** bio1_p, size_t writebuf1, BIO** bio2_p, size_t writebuf2) {
  BIO* bio1 = BIO_new(BIO_s_bio());
  BIO* bio2 = bio1 == nullptr ? nullptr : BIO_new(BIO_s_bio());
  bool ok = bio2 != nullptr &&
            (writebuf1 == 0 || BIO_ctrl(bio1, BIO_C_SET_WRITE_BUF_SIZE, static_cast<long>(writebuf1), nullptr)) &&
            (writebuf2 == 0 || BIO_ctrl(bio2, BIO_C_SET_WRITE_BUF_SIZE, static_cast<long>(writebuf2), nullptr)) &&
            BIO_ctrl(bio1, BIO_C_MAKE_BIO_PAIR, 0, bio2);
  if (!ok) {
    BIO_free(bio1);
    BIO_free(bio2);
    bio1 = bio2 = nullptr;
  }
  *bio1_p = bio1;
  *bio2_p = bio2;
  return ok ? 1 : 0;
}

extern "C" size_t BIO_ctrl_get_write_guarantee(BIO* b) {
  return static_cast<size_t>(BIO_ctrl(b, BIO_C_GET_WRITE_GUARANTEE, 0, nullptr));
}

extern "C" size_t BIO_ctrl_get_read_request(BIO* b) {
  return static_cast<size_t>(BIO_ctrl(b, BIO_C_GET_READ_REQUEST, 0, nullptr));
}

extern "C" int BIO_ctrl_reset_read_request(BIO* b) {
  return BIO_ctrl(b, BIO_C_RESET_READ_REQUEST, 0, nullptr) != 0;
}

extern "C" int BIO_nread0(BIO* b, char** buf) {
  if (refuse_uninitialised(b, BIO_F_BIO_NREAD0)) return -2;
  long ret = BIO_ctrl(b, BIO_C_NREAD0, 0, buf);
  return ret > INT_MAX ? INT_MAX : static_cast<int>(ret);
}

extern "C" int BIO_nread(BIO* b, char** buf, int num) {
  if (refuse_uninitialised(b, BIO_F_BIO_NREAD)) return -2;
  int ret = static_cast<int>(BIO_ctrl(b, BIO_C_NREAD, num, buf));
  if (ret > 0) b->num_read += static_cast<uint64_t>(ret);
  return ret;
}

extern "C" int BIO_nwrite0(BIO* b, char** buf) {
  if (refuse_uninitialised(b, BIO_F_BIO_NWRITE0)) return -2;
  long ret = BIO_ctrl(b, BIO_C_NWRITE0, 0, buf);
  return ret > INT_MAX ? INT_MAX : static_cast<int>(ret);
}

extern "C" int BIO_nwrite(BIO* b, char** buf, int num) {
  if (refuse_uninitialised(b, BIO_F_BIO_NWRITE)) return -2;
  int ret = static_cast<int>(BIO_ctrl(b, BIO_C_NWRITE, num, buf));
  if (ret > 0) b->num_write += static_cast<uint64_t>(ret);
  return ret;
}
