// The buffer filter: collects writes and reads ahead in blocks, so that the
// next BIO sees few large operations.
#include <cstring>

#include "crypto/bio/bio_local.h"
#include "crypto/err/err_raise.h"

namespace {

// Gathers small reads and writes into blocks held in two separate buffers that hang off the BIO's
// ptr. Reads are served from the input buffer, which is refilled from the next BIO only once it is
// empty. Writes pile up in the output buffer and move on when it fills or when a flush is asked
// for. A transfer that the next BIO cuts short copies its retry state up, so the caller can repeat
// the call. BIO_f_buffer hands out the method table that ties these functions to a BIO.
constexpr const char* source_path = "crypto/bio/bf_buff";
constexpr int default_buffer_size = 4096;

// In each buffer the live bytes are the len bytes starting at off. Taking n bytes adds n to off
// and subtracts n from len, so with ibuf_off 100 and ibuf_len 50 a full drain ends at 150 and 0.
struct BIO_F_BUFFER_CTX {
  int ibuf_size;
  int obuf_size;
  char* ibuf;
  int ibuf_len;
  int ibuf_off;
  char* obuf;
  int obuf_len;
  int obuf_off;
};

BIO_F_BUFFER_CTX* context(BIO* b) { return static_cast<BIO_F_BUFFER_CTX*>(b->ptr); }

char* new_buffer(int size) { return static_cast<char*>(CRYPTO_malloc(static_cast<size_t>(size), source_path, __LINE__)); }

void free_buffer(char* buffer) { CRYPTO_free(buffer, source_path, __LINE__); }

int buffer_new(BIO* b) {
  auto* ctx = static_cast<BIO_F_BUFFER_CTX*>(CRYPTO_zalloc(sizeof(BIO_F_BUFFER_CTX), source_path, __LINE__));
  if (ctx == nullptr) return 0;
  ctx->ibuf_size = default_buffer_size;
  ctx->obuf_size = default_buffer_size;
  ctx->ibuf = new_buffer(default_buffer_size);
  // Skipped when the first allocation failed, so the single check of obuf covers both buffers. The
  // context is attached to b only after that check, which leaves b untouched on failure.
  ctx->obuf = ctx->ibuf == nullptr ? nullptr : new_buffer(default_buffer_size);
  if (ctx->obuf == nullptr) {
    free_buffer(ctx->ibuf);
    CRYPTO_free(ctx, source_path, __LINE__);
    return 0;
  }
  b->init = 1;
  b->ptr = ctx;
  b->flags = 0;
  return 1;
}

// Held output is dropped here, not written, so a caller who wants it delivered must flush first.
int buffer_free(BIO* b) {
  if (b == nullptr) return 0;
  BIO_F_BUFFER_CTX* ctx = context(b);
  if (ctx != nullptr) {
    free_buffer(ctx->ibuf);
    free_buffer(ctx->obuf);
    CRYPTO_free(ctx, source_path, __LINE__);
  }
  b->ptr = nullptr;
  b->init = 0;
  b->flags = 0;
  return 1;
}

// A failed pass-through: the count so far when there is one, else the result.
int partial(BIO* b, int count, int ret) {
  BIO_copy_next_retry(b);
  // With count 30 and ret -1 the caller gets 30, because those bytes have already been taken; with
  // count 0 it gets the -1.
  if (ret < 0) return count > 0 ? count : ret;
  return count;
}

// Drains the buffer, then reads directly or refills and loops, until outl bytes are delivered or
// the next BIO gives none. For 5000 bytes with 1000 held and a 4096-byte buffer, 1000 are copied
// and the other 4000, not being above 4096, come through a refill.
int buffer_read(BIO* b, char* out, int outl) {
  BIO_F_BUFFER_CTX* ctx = context(b);
  if (out == nullptr || ctx == nullptr || b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  int count = 0;
  for (;;) {
    if (ctx->ibuf_len > 0) {
      int n = ctx->ibuf_len < outl ? ctx->ibuf_len : outl;
      std::memcpy(out, ctx->ibuf + ctx->ibuf_off, static_cast<size_t>(n));
      ctx->ibuf_off += n;
      ctx->ibuf_len -= n;
      count += n;
      if (outl == n) return count;
      outl -= n;
      out += n;
    }
    // The buffer is empty at this point, so reading around it keeps the bytes in order.
    if (outl > ctx->ibuf_size) {
      // Larger than the buffer: straight into the caller's.
      for (;;) {
        int ret = BIO_read(b->next_bio, out, outl);
        if (ret <= 0) return partial(b, count, ret);
        count += ret;
        if (outl == ret) return count;
        out += ret;
        outl -= ret;
      }
    }
    int ret = BIO_read(b->next_bio, ctx->ibuf, ctx->ibuf_size);
    if (ret <= 0) return partial(b, count, ret);
    ctx->ibuf_off = 0;
    ctx->ibuf_len = ret;
  }
}

// Copies input that fits; otherwise tops up the buffer, drains it and sends large remainders
// directly. With 4000 of 4096 bytes held from offset 0 and 5000 to write, 96 fill the buffer, 4096
// go on, and the remaining 4904 are offered straight from the caller's memory.
int buffer_write(BIO* b, const char* in, int inl) {
  BIO_F_BUFFER_CTX* ctx = context(b);
  if (in == nullptr || inl <= 0 || ctx == nullptr || b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  int count = 0;
  for (;;) {
    // Only the space behind the held bytes counts. The gap that a partial drain leaves before
    // obuf_off is not reused until the buffer is empty.
    int free_space = ctx->obuf_size - (ctx->obuf_len + ctx->obuf_off);
    if (free_space >= inl) {
      std::memcpy(ctx->obuf + ctx->obuf_off + ctx->obuf_len, in, static_cast<size_t>(inl));
      ctx->obuf_len += inl;
      return count + inl;
    }
    if (ctx->obuf_len != 0) {
      if (free_space > 0) {
        std::memcpy(ctx->obuf + ctx->obuf_off + ctx->obuf_len, in, static_cast<size_t>(free_space));
        in += free_space;
        inl -= free_space;
        // These bytes now belong to the buffer, so they count as written even if the drain below
        // stops; the caller must not send them again.
        count += free_space;
        ctx->obuf_len += free_space;
      }
      while (ctx->obuf_len > 0) {
        int ret = BIO_write(b->next_bio, ctx->obuf + ctx->obuf_off, ctx->obuf_len);
        if (ret <= 0) return partial(b, count, ret);
        ctx->obuf_off += ret;
        ctx->obuf_len -= ret;
      }
    }
    // With the buffer empty, filling restarts at its beginning and large input can bypass it
    // without overtaking earlier bytes.
    ctx->obuf_off = 0;
    // A rest smaller than the buffer leaves this loop and is copied on the next turn of the outer
    // one, where it fits.
    while (inl >= ctx->obuf_size) {
      int ret = BIO_write(b->next_bio, in, inl);
      if (ret <= 0) return partial(b, count, ret);
      count += ret;
      inl -= ret;
      in += ret;
      if (inl == 0) return count;
    }
  }
}

int buffer_puts(BIO* b, const char* text) { return buffer_write(b, text, static_cast<int>(std::strlen(text))); }

// Copies up to and including a newline, refilling as needed, but at most size - 1 characters, and
// returns the count without the terminator. With size 5 and "hello\n" held it returns 4 for "hell"
// and leaves "o\n" for the next call.
int buffer_gets(BIO* b, char* buf, int size) {
  BIO_F_BUFFER_CTX* ctx = context(b);
  if (size < 1) return 0;
  BIO_clear_retry_flags(b);
  int room = size - 1;
  int count = 0;
  for (;;) {
    if (ctx->ibuf_len > 0) {
      const char* p = ctx->ibuf + ctx->ibuf_off;
      bool newline = false;
      int i = 0;
      while (i < ctx->ibuf_len && room > 0) {
        char c = p[i++];
        *buf++ = c;
        --room;
        ++count;
        if (c == '\n') {
          newline = true;
          break;
        }
      }
      ctx->ibuf_len -= i;
      ctx->ibuf_off += i;
      if (newline || room == 0) {
        *buf = '\0';
        return count;
      }
    } else {
      if (b->next_bio == nullptr) {
        *buf = '\0';
        return count;
      }
      int ret = BIO_read(b->next_bio, ctx->ibuf, ctx->ibuf_size);
      if (ret <= 0) {
        BIO_copy_next_retry(b);
        *buf = '\0';
        // Characters gathered before the data ended or failed are still returned, as a line
        // without its newline.
        if (ret < 0) return count > 0 ? count : ret;
        return count;
      }
      ctx->ibuf_len = ret;
      ctx->ibuf_off = 0;
    }
  }
}

// Replaces the buffers that the request names and that grow; 0 on failure.
long set_buffer_size(BIO_F_BUFFER_CTX* ctx, long num, const int* which) {
  if (num < 0 || num > 0x7fffffff) return 0;
  const int size = static_cast<int>(num);
  bool input = which == nullptr || *which == 0;
  bool output = which == nullptr || *which != 0;
  char* ibuf = nullptr;
  char* obuf = nullptr;
  // Sizes up to the default are ignored with a result of 1, but a different size above it counts
  // even when smaller: 8192 replaces a 16384-byte buffer.
  if (input && size > default_buffer_size && size != ctx->ibuf_size) {
    ibuf = new_buffer(size);
    if (ibuf == nullptr) {
      err_raise(ERR_LIB_BIO, BIO_F_BUFFER_CTRL, ERR_R_MALLOC_FAILURE, source_path);
      return 0;
    }
  }
  if (output && size > default_buffer_size && size != ctx->obuf_size) {
    obuf = new_buffer(size);
    if (obuf == nullptr) {
      // Both allocations come before ctx is changed, so a failure leaves the old buffers and their
      // contents in use.
      free_buffer(ibuf);
      err_raise(ERR_LIB_BIO, BIO_F_BUFFER_CTRL, ERR_R_MALLOC_FAILURE, source_path);
      return 0;
    }
  }
  // A replaced buffer starts empty; bytes held in the old one are not carried over.
  if (ibuf != nullptr) {
    free_buffer(ctx->ibuf);
    ctx->ibuf = ibuf;
    ctx->ibuf_off = 0;
    ctx->ibuf_len = 0;
    ctx->ibuf_size = size;
  }
  if (obuf != nullptr) {
    free_buffer(ctx->obuf);
    ctx->obuf = obuf;
    ctx->obuf_off = 0;
    ctx->obuf_len = 0;
    ctx->obuf_size = size;
  }
  return 1;
}

// Replaces any waiting input with a copy of the caller's bytes, which later reads deliver before
// asking the next BIO. A num of 0 just empties the buffer.
long set_read_data(BIO_F_BUFFER_CTX* ctx, long num, const void* data) {
  // A negative count is the caller's error: nothing is copied.
  if (num < 0 || num > 0x7fffffff) return 0;
  const int n = static_cast<int>(num);
  if (n > ctx->ibuf_size) {
    char* ibuf = new_buffer(n);
    if (ibuf == nullptr) {
      err_raise(ERR_LIB_BIO, BIO_F_BUFFER_CTRL, ERR_R_MALLOC_FAILURE, source_path);
      return 0;
    }
    free_buffer(ctx->ibuf);
    ctx->ibuf = ibuf;
  }
  ctx->ibuf_off = 0;
  ctx->ibuf_len = n;
  if (n > 0) std::memcpy(ctx->ibuf, data, static_cast<size_t>(n));
  return 1;
}

// Stops with the next BIO's result when it takes nothing; off and len then mark the unsent rest,
// so a repeated flush resumes there. The flush command is handed on only once the buffer is empty.
long buffer_flush(BIO* b, BIO_F_BUFFER_CTX* ctx) {
  if (b->next_bio == nullptr) return 0;
  while (ctx->obuf_len > 0) {
    BIO_clear_retry_flags(b);
    int ret = BIO_write(b->next_bio, ctx->obuf + ctx->obuf_off, ctx->obuf_len);
    BIO_copy_next_retry(b);
    if (ret <= 0) return ret;
    ctx->obuf_off += ret;
    ctx->obuf_len -= ret;
  }
  ctx->obuf_len = 0;
  ctx->obuf_off = 0;
  return BIO_ctrl(b->next_bio, BIO_CTRL_FLUSH, 0, nullptr);
}

long pass_on(BIO* b, int cmd, long num, void* ptr) {
  return b->next_bio == nullptr ? 0 : BIO_ctrl(b->next_bio, cmd, num, ptr);
}

long buffer_ctrl(BIO* b, int cmd, long num, void* ptr) {
  BIO_F_BUFFER_CTX* ctx = context(b);
  switch (cmd) {
    case BIO_CTRL_RESET:
      ctx->ibuf_off = ctx->ibuf_len = ctx->obuf_off = ctx->obuf_len = 0;
      return pass_on(b, cmd, num, ptr);
    case BIO_CTRL_EOF:
      return ctx->ibuf_len > 0 ? 0 : pass_on(b, cmd, num, ptr);
    case BIO_CTRL_INFO:
      return ctx->obuf_len;
    case BIO_C_GET_BUFF_NUM_LINES: {
      long lines = 0;
      for (int i = 0; i < ctx->ibuf_len; ++i) lines += ctx->ibuf[ctx->ibuf_off + i] == '\n';
      return lines;
    }
    case BIO_CTRL_WPENDING:
      // The next BIO is asked only when nothing is held here; the two amounts are not added
      // together.
      return ctx->obuf_len != 0 ? ctx->obuf_len : pass_on(b, cmd, num, ptr);
    case BIO_CTRL_PENDING:
      return ctx->ibuf_len != 0 ? ctx->ibuf_len : pass_on(b, cmd, num, ptr);
    case BIO_C_SET_BUFF_READ_DATA:
      return set_read_data(ctx, num, ptr);
    case BIO_C_SET_BUFF_SIZE:
      return set_buffer_size(ctx, num, static_cast<const int*>(ptr));
    case BIO_C_DO_STATE_MACHINE: {
      if (b->next_bio == nullptr) return 0;
      BIO_clear_retry_flags(b);
      long ret = BIO_ctrl(b->next_bio, cmd, num, ptr);
      BIO_copy_next_retry(b);
      return ret;
    }
    case BIO_CTRL_FLUSH:
      return buffer_flush(b, ctx);
    case BIO_CTRL_DUP: {
      auto* dup = static_cast<BIO*>(ptr);
      // The selector is 0 for the input buffer and nonzero for the output one. Only sizes are
      // passed to the duplicate, not held bytes.
      int which = 0;
      if (BIO_ctrl(dup, BIO_C_SET_BUFF_SIZE, ctx->ibuf_size, &which) == 0) return 0;
      which = 1;
      return BIO_ctrl(dup, BIO_C_SET_BUFF_SIZE, ctx->obuf_size, &which) == 0 ? 0 : 1;
    }
    case BIO_CTRL_PEEK: {
      if (b->next_bio == nullptr || ptr == nullptr || num < 0) return 0;
      // An empty buffer is filled with one read so there is something to show. Copying leaves off
      // and len alone, so a later read gets the same bytes again.
      if (ctx->ibuf_len == 0) {
        int ret = BIO_read(b->next_bio, ctx->ibuf, ctx->ibuf_size);
        if (ret > 0) {
          ctx->ibuf_off = 0;
          ctx->ibuf_len = ret;
        }
      }
      long n = num < ctx->ibuf_len ? num : ctx->ibuf_len;
      std::memcpy(ptr, ctx->ibuf + ctx->ibuf_off, static_cast<size_t>(n));
      return n;
    }
    default:
      return pass_on(b, cmd, num, ptr);
  }
}

long buffer_callback_ctrl(BIO* b, int cmd, BIO_info_cb* fp) {
  return b->next_bio == nullptr ? 0 : BIO_callback_ctrl(b->next_bio, cmd, fp);
}

constexpr BIO_METHOD buffer_method = {
    BIO_TYPE_BUFFER, "buffer",    bio_write_adapter, buffer_write, bio_read_adapter, buffer_read,
    buffer_puts,     buffer_gets, buffer_ctrl,       buffer_new,   buffer_free,      buffer_callback_ctrl,
};

}  // namespace

extern "C" const BIO_METHOD* BIO_f_buffer(void) { return &buffer_method; }
