// The memory BIO: writes append to a growable buffer, reads advance a view
// of its unread part without moving data. A read-only BIO wraps caller
// bytes and reads advance the buffer record itself.
#include <cstring>

#include "crypto/bio/bio_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/buffer.h"

namespace {

constexpr const char* source_path = "crypto/bio/bss_mem";

struct BIO_BUF_MEM {
  BUF_MEM* buf;
  BUF_MEM* readp;  // the unread part of buf, or the first view of read-only data
  // Where a non-clearing reset rewinds a writable BIO to: the read position
  // of its last write.
  std::size_t rewind;
};

bool read_only(const BIO* b) { return (b->flags & BIO_FLAGS_MEM_RDONLY) != 0; }

BIO_BUF_MEM* private_record(BIO* b) { return static_cast<BIO_BUF_MEM*>(b->ptr); }

// The record that describes the unread data.
BUF_MEM* view(BIO* b) {
  BIO_BUF_MEM* bbm = private_record(b);
  return read_only(b) ? bbm->buf : bbm->readp;
}

int mem_init(BIO* b, unsigned long flags) {
  auto* bbm = static_cast<BIO_BUF_MEM*>(CRYPTO_zalloc(sizeof(BIO_BUF_MEM), source_path, __LINE__));
  if (bbm == nullptr) return 0;
  bbm->buf = BUF_MEM_new_ex(flags);
  if (bbm->buf == nullptr) {
    CRYPTO_free(bbm, source_path, __LINE__);
    return 0;
  }
  bbm->readp = static_cast<BUF_MEM*>(CRYPTO_zalloc(sizeof(BUF_MEM), source_path, __LINE__));
  if (bbm->readp == nullptr) {
    BUF_MEM_free(bbm->buf);
    CRYPTO_free(bbm, source_path, __LINE__);
    return 0;
  }
  *bbm->readp = *bbm->buf;
  b->shutdown = 1;
  b->init = 1;
  b->num = -1;
  b->ptr = bbm;
  return 1;
}

int mem_new(BIO* b) { return mem_init(b, 0); }
int secmem_new(BIO* b) { return mem_init(b, BUF_MEM_FLAG_SECURE); }

// Releases the buffer when the BIO owns it; the caller's bytes of a
// read-only BIO stay untouched.
void mem_buf_free(BIO* b) {
  BIO_BUF_MEM* bbm = private_record(b);
  if (!b->shutdown || !b->init || bbm == nullptr) return;
  if (read_only(b)) bbm->buf->data = nullptr;
  BUF_MEM_free(bbm->buf);
}

int mem_free(BIO* b) {
  if (b == nullptr) return 0;
  BIO_BUF_MEM* bbm = private_record(b);
  mem_buf_free(b);
  if (bbm != nullptr) {
    CRYPTO_free(bbm->readp, source_path, __LINE__);
    CRYPTO_free(bbm, source_path, __LINE__);
  }
  b->ptr = nullptr;
  return 1;
}

// Moves the unread rest of a writable BIO to the front of its buffer.
void mem_buf_sync(BIO* b) {
  BIO_BUF_MEM* bbm = private_record(b);
  if (!b->init || bbm == nullptr || bbm->readp->data == bbm->buf->data) return;
  std::memmove(bbm->buf->data, bbm->readp->data, bbm->readp->length);
  bbm->buf->length = bbm->readp->length;
  bbm->readp->data = bbm->buf->data;
  bbm->rewind = 0;
}

int mem_read(BIO* b, char* out, int outl) {
  BUF_MEM* bm = view(b);
  BIO_clear_retry_flags(b);
  int count = (outl >= 0 && static_cast<std::size_t>(outl) > bm->length) ? static_cast<int>(bm->length) : outl;
  if (out != nullptr && count > 0) {
    std::memcpy(out, bm->data, static_cast<std::size_t>(count));
    bm->length -= static_cast<std::size_t>(count);
    bm->max -= static_cast<std::size_t>(count);
    bm->data += count;
    return count;
  }
  if (bm->length == 0) {
    // An empty writable BIO may still be written to: a retry, not the end.
    if (b->num != 0) BIO_set_retry_read(b);
    return b->num;
  }
  return count;
}

int mem_write(BIO* b, const char* in, int inl) {
  if (in == nullptr) {
    err_raise(ERR_LIB_BIO, BIO_F_MEM_WRITE, BIO_R_NULL_PARAMETER, source_path);
    return -1;
  }
  if (read_only(b)) {
    err_raise(ERR_LIB_BIO, BIO_F_MEM_WRITE, BIO_R_WRITE_TO_READ_ONLY_BIO, source_path);
    return -1;
  }
  BIO_clear_retry_flags(b);
  if (inl <= 0) return 0;
  BIO_BUF_MEM* bbm = private_record(b);
  std::size_t unread = bbm->readp->length;
  // The unread rest moves to the front only once more has been read than
  // is left, so that each byte is moved a bounded number of times.
  if (static_cast<std::size_t>(bbm->readp->data - bbm->buf->data) > unread) mem_buf_sync(b);
  std::size_t consumed = static_cast<std::size_t>(bbm->readp->data - bbm->buf->data);
  bbm->rewind = consumed;
  std::size_t end = consumed + unread;
  if (BUF_MEM_grow_clean(bbm->buf, end + static_cast<std::size_t>(inl)) == 0) return -1;
  std::memcpy(bbm->buf->data + end, in, static_cast<std::size_t>(inl));
  bbm->readp->data = bbm->buf->data + consumed;
  bbm->readp->length = unread + static_cast<std::size_t>(inl);
  bbm->readp->max = bbm->buf->max - consumed;
  bbm->readp->flags = bbm->buf->flags;
  return inl;
}

int mem_puts(BIO* b, const char* text) {
  return mem_write(b, text, text == nullptr ? 0 : static_cast<int>(std::strlen(text)));
}

int mem_gets(BIO* b, char* buf, int size) {
  BUF_MEM* bm = view(b);
  BIO_clear_retry_flags(b);
  if (size < 1) return 0;
  std::size_t j = bm->length < static_cast<std::size_t>(size - 1) ? bm->length : static_cast<std::size_t>(size - 1);
  if (j == 0) {
    buf[0] = '\0';
    return 0;
  }
  std::size_t line = j;
  const void* newline = std::memchr(bm->data, '\n', j);
  if (newline != nullptr) line = static_cast<std::size_t>(static_cast<const char*>(newline) - bm->data) + 1;
  int ret = mem_read(b, buf, static_cast<int>(line));
  if (ret > 0) buf[ret] = '\0';
  return ret;
}

void mem_reset(BIO* b) {
  BIO_BUF_MEM* bbm = private_record(b);
  if (bbm->buf->data == nullptr) return;
  if (read_only(b)) {
    *bbm->buf = *bbm->readp;
    return;
  }
  if ((b->flags & BIO_FLAGS_NONCLEAR_RST) == 0) {
    std::memset(bbm->buf->data, 0, bbm->buf->max);
    bbm->buf->length = 0;
    bbm->rewind = 0;
  }
  *bbm->readp = *bbm->buf;
  bbm->readp->data += bbm->rewind;
  bbm->readp->length -= bbm->rewind;
  bbm->readp->max -= bbm->rewind;
}

long mem_ctrl(BIO* b, int cmd, long num, void* ptr) {
  BIO_BUF_MEM* bbm = private_record(b);
  BUF_MEM* bm = view(b);
  switch (cmd) {
    case BIO_CTRL_RESET:
      mem_reset(b);
      return 1;
    case BIO_CTRL_EOF:
      return bm->length == 0;
    case BIO_C_SET_BUF_MEM_EOF_RETURN:
      b->num = static_cast<int>(num);
      return 1;
    case BIO_CTRL_INFO:
      if (ptr != nullptr) *static_cast<char**>(ptr) = bm->data;
      return static_cast<long>(bm->length);
    case BIO_C_SET_BUF_MEM:
      // Without a buffer to take there is nothing to release it for.
      if (ptr == nullptr) return 0;
      mem_buf_free(b);
      b->shutdown = static_cast<int>(num);
      bbm->buf = static_cast<BUF_MEM*>(ptr);
      *bbm->readp = *bbm->buf;
      bbm->rewind = 0;
      return 1;
    case BIO_C_GET_BUF_MEM_PTR:
      if (ptr != nullptr) {
        if (!read_only(b)) mem_buf_sync(b);
        *static_cast<BUF_MEM**>(ptr) = bbm->buf;
      }
      return 1;
    case BIO_CTRL_GET_CLOSE:
      return b->shutdown;
    case BIO_CTRL_SET_CLOSE:
      b->shutdown = static_cast<int>(num);
      return 1;
    case BIO_CTRL_WPENDING:
      return 0;
    case BIO_CTRL_PENDING:
      return static_cast<long>(bm->length);
    case BIO_CTRL_DUP:
    case BIO_CTRL_FLUSH:
      return 1;
    default:
      return 0;
  }
}

constexpr BIO_METHOD mem_method = {
    BIO_TYPE_MEM, "memory buffer", bio_write_adapter, mem_write, bio_read_adapter, mem_read,
    mem_puts,     mem_gets,        mem_ctrl,          mem_new,   mem_free,         nullptr,
};

constexpr BIO_METHOD secmem_method = {
    BIO_TYPE_MEM, "secure memory buffer", bio_write_adapter, mem_write, bio_read_adapter, mem_read,
    mem_puts,     mem_gets,               mem_ctrl,          secmem_new, mem_free,        nullptr,
};

}  // namespace

extern "C" const BIO_METHOD* BIO_s_mem(void) { return &mem_method; }
extern "C" const BIO_METHOD* BIO_s_secmem(void) { return &secmem_method; }

extern "C" BIO* BIO_new_mem_buf(const void* data, int len) {
  if (data == nullptr) {
    err_raise(ERR_LIB_BIO, BIO_F_BIO_NEW_MEM_BUF, BIO_R_NULL_PARAMETER, source_path);
    return nullptr;
  }
  std::size_t size = len < 0 ? std::strlen(static_cast<const char*>(data)) : static_cast<std::size_t>(len);
  BIO* b = BIO_new(BIO_s_mem());
  if (b == nullptr) return nullptr;
  BIO_BUF_MEM* bbm = private_record(b);
  // The caller's bytes are only read: the write path refuses this BIO.
  bbm->buf->data = static_cast<char*>(const_cast<void*>(data));
  bbm->buf->length = size;
  bbm->buf->max = size;
  *bbm->readp = *bbm->buf;
  b->flags |= BIO_FLAGS_MEM_RDONLY;
  b->num = 0;
  return b;
}
