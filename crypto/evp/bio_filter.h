// Pieces shared by the EVP filter BIOs.
#pragma once

#include <algorithm>
#include <cstring>

#include "tolvane/bio.h"
#include "tolvane/evp.h"

// Passes a callback control to the next BIO; 0 without one.
inline long evp_filter_callback_ctrl(BIO* b, int cmd, BIO_info_cb* fp) {
  return b->next_bio == nullptr ? 0 : BIO_callback_ctrl(b->next_bio, cmd, fp);
}

// Drives the next BIO's state machine and takes over its retry request.
inline long evp_filter_drive_next(BIO* b, int cmd, long num, void* ptr) {
  BIO_clear_retry_flags(b);
  const long ret = BIO_ctrl(b->next_bio, cmd, num, ptr);
  BIO_copy_next_retry(b);
  return ret;
}

// Writes buf[*off, len) to the next BIO. Returns 1 when all of it went, else
// the next BIO's result (<= 0) with its retry request copied.
inline int evp_filter_write_out(BIO* b, const unsigned char* buf, int* off, int len) {
  while (*off < len) {
    const int written = BIO_write(b->next_bio, buf + *off, len - *off);
    if (written <= 0) {
      BIO_copy_next_retry(b);
      return written;
    }
    *off += written;
  }
  return 1;
}

// Hands out up to outl bytes of what a filter's buf holds; an emptied buf
// starts over.
template <class State>
int evp_filter_deliver(State* ctx, char* out, int outl) {
  const int n = std::min(ctx->buf_len - ctx->buf_off, outl);
  std::memcpy(out, ctx->buf + ctx->buf_off, static_cast<std::size_t>(n));
  ctx->buf_off += n;
  if (ctx->buf_off == ctx->buf_len) ctx->buf_len = ctx->buf_off = 0;
  return n;
}
