// The line-buffer filter: holds written text until a line is complete.
#include <cstring>

#include "crypto/bio/bio_local.h"
#include "crypto/err/err_raise.h"

namespace {

// Holds written text in one buffer and sends it on when a newline arrives, when more text would
// not fit, or on a flush. Reads and gets go straight to the next BIO, so only the write side keeps
// state. linebuffer_write splits its input at newlines and shares write_held with
// linebuffer_flush. Freeing the BIO discards held text, so a last line without a newline needs a
// flush first.
constexpr const char* source_path = "crypto/bio/bf_lbuf";
constexpr int default_buffer_size = 10240;

// Held text starts at obuf[0] and runs for obuf_len bytes. No offset is needed, because a partial
// write moves the rest to the front.
struct BIO_LINEBUFFER_CTX {
  char* obuf;
  int obuf_size;
  int obuf_len;
};

BIO_LINEBUFFER_CTX* context(BIO* b) { return static_cast<BIO_LINEBUFFER_CTX*>(b->ptr); }

int linebuffer_new(BIO* b) {
  auto* ctx = static_cast<BIO_LINEBUFFER_CTX*>(CRYPTO_malloc(sizeof(BIO_LINEBUFFER_CTX), source_path, __LINE__));
  if (ctx == nullptr) {
    err_raise(ERR_LIB_BIO, BIO_F_LINEBUFFER_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // The context is attached to b only after this second allocation succeeds, so a failure frees
  // the context and leaves b as it was.
  ctx->obuf = static_cast<char*>(CRYPTO_malloc(default_buffer_size, source_path, __LINE__));
  if (ctx->obuf == nullptr) {
    err_raise(ERR_LIB_BIO, BIO_F_LINEBUFFER_NEW, ERR_R_MALLOC_FAILURE, source_path);
    CRYPTO_free(ctx, source_path, __LINE__);
    return 0;
  }
  ctx->obuf_size = default_buffer_size;
  ctx->obuf_len = 0;
  b->init = 1;
  b->ptr = ctx;
  b->flags = 0;
  return 1;
}

int linebuffer_free(BIO* b) {
  if (b == nullptr) return 0;
  BIO_LINEBUFFER_CTX* ctx = context(b);
  if (ctx != nullptr) {
    CRYPTO_free(ctx->obuf, source_path, __LINE__);
    CRYPTO_free(ctx, source_path, __LINE__);
  }
  b->ptr = nullptr;
  b->init = 0;
  b->flags = 0;
  return 1;
}

int linebuffer_read(BIO* b, char* out, int outl) {
  if (out == nullptr || b->next_bio == nullptr) return 0;
  int ret = BIO_read(b->next_bio, out, outl);
  // Clearing must come before the copy, which only adds flags; a retry left from an earlier call
  // would otherwise survive a successful read.
  BIO_clear_retry_flags(b);
  BIO_copy_next_retry(b);
  return ret;
}

int failed(BIO* b, int count, int ret) {
  BIO_copy_next_retry(b);
  // Progress outranks an error: count 12 with ret -1 gives 12, while count 0 gives the -1.
  if (ret < 0) return count > 0 ? count : ret;
  return count;
}

// Writes the held text to the next BIO, keeping an unwritten rest at the
// start; false with the next BIO's result when nothing could be written.
bool write_held(BIO* b, BIO_LINEBUFFER_CTX* ctx, int& ret) {
  ret = BIO_write(b->next_bio, ctx->obuf, ctx->obuf_len);
  if (ret <= 0) return false;
  // Source and target can overlap, hence memmove: with 10 bytes held and 4 written, 6 bytes move
  // from offset 4 to offset 0.
  if (ret < ctx->obuf_len) std::memmove(ctx->obuf, ctx->obuf + ret, static_cast<size_t>(ctx->obuf_len - ret));
  ctx->obuf_len -= ret;
  return true;
}

// Works through the input piece by piece, with p just past the piece's newline or at the end of
// the input. A piece first joins text already held, and what is left of it goes out directly if it
// ends in a newline. When the next BIO takes everything, writing "ab\ncd" with "x" held sends
// "xab\n" and keeps "cd".
int linebuffer_write(BIO* b, const char* in, int inl) {
  BIO_LINEBUFFER_CTX* ctx = context(b);
  if (in == nullptr || inl <= 0 || ctx == nullptr || b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  int count = 0;
  bool found;
  do {
    const void* newline = std::memchr(in, '\n', static_cast<size_t>(inl));
    found = newline != nullptr;
    const char* p = found ? static_cast<const char*>(newline) + 1 : in + inl;
    // Held text has to leave before newer text to keep the order. Without a newline this runs only
    // when the piece does not fit: with 10000 of 10240 bytes held and 300 new ones, 240 fill the
    // buffer, it is written out, and if all of it goes, 60 are left to hold.
    while ((found || p - in > ctx->obuf_size - ctx->obuf_len) && ctx->obuf_len > 0) {
      int before = ctx->obuf_len;
      int room = ctx->obuf_size - ctx->obuf_len;
      int take = p - in < room ? static_cast<int>(p - in) : room;
      std::memcpy(ctx->obuf + ctx->obuf_len, in, static_cast<size_t>(take));
      ctx->obuf_len += take;
      in += take;
      inl -= take;
      count += take;
      int ret;
      if (!write_held(b, ctx, ret)) {
        ctx->obuf_len = before;
        return failed(b, count, ret);
      }
    }
    if ((found || p - in > ctx->obuf_size) && p - in > 0) {
      int ret = BIO_write(b->next_bio, in, static_cast<int>(p - in));
      if (ret <= 0) return failed(b, count, ret);
      count += ret;
      inl -= ret;
      in += ret;
    }
  } while (found && inl > 0);
  if (inl > 0) {
    std::memcpy(ctx->obuf + ctx->obuf_len, in, static_cast<size_t>(inl));
    ctx->obuf_len += inl;
    count += inl;
  }
  return count;
}

int linebuffer_puts(BIO* b, const char* text) { return linebuffer_write(b, text, static_cast<int>(std::strlen(text))); }

int linebuffer_gets(BIO* b, char* buf, int size) {
  return b->next_bio == nullptr ? 0 : BIO_gets(b->next_bio, buf, size);
}

long pass_on(BIO* b, int cmd, long num, void* ptr) {
  return b->next_bio == nullptr ? 0 : BIO_ctrl(b->next_bio, cmd, num, ptr);
}

long set_size(BIO_LINEBUFFER_CTX* ctx, long num) {
  // A size up to the default, or equal to the current one, changes nothing and still reports
  // success, so the buffer is at no time smaller than 10240 bytes.
  if (num <= default_buffer_size || num > 0x7fffffff || num == ctx->obuf_size) return 1;
  const int size = static_cast<int>(num);
  auto* obuf = static_cast<char*>(CRYPTO_malloc(static_cast<size_t>(size), source_path, __LINE__));
  if (obuf == nullptr) {
    err_raise(ERR_LIB_BIO, BIO_F_LINEBUFFER_CTRL, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // Caps the copy below to the new block: with 15000 bytes held and a new size of 12000, the first
  // 12000 are kept.
  if (ctx->obuf_len > size) ctx->obuf_len = size;
  std::memcpy(obuf, ctx->obuf, static_cast<size_t>(ctx->obuf_len));
  CRYPTO_free(ctx->obuf, source_path, __LINE__);
  ctx->obuf = obuf;
  ctx->obuf_size = size;
  return 1;
}

// Loops because the next BIO may take only part of the text. write_held keeps the rest at the
// front, so a flush that returns early can simply be repeated.
long linebuffer_flush(BIO* b, BIO_LINEBUFFER_CTX* ctx) {
  if (b->next_bio == nullptr) return 0;
  while (ctx->obuf_len > 0) {
    BIO_clear_retry_flags(b);
    int ret;
    bool ok = write_held(b, ctx, ret);
    BIO_copy_next_retry(b);
    if (!ok) return ret;
  }
  return BIO_ctrl(b->next_bio, BIO_CTRL_FLUSH, 0, nullptr);
}

long linebuffer_ctrl(BIO* b, int cmd, long num, void* ptr) {
  BIO_LINEBUFFER_CTX* ctx = context(b);
  switch (cmd) {
    case BIO_CTRL_RESET:
      ctx->obuf_len = 0;
      return pass_on(b, cmd, num, ptr);
    case BIO_CTRL_INFO:
      return ctx->obuf_len;
    case BIO_CTRL_WPENDING:
      // While text is held here, only its length is reported and the next BIO is not asked.
      return ctx->obuf_len != 0 ? ctx->obuf_len : pass_on(b, cmd, num, ptr);
    case BIO_C_SET_BUFF_SIZE:
      return set_size(ctx, num);
    case BIO_C_DO_STATE_MACHINE: {
      if (b->next_bio == nullptr) return 0;
      BIO_clear_retry_flags(b);
      long ret = BIO_ctrl(b->next_bio, cmd, num, ptr);
      BIO_copy_next_retry(b);
      return ret;
    }
    case BIO_CTRL_FLUSH:
      return linebuffer_flush(b, ctx);
    case BIO_CTRL_DUP:
      // Only the size goes to the duplicate, not the held text. For the default size the request
      // is a no-op that returns 1, so it does not count as a failure.
      return BIO_ctrl(static_cast<BIO*>(ptr), BIO_C_SET_BUFF_SIZE, ctx->obuf_size, nullptr) == 0 ? 0 : 1;
    default:
      return pass_on(b, cmd, num, ptr);
  }
}

long linebuffer_callback_ctrl(BIO* b, int cmd, BIO_info_cb* fp) {
  return b->next_bio == nullptr ? 0 : BIO_callback_ctrl(b->next_bio, cmd, fp);
}

constexpr BIO_METHOD linebuffer_method = {
    BIO_TYPE_LINEBUFFER, "linebuffer",    bio_write_adapter, linebuffer_write, bio_read_adapter,
    linebuffer_read,     linebuffer_puts, linebuffer_gets,   linebuffer_ctrl,  linebuffer_new,
    linebuffer_free,     linebuffer_callback_ctrl,
};

}  // namespace

extern "C" const BIO_METHOD* BIO_f_linebuffer(void) { return &linebuffer_method; }
